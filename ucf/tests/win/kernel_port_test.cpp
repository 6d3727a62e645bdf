// The configuration exchange and the DES key-stream exchange over ksv.dll, each test against a
// fresh kernel store.
#include <cstring>

#include "des.h"
#include "image_fixture.h"
#include "ksv.h"
#include "ucf_bytes.h"
#include "ucf_ksv_ports.h"
#include "win_fixture.h"

namespace ucf {
namespace {

using ExchangeTest = StoreTest;

// One start-up as the program does it. Run must come before Load: the gate fills info.params, and
// Load sizes the slot array from them.
struct Gate {
  KsvKernelPort kernel;
  RecordingNotices notices;
  ConfigImage image;
  KernelInfo info;
  // Counts calls of the archive callback. A refused start must leave it at 0 and a passed one at
  // 1, so the archive is not opened for a stop.
  int archiveOpens = 0;
  bool Run() {
    return StartupGate(kernel, notices, image, info, [this] {
      ++archiveOpens;
      return true;
    });
  }
  // The gate passed: the image gets its slot array and the kernel's configuration.
  bool Load() {
    // The slots have to exist before the kernel's records can be read into them, and
    // AfterKernelLoad works on the filled image. The first step that fails ends the load.
    if (!image.Create(info.params)) return false;
    if (!GetCurrentConfiguration(kernel, notices, image)) return false;
    AfterKernelLoad(image);
    return true;
  }
};

// Reads the port straight from the kernel, past the port class under test. Get16 gives an unsigned
// word, so the cast is needed for negative ports: 0xFFFD becomes -3.
int16_t KernelTokenPort() {
  uint8_t port[2] = {0, 0};
  EXPECT_EQ(KSV_STATUS(KsvQuery(KSVQ_TOKEN_PORT, 0, port)), 0);
  return static_cast<int16_t>(Get16(port));
}

// Each row makes a store, applies its ksvctl commands and checks how the gate ends. A row without
// an active configuration still passes, but with one notice.
TEST_F(ExchangeTest, StartupGateAgainstTheKernel) {
  struct Case {
    const char* name;
    std::vector<const char*> ksvctl;  // after "create --demo"; nullptr first: no store at all
    Msg stop;                         // Msg::None: the gate passes
    int noActive;
  } cases[] = {
      {"no store", {nullptr}, Msg::KernelNotInstalled, 0},
      {"kernel marked absent", {"absent"}, Msg::KernelNotInstalled, 0},
      {"no active configuration", {"configured no"}, Msg::None, 1},
      {"wrong product", {"product-type 3"}, Msg::IncorrectVersion, 0},
      {"user privilege", {"privilege 2"}, Msg::InsufficientPrivilege, 0},
      {"guest privilege", {"privilege 1"}, Msg::InsufficientPrivilege, 0},
      {"security officer", {"privilege 4"}, Msg::None, 0},
      {"administrator", {}, Msg::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework ran SetUp only once, so each row renews the store itself. TearDown goes first
    // because SetUp builds the new StoreDir before its assignment would destroy the old one. The
    // framework's own TearDown then clears the last row.
    TearDown();
    SetUp();
    // An empty list means a plain demo store and a leading nullptr means none. The test for empty
    // has to stand first, or [0] would read past the end.
    bool store = c.ksvctl.empty() || c.ksvctl[0] != nullptr;
    if (store) {
      ASSERT_EQ(Ksvctl("create --demo"), 0u);
      for (const char* a : c.ksvctl) ASSERT_EQ(Ksvctl(a), 0u) << a;
    }
    Gate g;
    bool passed = g.Run();
    EXPECT_EQ(passed, c.stop == Msg::None);
    if (c.stop == Msg::None) {
      EXPECT_TRUE(g.notices.stops.empty());
      EXPECT_EQ(g.archiveOpens, 1);
      EXPECT_EQ(g.info.params.SlotCount(), 128);
      EXPECT_EQ(g.info.params.LoggableLimit(), 66);
    } else {
      // Asserted, not expected: the next line indexes the list. Exactly one stop also shows that
      // the gate ends at the first reason it finds.
      ASSERT_EQ(g.notices.stops.size(), 1u);
      EXPECT_EQ(g.notices.stops[0], c.stop);
      EXPECT_EQ(g.archiveOpens, 0);
    }
    EXPECT_EQ(g.notices.noActive, c.noActive);
    EXPECT_TRUE(g.notices.kernelErrors.empty());
  }
}

TEST_F(ExchangeTest, ShortQueryBufferNeverReachesTheKernel) {
  Demo();
  KsvKernelPort port;
  // One byte longer than the record and filled with 0xEE, so a write past the stated length shows
  // up as a changed byte.
  std::vector<uint8_t> buffer(lay::kPlexaInfoSize + 1, 0xEE);
  // The length given is 20, so byte 20 is the first one outside it and must keep its 0xEE. The
  // second query gives the full size and checks the byte after that in the same way.
  EXPECT_EQ(KSV_STATUS(port.Query(KSVQ_GET_PLEXA_INFO, 0, buffer.data(), 20)), KSV_E_LENGTH);
  EXPECT_EQ(buffer[20], 0xEE);
  EXPECT_EQ(KSV_STATUS(port.Query(KSVQ_GET_PLEXA_INFO, 0, buffer.data(), lay::kPlexaInfoSize)), 0);
  EXPECT_EQ(buffer[lay::kPlexaInfoSize], 0xEE);
}

TEST_F(ExchangeTest, GateRewritesAnInvalidTokenPortWithoutConfiguration) {
  Demo();
  ASSERT_EQ(Ksvctl("configured no"), 0u);
  ASSERT_EQ(Ksvctl("token-port 7"), 0u);
  Gate g;
  ASSERT_TRUE(g.Run());
  // Port 7 has to be replaced in both places: in the image the program goes on with, and in the
  // kernel, which is read back separately.
  EXPECT_EQ(g.image.tokenPort, -3);
  EXPECT_EQ(KernelTokenPort(), -3);
  // Only the upper four bits of byte 19 are compared; the lower four may hold anything.
  EXPECT_EQ(g.info.session[19] & 0xF0, 0x30);
}

TEST_F(ExchangeTest, GetCurrentConfigurationReadsTheDemo) {
  Demo();
  Gate g;
  ASSERT_TRUE(g.Run());
  ASSERT_TRUE(g.Load());
  EXPECT_EQ(g.image.ConfigId(), "DEMO-CONFIG");
  // Slots are addressed by their index in the kernel, so these checks also fail if the load shifts
  // or packs the records. Slot 10 is a gap in the demo and must stay unused.
  EXPECT_EQ(g.image.slots[1].Pid(), "SYSADM");
  EXPECT_EQ(g.image.slots[3].Pid(), "ALICE");
  EXPECT_EQ(g.image.slots[64].Sid(), "Guest User");
  EXPECT_TRUE(g.image.slots[66].IsGroup());
  EXPECT_EQ(g.image.slots[66].Pid(), "STAFF");
  EXPECT_TRUE(HoldsGroup(g.image.slots[3], 0x4000000A, g.image.GroupsPerUser()));
  EXPECT_TRUE(HoldsGroup(g.image.slots[5], 0x4000000B, g.image.GroupsPerUser()));
  EXPECT_FALSE(g.image.slots[10].InUse());
  // A loaded slot starts as "keep", so writing the image back does not by itself ask for a change
  // of the access password.
  EXPECT_EQ(g.image.slots[3].AccessKind(), lay::kAccessKeep);
  EXPECT_EQ(g.image.source, ImageSource::Kernel);
}

// Every byte that the exchange carries comes back from the kernel as it was written.
TEST_F(ExchangeTest, ImageToKernelToImageKeepsTheCarriedBytes) {
  Demo();
  Gate g;
  ASSERT_TRUE(g.Run());
  ASSERT_TRUE(g.Load());
  ConfigImage& im = g.image;
  const int G = im.GroupsPerUser();

  // Carried and edited bytes across the records and slots.
  Slot& alice = im.slots[3];
  alice.SetSid("Alice Changed");
  alice.user()[26] = static_cast<uint8_t>((alice.user()[26] & 0x07) | 0xA8);  // bits 3-7 carried
  alice.user()[27] |= 0x70;                                                   // bits 4-6 carried
  for (int b = 28; b < 32; ++b) alice.user()[b] = static_cast<uint8_t>(0x11 * (b - 27));
  RemoveGroup(alice, 0x4000000A, G);
  AddGroup(alice, 0x4000000B, G);
  alice.Set(lay::kFlagWordModified, true);
  Slot& added = PutUser(im, 7, "DAVE", 203);
  AddGroup(added, 0x4000000A, G);
  added.Set(lay::kFlagWordModified, true);
  for (size_t i = 0; i < im.customNames.size() - 1; ++i)
    im.customNames[i] = static_cast<uint8_t>('a' + i % 26);
  for (size_t i = 0; i < im.sessionControl.size(); ++i)
    im.sessionControl[i] = static_cast<uint8_t>(i * 7 + 1);
  for (size_t i = 1; i < im.auditProfile.size(); ++i)
    im.auditProfile[i] = static_cast<uint8_t>(0xC0 ^ i);
  im.auditControl[0] = 0x03;
  im.auditControl[1] = 0x01;
  PutText(im.auditControl.data() + 2, 42, root + "\\OTHER.LOG");
  PutText(im.auditCascade.data(), 66, root + "\\OTHER2.LOG");
  im.SetConfigId("ROUND-TRIP");
  im.logonParams[lay::kLpAutoLock] = 17;
  im.logonParams[19] = 0x5C;
  Put16(im.logonParams.data() + lay::kLpMaxLife, 90);
  Put16(im.logonParams.data() + lay::kLpMinLife, 3);
  im.logonParams[lay::kLpPasswordLength] = 6;
  im.logonParams[lay::kLpOptionByte] = 0x48;
  im.SetOptionWord(static_cast<uint16_t>(im.OptionWord() | 0x0512));
  StoreLogonMethod(im.authentication.data(), kMethodPassword);
  im.tokenPort = -5;

  MemoryArchiveStorage storage;
  Archive archive(storage);
  ASSERT_TRUE(WriteConfigurationToKernel(g.kernel, g.notices, im, g.info, archive));
  EXPECT_TRUE(g.notices.kernelErrors.empty());
  EXPECT_NE(storage.content.find("PDAVE:000000203\r\n"), std::string::npos);

  Gate back;
  ASSERT_TRUE(back.Run());
  ASSERT_TRUE(back.Load());
  const ConfigImage& re = back.image;
  for (int i = 0; i < im.SlotCount(); ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    Slot want = im.slots[i];
    Slot got = re.slots[i];
    want.Set(lay::kFlagWordModified, false);
    got.Set(lay::kFlagWordModified, false);
    EXPECT_EQ(std::memcmp(want.user(), got.user(), lay::kUserRecordSize), 0);
    EXPECT_EQ(std::memcmp(want.groups(), got.groups(), 4 * G), 0);
  }
  EXPECT_EQ(re.customNames, im.customNames);
  EXPECT_EQ(re.sessionControl, im.sessionControl);
  EXPECT_EQ(re.auditProfile, im.auditProfile);
  EXPECT_EQ(re.auditControl, im.auditControl);
  EXPECT_EQ(re.auditCascade, im.auditCascade);
  EXPECT_EQ(re.authentication, im.authentication);
  EXPECT_EQ(re.tokenPort, -5);
  auto lp = im.logonParams;
  lp[lay::kLpFixed] = lay::kLpFixedValue;  // the fixed byte goes out as 15
  EXPECT_EQ(re.logonParams, lp);
  EXPECT_EQ(re.ConfigId(), "ROUND-TRIP");
}

TEST_F(ExchangeTest, AccessPasswordsGoInButNeverComeBack) {
  Demo();
  Gate g;
  ASSERT_TRUE(g.Run());
  ASSERT_TRUE(g.Load());
  // One slot sets a password and another clears it, so both requests go through the same write.
  g.image.slots[3].SetAccess(lay::kAccessSet, "SECRET1");
  g.image.slots[4].SetAccess(lay::kAccessClear);
  MemoryArchiveStorage storage;
  Archive archive(storage);
  ASSERT_TRUE(WriteConfigurationToKernel(g.kernel, g.notices, g.image, g.info, archive));
  // The record is a two-byte kind followed by 13 password bytes. The kernel may report that a
  // password is set, but bytes 2 to 14 must read as zero.
  uint8_t rec[15];
  ASSERT_EQ(KSV_STATUS(KsvGetUserAccessRecord(3, rec)), 0);
  EXPECT_EQ(Get16(rec), lay::kAccessSet);
  for (int b = 2; b < 15; ++b) EXPECT_EQ(rec[b], 0) << "password byte " << b << " given back";
  ASSERT_EQ(KSV_STATUS(KsvGetUserAccessRecord(4, rec)), 0);
  EXPECT_EQ(Get16(rec), 0);
}

TEST_F(ExchangeTest, KernelErrorsAreReportedWithFunctionAndNumber) {
  Demo();
  Gate g;
  ASSERT_TRUE(g.Run());
  ASSERT_TRUE(g.Load());

  // A session that lost its privilege after start-up: the first slot write is refused.
  ASSERT_EQ(Ksvctl("privilege 2"), 0u);
  g.image.slots[3].SetSid("Refused");
  g.image.slots[3].Set(lay::kFlagWordModified, true);
  MemoryArchiveStorage storage;
  Archive archive(storage);
  EXPECT_FALSE(WriteConfigurationToKernel(g.kernel, g.notices, g.image, g.info, archive));
  ASSERT_EQ(g.notices.kernelErrors.size(), 1u);
  EXPECT_EQ(g.notices.kernelErrors[0],
            "Error occurred while writing Kernel data.\nFunction Name: SetUser\nError Number: 0x4");
  EXPECT_TRUE(storage.content.empty());  // no archive update after a failed write
  uint8_t rec[36];
  ASSERT_EQ(KSV_STATUS(KsvGetUser(3, rec)), 0);
  EXPECT_NE(GetText(rec + 9, 17, 16), "Refused");

  // The kernel gone between two reads.
  ASSERT_EQ(Ksvctl("absent"), 0u);
  g.notices.kernelErrors.clear();
  EXPECT_FALSE(GetCurrentConfiguration(g.kernel, g.notices, g.image));
  ASSERT_EQ(g.notices.kernelErrors.size(), 1u);
  EXPECT_EQ(
      g.notices.kernelErrors[0],
      "Error occurred while reading Kernel data.\nFunction Name: GetConfig\nError Number: 0x2");
}

// The kernel store's state and slot files, for "nothing changed" checks.
std::vector<uint8_t> StoreFiles(const std::string& root) {
  std::vector<uint8_t> b = ReadFileBytes(root + "\\store.ksv");
  std::vector<uint8_t> slots = ReadFileBytes(root + "\\slots.ksv");
  b.insert(b.end(), slots.begin(), slots.end());
  return b;
}

// The shipped default configuration has no SYSADM slot: saved by SYSADM it would cost the
// session its rights halfway, so it is refused before anything is written. Saved by the
// security officer it goes in whole, and the activation makes its ID the kernel's.
TEST_F(ExchangeTest, TheDefaultConfigurationSavedBySysadmIsRefusedBeforeAnyWrite) {
  Demo();
  for (bool officer : {false, true}) {
    SCOPED_TRACE(officer ? "security officer" : "SYSADM");
    if (officer) {
      ASSERT_EQ(Ksvctl("logon SECOFF"), 0u);
    }
    Gate g;
    ASSERT_TRUE(g.Run());
    ASSERT_TRUE(g.image.Create(g.info.params));
    RecordingFileNotices fileNotices;
    ASSERT_TRUE(
        ReadConfigurationFile(g.image, suite_test::ExeDir() + "\\Bulwark.Dft", fileNotices));
    AfterFileLoad(g.image, true, false);
    ASSERT_NE(g.image.slots[1].Pid(), "SYSADM");
    const std::vector<uint8_t> files = StoreFiles(root);
    MemoryArchiveStorage storage;
    Archive archive(storage);
    bool written = WriteConfigurationToKernel(g.kernel, g.notices, g.image, g.info, archive);
    EXPECT_EQ(written, officer);
    EXPECT_TRUE(g.notices.kernelErrors.empty());
    if (!officer) {
      EXPECT_EQ(g.notices.stops, std::vector<Msg>{Msg::ConfigurationDropsSession});
      EXPECT_TRUE(StoreFiles(root) == files) << "the kernel is as it was";
      EXPECT_TRUE(storage.content.empty());
      continue;
    }
    EXPECT_TRUE(g.notices.stops.empty());
    EXPECT_EQ(KSV_STATUS(KsvQuery(KSVQ_END_SESSION, KSVQ_END_SESSION_BEGINS, nullptr)), 0);
    uint8_t info[lay::kConfigInfoSize] = {};
    ASSERT_EQ(KSV_STATUS(KsvQuery(KSVQ_GET_CONFIG_INFO, 0, info)), 0);
    EXPECT_EQ(GetText(info, 17, 16), g.image.ConfigId());
    EXPECT_NE(g.image.ConfigId(), "DEMO-CONFIG");
  }
}

// A refusal at any write of Save Current Configuration leaves the kernel exactly as it was:
// the kernel is made to refuse the first, the second, ... write until the whole write goes in.
TEST_F(ExchangeTest, ARefusalAtAnyStepLeavesTheKernelAsItWas) {
  Demo();
  Gate g;
  ASSERT_TRUE(g.Run());
  ASSERT_TRUE(g.Load());
  g.image.slots[3].SetSid("Alice Changed");
  g.image.slots[3].Set(lay::kFlagWordModified, true);
  g.image.slots[4].SetAccess(lay::kAccessSet, "NEWPW1");
  Slot& added = PutUser(g.image, 7, "DAVE", 203);
  added.Set(lay::kFlagWordModified, true);
  g.image.SetConfigId("SITE ONE");
  const std::vector<uint8_t> files = StoreFiles(root);
  int refusals = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " refused");
    ASSERT_LT(k, 40);
    SetEnvironmentVariableA("KSV_TEST_REFUSE_AT", std::to_string(k).c_str());
    g.notices.kernelErrors.clear();
    MemoryArchiveStorage storage;
    Archive archive(storage);
    bool written = WriteConfigurationToKernel(g.kernel, g.notices, g.image, g.info, archive);
    SetEnvironmentVariableA("KSV_TEST_REFUSE_AT", nullptr);
    if (written) break;
    ++refusals;
    ASSERT_EQ(g.notices.kernelErrors.size(), 1u);
    EXPECT_NE(g.notices.kernelErrors[0].find("Error Number: 0x4"), std::string::npos);
    EXPECT_TRUE(StoreFiles(root) == files) << g.notices.kernelErrors[0];
  }
  // SetUser and SetUserGroupRecord of two slots, one password, five records and the
  // authentication record, the token port, SetConfig.
  EXPECT_EQ(refusals, 13);
  EXPECT_TRUE(StoreFiles(root) != files);
  uint8_t rec[36];
  ASSERT_EQ(KSV_STATUS(KsvGetUser(3, rec)), 0);
  EXPECT_EQ(GetText(rec + 9, 17, 16), "Alice Changed");
}

// The stream the kernel's key manager builds: the seed E(K1, K2), given odd parity, is the
// stream key; the stream is output feedback under it, starting from K2.
std::array<uint8_t, 1024> IndependentStream(const uint8_t key1[8], const uint8_t key2[8]) {
  uint8_t seed[8];
  DesCipher(key1).Encrypt(key2, seed);
  for (uint8_t& b : seed) {
    // Counts the ones in bits 1-7 and sets bit 0 so that the total is odd. 0x06 has two and
    // becomes 0x07; 0x02 has one and stays 0x02.
    int ones = 0;
    for (int i = 1; i < 8; ++i) ones += (b >> i) & 1;
    b = static_cast<uint8_t>((b & 0xFE) | (ones % 2 == 0 ? 1 : 0));
  }
  DesCipher streamKey(seed);
  std::array<uint8_t, 1024> out{};
  uint8_t block[8];
  std::memcpy(block, key2, 8);
  // 128 blocks of 8 bytes fill the 1024. Each output block is the next input, so the first block
  // written is K2 encrypted once, not K2 itself.
  for (size_t i = 0; i < 128; ++i) {
    streamKey.Encrypt(block, block);
    std::memcpy(out.data() + 8 * i, block, 8);
  }
  return out;
}

class KeyStreamTest : public StoreTest {
 protected:
  // Forms both keys and sets both flags before Install. GenerateKeyStream refuses a state that
  // lacks one of the flags, as KeyManagerRefusals shows.
  void Keys(DesKeyState& s) {
    FormKey1(KeyFormat::Hex, "0123456789ABCD", s.key1.data());
    FormKey2(KeyFormat::Ascii, "Wk2-test", s.key2.data());
    s.requestFlags = keyreq::kKey1Formed | keyreq::kKey2Formed;
    s.Install();
  }
};

TEST_F(KeyStreamTest, KernelKeyManagerBuildsTheStream) {
  Demo();
  for (uint16_t flag : {keyreq::kFromDialog, keyreq::kDirectUpdate}) {
    SCOPED_TRACE(flag);
    DesKeyState state;
    Keys(state);
    KsvKeyManagerPort port;
    ASSERT_TRUE(GenerateKeyStream(state, flag, port));
    EXPECT_TRUE(state.streamComplete);
    // Compared without printing: the stream is a secret.
    EXPECT_TRUE(state.stream == IndependentStream(state.key1.data(), state.key2.data()))
        << "stream differs from the key manager's construction";
    // The block kept for the file carries its words and flags but no key material.
    const uint8_t* r = state.request.data();
    EXPECT_EQ(Get16(r), 44);
    // The mask keeps bits 0-3 and 6, so the other bits of this word do not matter to the check.
    EXPECT_EQ(Get16(r + 2) & 0x4F, 0x03 | flag | 0x40);
    EXPECT_TRUE(r[5] & 0x01);
    // The 24 bytes are folded into one bool, because a comparison for each byte would print the
    // key material on failure.
    bool clean = true;
    for (int i = 12; i < 36; ++i) clean = clean && r[i] == 0;
    EXPECT_TRUE(clean) << "key material left in the request block";
  }
}

TEST_F(KeyStreamTest, KeyManagerRefusals) {
  Demo();
  DesKeyState state;
  Keys(state);
  KsvKeyManagerPort port;
  ASSERT_EQ(Ksvctl("privilege 2"), 0u);
  EXPECT_FALSE(GenerateKeyStream(state, keyreq::kFromDialog, port));
  EXPECT_FALSE(state.streamComplete);
  // The first configuration of a machine is made before anyone has a privilege.
  ASSERT_EQ(Ksvctl("configured no"), 0u);
  DesKeyState first;
  Keys(first);
  EXPECT_TRUE(GenerateKeyStream(first, keyreq::kFromDialog, port));
  // Both settings are put back, so the refusals that follow come from the requests themselves and
  // not from the privilege.
  ASSERT_EQ(Ksvctl("configured yes"), 0u);
  ASSERT_EQ(Ksvctl("privilege auto"), 0u);

  // Another manager, a short area, a request whose keys were not formed.
  std::vector<uint8_t> area(1068, 0);
  // The first word picks the function and the last gives the length of the area. Each of the two
  // bad requests differs from the good one in just one of these words.
  const uint16_t other[6] = {0xB601, 0xFFFF, 0, 0, 0, 1068};
  EXPECT_EQ(KSV_STATUS(KsvCallKernel(other, area.data())), KSV_E_UNKNOWN_FUNCTION);
  const uint16_t shortArea[6] = {0xB507, 0xFFFF, 0, 0, 0, 1000};
  EXPECT_EQ(KSV_STATUS(KsvCallKernel(shortArea, area.data())), KSV_E_LENGTH);
  const uint16_t good[6] = {0xB507, 0xFFFF, 0, 0, 0, 1068};
  // The request words are right here, but the area is all zero and so names no formed keys. A null
  // area gets the same answer.
  EXPECT_EQ(KSV_STATUS(KsvCallKernel(good, area.data())), KSV_E_PARAM);
  EXPECT_EQ(KSV_STATUS(KsvCallKernel(good, nullptr)), KSV_E_PARAM);
  // Key 2 counts as not formed once its flag is gone, even though its bytes are still in the
  // state.
  state.requestFlags = keyreq::kKey1Formed;
  EXPECT_FALSE(GenerateKeyStream(state, keyreq::kFromDialog, port));

  // Without a kernel there is no key manager.
  ASSERT_EQ(Ksvctl("absent"), 0u);
  DesKeyState again;
  Keys(again);
  EXPECT_FALSE(GenerateKeyStream(again, keyreq::kFromDialog, port));
}

}  // namespace
}  // namespace ucf

