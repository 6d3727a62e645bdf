// Kernel state codec and the policy of the session, query and user calls (kernel_model.h).
#include "kernel_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text_tools.h"

namespace kstore {

using namespace ksvlayout;

namespace {

// Item ids of store.ksv (see kernel/README.md).
enum : std::uint16_t {
  kItemFlags = 1,
  kItemLimits = 2,
  kItemConfigId = 3,
  kItemPlexa = 4,
  kItemSession = 5,
  kItemTokenPort = 6,
  kItemHotKeys = 7,
  kItemOverride = 8,
  kItemToken = 9,
  kItemChanges = 10,
  kItemProject = 11,
  kItemConfigWritten = 12,
  kItemPasswordIterations = 13,
  kItemTrustedKeys = 14,
  kItemAcceptUnsigned = 15,
  kItemLastPackage = 16,
  kItemRecordBase = 0x100,  // + read code: a configuration record, raw
};

Bytes Record(const KernelState& s, std::uint16_t code) {
  auto it = s.records.find(code);
  Bytes b(QueryRecordSize(code), 0);
  if (it != s.records.end())
    std::memcpy(b.data(), it->second.data(), std::min(b.size(), it->second.size()));
  return b;
}

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", p[i]);
    if (i) s += ' ';
    s += buf;
  }
  return s;
}

}  // namespace

namespace {

// Every record code of KsvQuery: its record size, the read code of the record it reads or
// writes, and when the call reads. A write whose record is stored as it comes is marked plain;
// the others (token port, hot keys, token, override) have rules of their own in QueryWrite.
struct QueryCodeEntry {
  std::uint16_t code;
  std::size_t size;
  std::uint16_t readCode;
  QueryAccess access;
  bool plainWrite;
};

constexpr QueryCodeEntry kQueryCodes[] = {
    {KSVQ_GET_CONFIG_INFO, kConfigInfoSize, KSVQ_GET_CONFIG_INFO, QueryAccess::kRead, false},
    {KSVQ_GET_SESSION, kSessionSize, KSVQ_GET_SESSION, QueryAccess::kRead, false},
    {KSVQ_GET_PLEXA_INFO, kPlexaInfoSize, KSVQ_GET_PLEXA_INFO, QueryAccess::kRead, false},
    {KSVQ_GET_KSV_DATA, kKsvDataSize, KSVQ_GET_KSV_DATA, QueryAccess::kRead, false},
    {KSVQ_GET_CONFIG, kLogonParamsSize, KSVQ_GET_CONFIG, QueryAccess::kRead, false},
    {KSVQ_SET_CONFIG, kLogonParamsSize, KSVQ_GET_CONFIG, QueryAccess::kWrite, true},
    {KSVQ_GET_CUSTOM_NAMES, kCustomNamesSize, KSVQ_GET_CUSTOM_NAMES, QueryAccess::kRead, false},
    {KSVQ_SET_CUSTOM_NAMES, kCustomNamesSize, KSVQ_GET_CUSTOM_NAMES, QueryAccess::kWrite, true},
    {KSVQ_GET_AUDIT_INFO, kAuditControlSize, KSVQ_GET_AUDIT_INFO, QueryAccess::kRead, false},
    {KSVQ_SET_AUDIT_INFO, kAuditControlSize, KSVQ_GET_AUDIT_INFO, QueryAccess::kWrite, true},
    {KSVQ_GET_AUDIT_PROFILE, kAuditProfileSize, KSVQ_GET_AUDIT_PROFILE, QueryAccess::kRead, false},
    {KSVQ_SET_AUDIT_PROFILE, kAuditProfileSize, KSVQ_GET_AUDIT_PROFILE, QueryAccess::kWrite, true},
    {KSVQ_GET_AUDIT_CASCADE, kAuditCascadeSize, KSVQ_GET_AUDIT_CASCADE, QueryAccess::kRead, false},
    {KSVQ_SET_AUDIT_CASCADE, kAuditCascadeSize, KSVQ_GET_AUDIT_CASCADE, QueryAccess::kWrite, true},
    {KSVQ_GET_SESS_CTRL, kSessCtrlSize, KSVQ_GET_SESS_CTRL, QueryAccess::kRead, false},
    {KSVQ_SET_SESS_CTRL, kSessCtrlSize, KSVQ_GET_SESS_CTRL, QueryAccess::kWrite, true},
    {KSVQ_GET_AUTH_DEV, kAuthDevSize, KSVQ_GET_AUTH_DEV, QueryAccess::kRead, false},
    {KSVQ_SET_AUTH_DEV, kAuthDevSize, KSVQ_GET_AUTH_DEV, QueryAccess::kWrite, true},
    {KSVQ_TOKEN_PORT, kTokenPortSize, KSVQ_TOKEN_PORT, QueryAccess::kReadOnSubZero, false},
    {KSVQ_GET_HOT_KEYS, kHotKeysSize, KSVQ_GET_HOT_KEYS, QueryAccess::kRead, false},
    {KSVQ_SET_HOT_KEYS, kHotKeysSize, KSVQ_GET_HOT_KEYS, QueryAccess::kWrite, false},
    {KSVQ_READ_TOKEN, kTokenSize, KSVQ_READ_TOKEN, QueryAccess::kRead, false},
    {KSVQ_WRITE_TOKEN, kTokenSize, KSVQ_READ_TOKEN, QueryAccess::kWrite, false},
    {KSVQ_OVERRIDE, kOverrideSize, KSVQ_OVERRIDE, QueryAccess::kWrite, false},
};

const QueryCodeEntry* FindQueryCode(std::uint16_t code) {
  for (const QueryCodeEntry& e : kQueryCodes)
    if (e.code == code) return &e;
  return nullptr;
}

}  // namespace

