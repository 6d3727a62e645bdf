// The kernel store on disk and in memory: its directory, the commits of its files, the store
// lock, and each process's copy of what it has read. Win32 shell around the pure codec of
// kernel/core. The design (what is cached, how a change is seen, what a crash leaves) is in
// kernel/README.md, "The store". Defined in store_names.cpp (the directory and file names),
// store_writes.cpp (reads and commits of files), store_test_hooks.cpp, store_cache.cpp (the
// process's copy), store_journal.cpp, label_log_file.cpp (the label log on disk) and
// store_transaction.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audit_writer.h"
#include "file_policy.h"
#include "kernel_model.h"

namespace kstore {

// The store directory: KSVROOT (a value beginning with '/' is a Unix path under Z:), else
// C:\KSV. Read at the first call, and again after ForgetStoreRoot (KsvOpen and KsvClose call it,
// so a test that changes KSVROOT closes the kernel first).
std::string StoreRoot();
void ForgetStoreRoot();
// Whether root is the store directory (StoreRoot() == root, without copying it).
bool IsStoreRoot(const std::string& root);
std::string StorePath(const char* file);

// The one name of a caller's file name, whatever its spelling: "\\?\" and "\\.\" prefixes
// dropped, "/" read as "\", the full path ("." and "..", relative and drive-relative names,
// doubled separators resolved) with short (8.3) names expanded. full is that path for file
// calls, key the same upper-cased (labels and directory rules are kept by key). Status 3 for a
// null or empty name, 59 for a name too long for the kernel (259 characters).
std::uint8_t CanonicalName(const char* path, std::string& full, std::string& key);
// The attributes of a file named by its full name (as CanonicalName gives it), as
// GetFileAttributes gives them: INVALID_FILE_ATTRIBUTES when there is no such file. created and
// written (when given) receive its creation and last-write times (100 ns units).
unsigned long FileAttributes(const std::string& full, std::uint64_t* created = nullptr,
                             std::uint64_t* written = nullptr);

// The identity of the file full names (FileIdentityKey: volume serial, file index, creation
// time), whatever name reaches it: a hard link, a symbolic link, a path through a directory
// link. 0, 11 when there is no such file, 59 for a directory. Each process keeps the identity
// of the names it has asked about, taken again when the file at a name has another creation
// time than the one it had.
std::uint8_t FileIdentity(const std::string& full, std::string& id);
// The label key of a caller's file (its identity) and its name (the full path upper-cased, for
// display); full (when given) receives the full path. Statuses of CanonicalName and
// FileIdentity.
std::uint8_t LabelKeyOf(const char* path, std::string& key, std::string& name,
                        std::string* full = nullptr);
// As LabelKeyOf, for the calls that only read a label: key is left empty (status 0) when no
// label in force can be the file's (none belongs to a file of its creation time), so that an
// unlabelled file is not opened.
// call names the look-up of a pair (1 the label word, 2 the rights; 0 any other call): the
// file system's answer to one serves the other's next call on the same name (see store_names.cpp).
std::uint8_t LabelKeyToLookUp(const char* path, std::string& key, int call = 0);
// As LabelKeyToLookUp, for a file that a directory read has just found: full is its full name
// (the directory's one name, a backslash and the long name found), attributes and times
// (100 ns units) those the read gave, so the file system is not asked again.
std::uint8_t LabelKeyOfFound(const std::string& full, unsigned long attributes,
                             std::uint64_t created, std::uint64_t written, std::string& key);
// Forgets that answer: for every write through the kernel, and KsvClose.
void ForgetLookUp();
// The number of names (hard links) of a file; 0 when it cannot be opened.
unsigned long FileLinkCount(const std::string& full);

// Reads a whole file; false when it does not exist or cannot be read.
bool ReadWholeFile(const std::string& path, Bytes& out);
// Replaces path atomically and durably: writes path.new, flushes it, renames it over path and
// flushes the directory.
bool WriteFileAtomic(const std::string& path, const Bytes& data);
// Commits a store file (container: the bytes EncodeContainer gives) over a file whose copies
// are where layout says (as read): in place into the region without the newest copy, flushed;
// or, when it is new or its regions are too small, as a new two-copy file (WriteFileAtomic).
// Durable when it returns true; layout then describes the file.
bool CommitStoreFile(const std::string& path, const Bytes& container, CopyLayout& layout);

// Test hook: a point of a commit. With KSV_TEST_STOP_AT=N the process stops at the Nth point it
// passes: it sets the event named by KSV_TEST_STOP_EVENT and waits to be killed (without that
// variable it ends at once, exit code 98). Points: the store lock taken, the generations
// advanced, within each file (opened, half of it written and flushed, written, flushed,
// renamed), every file written, the audit records appended.
void TestPoint();

// One call's transaction over the store, under the store lock where it needs one. A read
// transaction takes its state, slot table, rule sets and label buckets from what this process
// last read when no commit has happened since (no file is opened, no lock taken); a write
// transaction holds the store lock from its construction to its end. load() gives a kernel
// status: 0, 2 (store missing or kernel marked absent) or 16 (store damaged).
class Transaction {
 public:
  explicit Transaction(bool write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  std::uint8_t load(bool allowAbsent = false);
  // Also reads rules.ksv (a missing file is no rules); status 16 when it is damaged.
  std::uint8_t loadRules();
  // Also looks up the label of key in the label log (read from labels.ksv when it has changed);
  // 16 when the log or this label is damaged.
  std::uint8_t loadLabels(const std::string& key);
  // The label of key as loaded, nullptr when none. A read transaction's label is the
  // thread's copy of it (valid until the thread's next look-up): never changed.
  LabelEntry* label(const std::string& key);

  // Records for the audit log, appended after the commit (still under the store lock), and
  // only when the commit succeeded: the log tells what was committed, never more. s gives the
  // log and the switches (the state the records belong to).
  void audit(const KernelState& s, std::vector<AuditEntry> entries);
  void audit(AuditEvent e, const KernelState& s, const SlotTable& t, const std::string& pid,
             const ksvlayout::KernelTime& now);

  // Saves the parts marked dirty, then appends the queued audit records. Status 19 on a failed
  // write of the store (no record is then appended) or of the audit log (auditFailed()).
  std::uint8_t commit();
  bool auditFailed() const;
  // The log the records went to (the primary, or the cascade log when the primary could not
  // be written); empty when none was written.
  const std::string& auditLogWritten() const;

 private:
  struct Impl;
  static Impl* Open(bool write, std::unique_ptr<Impl>& holder);
  std::unique_ptr<Impl> impl_;  // first: the references below point into it or the cache

 public:
  KernelState& state;
  SlotTable& slots;
  RuleStore& rules;
  std::vector<LabelEntry>& labels;  // a write transaction's label of the key loaded (none or one)
  bool stateDirty = false;
  bool slotsDirty = false;
  bool rulesDirty = false;
  bool labelsDirty = false;
};

// Runs f(transaction) under the store lock and commits what f marked dirty; the first status
// that is not 0 (of the load, of f or of the commit) is the answer.
template <typename F>
std::uint8_t Run(bool write, F f) {
  if (write) ForgetLookUp();  // a write may change what the kept file answer said
  Transaction tx(write);
  std::uint8_t st = tx.load();
  if (st) return st;
  st = f(tx);
  if (st) return st;
  return tx.commit();
}

// Removes the label of key, if any, in a write transaction (a file unprotected or deleted
// through the kernel). Defined with the file calls of ksv.dll.
std::uint8_t DropLabelOf(Transaction& tx, const std::string& key);

// Appends records (those the audit switches let through) with one write; a torn tail left by a
// killed writer is cut off first. Falls back to the cascade log when the primary cannot be
// written. Call with the store lock held (the Transaction does so after its commit); status 19
// when no log can be written. written (when given) receives the log written. Defined in
// dll/ksv_audit.cpp.
std::uint8_t AppendAuditEntries(const KernelState& s, const std::vector<AuditEntry>& entries,
                                std::string* written = nullptr);
// Flushes the log to disk (before an audit conversion). Status 19 when it cannot be opened.
std::uint8_t FlushAuditLog(const KernelState& s);

// Closes every secure-variable handle of the process (KsvClose). Defined with the variable
// calls of ksv.dll.
void CloseAllVarHandles();

// The store file that this process last found damaged (its full name), empty when none: what a
// status 16 is about.
std::string DamagedStoreFile();

// Creates the store directory and writes a fresh state and slot table (used by ksvctl). A store
// that was there loses its rule sets, labels and secure variables too.
std::uint8_t CreateStore(const KernelState& s, const SlotTable& t);

}  // namespace kstore