namespace ucf {
namespace {

using TokenTest = StoreTest;

// The token reader of the kernel through the program's port: the block layout both sides use.
TEST_F(TokenTest, TheReaderHoldsTheBlockAsWrittenAndTheInsertedPidAtItsPlace) {
  Demo();
  KsvTokenPort port;
  TokenBlock block{};
  EXPECT_EQ(port.Read(block), kTokenNotRead);  // no token in the reader
  ASSERT_EQ(Ksvctl("token insert ABCDEFGH"), 0u);
  ASSERT_EQ(port.Read(block), 0);
  EXPECT_EQ(TokenPid(block), "ABCDEFGH");
  // The inserted name fills the first eight bytes; the rest of the block must be zero.
  for (size_t i = 8; i < block.size(); ++i) EXPECT_EQ(block[i], 0) << i;

  Slot s;
  s.SetPid("FRANK");
  s.SetAccess(lay::kAccessSet, "PW1234");
  TokenBlock written = BuildTokenBlock(s);
  // The second half writes a full block built from a slot and expects the reader to return it byte
  // for byte.
  ASSERT_EQ(port.Write(written), 0);
  TokenBlock back{};
  ASSERT_EQ(port.Read(back), 0);
  // Compared as bytes, never printed: the block holds the default password.
  EXPECT_TRUE(back == written) << "the block read back differs from the one written";
  EXPECT_EQ(TokenPid(back), "FRANK");
  port.EndService();
  ASSERT_EQ(Ksvctl("token remove"), 0u);
  // Writing without a token gives the same code as reading without one.
  EXPECT_EQ(port.Write(written), kTokenNotRead);
}

}  // namespace
}  // namespace ucf
