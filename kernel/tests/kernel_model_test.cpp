// Kernel state: store round trip, query records and the demo configuration's policy.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel_model.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

struct Demo : ::testing::Test {
  KernelState s;
  SlotTable t;
  void SetUp() override { MakeDemo(s, t, "C:\\KSV"); }
  Bytes Read(std::uint16_t code, std::uint8_t want = 0) {
    Bytes b(QueryRecordSize(code), 0xEE);
    EXPECT_EQ(QueryRead(s, t, code, 0, b.data()), want) << "code " << code;
    return b;
  }
  void LogOn(const char* pid) { ASSERT_EQ(Logon(s, t, pid, KernelTime{}), 0) << pid; }
};

}  // namespace

TEST_F(Demo, StateAndSlotsRoundTrip) {
  LogOn("ALICE");
  s.byte19Override = 0x25;
  s.tokenInserted = true;
  s.token[0] = 'X';
  KernelState s2;
  SlotTable t2;
  ASSERT_EQ(DecodeState(EncodeState(s), s2), DecodeError::None);
  ASSERT_EQ(DecodeSlots(EncodeSlots(t), t2), DecodeError::None);
  EXPECT_EQ(DumpState(s, t), DumpState(s2, t2));
  EXPECT_EQ(DumpSlots(s, t), DumpSlots(s2, t2));
  EXPECT_EQ(s2.token, s.token);
  EXPECT_EQ(s2.records, s.records);
}

TEST_F(Demo, DumpMasksTheToken) {
  s.tokenInserted = true;
  std::memcpy(s.token.data(), "SECRETPW", 8);
  std::string d = DumpState(s, t);
  EXPECT_EQ(d.find("SECRETPW"), std::string::npos);
  EXPECT_NE(d.find("token: inserted (contents masked)"), std::string::npos);
}

TEST_F(Demo, StartUpRecords) {
  LogOn("SYSADM");
  Bytes ci = Read(26);
  EXPECT_EQ(ci.size(), 18u);
  EXPECT_NE(ci[17], 0);
  EXPECT_EQ(GetText(ci.data(), 17), "DEMO-CONFIG");

  Bytes se = Read(28);
  EXPECT_EQ(se.size(), 25u);
  EXPECT_EQ(GetText(se.data(), 17), "");  // the session's project: none
  EXPECT_EQ(se[17], 1);                   // slot
  EXPECT_EQ(se[19] & 0xF0, 0x30);         // administrator class
  EXPECT_EQ((se[19] >> 4) & 3, 3);        // audit level

  Bytes pi = Read(19);
  EXPECT_EQ(pi.size(), 73u);
  EXPECT_EQ(Get16(pi.data()), 4);
  EXPECT_EQ(GetText(pi.data() + 22, 51), "Quandrel Security Product");

  Bytes ac = Read(27);
  EXPECT_EQ(GetText(ac.data() + 2, 42), "C:\\KSV\\AUDIT.LOG");
  Bytes cas = Read(62);
  EXPECT_EQ(GetText(cas.data(), 66), "C:\\KSV\\CASCADE.LOG");
  Bytes kd = Read(31);
  EXPECT_EQ(Get16(kd.data() + 4), 128);
  Bytes lp = Read(25);
  EXPECT_EQ(GetText(lp.data(), 17), "DEMO-CONFIG");
  EXPECT_EQ(lp[18], 15);
}

TEST_F(Demo, PrivilegeClassByUser) {
  struct Case {
    const char* pid;
    std::uint8_t byte19;
    bool admin;
  } cases[] = {{"SECOFF", 0x40, true}, {"SYSADM", 0x30, true}, {"ALICE", 0x20, false}};
  for (const Case& c : cases) {
    LogOn(c.pid);
    EXPECT_EQ(SessionByte19(s, t), c.byte19) << c.pid;
    EXPECT_EQ(IsAdminClass(s, t), c.admin) << c.pid;
  }
  Logoff(s);
  EXPECT_EQ(SessionByte19(s, t), 0);
  EXPECT_EQ(GetText(Read(28).data(), 9), "");
}