std::size_t QueryRecordSize(std::uint16_t code) {
  const QueryCodeEntry* e = FindQueryCode(code);
  return e ? e->size : 0;
}

std::uint16_t ReadCodeOfWrite(std::uint16_t code) {
  const QueryCodeEntry* e = FindQueryCode(code);
  return e && e->plainWrite ? e->readCode : 0;
}

bool IsReadCode(std::uint16_t code, std::uint16_t sub) {
  const QueryCodeEntry* e = FindQueryCode(code);
  if (!e) return false;
  return e->access == QueryAccess::kRead || (e->access == QueryAccess::kReadOnSubZero && sub == 0);
}

Bytes EncodeState(const KernelState& s) {
  std::vector<Item> items;
  auto add = [&](std::uint16_t id, Writer&& w) { items.push_back({id, w.take()}); };
  {
    Writer w;
    w.U8(s.absent);
    w.U8(s.configured);
    w.U8(s.loggedOn);
    w.U8(s.endPending);
    add(kItemFlags, std::move(w));
  }
  {
    Writer w;
    w.U16(s.slotCount);
    w.U8(s.loggable);
    w.U8(s.groupsPerUser);
    w.U16(s.maxRuleSet);
    w.U16(s.labelSize);
    add(kItemLimits, std::move(w));
  }
  {
    Writer w;
    w.Text(s.configId);
    add(kItemConfigId, std::move(w));
  }
  {
    Writer w;
    std::uint8_t b[kPlexaInfoSize];
    EncodePlexaInfo(s.plexa, b);
    w.Raw(b, sizeof b);
    add(kItemPlexa, std::move(w));
  }
  {
    Writer w;
    w.U8(s.sessionSlot);
    w.U16(static_cast<std::uint16_t>(s.byte19Override < 0 ? 0xFFFF : s.byte19Override));
    std::uint8_t t[kKernelTimeSize];
    EncodeKernelTime(s.logonTime, t);
    w.Raw(t, sizeof t);
    add(kItemSession, std::move(w));
  }
  {
    Writer w;
    w.U16(static_cast<std::uint16_t>(s.tokenPort));
    add(kItemTokenPort, std::move(w));
  }
  {
    Writer w;
    w.Raw(s.hotKeys.data(), s.hotKeys.size());
    add(kItemHotKeys, std::move(w));
  }
  {
    Writer w;
    w.U8(s.overrideMode);
    add(kItemOverride, std::move(w));
  }
  {
    Writer w;
    w.U8(s.tokenInserted);
    w.Raw(s.token.data(), s.token.size());
    add(kItemToken, std::move(w));
  }
  {
    Writer w;
    w.U32(s.changes);
    add(kItemChanges, std::move(w));
  }
  {
    Writer w;
    w.Text(s.project);
    add(kItemProject, std::move(w));
  }
  {
    Writer w;
    w.U8(s.configWritten);
    add(kItemConfigWritten, std::move(w));
  }
  {
    Writer w;
    w.U32(s.passwordIterations);
    add(kItemPasswordIterations, std::move(w));
  }
  if (!s.trustedKeys.empty()) {
    Writer w;
    w.U16(static_cast<std::uint16_t>(s.trustedKeys.size()));
    for (const auto& k : s.trustedKeys) w.Raw(k.data(), k.size());
    add(kItemTrustedKeys, std::move(w));
  }
  if (s.acceptUnsigned) {
    Writer w;
    w.U8(1);
    add(kItemAcceptUnsigned, std::move(w));
  }
  if (s.lastPackageCreated || s.lastPackageBuilt.day || s.lastPackageBuilt.minutes) {
    Writer w;
    w.U32(s.lastPackageCreated);
    std::uint8_t t[kKernelTimeSize];
    EncodeKernelTime(s.lastPackageBuilt, t);
    w.Raw(t, sizeof t);
    add(kItemLastPackage, std::move(w));
  }
  for (const auto& r : s.records)
    items.push_back({static_cast<std::uint16_t>(kItemRecordBase + r.first), r.second});
  return EncodeContainer(StoreKind::State, items);
}

