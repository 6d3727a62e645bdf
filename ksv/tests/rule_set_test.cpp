/*
 * Checks two binary formats, rule sets and labels, and the edits made to them in memory. The codec
 * tests compare structs with bytes in both directions, then alter a good image and expect the
 * reader to refuse it. The merge tests measure a set by its encoded length, because the limit
 * passed with a change is compared with that length. The plain SetUserRights and RemoveUser also
 * serve as the reference for RuleSetMerge, which has to agree with them after each change.
 */
#include "rule_set.h"

#include <gtest/gtest.h>

using namespace ksvlayout;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One entry "*.DOC" with users 5 (GRW) and 3 (GR): 4 + 18 + 12 = 34 bytes.
Bytes SmallSet() {
  // Numbers are stored low byte first. The offsets used by the damage cases are 0 total length, 2
  // entry count, 4 entry length, 6 name length, 7 the 13-byte name field, 20 user count and 22 the
  // users. A user is six bytes, a 32-bit uuid and a 16-bit mask, so the last row reads as 5 with
  // mask 3, then 3 with mask 1.
  return Bytes{34, 0, 1, 0,                                                // header
               30, 0, 5, '*', '.', 'D', 'O', 'C', 0, 0, 0, 0, 0, 0, 0, 0,  // entry, name
               2,  0,                                                      // users
               5,  0, 0, 0,   3,   0,   3,   0,   0, 0, 1, 0};
}

TEST(RuleSetCodec, ReadsAndWritesFieldByField) {
  RuleSet set;
  ASSERT_EQ(ReadRuleSet(SmallSet(), set), LayoutResult::kOk);
  ASSERT_EQ(set.entries.size(), 1u);
  EXPECT_EQ(set.entries[0].name, "*.DOC");
  EXPECT_EQ(set.entries[0].users, (std::vector<RuleUser>{{5, 3}, {3, 1}}));
  Bytes out;
  ASSERT_EQ(WriteRuleSet(set, out), LayoutResult::kOk);
  // The expected bytes are written by hand, so a mistake shared by reader and writer cannot cancel
  // itself out.
  EXPECT_EQ(out, SmallSet());
  EXPECT_EQ(RuleSetSize(set), 34u);
}

TEST(RuleSetCodec, EmptySetAndTrailingBuffer) {
  RuleSet set;
  Bytes empty{4, 0, 0, 0, 0xEE, 0xEE};  // bytes after the total length are the buffer's
  ASSERT_EQ(ReadRuleSet(empty, set), LayoutResult::kOk);
  EXPECT_TRUE(set.entries.empty());
  Bytes out;
  WriteRuleSet(set, out);
  EXPECT_EQ(out, (Bytes{4, 0, 0, 0}));
}

TEST(RuleSetCodec, DamageIsReported) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // One byte is changed in an otherwise consistent set, which ties the refusal to that field.
  auto with = [](const char* what, std::size_t at, std::uint8_t v) {
    Bytes b = SmallSet();
    b[at] = v;
    return Case{what, b};
  };
  cases.push_back({"shorter than a header", Bytes{4, 0}});
  cases.push_back({"total below the header", Bytes{2, 0, 0, 0}});
  cases.push_back({"total past the buffer", Bytes{8, 0, 0, 0}});
  // Two users need 18 + 2 * 6 = 30 bytes, not 31.
  cases.push_back(with("entry length disagrees with users", 4, 31));
  cases.push_back(with("name length over 12", 6, 13));
  // The stored length has to agree with the NUL: 6 would count the NUL at offset 12 as a
  // character, and 4 would leave the C at offset 11 outside the name.
  cases.push_back(with("name length past the name", 6, 6));
  cases.push_back(with("name length before the NUL", 6, 4));
  cases.push_back(with("empty name", 6, 0));
  cases.push_back(with("user count past the entry", 20, 3));
  // After the first entry the position is 34, the end of the set, so a second entry has no bytes
  // left.
  cases.push_back(with("entry count past the set", 2, 2));
  cases.push_back(with("entry count short of the set", 2, 0));
  cases.push_back(with("total cuts the last user", 0, 33));
  {
    Bytes b = SmallSet();
    // The total grows together with the buffer, so the length itself is valid and only bytes 34
    // and 35 belong to no entry.
    b[0] = 36;
    b.push_back(0);
    b.push_back(0);
    cases.push_back({"bytes the entries do not account for", b});
  }
  {
    Bytes b = SmallSet();
    // 65535 users would need 18 + 6 * 65535 = 393228 bytes, more than a 16-bit entry length can
    // state.
    b[20] = 0xFF;
    b[21] = 0xFF;
    b[4] = 0xFF;
    b[5] = 0xFF;
    cases.push_back({"huge user count", b});
  }
  for (const Case& c : cases) {
    RuleSet set;
    // The entry put in beforehand shows that a failed read empties its output and does not leave
    // the old contents.
    set.entries.push_back({"KEEP.", {}});
    EXPECT_EQ(ReadRuleSet(c.bytes, set), LayoutResult::kDamaged) << c.what;
    EXPECT_TRUE(set.entries.empty()) << c.what;
  }
}

