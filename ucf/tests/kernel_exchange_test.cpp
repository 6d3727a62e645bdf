// The start-up gate, Get Current Configuration and the kernel write, against a fake kernel.
#include <gtest/gtest.h>

#include "fake_kernel.h"
#include "image_fixture.h"

namespace ucf {
namespace {

namespace L = ksvlayout;

// Runs the start-up gate, the configuration read and the configuration write against a FakeKernel
// and checks the image, the notices and the call log. GateWorld prepares a kernel that passes the
// gate, and each gate test spoils one or more facts before running it. The Exchange fixture holds
// records for a full read, while Session builds the kernel facts that a write is given. The fake's
// log and counters add up over its life, so tests that need fresh counts make a new kernel or
// world.
std::vector<uint8_t> Bytes(size_t n, uint8_t fill = 0) { return std::vector<uint8_t>(n, fill); }

// A kernel with an active configuration and a security officer's session.
struct GateWorld {
  // The records are filled with zeros first, so the texts copied in without a terminator are
  // followed by zero bytes. The local info is a byte record and hides the member of the same name.
  GateWorld() {
    std::vector<uint8_t> info = Bytes(18);
    // Nonzero at byte 17 means that a configuration is active; tests clear it to take the other
    // path through the gate.
    info[17] = 1;
    kernel.records[KSVQ_GET_CONFIG_INFO] = info;
    std::vector<uint8_t> session = Bytes(25);
    session[17] = 0;
    // The privilege class. 0x40 passes the gate, while the table below shows 0x20 being refused.
    session[19] = 0x40;
    kernel.records[KSVQ_GET_SESSION] = session;
    std::vector<uint8_t> plexa = Bytes(73);
    // The version the gate accepts; a 3 here stops it with IncorrectVersion.
    plexa[0] = 4;
    std::memcpy(plexa.data() + 4, "abg", 3);
    std::memcpy(plexa.data() + 12, "INST01", 6);
    std::memcpy(plexa.data() + 22, "Quandrel", 8);
    kernel.records[KSVQ_GET_PLEXA_INFO] = plexa;
  }
  bool RunGate() {
    return StartupGate(kernel, notices, image, info, [this] {
      ++archiveOpens;
      // The first archiveFailures attempts fail. With 1, the first open gives 1 > 1, false; with 0
      // it gives 1 > 0, true.
      return archiveOpens > archiveFailures;
    });
  }
  FakeKernel kernel;
  RecordingNotices notices;
  ConfigImage image;
  KernelInfo info;
  int archiveOpens = 0, archiveFailures = 0;
};

// The world is a class of its own so that the table tests can create a fresh one for each case,
// while the fixture tests use its members directly.
class Gate : public ::testing::Test, public GateWorld {};

TEST_F(Gate, PassesWithAnActiveConfigurationAndReadsTheKernelFacts) {
  ASSERT_TRUE(RunGate());
  EXPECT_TRUE(notices.stops.empty());
  EXPECT_EQ(notices.noActive, 0);
  EXPECT_EQ(info.params.SlotCount(), 70);
  EXPECT_EQ(info.OptionLetters(), "abg");
  EXPECT_EQ(info.InstallationId(), "INST01");
  EXPECT_EQ(info.ProductName(), "Quandrel");
  EXPECT_EQ(archiveOpens, 1);
  EXPECT_EQ(kernel.marks, 1);
  // With an active configuration the gate does not touch the token port.
  EXPECT_EQ(kernel.Count("Q48"), 0);
}

// Each case changes one fact in a world that would otherwise pass, so the message can be tied to
// that step. Limits that are read without error but cannot be used give the same message as a
// failed read.
TEST_F(Gate, StopsWithTheMessageOfTheFailedStep) {
  struct Case {
    const char* name;
    // Takes the whole world and not just the kernel, because the archive case sets a count outside
    // the kernel.
    std::function<void(GateWorld&)> setup;
    Msg msg;
  } cases[] = {
      {"no kernel", [](GateWorld& g) { g.kernel.present = false; }, Msg::KernelNotInstalled},
      {"config info", [](GateWorld& g) { g.kernel.failures["Q26.0"] = 0x0005; },
       Msg::GetConfigInfoError},
      {"session", [](GateWorld& g) { g.kernel.failures["Q28.0"] = 0x0105; }, Msg::GetSessionError},
      {"privilege 0x20", [](GateWorld& g) { g.kernel.records[KSVQ_GET_SESSION][19] = 0x20; },
       Msg::InsufficientPrivilege},
      {"plexa", [](GateWorld& g) { g.kernel.failures["Q19.0"] = 1; }, Msg::GetPlexaInfoError},
      {"version", [](GateWorld& g) { g.kernel.records[KSVQ_GET_PLEXA_INFO][0] = 3; },
       Msg::IncorrectVersion},
      {"parameters", [](GateWorld& g) { g.kernel.failures["Params"] = 1; },
       Msg::GetUserParametersError},
      {"unusable limits", [](GateWorld& g) { g.kernel.params = UserParameters::Make(8, 10, 60); },
       Msg::GetUserParametersError},
      {"archive", [](GateWorld& g) { g.archiveFailures = 1; }, Msg::ArchiveOpenError},
  };
  for (const Case& c : cases) {
    GateWorld g;
    c.setup(g);
    EXPECT_FALSE(g.RunGate()) << c.name;
    // Comparing the whole list proves that there was exactly one stop, with no further message
    // from a later step.
    EXPECT_EQ(g.notices.stops, std::vector<Msg>{c.msg}) << c.name;
  }
  EXPECT_STREQ(MessageText(Msg::IncorrectVersion),
               "Incorrect version of Quandrel Security Product.  Aborting...");
}

// A damaged store: the kernel is there, and its word names the damaged file.
TEST_F(Gate, ADamagedStoreIsNamed) {
  // The result 16 is also the key under which the fake finds the status text, so the gate can pass
  // that text on as the detail of the stop.
  kernel.failures["Q26.0"] = 16;
  kernel.statusTexts[16] =
      "Read Error During Retrieval: kernel store file C:\\KSV\\slots.ksv is damaged";
  EXPECT_FALSE(RunGate());
  EXPECT_EQ(notices.stops, std::vector<Msg>{Msg::GetConfigInfoError});
  EXPECT_EQ(notices.details, std::vector<std::string>{kernel.statusTexts[16]});
}

TEST_F(Gate, WithoutActiveConfigurationTheUserIsClass30AndABadTokenPortIsRewritten) {
  kernel.records[KSVQ_GET_CONFIG_INFO][17] = 0;
  kernel.records[KSVQ_GET_SESSION][19] = 0x10;  // not read
  kernel.tokenPort = 9;
  // Port 9 is not accepted: the gate replaces it with -3, writes that back with sub code 1 and
  // puts it in the image as well. The privilege class comes out as 0x30 without a session query.
  ASSERT_TRUE(RunGate());
  EXPECT_EQ(notices.noActive, 1);
  EXPECT_EQ(info.PrivilegeClass(), 0x30);
  EXPECT_EQ(kernel.Count("Q28"), 0);
  EXPECT_EQ(kernel.tokenPort, -3);
  EXPECT_EQ(kernel.Count("Q48.1"), 1);
  EXPECT_EQ(image.tokenPort, -3);

  // A second world, because the first log already holds a "Q48.1". Port -5 is acceptable, so it is
  // kept and nothing is written.
  GateWorld good;
  good.kernel.records[KSVQ_GET_CONFIG_INFO][17] = 0;
  good.kernel.tokenPort = -5;
  ASSERT_TRUE(good.RunGate());
  EXPECT_EQ(good.kernel.Count("Q48.1"), 0);
  EXPECT_EQ(good.image.tokenPort, -5);
}

// Here a failed port read ends the gate, unlike in GetCurrentConfiguration, which carries on with
// -3. The error number is printed in hex without leading zeros.
TEST_F(Gate, FailedTokenPortReadIsAKernelErrorReport) {
  kernel.records[KSVQ_GET_CONFIG_INFO][17] = 0;
  kernel.failures["Q48.0"] = 0x0133;
  EXPECT_FALSE(RunGate());
  ASSERT_EQ(notices.kernelErrors.size(), 1u);
  EXPECT_EQ(notices.kernelErrors[0],
            "Error occurred while reading Kernel data.\nFunction Name: TokenPort()\n"
            "Error Number: 0x133");
  // The service is ended on the failure path too.
  EXPECT_EQ(kernel.log.back(), "End A301");
  EXPECT_EQ(image.tokenPort, -3);
}

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    image = MakeImage(8, 10, 70);
    kernel.records[KSVQ_GET_CONFIG] = Bytes(28, 0);
    std::memcpy(kernel.records[KSVQ_GET_CONFIG].data(), "SITE  ", 6);
    // Each of these records has its own fill byte, so a record that lands in the wrong field of
    // the image shows up.
    kernel.records[KSVQ_GET_CUSTOM_NAMES] = Bytes(85, 0x11);
    kernel.records[KSVQ_GET_AUDIT_INFO] = Bytes(44, 0x22);
    kernel.records[KSVQ_GET_AUDIT_PROFILE] = Bytes(62, 0x33);
    kernel.records[KSVQ_GET_AUDIT_CASCADE] = Bytes(66, 0x44);
    kernel.records[KSVQ_GET_SESS_CTRL] = Bytes(32, 0x55);
    // These values make the read choose kMethodTokenV4; four zeros make it choose kMethodOther.
    kernel.records[KSVQ_GET_AUTH_DEV] = {5, 0, 5, 0};
    kernel.tokenPort = -4;
    Slot& u = kernel.slots[3];
    u.SetPid("BOB");
    u.SetUuid(5);
    // The modified flag is set on purpose: a slot fresh from the kernel must arrive in the image
    // without it.
    u.SetFlagWord(L::kFlagWordInUse | L::kFlagWordLogon | L::kFlagWordModified);
    // The PID without the in-use flag must not reach the image, where slot 4 stays empty.
    kernel.slots[4].SetPid("STALE");  // not in use
  }
  FakeKernel kernel;
  RecordingNotices notices;
  ConfigImage image;
};