DecodeError DecodeState(const Bytes& file, KernelState& out, CopyLayout* layout) {
  std::vector<Item> items;
  DecodeError e = DecodeContainer(file, StoreKind::State, items, layout);
  if (e != DecodeError::None) return e;
  KernelState s;
  for (const Item& it : items) {
    Reader r(it.data);
    switch (it.id) {
      case kItemFlags:
        s.absent = r.U8();
        s.configured = r.U8();
        s.loggedOn = r.U8();
        s.endPending = r.U8();
        break;
      case kItemLimits:
        s.slotCount = r.U16();
        s.loggable = r.U8();
        s.groupsPerUser = r.U8();
        s.maxRuleSet = r.U16();
        s.labelSize = r.U16();
        break;
      case kItemConfigId:
        s.configId = r.Text();
        break;
      case kItemPlexa: {
        std::uint8_t b[kPlexaInfoSize];
        r.Raw(b, sizeof b);
        s.plexa = DecodePlexaInfo(b);
        break;
      }
      case kItemSession: {
        s.sessionSlot = r.U8();
        std::uint16_t o = r.U16();
        s.byte19Override = o == 0xFFFF ? -1 : (o & 0xFF);
        std::uint8_t t[kKernelTimeSize];
        r.Raw(t, sizeof t);
        s.logonTime = DecodeKernelTime(t);
        break;
      }
      case kItemTokenPort:
        s.tokenPort = static_cast<std::int16_t>(r.U16());
        break;
      case kItemHotKeys:
        r.Raw(s.hotKeys.data(), s.hotKeys.size());
        break;
      case kItemOverride:
        s.overrideMode = r.U8();
        break;
      case kItemToken:
        s.tokenInserted = r.U8();
        r.Raw(s.token.data(), s.token.size());
        break;
      case kItemChanges:
        s.changes = r.U32();
        break;
      case kItemProject:
        s.project = r.Text();
        if (s.project.size() > kProjectMax) return DecodeError::Damaged;
        break;
      case kItemConfigWritten:
        s.configWritten = r.U8();
        break;
      case kItemPasswordIterations:
        s.passwordIterations = r.U32();
        if (s.passwordIterations == 0) return DecodeError::Damaged;
        break;
      case kItemTrustedKeys: {
        std::uint16_t n = r.U16();
        if (it.data.size() != 2u + 64u * n) return DecodeError::Damaged;
        s.trustedKeys.resize(n);
        for (auto& k : s.trustedKeys) r.Raw(k.data(), k.size());
        break;
      }
      case kItemAcceptUnsigned:
        s.acceptUnsigned = r.U8() != 0;
        break;
      case kItemLastPackage: {
        s.lastPackageCreated = r.U32();
        std::uint8_t t[kKernelTimeSize];
        r.Raw(t, sizeof t);
        s.lastPackageBuilt = DecodeKernelTime(t);
        break;
      }
      default:
        if (it.id > kItemRecordBase && it.id < kItemRecordBase + 0x100) {
          std::uint16_t code = static_cast<std::uint16_t>(it.id - kItemRecordBase);
          if (QueryRecordSize(code) != it.data.size()) return DecodeError::Damaged;
          s.records[code] = it.data;
        }
        break;  // unknown items of a later minor revision are skipped
    }
    if (!r.ok()) return DecodeError::Damaged;
  }
  if (s.groupsPerUser > kGroupRecordMax / 4 || s.slotCount == 0 || s.slotCount > 2000 ||
      s.loggable > s.slotCount)
    return DecodeError::Damaged;
  out = std::move(s);
  return DecodeError::None;
}

