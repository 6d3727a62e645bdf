// The package builder over fakes: every step and message, the header and the qualification
// records byte for byte, and the removal of the package on every failure once it may exist.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>

#include "hub_fake_ports.h"
#include "ksv_codes.h"
#include "package_builder.h"

namespace hub {
namespace {

using testing::FakeBuildPorts;

// Drives BuildPackage and its helpers over a fake set of ports that keeps files in memory and
// records the calls made to it. A test sets up the fake's files, answers and failures, runs one
// build from directive text, then compares the messages shown, the ordered call list and the
// request left behind. The call list carries most of the proof: questions and checks come first,
// blocks are then gathered in a temporary, and only a labelled temporary takes the package's name.
// Setup must be finished before the build runs, since the build reads the fake as it goes. A few
// tests call the header and date helpers directly.
const std::uint32_t kCfg = PKG_TAG_CFG, kRule = PKG_TAG_RULE;

// These texts reappear in the header at fixed offsets. "INST0001" has 8 characters for a 9-byte
// field, so one zero byte must follow it, which the header test checks at byte 105.
StartupFacts Facts() {
  StartupFacts f;
  f.administrator = "SYSADM";
  f.installation = "INST0001";
  f.configuration = "DEMO-CONFIG";
  f.productType = 4;
  return f;
}

// One build with its own fake and request, so no files, answers or recorded calls pass from one
// run to the next. Tests change ports first, then call Build once.
struct BuildRun {
  FakeBuildPorts ports;
  PackageRequest request;
  bool ok = false;
  // Splits the text into lines as the edit window's text is split, so the line numbers in
  // directive errors count from the first line of the text.
  void Build(const std::string& text) {
    ok = BuildPackage(SplitEditLines(text), Facts(), ports, request);
  }
  // Joins the messages in the order shown, so that a single comparison checks their numbers, their
  // arguments, their order and that nothing else was shown.
  std::string Shown() const {
    std::string s;
    for (const auto& x : ports.shown) s += (s.empty() ? "" : " | ") + x;
    return s;
  }
  // Matches from the start of a recorded call only. "delete X" therefore does not match
  // "kerneldelete X", but it does match a deletion of "X.~wr".
  bool Called(const std::string& prefix) const {
    for (const auto& c : ports.calls)
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// The date question that starts the message list of a build, for 25 December 2026 at 10:30:15. The
// year is written as years since 1900, hence 126.
const char kVerify[] = "4220:12/25/126 10:30:15";

std::string Basic() {
  return "Comment Test package\r\nConfigfile C:\\D\\Bulwark.Dft\r\nRulefile C:\\D\\rules.rcr\r\n"
         "Packagefile C:\\D\\out\r\n";
}

// Gives each input the tag its directive calls for. Tests of a damaged or mistaken file overwrite
// the tag afterwards, so this must run before such a change.
void AddInputs(FakeBuildPorts& p) {
  p.AddFile("C:\\D\\Bulwark.Dft", kCfg);
  p.AddFile("C:\\D\\rules.rcr", kRule);
}

TEST(BuildPackage, SuccessWritesTheBlocksInOrderAndLabelsThePackage) {
  BuildRun r;
  AddInputs(r.ports);
  r.Build(Basic());
  EXPECT_TRUE(r.ok) << r.Shown();
  // 4212 is the closing message of a successful build; the tests of failed builds expect other
  // endings.
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 4212");
  // Built and labelled in the temporary, which then takes the package's name.
  const std::vector<std::string> expected = {
      "begin C:\\D\\OUT.PKG",
      "create c:\\hub.$$$ HDR  128",
      "close",
      "append 1 C:\\D\\OUT.PKG.~wr c:\\hub.$$$ 1",
      "create c:\\hub.$$$ QUAL 0",
      "close",
      "append 0 C:\\D\\OUT.PKG.~wr c:\\hub.$$$ 1",
      "check C:\\D\\BULWARK.DFT CFG ",
      "append 0 C:\\D\\OUT.PKG.~wr C:\\D\\BULWARK.DFT 0",
      "check C:\\D\\RULES.RCR RULE",
      "append 0 C:\\D\\OUT.PKG.~wr C:\\D\\RULES.RCR 0",
      "getlabel C:\\D\\OUT.PKG.~wr",
      "setlabel C:\\D\\OUT.PKG.~wr 165",
      "getlabel C:\\D\\OUT.PKG.~wr",
      "endservice 41729",
      "commit C:\\D\\OUT.PKG",
  };
  // Compares the whole list, so an extra, missing or reordered call fails. The first append passes
  // 1 and the later ones 0, since only the first starts the file. The label is set to 165, or
  // 0xA5: bit 0x10 is clear and bit 0x80 is set. It is then read back before the service ends and
  // the rename is made.
  EXPECT_EQ(r.ports.calls, expected);
  EXPECT_TRUE(r.ports.confirmShown);
  // The dialog shows the names as the build will use them, in capitals and with the extension
  // added, not as they were typed.
  EXPECT_EQ(r.ports.confirmed.package, "C:\\D\\OUT.PKG");
  EXPECT_EQ(r.ports.confirmed.config, "C:\\D\\BULWARK.DFT");
  EXPECT_EQ(r.ports.confirmed.comment, "Test package");
  EXPECT_EQ(r.ports.confirmed.activation, "");
  EXPECT_EQ(r.ports.confirmed.expiration, "");
  EXPECT_TRUE(r.ports.confirmed.machines.empty());
}

// A station that holds a signing key signs the package: the signature of the blocks written is
// the last block; a signature that cannot be made fails the build and leaves no package.
struct SigningPorts : FakeBuildPorts {
  // What the signing call returns: 1 lets the build go on with a signature block, and -1 makes it
  // fail.
  int result = 1;
  std::string signedFile;
  int SignPackage(const std::string& file, std::vector<std::uint8_t>& keyId,
                  std::vector<std::uint8_t>& signature) override {
    calls.push_back("sign " + file);
    signedFile = file;
    // Two different fill bytes, in sizes of 8 and 64, so that swapped or shortened records would
    // show in the comparison.
    keyId.assign(8, 0x11);
    signature.assign(64, 0x22);
    return result;
  }
};

TEST(BuildPackage, AStationWithASigningKeySignsThePackageLast) {
  SigningPorts p;
  AddInputs(p);
  PackageRequest request;
  ASSERT_TRUE(BuildPackage(SplitEditLines(Basic()), Facts(), p, request));
  auto at = std::find(p.calls.begin(), p.calls.end(), "sign C:\\D\\OUT.PKG.~wr");
  // Must stop the test here, because the lines below step from this position to its neighbours and
  // an end iterator has none after it.
  ASSERT_NE(at, p.calls.end());
  EXPECT_EQ(*(at - 1), "append 0 C:\\D\\OUT.PKG.~wr C:\\D\\RULES.RCR 0") << "after every block";
  EXPECT_EQ(*(at + 1), "create c:\\hub.$$$ SIGN 0");
  EXPECT_EQ(*(at + 2), "close");
  EXPECT_EQ(*(at + 3), "append 0 C:\\D\\OUT.PKG.~wr c:\\hub.$$$ 1");
  EXPECT_EQ(*(at + 4), "getlabel C:\\D\\OUT.PKG.~wr") << "labelled once signed";
  // The same directives give three QUAL records, yet two are expected here: the fake's list holds
  // the records of the block created last, which is SIGN.
  ASSERT_EQ(p.qualRecords.size(), 2u);
  EXPECT_EQ(p.qualRecords[0], std::vector<std::uint8_t>(8, 0x11));
  EXPECT_EQ(p.qualRecords[1], std::vector<std::uint8_t>(64, 0x22));

  SigningPorts failing;
  failing.result = -1;
  AddInputs(failing);
  EXPECT_FALSE(BuildPackage(SplitEditLines(Basic()), Facts(), failing, request));
  std::string shown;
  for (const auto& x : failing.shown) shown += (shown.empty() ? "" : " | ") + x;
  // A failed signature is reported with the same 4225 as a QUAL block that cannot be written, and
  // 4213 then follows because the temporary already holds blocks.
  EXPECT_EQ(shown, std::string(kVerify) + " | 4225 | 4213");
  EXPECT_FALSE(failing.FileExists("C:\\D\\OUT.PKG"));
  EXPECT_FALSE(failing.FileExists("C:\\D\\OUT.PKG.~wr"));
}

TEST(BuildPackage, HeaderFieldByField) {
  BuildRun r;
  AddInputs(r.ports);
  r.Build(Basic());
  const auto& h = r.ports.lastHeader;
  // The checks below index up to byte 127, so a header of another size must end the test first.
  ASSERT_EQ(h.size(), 128u);
  EXPECT_EQ(h[0], 0x00);
  EXPECT_EQ(h[1], 0x01);
  // Numbers are stored low byte first. 10:30 is 630 minutes, or 0x0276, so byte 2 is 0x76 and byte
  // 3 is 0x02.
  std::uint16_t minutes = std::uint16_t(h[2] | (h[3] << 8));
  std::uint16_t day = std::uint16_t(h[4] | (h[5] << 8));
  EXPECT_EQ(minutes, 10 * 60 + 30);
  EXPECT_EQ(day, ksvlayout::DayNumber(2026, 12, 25));
  // The seconds have a byte of their own because the time word counts whole minutes.
  EXPECT_EQ(h[6], 15);
  EXPECT_EQ(h[7], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[8])), "Test package");
  // "Test package" takes 12 of the 80 comment bytes, so bytes 20 to 87 must be zero and not left
  // over from anything else.
  for (int i = 8 + 12; i < 88; ++i) EXPECT_EQ(h[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[88])), "SYSADM");
  EXPECT_EQ(h[96], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[97]), 8), "INST0001");
  EXPECT_EQ(h[105], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[106])), "DEMO-CONFIG");
  // The last four bytes hold one 32-bit number, low byte first: 0x6A5B4C3D.
  EXPECT_EQ(h[124], 0x3D);
  EXPECT_EQ(h[125], 0x4C);
  EXPECT_EQ(h[126], 0x5B);
  EXPECT_EQ(h[127], 0x6A);
}

