#include "rules_engine.h"

#include <gtest/gtest.h>

#include "rlm_fake_ports.h"
#include "rlm_messages.h"

using namespace rlm;
using namespace rlm::testing;
using ksvlayout::Label;
using ksvlayout::RuleSet;
using ksvlayout::RuleUser;

namespace {

// The values make the expected orders below readable: users are stored by descending UUID, so CAT
// (300) comes before BOB (200) and ANN (100) whatever order the rule text lists them in.
constexpr std::uint32_t kAnn = 100, kBob = 200, kCat = 300, kNolog = 400, kGrp = 0x40000001;

// A small machine: ANN is logged on, of administrator class and in group GRP1.
class EngineTest : public ::testing::Test {
 protected:
  // Tests change these settings before a run to get other cases. The roster size matters too: the
  // name table test counts on its eight entries.
  EngineTest() {
    settings.currentPid = "ANN";
    settings.administrator = true;
    settings.groups = {kGrp};
    settings.roster = Roster({{"ANN", 4, kAnn},
                              {"BOB", 4, kBob},
                              {"CAT", 4, kCat},
                              {"NOLOG", 0, kNolog},
                              {"ADMIN", 4, 1},
                              {"OWNER", 4, 2},
                              {"GRP1", 0, kGrp},
                              {"ALL", 0, kUuidAll}});
    settings.maxRuleSetLength = 1024;
    settings.maxLabelLength = 1024;
    ports.kernel = &kernel;
    ports.files = &files;
    ports.remote = &remote;
    // Text and message number are pushed together, so shown[i] and ids[i] describe the same report
    // until a test clears one of them. The preset answer goes to Yes/No questions; other reports
    // get OK.
    ports.report = [this](const Report& r) {
      shown.push_back(RenderReport(r));
      ids.push_back(frame::StatusMessage(r.code));
      return r.buttons == Buttons::kYesNo ? answer : Answer::kOk;
    };
  }

  // Builds a fresh EngineRun for each call but reads the fixture's current settings and ports, so
  // a change to settings between two calls takes effect in the second.
  frame::StatusCode Run(std::uint16_t action, const std::string& text, std::uint16_t command = 0,
                        TextLayout layout = TextLayout::kReport, const std::string& path = "") {
    EngineRun run;
    run.action = action;
    run.text = text;
    run.command = command;
    run.layout = layout;
    run.path = path;
    return RulesEngine(settings, ports, run, &result);
  }

  // Decodes the stored bytes through the real layout reader, so a malformed set fails the test. An
  // owner without a stored set gives an empty RuleSet; tests that must tell the two apart look in
  // kernel.active.
  RuleSet Active(RuleClass c, std::uint32_t owner) {
    RuleSet set;
    auto it = kernel.active.find({c, owner});
    if (it != kernel.active.end()) {
      EXPECT_EQ(ksvlayout::ReadRuleSet(it->second, set), ksvlayout::LayoutResult::kOk);
    }
    return set;
  }
  // Writes straight into the kernel's map, past the engine, so the call log stays empty and a test
  // can still assert that no SetActive was made.
  void PutActive(RuleClass c, std::uint32_t owner, const RuleSet& set) {
    ksvlayout::WriteRuleSet(set, kernel.active[{c, owner}]);
  }
  // A file without a label makes at() throw and ends the test, so absence is checked with
  // kernel.labels.count instead.
  Label LabelOf(const std::string& path) {
    Label l;
    EXPECT_EQ(ksvlayout::ReadLabel(kernel.labels.at(path), l), ksvlayout::LayoutResult::kOk);
    return l;
  }
  // The index operator yields an empty string when no response file was written, so a missing file
  // and an empty one look alike here.
  std::string Response() { return files.files["C:\\DACRESP.$$$"]; }
  bool Shown(std::uint16_t id) const { return std::count(ids.begin(), ids.end(), id) > 0; }
  std::string AllShown() const {
    std::string s;
    for (const auto& t : shown) s += "[" + t + "] ";
    return s;
  }

