// ksv.dll: session, query, user, time and message calls over the kernel store.
#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "catalogue.h"
#include "file_policy.h"
#include "kernel_model.h"
#include "kernel_time.h"
#include "ksv.h"
#include "store_io.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

std::uint8_t g_mark[8];
int g_openCount = 0;

KernelTime Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  KernelTime t;
  MakeKernelTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, t);
  return t;
}

// Runs f(transaction) under the store lock; saves what f marked dirty.
template <typename F>
KSVRESULT Run(bool write, F f) {
  Transaction tx(write);
  std::uint8_t st = tx.load();
  if (st) return st;
  st = f(tx);
  if (st) return st;
  return tx.commit();
}

// Salted SHA-256 of a password (the kernel never keeps a password in the clear).
bool HashPassword(const std::string& pw, const std::uint8_t* salt, std::uint8_t* out32) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return false;
  BCRYPT_HASH_HANDLE h = nullptr;
  bool ok = BCryptCreateHash(alg, &h, nullptr, 0, nullptr, 0, 0) == 0;
  ok = ok && BCryptHashData(h, const_cast<PUCHAR>(salt), 16, 0) == 0;
  ok = ok && BCryptHashData(h, reinterpret_cast<PUCHAR>(const_cast<char*>(pw.data())),
                            static_cast<ULONG>(pw.size()), 0) == 0;
  ok = ok && BCryptFinishHash(h, out32, 32, 0) == 0;
  if (h) BCryptDestroyHash(h);
  BCryptCloseAlgorithmProvider(alg, 0);
  return ok;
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
  CloseAllVarHandles();
  ForgetStoreRoot();
  return 0;
}

KSVRESULT KSVAPI KsvPresent(void) {
  Transaction tx(false);
  return tx.load() == 0 ? 1 : 0;
}

KSVRESULT KSVAPI KsvSetMark(const void* block8) {
  if (!block8) return KSV_E_PARAM;
  std::memcpy(g_mark, block8, sizeof g_mark);
  return 0;
}

KSVRESULT KSVAPI KsvEndService(uint16_t code) {
  if ((code & 0xFF) != 1 || (code >> 8) == 0) return KSV_E_PARAM;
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
          auto lp = s.records.find(KSVQ_GET_CONFIG);
          if (!s.configured && lp != s.records.end() && !GetText(lp->second.data(), 17).empty()) {
            s.configured = true;
            s.configId = GetText(lp->second.data(), 17);
            tx.audit(AuditEvent::Reconfigured, s, tx.slots, "", now);
          }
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
        std::string full, key;
        if (std::uint8_t st = CanonicalName(path, full, key))
          return st == KSV_E_PARAM ? static_cast<std::uint8_t>(KSV_E_NO_FILE) : st;
        if (FileAttributes(full) == INVALID_FILE_ATTRIBUTES) return KSV_E_NO_FILE;
        // A protected file is deleted only by those who may write it.
        if (std::uint8_t st = tx.loadLabels(key)) return st;
        if (!MayDelete(tx.label(key), CallerOf(tx.state, tx.slots), tx.state.overrideMode))
          return KSV_E_PRIVILEGE;
        if (!DeleteFileA(full.c_str())) return KSV_E_DELETE;
        // The label goes with the file.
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
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    std::uint8_t st = QueryWrite(tx.state, tx.slots, code, sub, buf);
    if (st == 0) tx.stateDirty = true;
    return st;
  });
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
    Put16(out, tx.slots[slot].hasPassword ? 1 : 0);
    return 0;
  });
}

KSVRESULT KSVAPI KsvSetUser(uint16_t slot, const void* record36) {
  if (!record36) return KSV_E_PARAM;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    std::uint8_t st =
        SetUserRecord(tx.state, tx.slots, slot, static_cast<const std::uint8_t*>(record36));
    if (st == 0) tx.slotsDirty = true;
    return st;
  });
}

KSVRESULT KSVAPI KsvSetUserGroupRecord(uint16_t slot, const void* record) {
  if (!record) return KSV_E_PARAM;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    std::uint8_t st =
        SetGroupRecord(tx.state, tx.slots, slot, static_cast<const std::uint8_t*>(record));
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
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    if (slot >= tx.slots.size()) return KSV_E_PARAM;
    if (tx.state.configured && !IsAdminClass(tx.state, tx.slots)) return KSV_E_PRIVILEGE;
    Slot& sl = tx.slots[slot];
    if (kind == 2) return 0;
    if (kind == 0) {
      sl.hasPassword = false;
      sl.salt.fill(0);
      sl.hash.fill(0);
    } else {
      if (pw.empty() || pw.size() > 10) return KSV_E_PARAM;
      if (BCryptGenRandom(nullptr, sl.salt.data(), 16, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return KSV_E_FAILED;
      if (!HashPassword(pw, sl.salt.data(), sl.hash.data())) return KSV_E_FAILED;
      sl.hasPassword = true;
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
