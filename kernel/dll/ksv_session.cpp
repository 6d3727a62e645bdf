// ksv.dll: session, query, user, time and message calls over the kernel store.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "catalogue.h"
#include "file_policy.h"
#include "kernel_clock.h"
#include "kernel_model.h"
#include "kernel_time.h"
#include "ksv.h"
#include "password_hash.h"
#include "store_io.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

// Exports the session, user, time and message calls on the kernel store. Calls that read or change
// stored data check their pointers and fixed codes first, then hand a callback to Run, which loads
// the store into a Transaction, runs the callback and commits. The callback works on tx.state and
// tx.slots and marks what it changed with stateDirty or slotsDirty. KsvOpen, KsvPresent and
// KsvEndService only test whether the store loads, so they use a Transaction without a commit. The
// clock, date and message calls open no transaction.
std::uint8_t g_mark[8];
int g_openCount = 0;

KernelTime Now() { return KernelNow(); }

// The configuration group as one transaction. KsvSetMark with KSV_MARK_CONFIG_BEGIN opens it in
// this process: from then on the writes of configuration records, slots and access passwords
// are checked against the store as it would be with the earlier writes of the group, and kept
// here instead of being committed. KsvEndService(KSV_END_CONFIG) commits them all in one
// commit (the store lock held, each write checked again on the store as it is then); a refused
// write (which ends the group), another mark or KsvClose drops them all, so the store keeps its old
// state whatever happens to the caller in the middle.
struct ConfigGroup {
  bool open = false;
  std::vector<std::function<std::uint8_t(Transaction&)>> writes;
  long calls = 0;
  long refuseAt = 0;  // test hook KSV_TEST_REFUSE_AT: the Nth write of the group is refused
};
ConfigGroup g_group;

void BeginConfigGroup() {
  g_group = ConfigGroup{};
  g_group.open = true;
  char buf[24];
  if (GetEnvironmentVariableA("KSV_TEST_REFUSE_AT", buf, sizeof buf))
    g_group.refuseAt = std::atol(buf);
}

void DropConfigGroup() { g_group = ConfigGroup{}; }

// Applies the group's writes so far, then f, to the store as it is now; returns f's status.
// Nothing is committed.
std::uint8_t TryInGroup(const std::function<std::uint8_t(Transaction&)>& f) {
  Transaction tx(true);
  if (std::uint8_t st = tx.load()) return st;
  for (const auto& w : g_group.writes)
    if (std::uint8_t st = w(tx)) return st;
  return f(tx);
}

// A write of the configuration group: staged while the group is open, else committed at once.
KSVRESULT GroupWrite(std::function<std::uint8_t(Transaction&)> f) {
  if (!g_group.open) return Run(true, f);
  ++g_group.calls;
  std::uint8_t st =
      g_group.calls == g_group.refuseAt ? std::uint8_t{KSV_E_PRIVILEGE} : TryInGroup(f);
  if (st) {
    // Refused: the group ends without any of its writes; later writes stand on their own.
    DropConfigGroup();
    return st;
  }
  g_group.writes.push_back(std::move(f));
  return 0;
}

// Commits the open group; the status of the commit.
std::uint8_t CommitConfigGroup() {
  ConfigGroup g = std::move(g_group);
  g_group = ConfigGroup{};
  if (g.writes.empty()) return 0;
  Transaction tx(true);
  if (std::uint8_t st = tx.load()) return st;
  for (const auto& w : g.writes)
    if (std::uint8_t st = w(tx)) return st;  // refused now: nothing is committed
  return tx.commit();
}

}  // namespace