  EngineSettings settings;
  EnginePorts ports;
  FakeKernel kernel;
  FakeFiles files;
  FakeRemote remote;
  EngineResult result;
  std::vector<std::string> shown;
  std::vector<std::uint16_t> ids;
  Answer answer = Answer::kYes;
};

// An empty current PID stands for the guest. The text is a valid rule, so the empty call log shows
// that the refusal comes from the user and not from the rule.
TEST_F(EngineTest, GuestIsRefusedBeforeAnything) {
  settings.currentPid.clear();
  EXPECT_EQ(Run(kPrivActive, "(BOB)\n+ A.TXT (CAT) GR"), 0x2014C802u);
  EXPECT_TRUE(result.guestRefused);
  EXPECT_TRUE(kernel.calls.empty());
  EXPECT_EQ(ids, std::vector<std::uint16_t>{kMsgGuest});  // no summary
}

// Traces masks from text to storage: GRW becomes 3, and GA,M becomes 0x807F, which is 0x7F for GA
// plus 0x8000 for M. Names are stored in upper case.
TEST_F(EngineTest, StoresABatchPerOwnerInDescendingUuidOrder) {
  EXPECT_EQ(Run(kPrivActive, "(BOB)\r\n+ *.doc (ANN, CAT) GRW\r\n+ REPORT (BOB) GA,M\r\n"),
            frame::kStatusSuccess)
      << AllShown();
  RuleSet set = Active(RuleClass::kPrivileged, kBob);
  ASSERT_EQ(set.entries.size(), 2u);
  EXPECT_EQ(set.entries[0].name, "*.DOC");
  EXPECT_EQ(set.entries[0].users, (std::vector<RuleUser>{{kCat, 3}, {kAnn, 3}}));
  EXPECT_EQ(set.entries[1].name, "REPORT.");  // a "." is appended to a name without one
  EXPECT_EQ(set.entries[1].users, (std::vector<RuleUser>{{kBob, 0x807F}}));
  // The report follows the stored order, so the list typed as ANN, CAT comes back as CAT, ANN.
  EXPECT_EQ(Response(),
            "\r\nPrivileged Rule Set owned by BOB... \r\n"
            "  *.DOC\t( CAT, ANN )\tGRW \r\n"
            "  REPORT.\t( BOB )\tGA,M \r\n");
  EXPECT_TRUE(shown.empty()) << AllShown();
  EXPECT_FALSE(result.failed);
}

// Owner lists are compared as written. Two blocks for (BOB,CAT) join into one batch, with one
// SetActive per owner, 2 in total; (BOB,CAT) followed by (CAT,BOB) makes two batches for two
// owners, so 4.
TEST_F(EngineTest, SameOwnersInSameOrderMakeOneBatch) {
  Run(kPrivActive, "(BOB,CAT)\n+ A.TXT (ANN) GR\n(BOB,CAT)\n+ B.TXT (ANN) GR\n");
  EXPECT_EQ(kernel.Count("SetActive"), 2u);
  // Only the log is emptied. The sets of the first run stay, and the second run adds to the same
  // names, which is why CAT still ends with two entries and not four.
  kernel.calls.clear();
  Run(kPrivActive, "(BOB,CAT)\n+ A.TXT (ANN) GR\n(CAT,BOB)\n+ B.TXT (ANN) GR\n");
  EXPECT_EQ(kernel.Count("SetActive"), 4u);
  EXPECT_EQ(Active(RuleClass::kPrivileged, kCat).entries.size(), 2u);
}

// A user is taken out of an entry, an entry goes with its last user, and a set without entries is
// cleared instead of being stored empty.
TEST_F(EngineTest, RemovingLastUserAndLastEntryClearsTheSet) {
  Run(kPrivActive, "(BOB)\n+ A.TXT (ANN, CAT) GR\n+ B.TXT (ANN) GR");
  // NOLOG has no right in A.TXT. Naming it beside ANN does not keep ANN from being removed, and
  // CAT's right keeps the entry alive.
  Run(kPrivActive, "(BOB)\n- A.TXT (ANN, NOLOG)");
  RuleSet set = Active(RuleClass::kPrivileged, kBob);
  ASSERT_EQ(set.entries.size(), 2u);
  EXPECT_EQ(set.entries[0].users, (std::vector<RuleUser>{{kCat, 1}}));
  kernel.calls.clear();
  // Both removals fall into one batch, so the kernel sees a single ClearActive and no SetActive
  // for the state in between.
  Run(kPrivActive, "(BOB)\n- A.TXT (CAT)\n- B.TXT (ANN)");
  EXPECT_EQ(kernel.Count("ClearActive"), 1u);
  EXPECT_EQ(kernel.Count("SetActive"), 0u);
  EXPECT_EQ(kernel.active.count({RuleClass::kPrivileged, kBob}), 0u);
  // The set is gone by now, so this removal has nothing to match: it reports that, and the run
  // still ends with the storage summary.
  Run(kPrivActive, "(BOB)\n- A.TXT (CAT)");
  EXPECT_EQ(shown.back(), "Error during storage of rules to their binary source");
  EXPECT_TRUE(Shown(kMsgNoMatchingRule));
}

// The *.* rule belongs to the second batch, yet answering No leaves even BOB's earlier, harmless
// batch unstored. The question must therefore come before the first kernel call, and a cancelled
// run adds no failure summary.
TEST_F(EngineTest, StarDotStarAskedBeforeAnythingIsStored) {
  answer = Answer::kNo;
  Run(kPrivActive, "(BOB)\n+ A.TXT (ANN) GR\n(CAT)\n!\n+ *.* (ANN) GR\n");
  EXPECT_TRUE(result.cancelled);
  EXPECT_TRUE(kernel.calls.empty());
  EXPECT_EQ(ids, std::vector<std::uint16_t>{kMsgStarDotStarWarning});
  answer = Answer::kYes;
  Run(kPrivActive, "(CAT)\n+ *.* (ANN) GR\n");
  EXPECT_EQ(Active(RuleClass::kPrivileged, kCat).entries.at(0).name, "*.*");
}

// The bad line closes the batch collected so far, so A.TXT is stored at that point. The owner list
// stays in force, and B.TXT goes to BOB in a second batch: two SetActive calls, two entries.
TEST_F(EngineTest, ParseErrorFlushesAndTheLoopGoesOn) {
  Run(kPrivActive, "(BOB)\n+ A.TXT (ANN) GR\nBAD & LINE\n+ B.TXT (ANN) GR\n");
  EXPECT_EQ(kernel.Count("SetActive"), 2u);
  EXPECT_EQ(Active(RuleClass::kPrivileged, kBob).entries.size(), 2u);
  ASSERT_GE(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Invalid characters: [BAD & LINE].");
  EXPECT_EQ(ids.back(), kMsgStorageFailed);
}

// The unknown target aborts BOB's batch, with a message for the name and one for the batch. CAT's
// batch is still stored, and the summary comes once at the end of the run.
TEST_F(EngineTest, FailingBatchDoesNotStopTheNextOne) {
  Run(kPrivActive, "(BOB)\n+ A.TXT (NOSUCH) GR\n(CAT)\n+ A.TXT (ANN) GR\n");
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{kMsgInvalidTarget, kMsgBatchAbortedForUser,
                                             kMsgStorageFailed}))
      << AllShown();
  EXPECT_EQ(shown[0], "[NOSUCH] is an Invalid Target.");
  EXPECT_EQ(kernel.active.count({RuleClass::kPrivileged, kBob}), 0u);
  EXPECT_EQ(Active(RuleClass::kPrivileged, kCat).entries.size(), 1u);
}