TEST(BuildPackage, HeaderTextsAreCutToTheirFields) {
  PackageRequest req;
  req.comment = std::string(80, 'c');
  StartupFacts f;
  f.administrator = "ABCDEFGHIJKL";
  f.installation = "123456789ABC";
  f.configuration = std::string(30, 'k');
  // BuildHeader is called without ports; the last argument goes into the final four bytes, so byte
  // 124 is 0 below.
  auto h = BuildHeader(req, f, 0);
  for (int i = 8; i < 88; ++i) EXPECT_EQ(h[i], 'c');
  // A text that fills its field has no closing zero: 12 characters are cut to 9 and the
  // installation starts in the very next byte. The length must be given here, or the read would
  // run on into the next field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[88]), 9), "ABCDEFGHI");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[97]), 9), "123456789");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[106]), 18), std::string(18, 'k'));
  EXPECT_EQ(h[124], 0);
}

TEST(BuildPackage, QualificationRecords) {
  BuildRun r;
  AddInputs(r.ports);
  r.Build(Basic() +
          "Activate 1/2/27 03:04:05\r\nExpire 1/3/27 00:00:00\r\nMachineID M1\r\n"
          "MachineID \"AB 12\"\r\nMachineID M3\r\n");
  ASSERT_TRUE(r.ok) << r.Shown();
  const auto& q = r.ports.qualRecords;
  // Two time stamps and three machines. The expiration comes first and the activation second,
  // although the directives name them the other way round.
  ASSERT_EQ(q.size(), 5u);
  std::uint16_t d27 = ksvlayout::DayNumber(2027, 1, 2);
  std::vector<std::uint8_t> exp = {
      0, 0, std::uint8_t((d27 + 1) & 0xFF), std::uint8_t((d27 + 1) >> 8), 0, 0};
  // 03:04:05 is 3 * 60 + 4 = 184 minutes in the first word, then the day number, then 5 seconds
  // and a zero byte. The expiration one day later at midnight differs only in its day and zero
  // times.
  std::vector<std::uint8_t> act = {std::uint8_t(184),      0, std::uint8_t(d27 & 0xFF),
                                   std::uint8_t(d27 >> 8), 5, 0};
  EXPECT_EQ(q[0], exp);
  EXPECT_EQ(q[1], act);
  // A machine record has 10 bytes: the ID padded with zeros to 9, then a 4. The quotes of the
  // directive are not stored, but the space inside them is.
  std::vector<std::uint8_t> m2 = {'A', 'B', ' ', '1', '2', 0, 0, 0, 0, 4};
  EXPECT_EQ(q[3], m2);
  EXPECT_EQ(r.ports.confirmed.machines, (std::vector<std::string>{"M1", "AB 12", "M3"}));
  // The dialog writes the year with four digits, unlike the date question.
  EXPECT_EQ(r.ports.confirmed.activation, "01/02/2027 03:04:05");
  EXPECT_EQ(r.ports.confirmed.expiration, "01/03/2027 00:00:00");
}