// The slot table's format, in an item of its own: absent in the first format (one byte "has a
// password", then salt and salted SHA-256), 2 since passwords are kept as PBKDF2 hashes with
// their iteration count. A later format is refused (the file is taken as damaged).
constexpr std::uint16_t kSlotsFormatItem = 0xFFFF;
constexpr std::uint16_t kSlotsFormat = 2;

Bytes EncodeSlots(const SlotTable& t) {
  std::vector<Item> items;
  {
    Writer w;
    w.U16(kSlotsFormat);
    items.push_back({kSlotsFormatItem, w.take()});
  }
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Slot& sl = t[i];
    Writer w;
    w.Raw(sl.user.data(), sl.user.size());
    w.Raw(sl.groups.data(), sl.groups.size());
    w.U8(static_cast<std::uint8_t>(sl.scheme));
    w.Raw(sl.salt.data(), sl.salt.size());
    w.Raw(sl.hash.data(), sl.hash.size());
    w.U32(sl.iterations);
    items.push_back({static_cast<std::uint16_t>(i), w.take()});
  }
  return EncodeContainer(StoreKind::Slots, items);
}

DecodeError DecodeSlots(const Bytes& file, SlotTable& out, CopyLayout* layout) {
  std::vector<Item> items;
  DecodeError e = DecodeContainer(file, StoreKind::Slots, items, layout);
  if (e != DecodeError::None) return e;
  std::uint16_t format = 1;
  std::size_t count = items.size();
  for (const Item& it : items) {
    if (it.id != kSlotsFormatItem) continue;
    Reader r(it.data);
    format = r.U16();
    if (!r.ok() || format < 2 || format > kSlotsFormat || count != items.size())
      return DecodeError::Damaged;
    --count;
  }
  SlotTable t(count);
  for (const Item& it : items) {
    if (it.id == kSlotsFormatItem) continue;
    if (it.id >= t.size()) return DecodeError::Damaged;
    Reader r(it.data);
    Slot& sl = t[it.id];
    r.Raw(sl.user.data(), sl.user.size());
    r.Raw(sl.groups.data(), sl.groups.size());
    std::uint8_t scheme = r.U8();
    r.Raw(sl.salt.data(), sl.salt.size());
    r.Raw(sl.hash.data(), sl.hash.size());
    if (format == 1) {
      // The first format had a flag: set meant a salted SHA-256.
      sl.scheme = scheme ? PasswordScheme::SaltedSha256 : PasswordScheme::None;
    } else {
      sl.iterations = r.U32();
      if (scheme > static_cast<std::uint8_t>(PasswordScheme::Pbkdf2Sha256))
        return DecodeError::Damaged;
      sl.scheme = static_cast<PasswordScheme>(scheme);
      if ((sl.scheme == PasswordScheme::Pbkdf2Sha256) != (sl.iterations != 0))
        return DecodeError::Damaged;
    }
    if (!r.ok()) return DecodeError::Damaged;
  }
  out = std::move(t);
  return DecodeError::None;
}

std::uint8_t SessionByte19(const KernelState& s, const SlotTable& t) {
  if (s.byte19Override >= 0) return static_cast<std::uint8_t>(s.byte19Override);
  if (!s.loggedOn || s.sessionSlot >= t.size()) return 0;
  return static_cast<std::uint8_t>(t[s.sessionSlot].userClass() << 4);
}

bool IsAdminClass(const KernelState& s, const SlotTable& t) {
  return (SessionByte19(s, t) >> 4) >= 3;
}

// Configuration changes are for the administrator class, or for anyone while no configuration
// is active (the first configuration of a machine).
static bool MayConfigure(const KernelState& s, const SlotTable& t) {
  return !s.configured || IsAdminClass(s, t);
}