// Owners are checked before storing, and each refusal gives the same three steps: the reason, the
// aborted batch, the summary. NOLOG is refused for its missing logon flag, although the groups in
// the roster lack that flag too and may own privileged rules.
TEST_F(EngineTest, OwnerRestrictions) {
  const struct {
    const char* owners;
    std::uint16_t id;
  } cases[] = {{"(ADMIN)", kMsgMayNotOwn},
               {"(OWNER)", kMsgMayNotOwn},
               {"(NOLOG)", kMsgNonLoggableOwner},
               {"(ALLOWNRS, ALLOWNRS)", kMsgOneAllOwners},
               {"(NOWHERE)", kMsgInvalidTarget}};
  for (const auto& c : cases) {
    ids.clear();
    Run(kPrivActive, std::string(c.owners) + "\n+ A.TXT (ANN) GR\n");
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{c.id, kMsgBatchAborted, kMsgStorageFailed}))
        << c.owners << " " << AllShown();
  }
  EXPECT_TRUE(kernel.active.empty());
  ids.clear();
  // The name for all owners is accepted in an owner list but not in a user list, where it gets a
  // message of its own.
  Run(kPrivActive, "(BOB)\n+ A.TXT (ALLOWNRS) GR\n");
  EXPECT_EQ(ids.front(), kMsgAllOwnersNotForUsers);
}