TEST_F(Demo, OnlyLoggableUsersLogOn) {
  for (const char* pid : {"ARCHIVE", "STAFF", "", "alice", "NOBODY"})
    EXPECT_EQ(Logon(s, t, pid, KernelTime{}), 3) << pid;
  EXPECT_FALSE(s.loggedOn);
}

TEST_F(Demo, RosterHasUsersGroupsAndAll) {
  auto r = Roster(t);
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r.front().pid, "SECOFF");
  EXPECT_EQ(r.back().pid, "ALL");
  EXPECT_EQ(r.back().uuid, kUuidAll);
  std::uint8_t b[32];
  EncodeRosterEntry(r[3], b);
  RosterEntry e = DecodeRosterEntry(b);
  EXPECT_EQ(e.pid, "ALICE");
  EXPECT_EQ(e.uuid, 200u);
  EXPECT_EQ(e.flags & kUserFlagLogon, kUserFlagLogon);
  EXPECT_EQ(e.slot, 3);
}

TEST_F(Demo, ConfigurationWritesNeedAdministratorClass) {
  Bytes rec(kAuditCascadeSize, 0);
  PutText(rec.data(), 66, "D:\\NEW.LOG");
  LogOn("ALICE");
  EXPECT_EQ(QueryWrite(s, t, 63, 0, rec.data()), 4);
  std::uint8_t user[36] = {};
  EXPECT_EQ(SetUserRecord(s, t, 5, user), 4);
  LogOn("SYSADM");
  EXPECT_EQ(QueryWrite(s, t, 63, 0, rec.data()), 0);
  EXPECT_EQ(GetText(Read(62).data(), 66), "D:\\NEW.LOG");
  // Only the security officer rewrites slot 0.
  EXPECT_EQ(SetUserRecord(s, t, 0, t[0].user.data()), 4);
  LogOn("SECOFF");
  EXPECT_EQ(SetUserRecord(s, t, 0, t[0].user.data()), 0);
  EXPECT_EQ(SetUserRecord(s, t, 128, user), 3);
}

TEST_F(Demo, TokenPortAndHotKeysAndOverride) {
  LogOn("ALICE");
  std::uint8_t w[2];
  Put16(w, static_cast<std::uint16_t>(-4));
  EXPECT_EQ(QueryWrite(s, t, 48, 1, w), 4);
  Put16(w, 1);
  EXPECT_EQ(QueryWrite(s, t, 34, 0, w), 4);
  std::uint8_t keys[5] = {29, 30, 0, 0, 3};
  EXPECT_EQ(QueryWrite(s, t, 41, 0, keys), 0);
  EXPECT_EQ(Read(40), Bytes(keys, keys + 5));
  LogOn("SYSADM");
  Put16(w, static_cast<std::uint16_t>(-4));
  EXPECT_EQ(QueryWrite(s, t, 48, 1, w), 0);
  Bytes tp(2, 0);
  ASSERT_EQ(QueryRead(s, t, 48, 0, tp.data()), 0);
  EXPECT_EQ(static_cast<std::int16_t>(Get16(tp.data())), -4);
  Put16(w, static_cast<std::uint16_t>(-7));
  EXPECT_EQ(QueryWrite(s, t, 48, 1, w), 3);
  Put16(w, 1);
  EXPECT_EQ(QueryWrite(s, t, 34, 0, w), 0);
  EXPECT_TRUE(s.overrideMode);
  Read(47, 33);  // no token inserted
}