TEST_F(Exchange, GetCurrentConfigurationReadsEveryKernelRecord) {
  image.timeZone.fill(0x77);  // file-only records stay
  ASSERT_TRUE(GetCurrentConfiguration(kernel, notices, image));
  EXPECT_EQ(image.ConfigId(), "SITE");
  // Index 5 held the second of the two blanks after "SITE", so a zero there shows that they were
  // removed and not just skipped by ConfigId.
  EXPECT_EQ(image.logonParams[5], 0);  // trailing blanks removed
  EXPECT_EQ(image.customNames[0], 0x11);
  EXPECT_EQ(image.auditControl[0], 0x22);
  EXPECT_EQ(image.sessionControl[31], 0x55);
  EXPECT_EQ(image.timeZone[0], 0x77);
  EXPECT_EQ(image.logonMethod, kMethodTokenV4);
  EXPECT_EQ(image.OptionWord() & L::kOptNoTokenNeeded, 0);
  EXPECT_EQ(image.tokenPort, -4);
  EXPECT_EQ(image.slots[3].Pid(), "BOB");
  EXPECT_FALSE(image.slots[3].Modified());
  EXPECT_EQ(image.slots[4].Pid(), "");
  // The first service ends after two logged calls; the other one is ended once, later.
  EXPECT_EQ(kernel.log[2], "End A301");
  EXPECT_EQ(kernel.Count("End AA01"), 1);
}