TEST_F(EngineTest, AllOwnersExpansion) {
  Run(kPrivActive, "(ALLOWNRS)\n+ A.TXT (ANN) GR\n");
  // Loggable users, groups and ALL; never ADMIN, OWNER or a user who cannot log on.
  std::set<std::uint32_t> owners;
  // Keys pair the rule class with the owner, so the owner half is collected. Five of the eight
  // roster entries must come out.
  for (const auto& [key, bytes] : kernel.active) owners.insert(key.second);
  EXPECT_EQ(owners, (std::set<std::uint32_t>{kAnn, kBob, kCat, kGrp, kUuidAll}));
  EXPECT_TRUE(result.groupNote);
  EXPECT_EQ(ids.back(), kMsgGroupRulesNote);
}

// Without an owner list, user rules go to the current user, ANN. Naming an owner is refused even
// for an administrator and even when the name is ANN herself, as the clear line shows.
TEST_F(EngineTest, UserRulesBelongToTheCurrentUserOnly) {
  Run(kUserActive, "+ A.TXT (BOB) GR\n");
  EXPECT_EQ(Active(RuleClass::kUser, kAnn).entries.size(), 1u);
  ids.clear();
  Run(kUserActive, "(BOB)\n+ A.TXT (CAT) GR\n");
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{kMsgOwnerListForUserRules, kMsgBatchAborted,
                                             kMsgStorageFailed}));
  ids.clear();
  Run(kUserActive, "! (ANN)\n");
  EXPECT_EQ(ids.front(), kMsgOwnerListForUserRules);
  ids.clear();
  // For user rules of a directory the refusal is a different one: here the message is about the
  // group as owner, not about the owner list.
  Run(kUserDirectory, "(GRP1)\n+ A.TXT (CAT) GR\n", 0, TextLayout::kReport, "C:\\DATA");
  EXPECT_EQ(ids.front(), kMsgGroupsMayNotOwn);
  ids.clear();
  settings.administrator = false;
  Run(kPrivActive, "(BOB)\n+ A.TXT (CAT) GR\n");
  EXPECT_EQ(ids.front(), kMsgNewNotAdmin);
}

// The limit is 34 bytes: 4 for the set, 24 for an entry with its first user and 6 for the second
// user. The third user would need 40, so the set is refused as a whole and none of the three users
// is stored.
TEST_F(EngineTest, RuleSetLimitLeavesTheKernelUntouched) {
  settings.maxRuleSetLength = 4 + 24 + 6;  // one entry with two users
  Run(kPrivActive, "(BOB)\n+ A.TXT (ANN, CAT, BOB) GR\n");
  EXPECT_EQ(ids,
            (std::vector<std::uint16_t>{kMsgRuleSetTooLarge, kMsgBatchTooBig, kMsgStorageFailed}));
  EXPECT_EQ(shown[1], "Rule set batch aborted at user BOB.  Rule set too big.");
  EXPECT_EQ(kernel.Count("SetActive"), 0u);
}