extern "C" {

KSVRESULT KSVAPI KsvOpen(void) {
  ForgetStoreRoot();
  Transaction tx(false);
  std::uint8_t st = tx.load();
  if (st == 0) ++g_openCount;
  return st;
}

KSVRESULT KSVAPI KsvClose(void) {
  if (g_openCount > 0) --g_openCount;
  DropConfigGroup();
  CloseAllVarHandles();
  ForgetStoreRoot();
  ForgetLookUp();
  return 0;
}

KSVRESULT KSVAPI KsvPresent(void) {
  // A damaged store is a kernel that is there: its calls say what is wrong (status 16, and
  // KsvStatusText names the file).
  Transaction tx(false);
  std::uint8_t st = tx.load();
  return st == 0 || st == KSV_E_READ ? 1 : 0;
}

KSVRESULT KSVAPI KsvSetMark(const void* block8) {
  if (!block8) return KSV_E_PARAM;
  std::memcpy(g_mark, block8, sizeof g_mark);
  static const std::uint8_t kBegin[8] = KSV_MARK_CONFIG_BEGIN;
  if (std::memcmp(g_mark, kBegin, sizeof g_mark) == 0)
    BeginConfigGroup();
  else
    DropConfigGroup();
  return 0;
}

KSVRESULT KSVAPI KsvEndService(uint16_t code) {
  if ((code & 0xFF) != 1 || (code >> 8) == 0) return KSV_E_PARAM;
  if (code == KSV_END_CONFIG && g_group.open) return CommitConfigGroup();
  Transaction tx(false);
  return tx.load();
}

KSVRESULT KSVAPI KsvQuery(uint16_t code, uint16_t sub, void* buffer) {
  auto* buf = static_cast<std::uint8_t*>(buffer);
  switch (code) {
    case KSVQ_END_SESSION:  // sub 1 begins the end of the session, sub 2 abandons it
      if (sub != KSVQ_END_SESSION_BEGINS && sub != KSVQ_END_SESSION_ABANDONED) return KSV_E_MINOR;
      return Run(true, [&](Transaction& tx) -> std::uint8_t {
        KernelState& s = tx.state;
        KernelTime now = Now();
        // The session's records: its logoff when the end begins, a new logon of the same
        // user when Windows did not end after all. They go to the log once the change is
        // committed; a log that cannot be written does not stop the end of the session (the
        // status says so afterwards).
        if (sub == KSVQ_END_SESSION_BEGINS) {
          if (!s.endPending) tx.audit(AuditEvent::Logoff, s, tx.slots, "", now);
          // A configuration written while none was active becomes active with the restart.
          // So does one written over an active configuration: the configuration information
          // then carries its ID, and the reconfiguration is audited in its log.
          auto lp = s.records.find(KSVQ_GET_CONFIG);
          std::string id = lp != s.records.end() ? GetText(lp->second.data(), 17) : "";
          if (!id.empty() && (!s.configured || s.configWritten)) {
            s.configured = true;
            s.configId = id;
            tx.audit(AuditEvent::Reconfigured, s, tx.slots, "", now);
          }
          s.configWritten = false;
          s.endPending = true;
        } else if (s.endPending) {
          s.endPending = false;
          tx.audit(AuditEvent::Logon, s, tx.slots, "", now);
        }
        tx.stateDirty = true;
        return 0;
      });
    case KSVQ_DELETE_FILE: {
      if (!buf) return KSV_E_PARAM;
      const char* path = reinterpret_cast<const char*>(buf);
      return Run(true, [&](Transaction& tx) -> std::uint8_t {
        std::string full, key, name;
        if (std::uint8_t st = CanonicalName(path, full, name))
          return st == KSV_E_PARAM ? static_cast<std::uint8_t>(KSV_E_NO_FILE) : st;
        if (std::uint8_t st = FileIdentity(full, key))
          return st == KSV_E_BAD_PATH ? static_cast<std::uint8_t>(KSV_E_DELETE) : st;
        // A protected file is deleted only by those who may write it.
        if (std::uint8_t st = tx.loadLabels(key)) return st;
        if (!MayDelete(tx.label(key), CallerOf(tx.state, tx.slots), tx.state.overrideMode))
          return KSV_E_PRIVILEGE;
        // The label goes with the file; a file with other names (hard links) stays, and so does
        // its label.
        unsigned long names = FileLinkCount(full);
        if (!DeleteFileA(full.c_str())) return KSV_E_DELETE;
        if (names > 1) return 0;
        return DropLabelOf(tx, key);
      });
    }
    case KSVQ_AUDIT_CONVERT:  // every record is on disk before a conversion
      return Run(true, [](Transaction& tx) -> std::uint8_t { return FlushAuditLog(tx.state); });
    default:
      break;
  }
  if (QueryRecordSize(code) == 0) return KSV_E_UNKNOWN_FUNCTION;
  if (!buf) return KSV_E_PARAM;
  if (IsReadCode(code, sub)) {
    if (code != KSVQ_TOKEN_PORT && sub != 0) return KSV_E_MINOR;
    return Run(false,
               [&](Transaction& tx) { return QueryRead(tx.state, tx.slots, code, sub, buf); });
  }
  Bytes record(buf, buf + QueryRecordSize(code));
  auto write = [code, sub, record](Transaction& tx) -> std::uint8_t {
    std::uint8_t st = QueryWrite(tx.state, tx.slots, code, sub, record.data());
    if (st == 0) tx.stateDirty = true;
    return st;
  };
  if (ReadCodeOfWrite(code) || code == KSVQ_TOKEN_PORT) return GroupWrite(write);
  return Run(true, write);
}

KSVRESULT KSVAPI KsvReadRoster(uint16_t size, void* buffer) {
  if (!buffer) return KSV_E_PARAM;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    std::size_t need = static_cast<std::size_t>(RosterSize(tx.state)) * kRosterEntrySize;
    if (size < need) return KSV_E_LENGTH;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::memset(out, 0, size);
    std::size_t i = 0;
    for (const RosterEntry& e : Roster(tx.slots))
      EncodeRosterEntry(e, out + kRosterEntrySize * i++);
    return 0;
  });
}

