// The kernel store on disk: its directory, atomic file replacement and the cross-process
// store lock. Win32 shell around the pure codec of kernel/core.
#pragma once

#include <cstdint>
#include <string>

#include "audit_writer.h"
#include "file_policy.h"
#include "kernel_model.h"

namespace kstore {

// The store directory: KSVROOT (a value beginning with '/' is a Unix path under Z:), else
// C:\KSV. Read anew on every call, so a test may change KSVROOT between calls.
std::string StoreRoot();
std::string StorePath(const char *file);

// Reads a whole file; false when it does not exist or cannot be read.
bool ReadWholeFile(const std::string &path, Bytes &out);
// Replaces path atomically: writes path.new, flushes it, renames it over path.
bool WriteFileAtomic(const std::string &path, const Bytes &data);

// Holds the store lock (store.lck in the store directory) for its lifetime: exclusive for
// writers, shared for readers. Serialises every change across processes.
class StoreLock {
public:
    StoreLock(bool exclusive);
    ~StoreLock();
    bool held() const { return held_; }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    void *file_;
    bool held_ = false;
};

// One transaction over store.ksv and slots.ksv under the store lock. load() gives a kernel
// status: 0, 2 (store missing or kernel marked absent) or 16 (store damaged).
class Transaction {
public:
    explicit Transaction(bool write) : lock_(write), write_(write) {}
    std::uint8_t load(bool allowAbsent = false);
    // Also reads rules.ksv (a missing file is no rules); status 16 when it is damaged.
    std::uint8_t loadRules();
    // Also reads the label bucket of key (labels\L<hash>.ksv; missing = empty); 16 damaged.
    std::uint8_t loadLabels(const std::string &key);
    // The label of key in the loaded bucket, nullptr when none.
    LabelEntry *label(const std::string &key);
    // Saves the parts marked dirty; status 19 on a failed write.
    std::uint8_t commit();
    KernelState state;
    SlotTable slots;
    RuleStore rules;
    std::vector<LabelEntry> labels;  // the bucket loaded by loadLabels
    bool stateDirty = false;
    bool slotsDirty = false;
    bool rulesDirty = false;
    bool labelsDirty = false;

private:
    StoreLock lock_;
    bool write_;
    std::string bucket_;  // file name of the loaded label bucket
};

// Removes the label of key, if any, in a write transaction (a file unprotected or deleted
// through the kernel). Defined with the file calls of ksv.dll.
std::uint8_t DropLabelOf(Transaction &tx, const std::string &key);

// Appends the record of an event to the audit log (nothing when the kernel audits nothing).
// Call with the store lock held exclusively, so that records of two processes never mix.
// Status 19 when the log cannot be written.
std::uint8_t AppendAudit(AuditEvent e, const KernelState &s, const SlotTable &t, const std::string &pid,
                         const ksvlayout::KernelTime &now);
// Appends records (those the audit switches let through) with one write; a torn tail left by a
// killed writer is cut off first. Falls back to the cascade log when the primary cannot be
// written. With written given, it receives the log the records went to (empty when none were
// written). Defined in dll/ksv_audit.cpp, like AppendAudit.
std::uint8_t AppendAuditEntries(const KernelState &s, const std::vector<AuditEntry> &entries,
                                std::string *written = nullptr);
// Flushes the log to disk (before an audit conversion). Status 19 when it cannot be opened.
std::uint8_t FlushAuditLog(const KernelState &s);

// Closes every secure-variable handle of the process (KsvClose). Defined with the variable
// calls of ksv.dll.
void CloseAllVarHandles();

// Creates the store directory and writes a fresh state and slot table (used by ksvctl).
std::uint8_t CreateStore(const KernelState &s, const SlotTable &t);

}  // namespace kstore