std::uint8_t QueryRead(const KernelState& s, const SlotTable& t, std::uint16_t code,
                       std::uint16_t sub, std::uint8_t* out) {
  switch (code) {
    case KSVQ_GET_CONFIG_INFO:
      EncodeConfigInfo({s.configId, s.configured}, out);
      return KSV_OK;
    case KSVQ_GET_SESSION: {
      SessionInfo si;
      if (s.loggedOn && s.sessionSlot < t.size()) {
        // The text at offset 0 is the session's project (empty when none).
        si.project = s.project;
        si.loggedOn = true;
        si.slot = s.sessionSlot;
        si.userClass = t[s.sessionSlot].userClass();
        EncodeKernelTime(s.logonTime, si.logonTime.data());
      } else {
        // Nobody logged on: the session is the guest's, whose slot has no PID.
        si.slot = 64;
      }
      si.byte19 = SessionByte19(s, t);
      EncodeSession(si, out);
      return KSV_OK;
    }
    case KSVQ_GET_PLEXA_INFO:
      EncodePlexaInfo(s.plexa, out);
      return KSV_OK;
    case KSVQ_GET_KSV_DATA:
      std::memset(out, 0, kKsvDataSize);
      Put16(out, 0x0100);
      Put16(out + 2, kStoreVersion);
      Put16(out + 4, s.slotCount);
      Put16(out + 6, s.loggable);
      return KSV_OK;
    case KSVQ_GET_CONFIG:
    case KSVQ_GET_CUSTOM_NAMES:
    case KSVQ_GET_AUDIT_INFO:
    case KSVQ_GET_AUDIT_PROFILE:
    case KSVQ_GET_AUDIT_CASCADE:
    case KSVQ_GET_SESS_CTRL:
    case KSVQ_GET_AUTH_DEV: {
      Bytes b = Record(s, code);
      std::memcpy(out, b.data(), b.size());
      return KSV_OK;
    }
    case KSVQ_TOKEN_PORT:
      if (sub != 0) return KSV_E_MINOR;
      Put16(out, static_cast<std::uint16_t>(s.tokenPort));
      return KSV_OK;
    case KSVQ_GET_HOT_KEYS:
      std::memcpy(out, s.hotKeys.data(), kHotKeysSize);
      return KSV_OK;
    case KSVQ_READ_TOKEN:
      if (!s.tokenInserted) return KSV_E_NO_TOKEN;
      std::memcpy(out, s.token.data(), kTokenSize);
      return KSV_OK;
    default:
      return KSV_E_UNKNOWN_FUNCTION;
  }
}

std::uint8_t QueryWrite(KernelState& s, const SlotTable& t, std::uint16_t code, std::uint16_t sub,
                        const std::uint8_t* in) {
  if (std::uint16_t rc = ReadCodeOfWrite(code)) {
    if (!MayConfigure(s, t)) return KSV_E_PRIVILEGE;
    s.records[rc] = Bytes(in, in + QueryRecordSize(code));
    // Logon Parameters come last in a configuration write: the next end of session activates it.
    if (code == KSVQ_SET_CONFIG) s.configWritten = true;
    return KSV_OK;
  }
  switch (code) {
    case KSVQ_TOKEN_PORT: {
      if (sub != 1) return sub == 0 ? KSV_E_PARAM : KSV_E_MINOR;
      if (!MayConfigure(s, t)) return KSV_E_PRIVILEGE;
      std::int16_t v = static_cast<std::int16_t>(Get16(in));
      if (v > -3 || v < -6) return KSV_E_PARAM;
      s.tokenPort = v;
      return KSV_OK;
    }
    case KSVQ_SET_HOT_KEYS:
      if (in[4] > 7 || in[3] != 0) return KSV_E_PARAM;
      if (s.configured && !s.loggedOn) return KSV_E_PRIVILEGE;
      std::memcpy(s.hotKeys.data(), in, kHotKeysSize);
      return KSV_OK;
    case KSVQ_WRITE_TOKEN:
      if (!MayConfigure(s, t)) return KSV_E_PRIVILEGE;
      if (!s.tokenInserted) return KSV_E_NO_TOKEN;
      std::memcpy(s.token.data(), in, kTokenSize);
      return KSV_OK;
    case KSVQ_OVERRIDE: {
      std::uint16_t v = Get16(in);
      if (v > 1) return KSV_E_PARAM;
      if (!IsAdminClass(s, t)) return KSV_E_PRIVILEGE;
      s.overrideMode = v == 1;
      return KSV_OK;
    }
    default:
      return KSV_E_UNKNOWN_FUNCTION;
  }
}

