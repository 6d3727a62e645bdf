// Rule sets and labels in the store, and the policy of the file calls.
#include <gtest/gtest.h>

#include "config_records.h"
#include "file_policy.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

Bytes Set(std::initializer_list<RuleEntry> entries) {
  RuleSet s;
  s.entries = entries;
  Bytes b;
  EXPECT_EQ(WriteRuleSet(s, b), LayoutResult::kOk);
  return b;
}

LabelEntry Entry(std::uint32_t owner, std::vector<LabelRecord> recs,
                 std::uint16_t flags = KSV_LABEL_LOCAL) {
  Label l = EmptyLabel();
  if (owner) l.capabilities = MakeCapabilities({{owner, 0}});
  l.records = std::move(recs);
  LabelEntry e;
  e.key = "C:\\DATA\\A.TXT";
  e.flags = flags;
  EXPECT_EQ(WriteLabel(l, e.label), LayoutResult::kOk);
  return e;
}

Caller User(std::uint32_t uuid, std::vector<std::uint32_t> groups = {}, bool admin = false) {
  Caller c;
  c.loggedOn = true;
  c.uuid = uuid;
  c.groups = std::move(groups);
  c.admin = admin;
  return c;
}

}  // namespace

TEST(RuleStore, RoundTripAndDamagedSetRefused) {
  RuleStore r;
  r.activeUser[200] = Set({{"*.TXT", {{200, 3}}}});
  r.activePriv[kUuidAll] = Set({{"*.*", {{kUuidAll, 1}}}});
  r.dirUser["C:\\DATA"] = Set({{"A.DOC", {{201, 0x200}, {200, 0x7F}}}});
  r.dirPriv["C:\\"] = Set({{"*.EXE", {{100, 8}}}});
  RuleStore back;
  ASSERT_EQ(DecodeRules(EncodeRules(r), back), DecodeError::None);
  EXPECT_EQ(back.activeUser, r.activeUser);
  EXPECT_EQ(back.activePriv, r.activePriv);
  EXPECT_EQ(back.dirUser, r.dirUser);
  EXPECT_EQ(back.dirPriv, r.dirPriv);

  // A set whose length word disagrees with its bytes damages the file.
  r.activeUser[200][0] += 6;
  EXPECT_EQ(DecodeRules(EncodeRules(r), back), DecodeError::Damaged);
}

TEST(RuleStore, TakeRuleSetChecksLengthAndLayout) {
  Bytes good = Set({{"*.TXT", {{200, 3}}}});
  Bytes damaged = good;
  damaged[2] = 2;  // two entries announced, one there
  Bytes tiny{2, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes in;
    std::uint16_t max;
    std::uint8_t want;
  } cases[] = {
      {"good", good, 4096, 0},
      {"empty set", EmptyRuleSet(), 4096, 0},
      {"length below 4", tiny, 4096, 3},
      {"damaged", damaged, 4096, 3},
      {"longer than the maximum", good, static_cast<std::uint16_t>(good.size() - 1), 60},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(TakeRuleSet(c.in.data(), c.max, out), c.want) << c.what;
    if (c.want == 0) {
      EXPECT_EQ(out, c.in) << c.what;
    }
  }
}

TEST(RuleStore, GiveBytesNeedsRoom) {
  Bytes set = Set({{"*.TXT", {{200, 3}}}});
  std::vector<std::uint8_t> buf(64, 0);
  Put16(buf.data(), static_cast<std::uint16_t>(set.size() - 1));
  EXPECT_EQ(GiveBytes(set, buf.data()), 8);
  Put16(buf.data(), static_cast<std::uint16_t>(set.size()));
  EXPECT_EQ(GiveBytes(set, buf.data()), 0);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + set.size()), set);
}