TEST(KernelModel, EmptyStoreHasNoActiveConfiguration) {
  KernelState s;
  SlotTable t;
  MakeEmpty(s, t);
  Bytes ci(18, 0xEE);
  ASSERT_EQ(QueryRead(s, t, 26, 0, ci.data()), 0);
  EXPECT_EQ(ci[17], 0);
  // While none is active, anyone writes the first configuration.
  std::uint8_t user[36] = {};
  PutText(user, 9, "FIRST");
  user[27] = kUserFlagInUse | kUserFlagLogon;
  EXPECT_EQ(SetUserRecord(s, t, 0, user), 0);
  EXPECT_EQ(t[0].pid(), "FIRST");
  EXPECT_EQ(t[64].pid(), "");
  EXPECT_TRUE(t[64].inUse());
  std::uint16_t slot;
  EXPECT_EQ(FindUserSlot(s, t, "FIRST", slot), 3);  // not active yet
}

TEST(KernelModel, DamagedStateIsRefused) {
  KernelState s;
  SlotTable t;
  MakeEmpty(s, t);
  s.groupsPerUser = 40;  // more than a group record holds
  KernelState out;
  EXPECT_EQ(DecodeState(EncodeState(s), out), DecodeError::Damaged);
}

namespace {

// A slot item of the slot table's first format: a "has a password" byte, salt, SHA-256.
Item FirstFormatSlot(const Slot& sl, std::uint16_t id, std::uint8_t flag) {
  Writer w;
  w.Raw(sl.user.data(), sl.user.size());
  w.Raw(sl.groups.data(), sl.groups.size());
  w.U8(flag);
  w.Raw(sl.salt.data(), sl.salt.size());
  w.Raw(sl.hash.data(), sl.hash.size());
  return {id, w.take()};
}

}  // namespace

TEST_F(Demo, SlotTableKeepsPasswordHashesWithTheirIterationCount) {
  t[3].scheme = PasswordScheme::Pbkdf2Sha256;
  t[3].iterations = 600000;
  t[3].salt.fill(0x11);
  t[3].hash.fill(0x22);
  t[4].scheme = PasswordScheme::SaltedSha256;
  t[4].hash.fill(0x33);
  SlotTable back;
  ASSERT_EQ(DecodeSlots(EncodeSlots(t), back), DecodeError::None);
  ASSERT_EQ(back.size(), t.size());
  EXPECT_EQ(back[3].scheme, PasswordScheme::Pbkdf2Sha256);
  EXPECT_EQ(back[3].iterations, 600000u);
  EXPECT_EQ(back[3].salt, t[3].salt);
  EXPECT_EQ(back[3].hash, t[3].hash);
  EXPECT_EQ(back[4].scheme, PasswordScheme::SaltedSha256);
  EXPECT_EQ(back[5].scheme, PasswordScheme::None);
  std::string d = DumpSlots(s, back);
  EXPECT_NE(d.find("pid=ALICE sid=\"Alice Archer\" class=2 flags=0x0C uuid=0x000000C8 "
                   "groups=0x4000000A password=set (pbkdf2 600000)"),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("password=set (old hash)"), std::string::npos) << d;
}

// A slot table of the first format (no format item) is taken in: a set flag is an old hash.
TEST_F(Demo, FirstFormatSlotTablesAreTakenIn) {
  t[4].salt.fill(0x44);
  t[4].hash.fill(0x55);
  std::vector<Item> items;
  for (std::size_t i = 0; i < t.size(); ++i)
    items.push_back(FirstFormatSlot(t[i], static_cast<std::uint16_t>(i), i == 4 ? 1 : 0));
  SlotTable back;
  ASSERT_EQ(DecodeSlots(EncodeContainer(StoreKind::Slots, items), back), DecodeError::None);
  ASSERT_EQ(back.size(), t.size());
  EXPECT_EQ(back[4].scheme, PasswordScheme::SaltedSha256);
  EXPECT_EQ(back[4].iterations, 0u);
  EXPECT_EQ(back[4].hash, t[4].hash);
  EXPECT_EQ(back[3].scheme, PasswordScheme::None);
  EXPECT_EQ(back[4].pid(), "BOB");
}