KSVRESULT KSVAPI KsvGetLimits(uint16_t function, uint16_t* table3) {
  if (!table3) return KSV_E_PARAM;
  if (function != 19) return KSV_E_MINOR;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    table3[0] = RosterSize(tx.state);
    table3[1] = tx.state.maxRuleSet;
    table3[2] = tx.state.labelSize;
    return 0;
  });
}

KSVRESULT KSVAPI KsvGetUserParameters(void* record, uint16_t size) {
  if (!record) return KSV_E_PARAM;
  if (size != kUserParamsSize) return KSV_E_LENGTH;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    UserParams p;
    p.groupsPerUser = tx.state.groupsPerUser;
    p.loggableLimit = tx.state.loggable;
    p.slots = tx.state.slotCount;
    p.guestSlot = 64;
    EncodeUserParams(p, static_cast<std::uint8_t*>(record));
    return 0;
  });
}

KSVRESULT KSVAPI KsvFindUserSlot(const void* userRecord, uint16_t* slot) {
  if (!userRecord || !slot) return KSV_E_PARAM;
  std::string pid = GetText(static_cast<const std::uint8_t*>(userRecord), kUserPidSize);
  return Run(false, [&](Transaction& tx) { return FindUserSlot(tx.state, tx.slots, pid, *slot); });
}

KSVRESULT KSVAPI KsvGetUser(uint16_t slot, void* record36) {
  if (!record36) return KSV_E_PARAM;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    if (slot >= tx.slots.size()) return KSV_E_PARAM;
    std::memcpy(record36, tx.slots[slot].user.data(), kUserRecordSize);
    return 0;
  });
}

KSVRESULT KSVAPI KsvGetUserGroupRecord(uint16_t slot, void* record) {
  if (!record) return KSV_E_PARAM;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    if (slot >= tx.slots.size()) return KSV_E_PARAM;
    std::memcpy(record, tx.slots[slot].groups.data(), 4u * tx.state.groupsPerUser);
    return 0;
  });
}

KSVRESULT KSVAPI KsvGetUserAccessRecord(uint16_t slot, void* record15) {
  if (!record15) return KSV_E_PARAM;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    if (slot >= tx.slots.size()) return KSV_E_PARAM;
    auto* out = static_cast<std::uint8_t*>(record15);
    std::memset(out, 0, kUserAccessSize);
    // The password itself never leaves the kernel: kind 1 says one is set, 0 that none is.
    Put16(out, tx.slots[slot].hasPassword() ? 1 : 0);
    return 0;
  });
}

KSVRESULT KSVAPI KsvSetUser(uint16_t slot, const void* record36) {
  if (!record36) return KSV_E_PARAM;
  const auto* in = static_cast<const std::uint8_t*>(record36);
  Bytes rec(in, in + kUserRecordSize);
  return GroupWrite([slot, rec](Transaction& tx) -> std::uint8_t {
    std::uint8_t st = SetUserRecord(tx.state, tx.slots, slot, rec.data());
    if (st == 0) tx.slotsDirty = true;
    return st;
  });
}

KSVRESULT KSVAPI KsvSetUserGroupRecord(uint16_t slot, const void* record) {
  if (!record) return KSV_E_PARAM;
  const auto* in = static_cast<const std::uint8_t*>(record);
  Bytes rec(in, in + kGroupRecordMax);
  return GroupWrite([slot, rec](Transaction& tx) -> std::uint8_t {
    std::uint8_t st = SetGroupRecord(tx.state, tx.slots, slot, rec.data());
    if (st == 0) tx.slotsDirty = true;
    return st;
  });
}

KSVRESULT KSVAPI KsvSetUserAccess(uint16_t slot, const void* record15) {
  if (!record15) return KSV_E_PARAM;
  const auto* in = static_cast<const std::uint8_t*>(record15);
  std::uint16_t kind = Get16(in);
  if (kind > 2) return KSV_E_PARAM;
  std::string pw = GetText(in + 2, 13);
  if (kind == 1 && (pw.empty() || pw.size() > 10)) return KSV_E_PARAM;
  // The hash is made once, before the write (it takes the store's iteration count); the write
  // itself only puts it in place.
  Slot hashed;
  if (kind == 1) {
    std::uint32_t iterations = kDefaultPasswordIterations;
    {
      Transaction tx(false);
      if (std::uint8_t st = tx.load()) return st;
      iterations = tx.state.passwordIterations;
    }
    bool ok = SetSlotPassword(hashed, pw, iterations);
    SecureZeroMemory(&pw[0], pw.size());
    if (!ok) return KSV_E_FAILED;
  }
  return GroupWrite([slot, kind, hashed](Transaction& tx) -> std::uint8_t {
    if (slot >= tx.slots.size()) return KSV_E_PARAM;
    if (tx.state.configured && !IsAdminClass(tx.state, tx.slots)) return KSV_E_PRIVILEGE;
    Slot& sl = tx.slots[slot];
    if (kind == 2) return 0;
    if (kind == 0) {
      sl.clearPassword();
    } else {
      sl.scheme = hashed.scheme;
      sl.iterations = hashed.iterations;
      sl.salt = hashed.salt;
      sl.hash = hashed.hash;
    }
    tx.slotsDirty = true;
    return 0;
  });
}