TEST(RulePolicy, WhoMayWriteRuleSets) {
  Caller guest;
  Caller alice = User(200);
  Caller admin = User(100, {}, true);
  struct Case {
    const char* what;
    Caller c;
    bool priv;
    std::uint32_t owner;
    std::uint8_t want;
  } cases[] = {
      {"own user rules", alice, false, 200, 0},
      {"another's user rules", alice, false, 201, 4},
      {"admin, another's user rules", admin, false, 201, 0},
      {"user rules of a group", admin, false, 0x4000000A, 3},
      {"user rules of ALL", admin, false, kUuidAll, 3},
      {"privileged, not admin", alice, true, 200, 4},
      {"privileged of a group, admin", admin, true, 0x4000000A, 0},
      {"guest", guest, false, 0, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MayWriteActiveRules(c.c, c.priv, c.owner), c.want) << c.what;
  EXPECT_EQ(MayWriteDirRules(alice, false), 0);
  EXPECT_EQ(MayWriteDirRules(alice, true), 4);
  EXPECT_EQ(MayWriteDirRules(guest, false), 4);
  EXPECT_EQ(MayWriteDirRules(admin, true), 0);
}

TEST(RulePolicy, DirectoryKeysAndNameMatching) {
  std::string k;
  EXPECT_EQ(DirKeyOfPattern("c:\\data\\*.*", k), 0);
  EXPECT_EQ(k, "C:\\DATA");
  EXPECT_EQ(DirKeyOfPattern("c:\\*.*", k), 0);
  EXPECT_EQ(k, "C:\\");
  EXPECT_EQ(DirKeyOfPattern("c:\\data", k), 59);

  struct Case {
    const char *pattern, *name;
    bool want;
  } cases[] = {
      {"*.*", "A.TXT", true},      {"*.*", "MAKEFILE", true},        {"*.TXT", "a.txt", true},
      {"*.TXT", "A.DOC", false},   {"A?.DOC", "AB.DOC", true},       {"A?.DOC", "ABC.DOC", false},
      {"REPORT.", "REPORT", true}, {"REPORT.", "REPORT.TXT", false}, {"R*.T*", "RX.TMP", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameMatches(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
}

TEST(RulePolicy, NewFileLabelFollowsDirectoryOwnGroupAndAllRules) {
  RuleStore r;
  r.dirUser["C:\\DATA"] = Set({{"*.TXT", {{201, 0x0001}}}});
  r.activeUser[200] = Set({{"*.TXT", {{201, 0x0003}, {200, 0x007F}}}, {"*.DOC", {{202, 1}}}});
  r.activePriv[200] = Set({{"*.*", {{100, 0x000B}}}});
  r.activePriv[0x4000000A] = Set({{"*.TXT", {{100, 0x0001}, {101, 0x0009}}}});
  r.activePriv[kUuidAll] = Set({{"*.*", {{kUuidAll, 0x0001}}}});
  r.activePriv[201] = Set({{"*.*", {{999, 1}}}});  // another user's: not used

  Label l;
  ASSERT_EQ(NewFileLabel(r, User(200, {0x4000000A}), "C:\\DATA", "NOTES.TXT", l), 0);
  std::vector<LabelRecord> want = {
      {kUuidAll, 0x0001, 0}, {201, 0, 0x0001}, {200, 0, 0x007F}, {101, 0x0009, 0}, {100, 0x000B, 0},
  };
  EXPECT_EQ(l.records, want);
  ASSERT_TRUE(LabelOwner(l));
  EXPECT_EQ(*LabelOwner(l), 200u);

  // Another directory, no groups, a name only the "*.*" rules name.
  ASSERT_EQ(NewFileLabel(r, User(200), "C:\\", "X.BIN", l), 0);
  EXPECT_EQ(l.records, (std::vector<LabelRecord>{{kUuidAll, 0x0001, 0}, {100, 0x000B, 0}}));
  // Nobody logged on: only "ALL"'s rules, and no owner.
  ASSERT_EQ(NewFileLabel(r, Caller{}, "C:\\", "X.BIN", l), 0);
  EXPECT_EQ(l.records, (std::vector<LabelRecord>{{kUuidAll, 0x0001, 0}}));
  EXPECT_FALSE(LabelOwner(l));

  RuleStore none;
  EXPECT_EQ(NewFileLabel(none, User(200), "C:\\", "X.BIN", l), 30);
}

TEST(LabelPolicy, LabelWordBits) {
  EXPECT_EQ(LabelWord(nullptr), 0);
  LabelEntry owned = Entry(200, {{200, 0, 3}});
  EXPECT_EQ(LabelWord(&owned), KSV_LABEL_LABELLED | KSV_LABEL_USER_RIGHTS | KSV_LABEL_LOCAL |
                                   KSV_LABEL_BIT4_RIGHT | KSV_LABEL_CURRENT);
  LabelEntry adminExported = Entry(0, {{100, 1, 0}}, 0);
  EXPECT_EQ(LabelWord(&adminExported), KSV_LABEL_LABELLED | KSV_LABEL_PRIV_RIGHTS |
                                           KSV_LABEL_ADMIN | KSV_LABEL_BIT4_RIGHT |
                                           KSV_LABEL_CURRENT);
}

TEST(LabelPolicy, RightsValueOfTheCaller) {
  LabelEntry e = Entry(
      200, {{kUuidAll, 1, 0}, {0x4000000A, 0, 0x0009}, {201, 0, 0x0200}, {200, 0x0001, 0x0002}});
  LabelEntry locked = Entry(200, {{200, 0x8000, 3}, {100, 0x4000, 0}});
  LabelEntry exported = Entry(200, {{200, 0, 3}}, 0);
  Caller admin = User(100, {}, true);
  struct Case {
    const char* what;
    const LabelEntry* e;
    Caller c;
    bool override_;
    std::uint32_t want;
  } cases[] = {
      {"no label", nullptr, User(300), false, 0x7F},
      {"owner, own record: priv and user masks", &e, User(200), false, 0x20000003},
      {"own record says none, group ignored", &e, User(201, {0x4000000A}), false, 0x200},
      {"group record", &e, User(202, {0x4000000A}), false, 0x9},
      {"ALL record", &e, User(300), false, 0x1},
      {"guest gets ALL", &e, Caller{}, false, 0x1},
      {"no record", &locked, User(300), false, 0xC000C200},
      {"locks in force", &locked, User(200), false, 0xE000C003},
      {"override, admin", &e, admin, true, 0x7F},
      {"override, not admin", &e, User(300), true, 0x1},
      {"export mode", &exported, User(200), false, 0x30000003},
  };
  for (const Case& c : cases) EXPECT_EQ(RightsValue(c.e, c.c, c.override_), c.want) << c.what;
}

TEST(LabelPolicy, WhoMayDeleteAFile) {
  LabelEntry e = Entry(200, {{0x4000000A, 0, 0x0003}, {202, 0, 0x0001}});
  EXPECT_TRUE(MayDelete(nullptr, Caller{}, false));
  EXPECT_TRUE(MayDelete(&e, User(200), false));                 // owner
  EXPECT_TRUE(MayDelete(&e, User(201, {0x4000000A}), false));   // write through a group
  EXPECT_FALSE(MayDelete(&e, User(202, {0x4000000A}), false));  // own record: read only
  EXPECT_FALSE(MayDelete(&e, Caller{}, false));
  EXPECT_TRUE(MayDelete(&e, User(100, {}, true), false));  // administrator class
}

TEST(LabelPolicy, WhoMayWriteALabel) {
  LabelEntry owned = Entry(200, {{200, 0x0001, 0x0003}});
  auto bytes = [](std::uint32_t owner, std::vector<LabelRecord> recs) {
    return Entry(owner, std::move(recs)).label;
  };
  Bytes badCheck = bytes(200, {{200, 0x0001, 0x0007}});
  badCheck.back() ^= 1;
  struct Case {
    const char* what;
    const LabelEntry* old;
    Caller c;
    Bytes in;
    std::uint8_t want;
  } cases[] = {
      {"owner changes user rights", &owned, User(200),
       bytes(200, {{201, 0, 1}, {200, 0x0001, 0x0007}}), 0},
      {"owner changes privileged rights", &owned, User(200), bytes(200, {{200, 0x000B, 0x0003}}),
       4},
      {"owner gives the file away", &owned, User(200), bytes(201, {{200, 0x0001, 0x0003}}), 4},
      {"not the owner", &owned, User(201), bytes(200, {{200, 0x0001, 0x0007}}), 4},
      {"guest", nullptr, Caller{}, bytes(0, {{200, 0, 1}}), 4},
      {"new label with privileged rights", nullptr, User(200), bytes(0, {{200, 1, 1}}), 4},
      {"new label naming another owner", nullptr, User(200), bytes(201, {{200, 0, 1}}), 4},
      {"admin writes anything", &owned, User(100, {}, true), bytes(0, {{100, 0x7F, 0}}), 0},
      {"wrong check word", &owned, User(200), badCheck, 39},
      {"damaged", &owned, User(200), Bytes{6, 0, 4, 0, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(CheckAppliedRules(c.old, c.c, c.in.data(), 2048, out), c.want) << c.what;
  }
  Bytes big = bytes(200, {{200, 0x0001, 0x0003}});
  Bytes out;
  EXPECT_EQ(CheckAppliedRules(&owned, User(200), big.data(),
                              static_cast<std::uint16_t>(big.size() - 1), out),
            60);

  // A user who labels an unlabelled file becomes its owner.
  Bytes in = bytes(0, {{200, 0, 3}});
  ASSERT_EQ(CheckAppliedRules(nullptr, User(200), in.data(), 2048, out), 0);
  Label l;
  ASSERT_EQ(ReadLabel(out, l), LayoutResult::kOk);
  ASSERT_TRUE(LabelOwner(l));
  EXPECT_EQ(*LabelOwner(l), 200u);
  EXPECT_EQ(l.records, (std::vector<LabelRecord>{{200, 0, 3}}));
}

TEST(LabelStore, BucketsRoundTripAndRefuseDamage) {
  std::vector<LabelEntry> b = {Entry(200, {{200, 0, 3}}), Entry(0, {{100, 1, 0}}, 0)};
  b[1].key = "C:\\B.TXT";
  std::vector<LabelEntry> back;
  ASSERT_EQ(DecodeLabels(EncodeLabels(b), back), DecodeError::None);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].key, "C:\\B.TXT");
  EXPECT_EQ(back[1].flags, 0);
  EXPECT_EQ(back[0].label, b[0].label);
  b[0].label.pop_back();
  EXPECT_EQ(DecodeLabels(EncodeLabels(b), back), DecodeError::Damaged);
  EXPECT_EQ(LabelBucketName("C:\\A.TXT"), LabelBucketName("C:\\A.TXT"));
  EXPECT_NE(LabelBucketName("C:\\A.TXT"), LabelBucketName("C:\\B.TXT"));
  EXPECT_EQ(LabelBucketName("C:\\A.TXT").size(), 21u);
}

TEST(Dumps, RulesAndLabelsAsStableText) {
  RuleStore r;
  r.activeUser[200] = Set({{"*.TXT", {{201, 1}, {200, 3}}}, {"A.DOC", {{202, 0x200}}}});
  r.dirPriv["C:\\DATA"] = EmptyRuleSet();
  EXPECT_EQ(
      DumpRules(r),
      "active user 0x000000C8: *.TXT 0x000000C9=0x0001 0x000000C8=0x0003; A.DOC 0x000000CA=0x0200\n"
      "dir priv C:\\DATA: (empty)\n");
  LabelEntry e = Entry(200, {{201, 0, 1}}, 0);
  EXPECT_EQ(DumpLabel(e),
            "label C:\\DATA\\A.TXT: word 0x00A5 owner 0x000000C8 export\n"
            "  0x000000C9 priv 0x0000 user 0x0001\n");
}

// The device prefixes and forward slashes of a name, before it becomes a full path.
TEST(FilePolicy, PlainDosNameDropsDevicePrefixes) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"C:\\DATA\\A.DOC", "C:\\DATA\\A.DOC"},
      {"\\\\?\\C:\\DATA\\A.DOC", "C:\\DATA\\A.DOC"},
      {"\\\\.\\C:\\DATA\\A.DOC", "C:\\DATA\\A.DOC"},
      {"\\??\\C:\\DATA\\A.DOC", "C:\\DATA\\A.DOC"},
      {"//?/c:/data/a.doc", "c:\\data\\a.doc"},
      {"C:/DATA/A.DOC", "C:\\DATA\\A.DOC"},
      {"\\\\?\\UNC\\server\\share\\A.DOC", "\\\\server\\share\\A.DOC"},
      {"\\\\?\\unc\\server\\share\\A.DOC", "\\\\server\\share\\A.DOC"},
      {"\\\\.\\COM1", "\\\\.\\COM1"},  // a device stays a device
      {"\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
      {"\\\\?\\", "\\\\?\\"},
      {"A.DOC", "A.DOC"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainDosName(c.in), c.out) << c.in;
}