TEST_F(Demo, DamagedSlotTablesAreRefused) {
  auto slotItem = [&](std::uint8_t scheme, std::uint32_t iterations) {
    Writer w;
    w.Raw(t[0].user.data(), t[0].user.size());
    w.Raw(t[0].groups.data(), t[0].groups.size());
    w.U8(scheme);
    w.Raw(t[0].salt.data(), t[0].salt.size());
    w.Raw(t[0].hash.data(), t[0].hash.size());
    w.U32(iterations);
    return Item{0, w.take()};
  };
  auto format = [](std::uint16_t v) {
    Writer w;
    w.U16(v);
    return Item{0xFFFF, w.take()};
  };
  struct Case {
    const char* name;
    std::vector<Item> items;
  } cases[] = {
      {"a later format", {format(3), slotItem(0, 0)}},
      {"format 1 named", {format(1), slotItem(0, 0)}},
      {"two format items", {format(2), format(2), slotItem(0, 0)}},
      {"an unknown scheme", {format(2), slotItem(3, 1000)}},
      {"PBKDF2 without iterations", {format(2), slotItem(2, 0)}},
      {"no password with iterations", {format(2), slotItem(0, 5)}},
      {"a slot cut short", {format(2), Item{0, Bytes(100, 0)}}},
  };
  for (const Case& c : cases) {
    SlotTable back;
    EXPECT_EQ(DecodeSlots(EncodeContainer(StoreKind::Slots, c.items), back), DecodeError::Damaged)
        << c.name;
  }
}

TEST_F(Demo, StateKeepsProjectActivationAndIterations) {
  LogOn("ALICE");
  s.project = "APOLLO";
  s.configWritten = true;
  s.passwordIterations = 1234;
  KernelState back;
  ASSERT_EQ(DecodeState(EncodeState(s), back), DecodeError::None);
  EXPECT_EQ(back.project, "APOLLO");
  EXPECT_TRUE(back.configWritten);
  EXPECT_EQ(back.passwordIterations, 1234u);
  // A state written before these items: no project, nothing pending, the default count.
  KernelState fresh;
  EXPECT_EQ(fresh.passwordIterations, 600000u);
  EXPECT_EQ(kDefaultPasswordIterations, 600000u);
  s.passwordIterations = 0;
  EXPECT_EQ(DecodeState(EncodeState(s), back), DecodeError::Damaged);
  s.passwordIterations = 1;
  s.project = std::string(17, 'P');
  EXPECT_EQ(DecodeState(EncodeState(s), back), DecodeError::Damaged);
}

// The session record's text at offset 0 is the session's project, up to 16 characters.
TEST_F(Demo, SessionRecordHoldsTheProject) {
  ASSERT_EQ(Logon(s, t, "ALICE", KernelTime{}, "SIXTEEN-CHARS-ID"), 0);
  Bytes se = Read(28);
  EXPECT_EQ(GetText(se.data(), 17), "SIXTEEN-CHARS-ID");
  EXPECT_EQ(se[16], 0);
  EXPECT_EQ(se[17], 3);
  for (const char* bad : {"SEVENTEEN-CHARS-X", "TWO WORDS", "TAB\tX", "\x7F"})
    EXPECT_EQ(Logon(s, t, "BOB", KernelTime{}, bad), 3) << bad;
  EXPECT_EQ(s.sessionSlot, 3) << "a refused logon changes nothing";
  ASSERT_EQ(Logon(s, t, "BOB", KernelTime{}), 0);
  EXPECT_EQ(GetText(Read(28).data(), 17), "");
  ASSERT_EQ(Logon(s, t, "BOB", KernelTime{}, "X"), 0);
  Logoff(s);
  EXPECT_EQ(GetText(Read(28).data(), 17), "");
}