TEST(BuildPackage, WithoutMachineIdsOneEmptyEntry) {
  BuildRun r;
  AddInputs(r.ports);
  r.Build(Basic());
  const auto& q = r.ports.qualRecords;
  // Both stamps are written even when no directive sets them, as six zero bytes each, so the
  // machine entries still start at the third record.
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0], std::vector<std::uint8_t>(6, 0));
  EXPECT_EQ(q[1], std::vector<std::uint8_t>(6, 0));
  std::vector<std::uint8_t> any(10, 0);
  any[9] = 4;
  EXPECT_EQ(q[2], any);
}

// Checks that stop the build before anything is written.
TEST(BuildPackage, StopsBeforeWritingFromTable) {
  struct Case {
    const char* name;
    std::string text;
    // Zero means that no question is refused.
    std::uint16_t answerNo;  // a question answered No
    const char* shown;       // after the date question
  } cases[] = {
      {"date refused", Basic(), 4220, "4220:12/25/126 10:30:15 | 4221"},
      {"activation equal to expiration",
       Basic() + "Activate 1/2/27 03:04:05\r\nExpire 1/2/27 03:04:05", 0, "6120"},
      {"activation after expiration", Basic() + "Activate 1/3/27\r\nExpire 1/2/27", 0, "6120"},
      {"no input files", "Packagefile out.pkg", 0, "6110"},
      {"configuration missing", "Configfile C:\\D\\none\r\nPackagefile p", 0,
       "4210:C:\\D\\none.cfg"},
      {"rule file missing", "Rulefile C:\\D\\none\r\nPackagefile p", 0, "4210:C:\\D\\none.rcr"},
      {"no package file", "Configfile C:\\D\\Bulwark.Dft", 0, "6111"},
      {"other extension refused", "Configfile C:\\D\\Bulwark.Dft\r\nPackagefile OUT.PAK", 5016,
       "5016:.PAK"},
      {"package = configuration", "Configfile C:\\D\\Bulwark.Dft\r\nPackagefile c:\\d\\bulwark.dft",
       0, "5016:.DFT | 5014"},
      {"package = rule file", "Rulefile C:\\D\\rules.rcr\r\nPackagefile c:\\d\\RULES.rcr", 0,
       "5016:.RCR | 5015"},
      {"configuration = rule file",
       "Configfile C:\\D\\rules.rcr\r\nRulefile c:\\d\\rules.RCR\r\nPackagefile p", 0, "5018"},
      {"overwrite refused", Basic(), 5013, "5013:C:\\D\\OUT.PKG"},
      {"package is a device", "Configfile C:\\D\\Bulwark.Dft\r\nPackagefile NUL.pkg", 0,
       "4210:NUL.PKG"},
      {"configuration spelled otherwise",
       "Configfile C:\\D\\Bulwark.Dft\r\nRulefile C:\\D\\rules.rcr\r\n"
       "Packagefile C:\\D\\..\\D\\rules.rcr",
       0, "5016:.RCR | 5015"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildRun r;
    AddInputs(r.ports);
    // The package exists already in every case, so a case that names it and expects only 6120 also
    // proves that the dates are compared before the overwrite question 5013.
    r.ports.AddFile("C:\\D\\OUT.PKG", PKG_TAG_HDR);
    r.ports.devices.insert("NUL.PKG");
    // Declares two spellings to be one file, so the last case can be caught only by asking the
    // ports whether the files are the same, not by comparing the names.
    r.ports.aliases.insert("C:\\D\\..\\D\\RULES.RCR=C:\\D\\RULES.RCR");
    if (c.answerNo) r.ports.no.insert(c.answerNo);
    r.Build(c.text);
    EXPECT_FALSE(r.ok);
    std::string shown = r.Shown();
    // Drops the date question and the separator, 23 + 3 characters, so the table need not repeat
    // them. The case that refuses the date keeps its full text, as nothing comes before it. There
    // must be a later message, since substr throws for a position past the end.
    if (c.answerNo != 4220) shown = shown.substr(std::strlen(kVerify) + 3);
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(r.Called("create"));
    EXPECT_FALSE(r.Called("append"));
  }
}

TEST(BuildPackage, NamesGetTheirExtensionsAndTheSecureDirectory) {
  BuildRun r;
  r.ports.secure = "C:\\SEC";
  r.ports.AddFile("C:\\SEC\\BULWARK.CFG", kCfg);
  r.ports.AddFile("C:\\SEC\\RULES.RCR", kRule);
  // Neither input exists as named, so the typed directory is dropped and the file is taken from
  // the secure directory: C:\elsewhere\Bulwark becomes C:\SEC\BULWARK.CFG. The package gets its
  // extension but is not moved there.
  r.Build("Configfile C:\\elsewhere\\Bulwark\r\nRulefile rules\r\nPackagefile out");
  EXPECT_TRUE(r.ok) << r.Shown();
  EXPECT_EQ(r.request.configFile, "C:\\SEC\\BULWARK.CFG");
  EXPECT_EQ(r.request.ruleFile, "C:\\SEC\\RULES.RCR");
  EXPECT_EQ(r.request.packageFile, "OUT.PKG");
  // No question for a name without extension or with ".pkg" in any case.
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 4212");
  BuildRun lower;
  AddInputs(lower.ports);
  lower.Build("Configfile C:\\D\\Bulwark.Dft\r\nPackagefile x.Pkg");
  EXPECT_EQ(lower.Shown(), std::string(kVerify) + " | 4212");
  // A configuration file found under its own name is not looked for elsewhere.
  BuildRun own;
  // Ends in a backslash here and has none above, so both spellings of the directory are used.
  own.ports.secure = "C:\\SEC\\";
  own.ports.AddFile("A.CFG", kCfg);
  own.ports.AddFile("C:\\SEC\\A.CFG", kCfg);
  own.Build("Configfile a\r\nPackagefile p");
  EXPECT_EQ(own.request.configFile, "A.CFG");
}

TEST(BuildPackage, OtherExtensionAnsweredYesGoesOn) {
  BuildRun r;
  AddInputs(r.ports);
  r.Build("Configfile C:\\D\\Bulwark.Dft\r\nPackagefile OUT.PAK");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 5016:.PAK | 4212");
}

TEST(BuildPackage, CancelInTheConfirmDialogStops) {
  BuildRun r;
  AddInputs(r.ports);
  r.ports.confirmAnswer = false;
  r.Build(Basic());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.ports.confirmShown);
  // The dialog is the last point at which a person can stop, so no block may have been appended by
  // then. Cancelling adds no message of its own.
  EXPECT_FALSE(r.Called("append"));
  EXPECT_EQ(r.Shown(), kVerify);
}