TEST(RuleSetMerge, UsersInDescendingUuidOrderAndEntriesAppended) {
  RuleSet set;
  const std::size_t max = 1000;
  ASSERT_EQ(SetUserRights(set, "*.DOC", 3, 1, max), LayoutResult::kOk);
  EXPECT_EQ(RuleSetSize(set), 4u + 24u);  // a new entry with its first user
  // The top bit is set, so this uuid sorts first only when compared as unsigned; a signed
  // comparison would put it last.
  ASSERT_EQ(SetUserRights(set, "*.DOC", 0x80000000u, 1, max), LayoutResult::kOk);
  ASSERT_EQ(SetUserRights(set, "*.DOC", 5, 3, max), LayoutResult::kOk);
  ASSERT_EQ(SetUserRights(set, "*.DOC", 3, 0x7F, max), LayoutResult::kOk);  // update
  ASSERT_EQ(SetUserRights(set, "A.TXT", 7, 1, max), LayoutResult::kOk);
  ASSERT_EQ(set.entries.size(), 2u);
  EXPECT_EQ(set.entries[0].users, (std::vector<RuleUser>{{0x80000000u, 1}, {5, 3}, {3, 0x7F}}));
  EXPECT_EQ(set.entries[1].name, "A.TXT");
}

TEST(RuleSetMerge, LimitAndNamesAreEnforcedBeforeChanging) {
  RuleSet set;
  // Header 4, entry 18 and one user 6 make 28, and a size equal to the limit is accepted.
  ASSERT_EQ(SetUserRights(set, "A.", 1, 1, 28), LayoutResult::kOk);  // exactly 28 bytes
  RuleSet before = set;
  // Each limit is one byte short: a second user makes 28 + 6 = 34, and a new entry with its user
  // makes 28 + 24 = 52.
  EXPECT_EQ(SetUserRights(set, "A.", 2, 1, 33), LayoutResult::kTooLarge);
  EXPECT_EQ(SetUserRights(set, "B.", 2, 1, 51), LayoutResult::kTooLarge);
  EXPECT_EQ(set, before);
  EXPECT_EQ(SetUserRights(set, "A.", 1, 3, 28), LayoutResult::kOk);  // no growth
  EXPECT_EQ(SetUserRights(set, "ABCDEFGHI.TXT", 1, 1, 1000), LayoutResult::kBadName);
  EXPECT_EQ(SetUserRights(set, "", 1, 1, 1000), LayoutResult::kBadName);
  // Adding the entry directly bypasses the name check in SetUserRights, so the writer has to
  // refuse the 13 characters itself.
  set.entries.push_back({"THIRTEEN.CHRS", {{1, 1}}});
  Bytes out;
  EXPECT_EQ(WriteRuleSet(set, out), LayoutResult::kBadName);
  EXPECT_TRUE(out.empty());
}

