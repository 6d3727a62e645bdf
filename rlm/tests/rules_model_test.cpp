// The rules-in-effect editors' model: loading rule sets and labels, editing patterns, users
// and masks, the enabling rules, and building the layouts written back.
#include <gtest/gtest.h>

#include "rules_model.h"

namespace rlm {
namespace {

using ksvlayout::Label;
using ksvlayout::RuleEntry;
using ksvlayout::RuleSet;

// Covers the kinds of name the tests display: two users who can log on, a group and ALL. UUID 999
// is left out so that an unknown user can be shown.
Roster TestRoster() {
  return Roster({{"ALICE", kRosterLoggable, 200},
                 {"BOB", kRosterLoggable, 201},
                 {"STAFF", 0, 0x4000000A},
                 {"ALL", 0, kUuidAll}});
}

// Levels overlap, so the order of the checks decides: 0x027F holds both 0x0200 and 0x007F and
// shows as All. Write without read, 0x0002, matches no button, and the lock bits 0x8000 and 0x4000
// do not affect the choice.
TEST(RightsButtons, MaskShowsTheFirstLevelItHolds) {
  struct Case {
    std::uint16_t mask;
    RightsButton button;
  } cases[] = {
      {0x0000, RightsButton::kNoRule},
      {0x0002, RightsButton::kNoRule},
      {0x0200, RightsButton::kNone},
      {0x007F, RightsButton::kAll},
      {0x027F, RightsButton::kAll},
      {0x0001, RightsButton::kRead},
      {0x0003, RightsButton::kReadWrite},
      {0x8003, RightsButton::kReadWrite},
      {0x0008, RightsButton::kExecute},
      {0x0009, RightsButton::kReadExecute},
      {0x000B, RightsButton::kReadWriteExecute},
      {0xC00B, RightsButton::kReadWriteExecute},
  };
  for (const Case& c : cases)
    EXPECT_EQ(int(ButtonOfMask(c.mask)), int(c.button)) << std::hex << c.mask;
}

TEST(RightsButtons, ButtonsGiveTheirMaskAndBackWithLocks) {
  // Indexed by button number, so the order must follow the RightsButton values; a button inserted
  // in the middle moves the later masks.
  const std::uint16_t levels[kRightsButtonCount] = {0,      0x0200, 0x007F, 0x0001,
                                                    0x0003, 0x0008, 0x0009, 0x000B};
  for (int b = 0; b < kRightsButtonCount; ++b) {
    for (int locks = 0; locks < 4; ++locks) {
      // The counter runs from 0 to 3 and its two low bits give the four combinations of the locks.
      // Masking with 0x3FFF below drops both lock bits, leaving the bare level to compare.
      bool machine = locks & 1, config = locks & 2;
      std::uint16_t m = MaskOfButtons(RightsButton(b), machine, config);
      EXPECT_EQ(m & 0x3FFF, levels[b]);
      EXPECT_EQ((m & kMachineLock) != 0, machine);
      EXPECT_EQ((m & kConfigLock) != 0, config);
      EXPECT_EQ(int(ButtonOfMask(m)), b) << "button " << b << " locks " << locks;
    }
  }
}

// Patterns depend on whose rules they are, files on who owns the file. The fourth pattern row sets
// both file facts and the last row sets only the pattern fact, and neither opens a column.
TEST(EnablingRules, WhoMayChangeWhichColumn) {
  struct Case {
    RightsTarget target;
    EditorFacts facts;  // administrator, owner is current user, owns file, query failed
    bool priv, user;
  } cases[] = {
      // Patterns: the user column only for one's own rules, even for an administrator.
      {RightsTarget::kPattern, {true, false, false, false}, true, false},
      {RightsTarget::kPattern, {true, true, false, false}, true, true},
      {RightsTarget::kPattern, {false, true, false, false}, false, true},
      {RightsTarget::kPattern, {false, false, true, true}, false, false},
      // Files: the owner, a failed query, or an administrator.
      {RightsTarget::kFile, {false, false, false, false}, false, false},
      {RightsTarget::kFile, {false, false, true, false}, false, true},
      {RightsTarget::kFile, {false, false, false, true}, false, true},
      {RightsTarget::kDirectoryFiles, {true, false, false, false}, true, true},
      {RightsTarget::kMultipleFiles, {false, true, false, false}, false, false},
  };
  // Counts along only to name the failing row in the message.
  int i = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnEditable(c.target, RightsColumn::kPrivileged, c.facts), c.priv) << "case " << i;
    EXPECT_EQ(ColumnEditable(c.target, RightsColumn::kUser, c.facts), c.user) << "case " << i;
    ++i;
  }
  EXPECT_EQ(InitialColumn({true, false, false, false}), RightsColumn::kPrivileged);
  EXPECT_EQ(InitialColumn({false, true, false, false}), RightsColumn::kUser);
}