TEST(BuildPackage, DirectiveErrorsLeaveAnOldPackageAndWriteNothing) {
  BuildRun r;
  AddInputs(r.ports);
  r.ports.AddFile("C:\\D\\OUT.PKG", PKG_TAG_HDR);
  r.Build(Basic() + "Expire Now+5\r\n");
  EXPECT_FALSE(r.ok);
  // A bad directive does not stop the build at once: the overwrite question and the dialog still
  // come, and the refusal 4213 follows them.
  EXPECT_TRUE(r.ports.confirmShown);
  EXPECT_EQ(r.ports.messages, (std::vector<std::string>{"6114:5"}));
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 5013:C:\\D\\OUT.PKG | 4213");
  EXPECT_FALSE(r.Called("create"));
  EXPECT_FALSE(r.Called("append"));
  EXPECT_FALSE(r.Called("commit"));
  EXPECT_TRUE(r.ports.FileExists("C:\\D\\OUT.PKG")) << "the old package is kept";
}

TEST(BuildPackage, ACancelledTimePromptRefusesTheBuild) {
  BuildRun r;
  AddInputs(r.ports);
  r.Build(Basic() + "Activate Now+1d Prompt\r\n");  // the time prompt is cancelled
  EXPECT_FALSE(r.ok);
  // Only the time is asked for, as the directive already gives the day as Now+1d.
  EXPECT_EQ(r.ports.prompts, (std::vector<std::string>{"time:6230"}));
  EXPECT_EQ(r.ports.messages, (std::vector<std::string>{"6115:5"}));
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 4213");
  EXPECT_FALSE(r.Called("append"));
}