TEST_F(EngineTest, BatchTextIsBounded) {
  std::string text = "(BOB)\n";
  // The padding makes each line long without passing the limit on a single line, so the total of
  // the batch, 37,530 bytes for the 90 lines, is what trips.
  const std::string line = std::string(400, ' ') + "+ A.TXT (ANN) GR";
  for (int i = 0; i < 90; ++i) text += line + "\n";  // 90 x 417 bytes > 32768
  Run(kPrivActive, text);
  EXPECT_EQ(ids,
            (std::vector<std::uint16_t>{kMsgBatchTooBig, kMsgBatchAborted, kMsgStorageFailed}));
  EXPECT_EQ(kernel.Count("SetActive"), 0u);
}

// CAT is repeated 17 times, so names count against the table as they are listed, before duplicates
// could fall together.
TEST_F(EngineTest, NameTableIsBounded) {
  std::string users = "(";
  for (int i = 0; i < 17; ++i) users += std::string(i ? "," : "") + "CAT";  // roster 8: max 16
  Run(kPrivActive, "(BOB)\n+ A.TXT " + users + ") GR\n");
  EXPECT_EQ(ids.front(), kMsgListTooLong);
  EXPECT_EQ(kernel.Count("SetActive"), 0u);
}

// A name missing from the roster is looked up as a user list file. Blank lines in the list are
// skipped, and blanks and quotes around a name are removed, so TEAM gives BOB and CAT.
TEST_F(EngineTest, UserListFiles) {
  files.AddFile("C:\\WORK\\TEAM.SDL", "BOB\r\n\r\n  \"CAT\"  \r\n");
  // This list lies in another directory than the others and names itself. It must be found there
  // and then refused as nested instead of being read again.
  files.AddFile("C:\\SECURE\\SELF.SDL", "ANN\r\nSELF\r\n");
  files.AddFile("C:\\WORK\\LONG.SDL", std::string(300, 'X'));
  files.AddFile("C:\\WORK\\LOCKED.SDL", "BOB");
  files.unreadable.insert("C:\\WORK\\LOCKED.SDL");
  // The long run of X pushes CAT past the limit of the list. BOB is kept, and the cut is a warning
  // only: the rule is stored and no failure summary follows.
  files.AddFile("C:\\WORK\\MANY.SDL", "BOB\r\n" + std::string(254, 'X') + "\r\nCAT\r\n");
  Run(kPrivActive, "(BOB)\n+ A.TXT (TEAM) GR\n");
  EXPECT_EQ(Active(RuleClass::kPrivileged, kBob).entries.at(0).users,
            (std::vector<RuleUser>{{kCat, 1}, {kBob, 1}}));
  const struct {
    const char* list;
    std::uint16_t id;
  } cases[] = {{"(SELF)", kMsgSdlNesting},
               {"(LOCKED)", kMsgSdlOpenError},
               {"(LONG)", kMsgSdlTruncated},
               {"(MISSING)", kMsgInvalidTarget}};
  for (const auto& c : cases) {
    ids.clear();
    Run(kPrivActive, std::string("(BOB)\n+ B.TXT ") + c.list + " GR\n");
    EXPECT_EQ(ids.front(), c.id) << c.list << " " << AllShown();
  }
  // A truncated list keeps the names before the limit.
  ids.clear();
  Run(kPrivActive, "(CAT)\n+ C.TXT (MANY) GR\n");
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{kMsgSdlTruncated}));
  EXPECT_EQ(Active(RuleClass::kPrivileged, kCat).entries.at(0).users,
            (std::vector<RuleUser>{{kBob, 1}}));
}