TEST_F(Exchange, PasswordMethodSetsTheNoTokenBitAndAFailedPortReadMeansLpt1) {
  kernel.records[KSVQ_GET_AUTH_DEV] = {0, 0, 0, 0};
  kernel.failures["Q48.0"] = 1;
  ASSERT_TRUE(GetCurrentConfiguration(kernel, notices, image));
  EXPECT_EQ(image.logonMethod, kMethodOther);
  EXPECT_NE(image.OptionWord() & L::kOptNoTokenNeeded, 0);
  EXPECT_EQ(image.tokenPort, -3);
  // The failed port read is not reported, and the read as a whole still succeeds.
  EXPECT_TRUE(notices.kernelErrors.empty());
}

// The configuration ID is read before the slots, so it survives the failure in slot 3. The name in
// the message has no slot number, though the injected failure does.
TEST_F(Exchange, FailedReadStopsWithItsNameAndKeepsWhatWasRead) {
  kernel.failures["GetUserGroupRecord 3"] = 0x21;
  EXPECT_FALSE(GetCurrentConfiguration(kernel, notices, image));
  ASSERT_EQ(notices.kernelErrors.size(), 1u);
  EXPECT_EQ(notices.kernelErrors[0],
            "Error occurred while reading Kernel data.\nFunction Name: GetUserGroupRecord\n"
            "Error Number: 0x21");
  EXPECT_EQ(kernel.log.back(), "End AA01");
  EXPECT_EQ(image.ConfigId(), "SITE");
  EXPECT_EQ(kernel.Count("Q27"), 0);
}