// The old package is replaced only by the whole new one: it gets a second name first, the new
// package takes its name, and the old file is then deleted through the kernel (its label goes
// with it). A second name a killed build left is deleted through the kernel first.
TEST(BuildPackage, AnOldPackageIsReplacedWholeAndDeletedThroughTheKernel) {
  BuildRun r;
  AddInputs(r.ports);
  r.ports.AddFile("C:\\D\\OUT.PKG", PKG_TAG_HDR);
  r.ports.AddFile("C:\\D\\OUT.PKG.~old", PKG_TAG_HDR);
  r.Build(Basic());
  EXPECT_TRUE(r.ok) << r.Shown();
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 5013:C:\\D\\OUT.PKG | 4212");
  // Only the replacing steps matter here. The leftover second name must go before the link, which
  // needs that name free, and the old file is deleted only after the commit, so a package stands
  // under the name throughout.
  std::vector<std::string> tail(r.ports.calls.end() - 5, r.ports.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "endservice 41729",
                      "kerneldelete C:\\D\\OUT.PKG.~old",
                      "link C:\\D\\OUT.PKG C:\\D\\OUT.PKG.~old",
                      "commit C:\\D\\OUT.PKG",
                      "kerneldelete C:\\D\\OUT.PKG.~old",
                  }));
  EXPECT_FALSE(r.Called("delete C:\\D\\OUT.PKG"));
  EXPECT_TRUE(r.ports.FileExists("C:\\D\\OUT.PKG"));
  EXPECT_FALSE(r.ports.FileExists("C:\\D\\OUT.PKG.~old"));
  EXPECT_FALSE(r.ports.FileExists("C:\\D\\OUT.PKG.~wr"));
}