// With this command the text names the owners to read, and the sets come back as rule lines: the
// owner list, a clear line, then one line for the entry. Nothing is stored.
TEST_F(EngineTest, RetrievalInRuleTextLayout) {
  RuleSet set;
  ksvlayout::SetUserRights(set, "*.DOC", kCat, 3, 1024);
  PutActive(RuleClass::kPrivileged, kBob, set);
  EXPECT_EQ(Run(kPrivActive, "(BOB)", 2440, TextLayout::kRuleText), frame::kStatusSuccess);
  EXPECT_EQ(Response(), "(BOB)\r\n! \r\n+ *.DOC ( CAT ) GRW \r\n");
  EXPECT_TRUE(result.responseHasText);
  EXPECT_EQ(kernel.Count("SetActive"), 0u);
}

TEST_F(EngineTest, RetrievalFailuresAreSummedUp) {
  kernel.failGet["uuid:200"] = 5;
  EXPECT_EQ(Run(kPrivActive, "(BOB)", 2440), frame::MakeStatus(kMsgRetrievalFailed, 2));
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{5, kMsgGetActiveFailed, kMsgRetrievalFailed}));
  EXPECT_EQ(shown[1], "Unsuccessful Get Active Rules for UUID 200.");
  EXPECT_EQ(shown[2], "Error during retrieval of rules from their binary source");
  // A damaged set from the kernel is refused the same way, and nothing is stored over it.
  kernel.failGet.clear();
  // The forced failure was lifted above, so the read itself succeeds and the refusal comes from
  // decoding these bytes. Storing a new set here would replace rules that could not be read.
  kernel.active[{RuleClass::kPrivileged, kBob}] = {40, 0, 1, 0, 0, 0};
  ids.clear();
  Run(kPrivActive, "(BOB)\n+ A.TXT (CAT) GR\n");
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{kMsgRulesUnrecoverable, kMsgGetActiveFailed,
                                             kMsgStorageFailed}));
  EXPECT_EQ(kernel.Count("SetActive"), 0u);
}

// The response is a by-product. Without its file the run gives one message, still stores the rule
// and adds no failure summary.
TEST_F(EngineTest, ResponseFileFailureDoesNotStopTheRun) {
  files.unwritable.insert("C:\\DACRESP.$$$");
  Run(kPrivActive, "(BOB)\n+ A.TXT (CAT) GR\n");
  EXPECT_EQ(ids, std::vector<std::uint16_t>{kMsgResponseFileError});
  EXPECT_EQ(Active(RuleClass::kPrivileged, kBob).entries.size(), 1u);
  EXPECT_FALSE(result.responseOpened);
}

// A subtree is finished before its next sibling, so A\X comes before B. The directory whose name
// begins with a dot gets no rules.
TEST_F(EngineTest, DirectoryRulesPropagateDepthFirst) {
  files.dirs = {"C:\\DATA", "C:\\DATA\\A", "C:\\DATA\\A\\X", "C:\\DATA\\B", "C:\\DATA\\.HIDDEN"};
  settings.propagate = true;
  Run(kPrivDirectory, "(BOB)\n+ *.DOC (CAT) GR\n", 0, TextLayout::kReport, "C:\\DATA");
  std::vector<std::string> sets;
  // Finding the prefix at position 0 picks the SetDir calls out of the log, which may hold other
  // calls as well.
  for (const std::string& c : kernel.calls)
    if (c.rfind("SetDir", 0) == 0) sets.push_back(c);
  EXPECT_EQ(sets,
            (std::vector<std::string>{"SetDir C:\\DATA\\*.*", "SetDir C:\\DATA\\A\\*.*",
                                      "SetDir C:\\DATA\\A\\X\\*.*", "SetDir C:\\DATA\\B\\*.*"}));
  EXPECT_NE(Response().find("Privileged Rule Set for Dir C:\\DATA\\A\\X... "), std::string::npos);
}