// A duplicate is valid but not added, and the result's index points at the pattern already listed.
// An invalid text leaves the list alone, so the count is still two after the bad ones.
TEST(PatternList, AddTypedChecksTrimsUpperCasesAndKeepsOne) {
  RulesModel m(ModelKind::kNewFile);
  AddPatternResult r = m.AddTyped("  *.doc ");
  EXPECT_TRUE(r.valid && r.added);
  EXPECT_EQ(r.text, "*.DOC");
  r = m.AddTyped("*.DOC");
  EXPECT_TRUE(r.valid);
  EXPECT_FALSE(r.added);
  EXPECT_EQ(r.index, 0u);
  EXPECT_TRUE(m.AddTyped("report.txt").added);
  EXPECT_EQ(m.patterns().size(), 2u);
  // The bad texts are empty ones, a full path, a blank inside, a base name longer than eight
  // characters, two dots and a doubled star.
  for (const char* bad :
       {"", "   ", "C:\\DATA\\*.DOC", "A B", "TOOLONGNAME.DOC", "a.b.c", "**.x"}) {
    r = m.AddTyped(bad);
    EXPECT_FALSE(r.valid) << bad;
  }
  EXPECT_EQ(m.AddTyped(" C:\\X.DOC ").text, "C:\\X.DOC");  // the message shows the trimmed text
  EXPECT_EQ(m.patterns().size(), 2u);
  EXPECT_TRUE(m.RemovePattern(0));
  EXPECT_FALSE(m.RemovePattern(5));
  EXPECT_EQ(m.patterns()[0].pattern, "REPORT.TXT");
}

RuleSet Set(std::vector<RuleEntry> entries) {
  RuleSet s;
  s.entries = std::move(entries);
  return s;
}

// Both sets meet in one record per pattern, matched by UUID: user 200 of *.DOC ends with the
// privileged mask 0x807F and the user mask 0x0001. Building a column leaves out users whose mask
// there is 0 and patterns with no users left, so the inputs come back unmixed.
TEST(RuleSetModel, BothColumnsMergeAndBuildBackApart) {
  RulesModel m(ModelKind::kNewFile);
  m.MergeRuleSet(Set({{"*.DOC", {{201, 0x0003}, {200, 0x0001}}}, {"*.TXT", {{200, 0x0009}}}}),
                 RightsColumn::kUser);
  m.MergeRuleSet(Set({{"*.DOC", {{kUuidAll, 0x0200}, {200, 0x807F}}}, {"*.EXE", {{201, 0x0008}}}}),
                 RightsColumn::kPrivileged);
  ASSERT_EQ(m.patterns().size(), 3u);
  const PatternRecord& doc = m.patterns()[0];
  EXPECT_EQ(doc.pattern, "*.DOC");
  ASSERT_EQ(doc.users.size(), 3u);
  // The fields are the UUID, the privileged mask and the user mask, in that order, although the
  // user column was loaded first.
  EXPECT_EQ(doc.users[1], (UserRights{200, 0x807F, 0x0001}));
  EXPECT_EQ(doc.users[2], (UserRights{kUuidAll, 0x0200, 0}));

  EXPECT_EQ(m.BuildRuleSet(RightsColumn::kUser),
            Set({{"*.DOC", {{201, 0x0003}, {200, 0x0001}}}, {"*.TXT", {{200, 0x0009}}}}));
  EXPECT_EQ(m.BuildRuleSet(RightsColumn::kPrivileged),
            Set({{"*.DOC", {{kUuidAll, 0x0200}, {200, 0x807F}}}, {"*.EXE", {{201, 0x0008}}}}));
}

TEST(RuleSetModel, UsersComeOutInDescendingUuidOrderAndEmptyPatternsGo) {
  RulesModel m(ModelKind::kDirectory);
  PatternRecord& p = m.Pattern("*.DOC");
  // Listed out of order on purpose. User 201 has only a user mask, so the privileged set holds
  // ALL, then the group, then 200.
  p.users = {{200, 0x0001, 0}, {0x4000000A, 0x0003, 0}, {201, 0, 0x0001}, {kUuidAll, 0x0200, 0}};
  m.Pattern("*.TXT");  // added, no users
  PatternRecord& bak = m.Pattern("*.BAK");
  bak.users = {{200, 0, 0}};  // every user removed or without a rule
  EXPECT_EQ(m.BuildRuleSet(RightsColumn::kPrivileged),
            Set({{"*.DOC", {{kUuidAll, 0x0200}, {0x4000000A, 0x0003}, {200, 0x0001}}}}));
  // Removing every user of every pattern leaves an empty set: written as a clear call.
  m.Find("*.DOC")->users.clear();
  EXPECT_TRUE(m.BuildRuleSet(RightsColumn::kPrivileged).entries.empty());
  // An empty set still encodes to its 4 header bytes, so the clear flag, and not an empty byte
  // vector, tells that the rules are to be cleared.
  EncodedSet none = EncodeForKernel(m.BuildRuleSet(RightsColumn::kPrivileged), 4096);
  EXPECT_TRUE(none.ok && none.clear);
  EXPECT_EQ(none.bytes.size(), 4u);
}