std::vector<RosterEntry> Roster(const SlotTable& t) {
  std::vector<RosterEntry> r;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Slot& sl = t[i];
    if (!sl.inUse() || sl.pid().empty()) continue;
    RosterEntry e;
    e.pid = sl.pid();
    e.flags = sl.user[kUserFlagsOffset];
    e.userClass = sl.user[kUserClassOffset];
    e.uuid = sl.uuid();
    e.slot = static_cast<std::uint16_t>(i);
    r.push_back(e);
  }
  RosterEntry all;
  all.pid = "ALL";
  all.flags = kUserFlagInUse;
  all.uuid = kUuidAll;
  all.slot = 0xFFFF;
  r.push_back(all);
  return r;
}

std::uint16_t RosterSize(const KernelState& s) {
  return static_cast<std::uint16_t>(s.slotCount + 1);
}

std::uint8_t SetUserRecord(const KernelState& s, SlotTable& t, std::uint16_t slot,
                           const std::uint8_t* rec) {
  if (slot >= t.size()) return KSV_E_PARAM;
  if (!MayConfigure(s, t)) return KSV_E_PRIVILEGE;
  // Only the security officer (or the first configuration) rewrites the security officer.
  if (slot == 0 && s.configured && !(s.loggedOn && s.sessionSlot == 0)) return KSV_E_PRIVILEGE;
  std::memcpy(t[slot].user.data(), rec, kUserRecordSize);
  t[slot].user[kUserFlagsOffset] &= static_cast<std::uint8_t>(~kUserFlagModified);
  if (!t[slot].inUse()) t[slot] = Slot{};
  return KSV_OK;
}

std::uint8_t SetGroupRecord(const KernelState& s, SlotTable& t, std::uint16_t slot,
                            const std::uint8_t* rec) {
  if (slot >= t.size()) return KSV_E_PARAM;
  if (!MayConfigure(s, t)) return KSV_E_PRIVILEGE;
  if (slot == 0 && s.configured && !(s.loggedOn && s.sessionSlot == 0)) return KSV_E_PRIVILEGE;
  std::size_t n = 4u * s.groupsPerUser;
  t[slot].groups.fill(0);
  std::memcpy(t[slot].groups.data(), rec, n);
  return KSV_OK;
}

std::uint8_t FindUserSlot(const KernelState& s, const SlotTable& t, const std::string& pid,
                          std::uint16_t& slot) {
  if (!s.configured || pid.empty()) return KSV_E_PARAM;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].inUse() && t[i].pid() == pid) {
      slot = static_cast<std::uint16_t>(i);
      return KSV_OK;
    }
  }
  return KSV_E_PARAM;
}

void MakeEmpty(KernelState& s, SlotTable& t) {
  s = KernelState{};
  s.plexa.productType = 4;
  s.plexa.options = "";
  s.plexa.installId = "QSP-00001";
  s.plexa.productName = "Quandrel Security Product";
  t.assign(s.slotCount, Slot{});
  // The guest always stands at slot 64.
  Slot& g = t[64];
  PutText(g.user.data() + kUserSidOffset, kUserSidSize, "Guest User");
  g.user[kUserClassOffset] = 1;
  g.user[kUserFlagsOffset] = kUserFlagInUse;
}

static void PutUser(SlotTable& t, std::uint16_t slot, const char* pid, const char* sid,
                    std::uint8_t cls, std::uint8_t flags, std::uint32_t uuid) {
  Slot& sl = t[slot];
  sl = Slot{};
  PutText(sl.user.data() + kUserPidOffset, kUserPidSize, pid);
  PutText(sl.user.data() + kUserSidOffset, kUserSidSize, sid);
  sl.user[kUserClassOffset] = cls;
  sl.user[kUserFlagsOffset] = flags;
  Put32(sl.user.data() + kUserUuidOffset, uuid);
}

static void AddGroup(Slot& sl, std::uint32_t uuid) {
  // descending order, zero entries at the end
  std::vector<std::uint32_t> g;
  for (std::size_t i = 0; i < sl.groups.size(); i += 4)
    if (std::uint32_t v = Get32(sl.groups.data() + i)) g.push_back(v);
  g.push_back(uuid);
  std::sort(g.rbegin(), g.rend());
  sl.groups.fill(0);
  for (std::size_t i = 0; i < g.size() && i < sl.groups.size() / 4; ++i)
    Put32(sl.groups.data() + 4 * i, g[i]);
}