// Builds just the facts the write tests need: whether a configuration is active, the slot the
// session belongs to, and the installation ID. The slot is stored in one byte, so it must lie in 0
// to 255.
KernelInfo Session(bool active, int slot) {
  KernelInfo info;
  info.configInfo[17] = active ? 1 : 0;
  info.session[17] = static_cast<uint8_t>(slot);
  std::memcpy(info.plexa.data() + 12, "INST01", 6);
  return info;
}

TEST_F(Exchange, WriteSendsModifiedSlotsAndTheRecordsInOrder) {
  // For an image that came from the kernel only modified slots are sent; a file image sends every
  // slot.
  image.source = ImageSource::Kernel;
  // Modified, yet it must not go out: a configuration is active and the session belongs to slot 5,
  // not slot 0.
  PutUser(image, 0, "OFFICER", 1).Set(L::kFlagWordModified, true);
  PutUser(image, 1, "ANN", 2).Set(L::kFlagWordModified, true);
  PutUser(image, 2, "CARL", 3);  // not modified: not rewritten
  Slot& g = PutGroup(image, 20, "STAFF", 9);
  g.Set(L::kFlagWordModified, true);
  // A marker that must stay in the image while the kernel receives zeros, so the clearing has to
  // happen on a copy.
  g.groups()[0] = 0xEE;
  // The kind kAccessSet is what makes the write send an access record for slot 1.
  image.slots[1].SetAccess(L::kAccessSet, "secret1");
  image.logonMethod = kMethodOther;
  image.tokenPort = -6;
  MemoryArchiveStorage st;
  Archive archive(st);
  ASSERT_TRUE(WriteConfigurationToKernel(kernel, notices, image, Session(true, 5), archive));
  EXPECT_EQ(kernel.Calls("SetUser 0"), 0);  // not the officer's session
  EXPECT_EQ(kernel.Calls("SetUser 1"), 1);
  EXPECT_EQ(kernel.Calls("SetUser 2"), 0);
  EXPECT_EQ(kernel.Calls("SetUserAccess 1"), 1);
  EXPECT_EQ(kernel.Calls("SetUserAccess 2"), 0);  // kind 2 is not sent
  EXPECT_EQ(kernel.slots[20].groups()[0], 0);     // a group's record goes out as zeros
  EXPECT_EQ(image.slots[20].groups()[0], 0xEE);   // and the image is unchanged
  EXPECT_EQ(kernel.Count("Q59"), 0);              // method Other: no Setauthdev
  EXPECT_EQ(kernel.tokenPort, -6);
  EXPECT_EQ(kernel.written[KSVQ_SET_CONFIG][18], 15);
  std::vector<std::string> order;
  // Keeps the queries and the service ends and drops the mark and the slot calls. What remains
  // shows that the slot service is ended before the first record goes out, and that Q12 is the
  // last query before the other service ends.
  for (const std::string& s : kernel.log)
    if (s[0] == 'Q' || s[0] == 'E') order.push_back(s);
  EXPECT_EQ(order, (std::vector<std::string>{"End AA01", "Q36.0", "Q32.0", "Q53.0", "Q63.0",
                                             "Q55.0", "Q48.1", "Q12.0", "End A301"}));
  // The archive is brought up to date as part of a successful write.
  EXPECT_NE(st.content.find("PANN:000000002"), std::string::npos);
}