// The indexed merge gives, change by change, the set SetUserRights and RemoveUser give: a
// seeded run of sets, updates, removals (of present and absent users and entries), entries
// emptied and added again, and refusals at the length limit.
TEST(RuleSetMerge, IndexedMergeMatchesChangeByChange) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    unsigned state = seed;
    // A generator of its own makes a seed repeat the same run, so a failure can be replayed from
    // the seed and step printed. The upper bits are used because the low bits of such a generator
    // repeat quickly.
    auto next = [&state](unsigned n) {
      state = state * 1103515245u + 12345u;
      return (state >> 16) % n;
    };
    RuleSet plain;
    // Both loop conditions draw again on each pass, so storing a bound in a variable would change
    // the whole run. The R names never meet the F names below; these entries only hold their place
    // and count towards the size.
    for (unsigned e = 0; e < next(3); ++e)  // a set read from the kernel to start from
      for (unsigned u = 0; u < 1 + next(4); ++u)
        SetUserRights(plain, "R" + std::to_string(e) + ".", 900 - 7 * u, 1, 0xFFFF);
    RuleSetMerge merge(plain);
    // The limits are 60, 100, 140, 180 and 220. Four names with twelve users each would need 4 + 4
    // * (18 + 72) = 364 bytes, so growth can be refused even at the highest.
    const std::size_t max = 60 + 40 * (seed % 5);
    for (int step = 0; step < 200; ++step) {
      std::string name = "F" + std::to_string(next(4)) + ".DOC";
      std::uint32_t uuid = 1 + next(12);
      if (next(3) == 0) {
        LayoutResult a = RemoveUser(plain, name, uuid);
        ASSERT_EQ(merge.RemoveUser(name, uuid), a) << seed << " " << step;
      } else {
        std::uint16_t mask = std::uint16_t(1 + next(3));
        LayoutResult a = SetUserRights(plain, name, uuid, mask, max);
        ASSERT_EQ(merge.SetUserRights(name, uuid, mask, max), a) << seed << " " << step;
      }
      ASSERT_EQ(merge.HasEntry(name), FindEntry(plain, name) != nullptr) << seed << " " << step;
      ASSERT_EQ(merge.Size(), RuleSetSize(plain)) << seed << " " << step;
    }
    EXPECT_EQ(merge.SetUserRights("", 1, 1, 0xFFFF), LayoutResult::kBadName);
    EXPECT_EQ(merge.Take(), plain) << seed;
    // The first Take hands the set over and leaves the merge empty.
    EXPECT_EQ(merge.Take(), RuleSet{});
  }
}

TEST(RuleSetMerge, RemovingTheLastUserRemovesTheEntry) {
  RuleSet set;
  SetUserRights(set, "A.", 1, 1, 1000);
  SetUserRights(set, "A.", 2, 1, 1000);
  EXPECT_EQ(RemoveUser(set, "A.", 9), LayoutResult::kOk);  // not present: ignored
  EXPECT_EQ(RemoveUser(set, "A.", 2), LayoutResult::kOk);
  ASSERT_EQ(set.entries.size(), 1u);
  EXPECT_EQ(RemoveUser(set, "A.", 1), LayoutResult::kOk);
  EXPECT_TRUE(set.entries.empty());
  // A missing entry is an error, unlike a missing user in an entry that exists.
  EXPECT_EQ(RemoveUser(set, "A.", 1), LayoutResult::kNotFound);
  Bytes out;
  WriteRuleSet(set, out);
  EXPECT_EQ(out.size(), 4u);
}

Label LabelWith(std::size_t records) {
  Label l;
  // One capability entry takes 8 bytes, the fixed 8 in the size and offset sums below. The uuids
  // fall from 1000, the descending order RebuildLabel also produces.
  l.capabilities = MakeCapabilities({{42, 0}});
  for (std::size_t i = 0; i < records; ++i)
    l.records.push_back({std::uint32_t(1000 - i), std::uint16_t(i + 1), std::uint16_t(i)});
  return l;
}

TEST(LabelCodec, CheckWordsFollowEvery16RecordsAndTheLast) {
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 32u, 33u}) {
    Label l = LabelWith(n);
    Bytes out;
    ASSERT_EQ(WriteLabel(l, out), LayoutResult::kOk);
    // Rounds up: 0 records need no check word, 16 need one and 17 need two. For 17 the label is 4
    // + 8 + 136 + 4 = 152 bytes.
    std::size_t checks = (n + 15) / 16;
    EXPECT_EQ(out.size(), 4 + 8 + 8 * n + 2 * checks) << n;
    EXPECT_EQ(out[0] | (out[1] << 8), int(out.size()));
    Label back;
    ASSERT_EQ(ReadLabel(out, back), LayoutResult::kOk) << n;
    EXPECT_EQ(back.records, l.records);
    EXPECT_EQ(back.capabilities, l.capabilities);
    EXPECT_EQ(back.checkWords.size(), checks);
    EXPECT_TRUE(CheckWordsMatch(back));
  }
}