TEST(BuildPackage, AnOldPackageThatCannotBeReplacedStaysAndTheNewOneGoes) {
  BuildRun r;
  AddInputs(r.ports);
  r.ports.AddFile("C:\\D\\OUT.PKG", PKG_TAG_HDR);
  // Makes the old file refuse to give way to the new one, which shows as 5017 at the end of a
  // build that has otherwise succeeded.
  r.ports.undeletable.insert("C:\\D\\OUT.PKG");
  r.Build(Basic());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 5013:C:\\D\\OUT.PKG | 5017");
  EXPECT_TRUE(r.ports.FileExists("C:\\D\\OUT.PKG"));
  EXPECT_FALSE(r.ports.FileExists("C:\\D\\OUT.PKG.~wr"));
  EXPECT_FALSE(r.ports.FileExists("C:\\D\\OUT.PKG.~old")) << "the second name is removed";
  // The temporary is already labelled at this point, so it is removed through the kernel and not
  // by an ordinary deletion.
  EXPECT_TRUE(r.Called("kerneldelete C:\\D\\OUT.PKG.~wr"));
}

TEST(BuildPackage, NoTemporaryNoPackage) {
  BuildRun r;
  AddInputs(r.ports);
  r.ports.failBegin = true;
  r.Build(Basic());
  EXPECT_FALSE(r.ok);
  // The message names the package the person asked for, not the temporary that could not be begun.
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 4210:C:\\D\\OUT.PKG");
  EXPECT_FALSE(r.Called("append"));
}