TEST_F(Exchange, OfficerOrNoActiveConfigurationWritesSlotZeroAndFileImagesWriteEverySlot) {
  image.source = ImageSource::File;
  PutUser(image, 0, "OFFICER", 1).SetClassCode(4);  // the security officer, logged on
  PutUser(image, 2, "CARL", 3);
  MemoryArchiveStorage st;
  Archive archive(st);
  ASSERT_TRUE(WriteConfigurationToKernel(kernel, notices, image, Session(true, 0), archive));
  // Slots 0 to 69, including slot 0, because the session is the officer's own.
  EXPECT_EQ(kernel.Count("SetUser "), 70);
  // A new kernel starts with an empty log. Without an active configuration slot 0 is sent even
  // though the session names slot 7.
  FakeKernel again;
  ASSERT_TRUE(WriteConfigurationToKernel(again, notices, image, Session(false, 7), archive));
  EXPECT_EQ(again.Calls("SetUser 0"), 1);
  EXPECT_EQ(again.Count("Q59.0"), 1);
}

// Slots 1, 9 and 10 qualify, which gives three calls. None of them is marked modified, so clearing
// the passwords does not depend on that flag, even for an image from the kernel.
TEST_F(Exchange, ClearAccessPasswordsSendsKindZeroForLogonEnabledSlotsUpToL) {
  image.source = ImageSource::Kernel;
  image.clearAccessPasswords = true;
  PutUser(image, 1, "ANN", 2);
  PutUser(image, 9, "DEB", 4);
  PutUser(image, 10, "EVE", 6);         // i == L still counts
  PutUser(image, 11, "FAY", 7);         // above L
  PutUser(image, 12, "GUS", 8, false);  // not logon enabled
  MemoryArchiveStorage st;
  Archive archive(st);
  ASSERT_TRUE(WriteConfigurationToKernel(kernel, notices, image, Session(true, 0), archive));
  EXPECT_EQ(kernel.Count("SetUserAccess "), 3);
  EXPECT_EQ(kernel.Calls("SetUserAccess 11"), 0);
  EXPECT_EQ(kernel.Calls("SetUserAccess 12"), 0);
  EXPECT_EQ(L::Get16(kernel.slots[10].access()), 0);
}