// Rules for existing files go into the label of each file that matches the pattern. Both lines run
// in order: A.TXT and B.TXT first get BOB and CAT, then A.TXT loses CAT, and C.DOC is never
// labelled.
TEST_F(EngineTest, ExistingFileRules) {
  files.AddFile("C:\\WORK\\A.TXT");
  files.AddFile("C:\\WORK\\B.TXT");
  files.AddFile("C:\\WORK\\C.DOC");
  Run(kUserApplied, "+ *.TXT (BOB, CAT) GRW\n- A.TXT (CAT)\n");
  EXPECT_TRUE(shown.empty()) << AllShown();
  Label a = LabelOf("C:\\WORK\\A.TXT");
  // A record holds the UUID, the privileged mask and the user mask, so a user rule of GRW shows as
  // 0 and 3.
  EXPECT_EQ(a.records, (std::vector<ksvlayout::LabelRecord>{{kBob, 0, 3}}));
  EXPECT_EQ(LabelOf("C:\\WORK\\B.TXT").records.size(), 2u);
  EXPECT_EQ(kernel.labels.count("C:\\WORK\\C.DOC"), 0u);
  EXPECT_EQ(files.files.count("C:\\FR.$$$"), 0u);  // the work file is deleted
  EXPECT_NE(Response().find("+ C:\\WORK\\A.TXT  (      BOB )\t  \t GRW \r\n"), std::string::npos)
      << Response();
  ids.clear();
  Run(kUserApplied, "+ *.XLS (BOB) GR\n");
  EXPECT_EQ(ids.front(), kMsgFileNotFound);
  ids.clear();
  settings.administrator = false;
  Run(kPrivApplied, "+ *.TXT (BOB) GR\n");
  EXPECT_EQ(ids.front(), kMsgExistingNotAdmin);
}

// Two users need two records where one fits, so no label is written at all, not even one for BOB
// alone.
TEST_F(EngineTest, ExistingFileLabelLimitAndReadFailures) {
  files.AddFile("C:\\WORK\\A.TXT");
  settings.maxLabelLength = 6 + 8 + 2;  // one record
  Run(kUserApplied, "+ A.TXT (BOB, CAT) GR\n");
  EXPECT_EQ(ids.front(), kMsgExistingTooBig);
  EXPECT_EQ(kernel.labels.count("C:\\WORK\\A.TXT"), 0u);
  ids.clear();
  // A label that cannot be read aborts the file, because a new one could not carry over what the
  // old one held.
  kernel.failGet["C:\\WORK\\A.TXT"] = 16;
  Run(kUserApplied, "+ A.TXT (BOB) GR\n");
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{16, kMsgExistingAborted, kMsgStorageFailed}));
}

// Clearing works on one column. BOB had only a user mask, so his record goes, while CAT's
// privileged 0x7F stays. Each file gets its own message.
TEST_F(EngineTest, ClearAllOnExistingFiles) {
  files.AddFile("C:\\WORK\\A.TXT");
  files.AddFile("C:\\WORK\\B.TXT");
  Run(kUserApplied, "+ *.TXT (BOB) GR\n");
  Run(kPrivApplied, "+ *.TXT (CAT) GA\n");
  ids.clear();
  Run(kUserApplied, "! *.TXT\n");
  EXPECT_EQ(ids,
            (std::vector<std::uint16_t>{kMsgUserPermissionsRemoved, kMsgUserPermissionsRemoved}));
  EXPECT_EQ(LabelOf("C:\\WORK\\A.TXT").records,
            (std::vector<ksvlayout::LabelRecord>{{kCat, 0x7F, 0}}));
  // Neither owner nor administrator: the run ends at the first file.
  settings.administrator = false;
  // Only B.TXT is owned, but A.TXT comes first in the pattern. The run ends there, so the add line
  // for B.TXT is not reached and A.TXT keeps its record.
  kernel.owned = {"C:\\WORK\\B.TXT"};
  ids.clear();
  Run(kPrivApplied, "! *.TXT\n+ B.TXT (BOB) GR\n");
  EXPECT_TRUE(result.endedEarly);
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{kMsgInsufficientPrivilege, kMsgStorageFailed}));
  EXPECT_EQ(LabelOf("C:\\WORK\\A.TXT").records.size(), 1u);
  ids.clear();
  settings.administrator = true;
  // For files a clear line must name its object, unlike the rule sets for new files, where a bare
  // exclamation mark is enough.
  Run(kUserApplied, "!\n");
  EXPECT_EQ(ids.front(), kMsgClearAllNeedsObject);
}

