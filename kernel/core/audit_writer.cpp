// Audit records of the kernel's own events (audit_writer.h).
#include "audit_writer.h"

#include "audit_record.h"

namespace kstore {

using namespace ksvlayout;

namespace {

enum : std::uint8_t { kLogon = 0, kLogoff = 1, kFailedLogon = 4, kLocked = 8, kFirstRecord = 42 };

}  // namespace

std::string AuditLogPath(const KernelState &s) {
    if (!s.configured) return "";
    auto it = s.records.find(27);
    if (it == s.records.end() || it->second.size() < kAuditControlSize) return "";
    if (!(it->second[0] & 0x01)) return "";
    std::string name = GetText(it->second.data() + 2, kAuditControlSize - 2);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? "C:\\AUDIT.LOG" : name;
}

std::string AuditEventBytes(AuditEvent e, const KernelState &s, const SlotTable &t, const std::string &pid,
                            const KernelTime &now, bool logEmpty) {
    KernelTimeBytes when{};
    EncodeKernelTime(now, when.data());
    std::string out;
    if (logEmpty) AppendAuditRecord(out, when, kFirstRecord, {});
    const Slot *user = s.loggedOn && s.sessionSlot < t.size() ? &t[s.sessionSlot] : nullptr;
    switch (e) {
    case AuditEvent::Logon:
        if (user)
            AppendAuditRecord(out, when, kLogon,
                              {user->pid(), GetText(user->user.data() + kUserSidOffset, kUserSidSize),
                               std::to_string(user->uuid()), s.configId, s.plexa.installId});
        break;
    case AuditEvent::Logoff:
        if (user) AppendAuditRecord(out, when, kLogoff, {user->pid()});
        break;
    case AuditEvent::FailedLogon:
        AppendAuditRecord(out, when, kFailedLogon | kAuditFailedFlag, {pid});
        break;
    case AuditEvent::Locked:
        AppendAuditRecord(out, when, kLocked, {});
        break;
    }
    return out;
}

}  // namespace kstore