// Every failure once the package may exist: the message, then 4213, and no package is left.
TEST(BuildPackage, EveryFailureAfterTheFirstWriteRemovesThePackage) {
  struct Case {
    const char* name;
    // Each lambda captures nothing, so it converts to a plain function pointer. An append number
    // counts blocks in order: 1 is the header, 2 QUAL, 3 the configuration and 4 the rules, so
    // failAppend = 3 gives 4231.
    void (*setup)(FakeBuildPorts&);
    const char* shown;
    // False for failures while blocks are being written, true from the reading of the label
    // onwards; this decides which way of deleting is expected.
    bool throughKernel;
  } cases[] = {
      {"QUAL record fails", [](FakeBuildPorts& p) { p.failRecord = true; }, "4225 | 4213", false},
      {"QUAL append fails", [](FakeBuildPorts& p) { p.failAppend = 2; }, "4225 | 4213", false},
      {"damaged configuration file", [](FakeBuildPorts& p) { p.tags["C:\\D\\BULWARK.DFT"] = 0; },
       "4233 | 4213", false},
      {"configuration append fails", [](FakeBuildPorts& p) { p.failAppend = 3; }, "4231 | 4213",
       false},
      {"rule file of the wrong tag", [](FakeBuildPorts& p) { p.tags["C:\\D\\RULES.RCR"] = kCfg; },
       "4234 | 4213", false},
      {"rule append fails", [](FakeBuildPorts& p) { p.failAppend = 4; }, "4232 | 4213", false},
      {"label cannot be read", [](FakeBuildPorts& p) { p.getLabelStatus = 30; },
       "4214 | status:30 | 4213", true},
      {"label cannot be set", [](FakeBuildPorts& p) { p.setLabelStatus = 4; },
       "4215 | status:4 | 4213", true},
      // The kernel labels no file that no rule covers: the package has no protection label.
      {"no rule gives the package a label",
       [](FakeBuildPorts& p) { p.setLabelStatus = KSV_E_NO_LABEL; }, "4217 | 4213", true},
      {"the label is gone when read back",
       [](FakeBuildPorts& p) { p.getLabelAgainStatus = KSV_E_NO_LABEL; }, "4217 | 4213", true},
      {"export bit stays", [](FakeBuildPorts& p) { p.exportSticks = true; }, "4216 | 4213", true},
      {"label without the current protection bit", [](FakeBuildPorts& p) { p.label = 0x0035; },
       "4217 | 4213", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildRun r;
    AddInputs(r.ports);
    c.setup(r.ports);
    r.Build(Basic());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.Shown(), std::string(kVerify) + " | " + c.shown);
    EXPECT_FALSE(r.ports.FileExists("C:\\D\\OUT.PKG"));
    EXPECT_EQ(r.Called("kerneldelete"), c.throughKernel);
    // The prefix also covers the temporary's name, C:\D\OUT.PKG.~wr, which is where the blocks
    // were written.
    EXPECT_EQ(r.Called("delete C:\\D\\OUT.PKG"), !c.throughKernel);
    // A block that fails counts as one error in the request; a failure in the labelling steps
    // leaves the count at zero.
    EXPECT_EQ(r.request.errorCount, c.throughKernel ? 0 : 1);
  }
}