// Only C.TXT has a label. Answering No ends the display at A.TXT after one question; answering Yes
// asks for A.TXT and B.TXT, two questions, and then shows C.TXT alone.
TEST_F(EngineTest, ReportingLabelsAsksAboutUnprotectedFiles) {
  files.AddFile("C:\\WORK\\A.TXT");
  files.AddFile("C:\\WORK\\B.TXT");
  files.AddFile("C:\\WORK\\C.TXT");
  Run(kUserApplied, "+ C.TXT (BOB) GR\n");
  answer = Answer::kNo;
  ids.clear();
  Run(kUserApplied, "*.TXT", 2510, TextLayout::kRuleText);
  EXPECT_EQ(ids, std::vector<std::uint16_t>{kMsgNotProtectedContinue});  // stops at A.TXT
  EXPECT_EQ(shown[0], "C:\\WORK\\A.TXT is not a protected file. Continue display?");
  answer = Answer::kYes;
  ids.clear();
  Run(kUserApplied, "*.TXT", 2510, TextLayout::kRuleText);
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(Response(), "+ C:\\WORK\\C.TXT  ( BOB ) GR \r\n");
}

// These lines carry no object name, because the run's path supplies the directory. Removing the
// last user leaves a label without records, not a file without a label.
TEST_F(EngineTest, DirectoryPermitsCoverEveryFileOfTheDirectory) {
  files.dirs = {"C:\\DATA"};
  files.AddFile("C:\\DATA\\A.TXT");
  files.AddFile("C:\\DATA\\B.DOC");
  Run(kUserDirPermit, "(BOB) GR\n", 0, TextLayout::kReport, "C:\\DATA");
  EXPECT_EQ(LabelOf("C:\\DATA\\A.TXT").records.size(), 1u);
  EXPECT_EQ(LabelOf("C:\\DATA\\B.DOC").records.size(), 1u);
  Run(kUserDirPermit, "- (BOB)\n", 0, TextLayout::kReport, "C:\\DATA");
  EXPECT_TRUE(LabelOf("C:\\DATA\\A.TXT").records.empty());
}

// The batch is sent to the remote side as one encoded rule set per owner, and the kernel is not
// called. An owner list without rules and a text opening with a bare name are refused with
// different messages.
TEST_F(EngineTest, BinaryRuleSetFile) {
  Run(kBinaryRuleSet, "(BOB,CAT)\n+ *.DOC (ANN) GR\n", 2620);
  ASSERT_EQ(remote.blocks.size(), 2u);
  EXPECT_EQ(remote.blocks[0].first, kBob);
  RuleSet set;
  ASSERT_EQ(ksvlayout::ReadRuleSet(remote.blocks[0].second, set), ksvlayout::LayoutResult::kOk);
  EXPECT_EQ(set.entries.at(0).users, (std::vector<RuleUser>{{kAnn, 1}}));
  EXPECT_TRUE(kernel.calls.empty());
  ids.clear();
  Run(kBinaryRuleSet, "(BOB)\n", 2620);
  EXPECT_EQ(ids.front(), kMsgBinaryBatchAborted);
  ids.clear();
  Run(kBinaryRuleSet, "A.TXT\n+ B.TXT (ANN) GR", 2620);
  EXPECT_EQ(ids.front(), kMsgNoInputRules);
}

// The line has 615 characters and its rights stand at the very end. Cutting it would lose them and
// change the meaning of the rule, so the whole line is refused.
TEST_F(EngineTest, LongLinesAreRefusedNotCut) {
  Run(kPrivActive, "(BOB)\n+ A.TXT (CAT)" + std::string(600, ' ') + "GR\n");
  EXPECT_EQ(ids.front(), kMsgWrongParameters);
  EXPECT_EQ(kernel.Count("SetActive"), 0u);
}

}  // namespace