void MakeDemo(KernelState& s, SlotTable& t, const std::string& dir) {
  MakeEmpty(s, t);
  // The logs go beside the store when their names fit the records, else to C:\.
  std::string auditDir = dir.size() + 12 <= 41 ? dir : std::string("C:");
  s.configured = true;
  s.configId = "DEMO-CONFIG";
  const std::uint8_t logon = kUserFlagInUse | kUserFlagLogon;
  PutUser(t, 0, "SECOFF", "Security Officer", 4, logon, 1);
  PutUser(t, 1, "SYSADM", "System Administrator", 3, logon, 100);
  PutUser(t, 2, "OPERATOR", "Night Operator", 3, logon, 101);
  PutUser(t, 3, "ALICE", "Alice Archer", 2, logon, 200);
  PutUser(t, 4, "BOB", "Bob Baker", 2, logon, 201);
  PutUser(t, 5, "CAROL", "Carol Cooper", 2, logon, 202);
  t[64].user[kUserFlagsOffset] |= kUserFlagLogon;
  PutUser(t, 65, "ARCHIVE", "Archive Account", 2, kUserFlagInUse, 300);
  PutUser(t, 66, "STAFF", "", 2, kUserFlagInUse, 0x40000000u | 10);
  PutUser(t, 67, "FINANCE", "", 2, kUserFlagInUse, 0x40000000u | 11);
  AddGroup(t[1], 0x40000000u | 10);
  AddGroup(t[3], 0x40000000u | 10);
  AddGroup(t[4], 0x40000000u | 10);
  AddGroup(t[5], 0x40000000u | 10);
  AddGroup(t[5], 0x40000000u | 11);

  Bytes lp(kLogonParamsSize, 0);
  PutText(lp.data(), 17, s.configId);
  lp[17] = 15;  // auto lock minutes
  lp[18] = 15;
  Put16(lp.data() + 20, 90);
  Put16(lp.data() + 22, 0);
  Put16(lp.data() + 24, 0x0001);  // no token needed
  lp[26] = 6;
  s.records[KSVQ_GET_CONFIG] = lp;
  s.records[KSVQ_GET_CUSTOM_NAMES] = Bytes(kCustomNamesSize, 0);
  Bytes ac(kAuditControlSize, 0);
  ac[0] = 0x01;
  ac[1] = 0x01;
  PutText(ac.data() + 2, 42, auditDir + "\\AUDIT.LOG");
  s.records[KSVQ_GET_AUDIT_INFO] = ac;
  Bytes ap(kAuditProfileSize, 0);
  ap[0] = 0x7F;
  ap[2] = 0x21;
  s.records[KSVQ_GET_AUDIT_PROFILE] = ap;
  Bytes cas(kAuditCascadeSize, 0);
  PutText(cas.data(), 66, auditDir + "\\CASCADE.LOG");
  s.records[KSVQ_GET_AUDIT_CASCADE] = cas;
  s.records[KSVQ_GET_SESS_CTRL] = Bytes(kSessCtrlSize, 0);
  Bytes auth(kAuthDevSize, 0);
  Put16(auth.data(), 2);
  Put16(auth.data() + 2, 2);
  s.records[KSVQ_GET_AUTH_DEV] = auth;
  s.hotKeys = {29, 56, 38, 0, 7};  // Ctrl+Alt+L
}

std::uint8_t LoggableSlot(const KernelState& s, const SlotTable& t, const std::string& pid,
                          std::uint16_t& slot) {
  if (!s.configured || pid.empty()) return KSV_E_PARAM;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Slot& sl = t[i];
    if (sl.inUse() && sl.logonEnabled() && sl.pid() == pid && (sl.uuid() >> 30) == 0) {
      slot = static_cast<std::uint16_t>(i);
      return KSV_OK;
    }
  }
  return KSV_E_PARAM;
}