TEST(BuildPackage, AFailedFirstWriteCreatedNothingAndStops) {
  BuildRun r;
  AddInputs(r.ports);
  r.ports.failAppend = 1;
  r.Build(Basic());
  EXPECT_FALSE(r.ok);
  // 4213 is missing on purpose: with the first append failed there is nothing to remove, and the
  // QUAL block is not even begun.
  EXPECT_EQ(r.Shown(), std::string(kVerify) + " | 4225");
  EXPECT_FALSE(r.Called("create c:\\hub.$$$ QUAL"));
  EXPECT_FALSE(r.ports.FileExists("C:\\D\\OUT.PKG"));
}

TEST(BuildPackage, AFileThatRefusesOrdinaryDeletionGoesThroughTheKernel) {
  BuildRun r;
  AddInputs(r.ports);
  r.ports.tags["C:\\D\\RULES.RCR"] = kCfg;
  // The wrong tag stops the build before labelling, where an ordinary deletion is tried. Refusing
  // it forces the second attempt, through the kernel.
  r.ports.undeletable.insert("C:\\D\\OUT.PKG.~WR");
  r.Build(Basic());
  EXPECT_TRUE(r.Called("kerneldelete C:\\D\\OUT.PKG.~wr"));
  EXPECT_FALSE(r.ports.FileExists("C:\\D\\OUT.PKG.~wr"));
}

TEST(BuildPackage, APackageThatCannotBeRemovedIsNeverReportedDeleted) {
  BuildRun w;
  AddInputs(w.ports);
  w.ports.tags["C:\\D\\RULES.RCR"] = kCfg;
  w.ports.undeletable.insert("C:\\D\\OUT.PKG.~WR");
  w.ports.kernelKeeps = true;
  w.Build(Basic());
  // When the kernel keeps the file too, its status is shown in place of 4213. The second build
  // reaches the same end from a labelling failure, so both ways of removing are covered.
  EXPECT_EQ(w.Shown(), std::string(kVerify) + " | 4234 | status:10");
  BuildRun l;
  AddInputs(l.ports);
  l.ports.exportSticks = true;
  l.ports.undeletable.insert("C:\\D\\OUT.PKG.~WR");
  l.ports.kernelKeeps = true;
  l.Build(Basic());
  EXPECT_EQ(l.Shown(), std::string(kVerify) + " | 4216 | status:10");
}

TEST(BuildPackage, ConfigurationOnlyAndRuleOnlyPackages) {
  BuildRun cfg;
  AddInputs(cfg.ports);
  cfg.Build("Configfile C:\\D\\Bulwark.Dft\r\nPackagefile C:\\D\\out");
  EXPECT_TRUE(cfg.ok);
  // An input that was not named must not be checked or added, even though the file is there.
  EXPECT_FALSE(cfg.Called("check C:\\D\\RULES.RCR"));
  BuildRun rule;
  AddInputs(rule.ports);
  rule.Build("Rulefile C:\\D\\rules.rcr\r\nPackagefile C:\\D\\out");
  EXPECT_TRUE(rule.ok);
  EXPECT_FALSE(rule.Called("check C:\\D\\BULWARK.DFT"));
}

TEST(BuildPackage, ActivationOneSecondBeforeExpirationPasses) {
  BuildRun r;
  AddInputs(r.ports);
  // The closest pair that is still allowed; the same second for both is refused with 6120 in the
  // table above.
  r.Build(Basic() + "Activate 1/2/27 03:04:04\r\nExpire 1/2/27 03:04:05");
  EXPECT_TRUE(r.ok) << r.Shown();
}

TEST(BuildPackage, VerifyDateText) {
  EXPECT_EQ(VerifyDateText(LocalTime{1995, 1, 2, 3, 4, 5}), "01/02/95 03:04:05");
  // The year is the full count since 1900, not its last two digits: 1995 gives 95, and 2026 gives
  // 126.
  EXPECT_EQ(VerifyDateText(LocalTime{2026, 12, 25, 23, 59, 59}), "12/25/126 23:59:59");
}

}  // namespace
}  // namespace hub