// A configuration that would take the rights of the session's administrator away halfway (the
// kernel refuses every write after that slot) is not begun at all.
TEST_F(Exchange, AWriteTheKernelWouldRefuseIsNotBegun) {
  // The session is in slot 1 with an active configuration. The write is refused when slot 1 would
  // be rewritten with something other than an administrator: class code 3 is enough for a user but
  // not for a group. An unmodified slot of a kernel image is not sent, so what it holds in the
  // image does no harm.
  struct Case {
    const char* name;
    std::function<void(ConfigImage&)> slot1;  // the session's slot
    ImageSource source;
    bool written;
  } cases[] = {
      {"an empty slot from a file", [](ConfigImage& im) { im.slots[1].Clear(); }, ImageSource::File,
       false},
      {"an ordinary user", [](ConfigImage& im) { PutUser(im, 1, "ANN", 2); }, ImageSource::File,
       false},
      {"a group", [](ConfigImage& im) { PutGroup(im, 1, "STAFF", 9).SetClassCode(3); },
       ImageSource::File, false},
      {"an administrator", [](ConfigImage& im) { PutUser(im, 1, "SYSADM", 2).SetClassCode(3); },
       ImageSource::File, true},
      {"an ordinary user, not rewritten", [](ConfigImage& im) { PutUser(im, 1, "ANN", 2); },
       ImageSource::Kernel, true},
      {"an ordinary user, modified",
       [](ConfigImage& im) { PutUser(im, 1, "ANN", 2).Set(L::kFlagWordModified, true); },
       ImageSource::Kernel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigImage im;
    ASSERT_TRUE(im.Create(UserParameters::Make(8, 10, 70)));
    im.source = c.source;
    c.slot1(im);
    FakeKernel k;
    RecordingNotices n;
    MemoryArchiveStorage st;
    Archive archive(st);
    // The check and the write must agree in each case, since the write has to refuse exactly what
    // the check rejects.
    EXPECT_EQ(WriteKeepsTheSession(im, Session(true, 1)), c.written);
    EXPECT_EQ(WriteConfigurationToKernel(k, n, im, Session(true, 1), archive), c.written);
    if (c.written) {
      // The mark precedes every other call, so the kernel is told of the write before any slot
      // changes.
      EXPECT_EQ(k.log.front(), "Mark");
      // The macro is a brace list, so it needs a named array before its address can be taken.
      const uint8_t begin[8] = KSV_MARK_CONFIG_BEGIN;
      EXPECT_EQ(k.lastMark, std::vector<uint8_t>(begin, begin + 8));
      EXPECT_EQ(k.log.back(), "End A301");
    } else {
      // The refusal comes before the first kernel call, which leaves the kernel's configuration
      // whole.
      EXPECT_TRUE(k.log.empty()) << "no call at all";
      EXPECT_EQ(n.stops, std::vector<Msg>{Msg::ConfigurationDropsSession});
    }
  }
  // Without an active configuration any slot goes; as the security officer, slot 1 is not the
  // session's, slot 0 is.
  ConfigImage im;
  ASSERT_TRUE(im.Create(UserParameters::Make(8, 10, 70)));
  im.source = ImageSource::File;
  EXPECT_TRUE(WriteKeepsTheSession(im, Session(false, 1)));
  EXPECT_FALSE(WriteKeepsTheSession(im, Session(true, 0))) << "an empty officer's slot";
  // Once slot 0 holds a user with class code 4, the same session may write.
  PutUser(im, 0, "OFFICER", 1).SetClassCode(4);
  EXPECT_TRUE(WriteKeepsTheSession(im, Session(true, 0)));
}

// Slots go out in ascending order, so a failure at slot 5 means slot 6 is never sent. The slot
// service is still ended, but neither the final query nor the archive update follows.
TEST_F(Exchange, FailedWriteStopsTheSequence) {
  image.source = ImageSource::File;
  kernel.failures["SetUser 5"] = 0x0004;
  MemoryArchiveStorage st;
  Archive archive(st);
  EXPECT_FALSE(WriteConfigurationToKernel(kernel, notices, image, Session(false, 0), archive));
  ASSERT_EQ(notices.kernelErrors.size(), 1u);
  EXPECT_EQ(notices.kernelErrors[0],
            "Error occurred while writing Kernel data.\nFunction Name: SetUser\nError Number: 0x4");
  EXPECT_EQ(kernel.Calls("SetUser 6"), 0);
  EXPECT_EQ(kernel.Count("Q12"), 0);
  EXPECT_EQ(kernel.log.back(), "End AA01");
  EXPECT_TRUE(st.content.empty());  // no archive update either

  FakeKernel later;
  // This failure comes after the slot service has ended, so the other service is the one left to
  // end.
  later.failures["Q12.0"] = 0x0002;
  EXPECT_FALSE(WriteConfigurationToKernel(later, notices, image, Session(false, 0), archive));
  EXPECT_EQ(later.log.back(), "End A301");
}

// The fields are first set to values that the load steps must change, so that each reset can be
// seen.
TEST(AfterLoad, KernelAndFileLoadsSetTheImageState) {
  ConfigImage image = MakeImage();
  PutUser(image, 1, "A", 1).SetAccess(L::kAccessSet, "pw1234");
  image.changed = true;
  image.logonMethod = kMethodToken;
  image.clearAccessPasswords = true;
  AfterKernelLoad(image);
  EXPECT_EQ(image.source, ImageSource::Kernel);
  EXPECT_FALSE(image.clearAccessPasswords);
  EXPECT_FALSE(image.changed);
  EXPECT_TRUE(image.officerTokenProgrammed);
  // After a kernel load the password set before is no longer pending: the kind becomes keep, so a
  // later write does not send it.
  EXPECT_EQ(image.slots[1].AccessKind(), L::kAccessKeep);
  EXPECT_EQ(image.slots[0].ClassCode(), 4);

  // Set again because the kernel load changed the kind to keep. The keys are installed so that the
  // file load has something to drop.
  image.slots[1].SetAccess(L::kAccessSet, "pw1234");
  image.des.Install();
  AfterFileLoad(image, false, false);
  EXPECT_EQ(image.slots[1].AccessKind(), L::kAccessSet);
  EXPECT_FALSE(image.des.HoldsKeys());
  EXPECT_TRUE(image.officerTokenProgrammed);
  // The first flag makes the difference: with false the pending password stays and the officer's
  // token counts as programmed, with true the kind turns to keep and the token counts as not
  // programmed.
  AfterFileLoad(image, true, false);
  EXPECT_EQ(image.slots[1].AccessKind(), L::kAccessKeep);
  EXPECT_FALSE(image.officerTokenProgrammed);
}

}  // namespace
}  // namespace ucf