// ---- time ----

KSVRESULT KSVAPI KsvGetTime(uint8_t* kernelTime5) {
  if (!kernelTime5) return KSV_E_PARAM;
  EncodeKernelTime(Now(), kernelTime5);
  return 0;
}

KSVRESULT KSVAPI KsvFormatDate(const uint8_t* kernelTime5, char* buffer11) {
  if (!kernelTime5 || !buffer11) return KSV_E_PARAM;
  std::string s;
  bool ok = FormatDate(DecodeKernelTime(kernelTime5), s);
  std::memcpy(buffer11, s.c_str(), s.size() + 1);
  return ok ? 0 : KSV_E_PARAM;
}

KSVRESULT KSVAPI KsvFormatTime(const uint8_t* kernelTime5, char* buffer9) {
  if (!kernelTime5 || !buffer9) return KSV_E_PARAM;
  std::string s;
  bool ok = FormatTime(DecodeKernelTime(kernelTime5), s);
  std::memcpy(buffer9, s.c_str(), s.size() + 1);
  return ok ? 0 : KSV_E_PARAM;
}

KSVRESULT KSVAPI KsvDayToDate(uint16_t dayNumber, uint16_t* year, uint16_t* month, uint16_t* day) {
  if (!year || !month || !day) return KSV_E_PARAM;
  unsigned y, m, d;
  if (!DayToDate(dayNumber, y, m, d)) return KSV_E_PARAM;
  *year = static_cast<uint16_t>(y);
  *month = static_cast<uint16_t>(m);
  *day = static_cast<uint16_t>(d);
  return 0;
}

uint16_t KSVAPI KsvDayNumber(uint16_t year, uint16_t month, uint16_t day) {
  return DayNumber(year, month, day);
}

// ---- messages ----

KSVRESULT KSVAPI KsvStatusText(uint16_t /*flags*/, uint16_t status, char* buffer, uint16_t size) {
  if (!buffer || size == 0) return KSV_E_PARAM;
  const char* t = StatusText(status);
  char unknown[48];
  // A damaged store: the text names the file (as ksvctl does).
  std::string damaged = status == KSV_E_READ ? DamagedStoreFile() : std::string();
  if (!damaged.empty()) damaged = std::string(t) + ": kernel store file " + damaged + " is damaged";
  if (!damaged.empty()) t = damaged.c_str();
  if (!t) {
    wsprintfA(unknown, "Kernel status %u.", static_cast<unsigned>(status));
    t = unknown;
  }
  lstrcpynA(buffer, t, size);
  return StatusText(status) ? 0 : KSV_E_PARAM;
}

uint16_t KSVAPI KsvMessage(HWND owner, uint16_t module, uint16_t number, const char* argument,
                           uint16_t style, const char* text) {
  std::string msg = FormatCatalogueMessage(number, argument, text);
  std::string caption;
  if (owner && IsWindow(owner)) {
    char buf[256];
    HWND root = GetAncestor(owner, GA_ROOTOWNER);
    if (root && GetWindowTextA(root, buf, sizeof buf) > 0) caption = buf;
  }
  if (caption.empty()) caption = CaptionForModule(module);
  return static_cast<uint16_t>(MessageBoxA(owner, msg.c_str(), caption.c_str(), style));
}

KSVRESULT KSVAPI KsvLockNow(void) {
  // The lock itself is the caller's window; the kernel records it.
  return Run(true, [](Transaction& tx) -> std::uint8_t {
    tx.audit(AuditEvent::Locked, tx.state, tx.slots, "", Now());
    return 0;
  });
}

}  // extern "C"

namespace kstore {

void OpenConfigGroup() { BeginConfigGroup(); }
std::uint8_t StageInConfigGroup(std::function<std::uint8_t(Transaction&)> f) {
  return g_group.open ? GroupWrite(std::move(f)) : std::uint8_t{KSV_E_PARAM};
}
std::uint8_t CommitOpenConfigGroup() { return g_group.open ? CommitConfigGroup() : 0; }
void DropOpenConfigGroup() { DropConfigGroup(); }

}  // namespace kstore