TEST(LabelCodec, EmptyLabelLayout) {
  Bytes out;
  WriteLabel(EmptyLabel(), out);
  EXPECT_EQ(out, (Bytes{6, 0, 2, 0, 0, 0}));
  Label l;
  ASSERT_EQ(ReadLabel(out, l), LayoutResult::kOk);
  EXPECT_TRUE(l.records.empty());
}

TEST(LabelCodec, DamageIsReported) {
  Bytes good;
  WriteLabel(LabelWith(17), good);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases{
      {"shorter than a header", Bytes{6, 0}},
      {"capabilities past the total", Bytes{6, 0, 3, 0, 0, 0}},
      {"total past the buffer", Bytes{8, 0, 2, 0, 0, 0}},
      {"record without check word", Bytes{12, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
      {"odd record area", Bytes{7, 0, 2, 0, 0, 0, 0}},
  };
  Bytes cut = good;
  // The new total is 152 - 2 = 150, which fits the low byte, so the high byte can stay 0.
  cut[0] = std::uint8_t(good.size() - 2);  // loses the final check word
  cases.push_back({"final check word cut", cut});
  Bytes shifted = good;
  // With 4 in place of 8 the record area becomes 144 bytes, which fits no count: 17 records take
  // 140 and 18 take 148.
  shifted[2] = 4;  // capabilities swallow part of the records
  cases.push_back({"capabilities length shifted", shifted});
  for (const Case& c : cases) {
    Label l;
    EXPECT_EQ(ReadLabel(c.bytes, l), LayoutResult::kDamaged) << c.what;
    LabelView v;
    EXPECT_FALSE(ViewLabel(c.bytes.data(), c.bytes.size(), v)) << c.what;
  }
  Bytes bad = good;
  // A wrong check word is not damage to the layout: the label still reads, and only
  // CheckWordsMatch reports it.
  bad[4 + 8 + 8 * 16] ^= 0x55;  // first check word
  Label l;
  ASSERT_EQ(ReadLabel(bad, l), LayoutResult::kOk);
  EXPECT_FALSE(CheckWordsMatch(l));
}

TEST(LabelRebuild, DropsEmptyRecordsAndSortsDescending) {
  Label l = EmptyLabel();
  SetLabelRights(l, 5, false, 1);
  SetLabelRights(l, 9, true, 3);
  SetLabelRights(l, 0x90000000u, false, 0x7F);
  SetLabelRights(l, 5, true, 8);
  SetLabelRights(l, 7, false, 0);
  // Both calls for 5 share one record, and 7 keeps its record with no rights until RebuildLabel
  // drops it.
  EXPECT_EQ(l.records.size(), 4u);
  l.records.push_back({100, 1, 1});  // out of order, as another writer might leave it
  RebuildLabel(l);
  EXPECT_EQ(l.records,
            (std::vector<LabelRecord>{{0x90000000u, 0, 0x7F}, {100, 1, 1}, {9, 3, 0}, {5, 8, 1}}));
}

// The in-place view reads what ReadLabel reads, check words and owner included.
TEST(LabelCodec, ViewReadsTheRecordsAndOwnerInPlace) {
  for (std::size_t n : {0u, 1u, 16u, 17u, 40u}) {
    Label l = LabelWith(n);
    l.capabilities = MakeCapabilities({{11, 0x0001}, {22 + std::uint32_t(n), 0}});
    Bytes out;
    ASSERT_EQ(WriteLabel(l, out), LayoutResult::kOk);
    LabelView v;
    ASSERT_TRUE(ViewLabel(out.data(), out.size(), v)) << n;
    ASSERT_EQ(v.count, n);
    // Record 16 lies behind the first check word, so the view has to step over 2 more bytes for
    // every 16 records passed.
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(v.Record(i), l.records[i]) << n << " " << i;
    EXPECT_EQ(v.Owner(), LabelOwner(l)) << n;
  }
}

TEST(LabelCapabilities, OwnerIsTheFirstEntryWithoutKindBits) {
  Label l;
  l.capabilities = MakeCapabilities({{11, 0x0001}, {22, 0x0100}, {33, 0}});
  EXPECT_EQ(l.capabilities.size(), 20u);
  // 0x0100 does not count as a kind bit, so 22 is the owner and 33 is not reached.
  EXPECT_EQ(LabelOwner(l), 22u);
  l.capabilities = MakeCapabilities({{11, 0x0002}});
  EXPECT_FALSE(LabelOwner(l).has_value());
  EXPECT_FALSE(LabelOwner(EmptyLabel()).has_value());
}

}  // namespace