// The limit is inclusive: 34 bytes fit in 34. One byte less fails and leaves no bytes, so a cut
// layout cannot be passed on by mistake.
TEST(RuleSetModel, EncodingRespectsTheKernelLimit) {
  RuleSet s = Set({{"*.DOC", {{200, 1}, {201, 3}}}});  // 4 + 18 + 12 = 34 bytes
  EncodedSet fits = EncodeForKernel(s, 34);
  EXPECT_TRUE(fits.ok);
  EXPECT_FALSE(fits.clear);
  EXPECT_EQ(fits.bytes.size(), 34u);
  EXPECT_FALSE(EncodeForKernel(s, 33).ok);
  EXPECT_TRUE(EncodeForKernel(s, 33).bytes.empty());
}

// Edits address users by position, so the steps depend on each other. After loading, the list is
// ALL, 201; adding 100 puts it at position 2, where its mask is set; removing position 1 then
// takes out 201. Positions out of range are refused without a change.
TEST(LabelModel, LoadEditAndRebuildKeepsTheCapabilitiesArea) {
  Label read;
  read.capabilities = ksvlayout::MakeCapabilities({{200, 0}});
  read.records = {{kUuidAll, 0x0200, 0}, {201, 0x0001, 0x0003}};
  RulesModel m(ModelKind::kLabel);
  m.LoadLabel("C:\\DATA\\A.DOC", read);
  ASSERT_EQ(m.patterns().size(), 1u);
  RightsList list(m.patterns()[0].users);
  EXPECT_FALSE(list.Add(201));  // listed already
  EXPECT_TRUE(list.Add(100));
  EXPECT_TRUE(list.SetMask(2, RightsColumn::kPrivileged, 0x807F));
  EXPECT_TRUE(list.Remove(1));  // BOB goes
  EXPECT_FALSE(list.Remove(7));
  EXPECT_FALSE(list.SetMask(7, RightsColumn::kUser, 1));
  EXPECT_TRUE(list.Add(300));  // added and left at both masks 0: not written
  Label built = BuildLabel(read, list.users());
  // The capabilities come from the label that was read, not from the edited list, so editing
  // rights cannot lose them.
  EXPECT_EQ(built.capabilities, read.capabilities);
  ASSERT_EQ(built.records.size(), 2u);
  EXPECT_EQ(built.records[0], (ksvlayout::LabelRecord{kUuidAll, 0x0200, 0}));
  EXPECT_EQ(built.records[1], (ksvlayout::LabelRecord{100, 0x807F, 0}));
  // A file read without a label gets the empty capabilities area.
  EXPECT_EQ(BuildLabel(Label{}, {}).capabilities, ksvlayout::EmptyLabel().capabilities);
}

// The line shows the user column before the privileged one, the reverse of the order in
// UserRights: masks 0x0003 and 0x000B give GRWX first, then GRW. A mask of 0 leaves its column
// empty, and a UUID missing from the roster shows as dots.
TEST(RightsDialogText, UserLinesAndCaptions) {
  Roster r = TestRoster();
  EXPECT_EQ(UserLine(r, {200, 0x0003, 0x000B}), "ALICE\tGRWX\tGRW");
  EXPECT_EQ(UserLine(r, {kUuidAll, 0x8200, 0}), "ALL\t\tGN,M");
  EXPECT_EQ(UserLine(r, {999, 0, 0x4001}), "........\tGR,C\t");
  EXPECT_EQ(RightsCaption(RightsTarget::kPattern, "*.DOC"),
            "Rules for Files to be Created Matching *.DOC");
  EXPECT_EQ(RightsCaption(RightsTarget::kDirectoryFiles, "C:\\D\\*.*"),
            "Access rights to the File C:\\D\\*.*");
  EXPECT_EQ(RightsCaption(RightsTarget::kMultipleFiles, ""),
            "Set Rules to Protect Multiple Files List.");
}

// A drive counts as a directory even when the flag is false, and a path already ending in a
// backslash gets no second one. Files and patterns stand for themselves.
TEST(MultipleSelection, EntriesStandForTheirFiles) {
  struct Case {
    const char* entry;
    bool directory;
    const char* specifier;
  } cases[] = {
      {"C:", false, "C:\\*.*"},
      {"C:\\DATA", true, "C:\\DATA\\*.*"},
      {"C:\\", true, "C:\\*.*"},
      {"C:\\DATA\\A.DOC", false, "C:\\DATA\\A.DOC"},
      {"C:\\DATA\\*.DOC", false, "C:\\DATA\\*.DOC"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SelectionSpec(c.entry, c.directory), c.specifier) << c.entry;
}

}  // namespace
}  // namespace rlm