// Logon Parameters written mark a configuration for activation at the next end of session.
TEST_F(Demo, SetConfigMarksTheConfigurationWritten) {
  LogOn("SYSADM");
  Bytes lp = Read(25);
  EXPECT_FALSE(s.configWritten);
  Bytes names = Read(23);
  ASSERT_EQ(QueryWrite(s, t, 36, 0, names.data()), 0);
  EXPECT_FALSE(s.configWritten);
  ASSERT_EQ(QueryWrite(s, t, 12, 0, lp.data()), 0);
  EXPECT_TRUE(s.configWritten);
}

// Every record code of KsvQuery: its size, the record a plain write stores and whether the call
// reads (with sub-codes 0 and 1); codes without a record have none of these.
TEST(KernelModel, QueryCodesTable) {
  struct Case {
    std::uint16_t code;
    std::size_t size;
    std::uint16_t storedAs;
    bool readsSub0, readsSub1;
  };
  const Case cases[] = {
      {KSVQ_GET_CONFIG_INFO, kConfigInfoSize, 0, true, true},
      {KSVQ_GET_SESSION, kSessionSize, 0, true, true},
      {KSVQ_GET_PLEXA_INFO, kPlexaInfoSize, 0, true, true},
      {KSVQ_GET_KSV_DATA, kKsvDataSize, 0, true, true},
      {KSVQ_GET_CONFIG, kLogonParamsSize, 0, true, true},
      {KSVQ_SET_CONFIG, kLogonParamsSize, KSVQ_GET_CONFIG, false, false},
      {KSVQ_GET_CUSTOM_NAMES, kCustomNamesSize, 0, true, true},
      {KSVQ_SET_CUSTOM_NAMES, kCustomNamesSize, KSVQ_GET_CUSTOM_NAMES, false, false},
      {KSVQ_GET_AUDIT_INFO, kAuditControlSize, 0, true, true},
      {KSVQ_SET_AUDIT_INFO, kAuditControlSize, KSVQ_GET_AUDIT_INFO, false, false},
      {KSVQ_GET_AUDIT_PROFILE, kAuditProfileSize, 0, true, true},
      {KSVQ_SET_AUDIT_PROFILE, kAuditProfileSize, KSVQ_GET_AUDIT_PROFILE, false, false},
      {KSVQ_GET_AUDIT_CASCADE, kAuditCascadeSize, 0, true, true},
      {KSVQ_SET_AUDIT_CASCADE, kAuditCascadeSize, KSVQ_GET_AUDIT_CASCADE, false, false},
      {KSVQ_GET_SESS_CTRL, kSessCtrlSize, 0, true, true},
      {KSVQ_SET_SESS_CTRL, kSessCtrlSize, KSVQ_GET_SESS_CTRL, false, false},
      {KSVQ_GET_AUTH_DEV, kAuthDevSize, 0, true, true},
      {KSVQ_SET_AUTH_DEV, kAuthDevSize, KSVQ_GET_AUTH_DEV, false, false},
      {KSVQ_TOKEN_PORT, kTokenPortSize, 0, true, false},
      {KSVQ_GET_HOT_KEYS, kHotKeysSize, 0, true, true},
      {KSVQ_SET_HOT_KEYS, kHotKeysSize, 0, false, false},
      {KSVQ_READ_TOKEN, kTokenSize, 0, true, true},
      {KSVQ_WRITE_TOKEN, kTokenSize, 0, false, false},
      {KSVQ_OVERRIDE, kOverrideSize, 0, false, false},
      {KSVQ_END_SESSION, 0, 0, false, false},
      {KSVQ_DELETE_FILE, 0, 0, false, false},
      {KSVQ_AUDIT_CONVERT, 0, 0, false, false},
      {64, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QueryRecordSize(c.code), c.size) << "code " << c.code;
    EXPECT_EQ(ReadCodeOfWrite(c.code), c.storedAs) << "code " << c.code;
    EXPECT_EQ(IsReadCode(c.code, 0), c.readsSub0) << "code " << c.code;
    EXPECT_EQ(IsReadCode(c.code, 1), c.readsSub1) << "code " << c.code;
  }
}