bool ValidProject(const std::string& project) {
  if (project.empty() || project.size() > kProjectMax) return false;
  for (char c : project)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

std::uint8_t Logon(KernelState& s, const SlotTable& t, const std::string& pid,
                   const KernelTime& now, const std::string& project) {
  std::uint16_t slot = 0;
  if (std::uint8_t st = LoggableSlot(s, t, pid, slot)) return st;
  if (!project.empty() && !ValidProject(project)) return KSV_E_PARAM;
  s.loggedOn = true;
  s.sessionSlot = static_cast<std::uint8_t>(slot);
  s.project = project;
  s.logonTime = now;
  s.endPending = false;
  return KSV_OK;
}

void Logoff(KernelState& s) {
  s.loggedOn = false;
  s.project.clear();
  s.sessionSlot = 0;
  s.endPending = false;
}

std::string DumpRecord(std::uint16_t code, const std::uint8_t* p, std::size_t n) {
  char head[32];
  std::snprintf(head, sizeof head, "record %u:", code);
  if (code == KSVQ_WRITE_TOKEN || code == KSVQ_READ_TOKEN)
    return std::string(head) + " (token contents masked)";
  return std::string(head) + " " + Hex(p, n);
}

std::string DumpState(const KernelState& s, const SlotTable& t) {
  using ksvlayout::text::AppendFormat;
  std::string o;
  AppendFormat(o, "format: %u\n", kStoreVersion);
  AppendFormat(o, "present: %s\n", s.absent ? "no" : "yes");
  AppendFormat(o, "configured: %s\n", s.configured ? "yes" : "no");
  AppendFormat(o, "config-id: %s\n", s.configId.c_str());
  AppendFormat(o, "slots: %u\n", s.slotCount);
  AppendFormat(o, "loggable: %u\n", s.loggable);
  AppendFormat(o, "groups-per-user: %u\n", s.groupsPerUser);
  AppendFormat(o, "max-rule-set: %u\n", s.maxRuleSet);
  AppendFormat(o, "label-size: %u\n", s.labelSize);
  AppendFormat(o, "product-type: %u\n", s.plexa.productType);
  AppendFormat(o, "product-options: %s\n", s.plexa.options.c_str());
  AppendFormat(o, "install-id: %s\n", s.plexa.installId.c_str());
  AppendFormat(o, "product-name: %s\n", s.plexa.productName.c_str());
  if (s.loggedOn && s.sessionSlot < t.size())
    AppendFormat(o, "session: %s slot %u%s%s\n", t[s.sessionSlot].pid().c_str(), s.sessionSlot,
                 s.project.empty() ? "" : " project ", s.project.c_str());
  else
    AppendFormat(o, "session: none\n");
  AppendFormat(o, "session-byte19: 0x%02X%s\n", SessionByte19(s, t),
               s.byte19Override >= 0 ? " (set)" : "");
  AppendFormat(o, "end-pending: %s\n", s.endPending ? "yes" : "no");
  AppendFormat(o, "token-port: %d\n", s.tokenPort);
  AppendFormat(o, "token: %s\n", s.tokenInserted ? "inserted (contents masked)" : "none");
  AppendFormat(o, "hot-keys: %u %u %u mask %u\n", s.hotKeys[0], s.hotKeys[1], s.hotKeys[2],
               s.hotKeys[4]);
  AppendFormat(o, "override: %s\n", s.overrideMode ? "on" : "off");
  AppendFormat(o, "password-iterations: %u\n", s.passwordIterations);
  AppendFormat(o, "config-written: %s\n", s.configWritten ? "yes" : "no");
  for (const auto& r : s.records) o += DumpRecord(r.first, r.second.data(), r.second.size()) + "\n";
  return o;
}

std::string DumpSlots(const KernelState& s, const SlotTable& t) {
  std::string o;
  char buf[512];
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Slot& sl = t[i];
    if (!sl.inUse()) continue;
    std::string groups;
    for (std::size_t g = 0; g < 4u * s.groupsPerUser; g += 4) {
      std::uint32_t v = Get32(sl.groups.data() + g);
      if (!v) continue;
      std::snprintf(buf, sizeof buf, "%s0x%08X", groups.empty() ? "" : ",", v);
      groups += buf;
    }
    std::snprintf(
        buf, sizeof buf,
        "slot %u: pid=%s sid=\"%s\" class=%u flags=0x%02X uuid=0x%08X groups=%s password=%s%s",
        static_cast<unsigned>(i), sl.pid().c_str(),
        GetText(sl.user.data() + kUserSidOffset, kUserSidSize).c_str(), sl.userClass(),
        sl.user[kUserFlagsOffset], sl.uuid(), groups.empty() ? "-" : groups.c_str(),
        sl.hasPassword() ? "set" : "none",
        sl.scheme == PasswordScheme::SaltedSha256 ? " (old hash)"
        : sl.scheme == PasswordScheme::Pbkdf2Sha256
            ? (" (pbkdf2 " + std::to_string(sl.iterations) + ")").c_str()
            : "");
    o += buf;
    o += '\n';
  }
  return o;
}

}  // namespace kstore
