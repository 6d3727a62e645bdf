// The kernel records (config_records.h) and wildcard matching (wildcard.h): fields at their
// offsets, round trips, and names and patterns from a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_records.h"
#include "wildcard.h"

namespace {

using ksvlayout::Bytes;

TEST(ConfigRecords, FieldsSitAtTheirOffsets) {
  ksvlayout::SessionInfo s;
  s.project = "APOLLO-PROJECT16";  // 16 characters: byte 16 is its terminator
  s.slot = 3;
  s.userClass = 2;
  s.byte19 = 0x20;
  s.logonTime = {1, 2, 3, 4, 5};
  Bytes b(ksvlayout::kSessionSize, 0xEE);
  ksvlayout::EncodeSession(s, b.data());
  EXPECT_EQ(ksvlayout::GetText(b.data(), 17), "APOLLO-PROJECT16");
  EXPECT_EQ(b[16], 0);
  EXPECT_EQ(b[17], 3);
  EXPECT_EQ(b[18], 2);
  EXPECT_EQ(b[19], 0x20);
  EXPECT_EQ(Bytes(b.begin() + 20, b.end()), (Bytes{1, 2, 3, 4, 5}));
  ksvlayout::SessionInfo back = ksvlayout::DecodeSession(b.data());
  EXPECT_EQ(back.project, s.project);
  EXPECT_EQ(back.slot, s.slot);
  EXPECT_EQ(back.byte19, s.byte19);
  EXPECT_EQ(back.logonTime, s.logonTime);

  ksvlayout::PlexaInfo p;
  p.productType = 4;
  p.options = "ABC";
  p.installId = "INST01";
  p.productName = "Product";
  Bytes q(ksvlayout::kPlexaInfoSize, 0xEE);
  ksvlayout::EncodePlexaInfo(p, q.data());
  EXPECT_EQ(ksvlayout::Get16(q.data()), 4);
  EXPECT_EQ(ksvlayout::GetText(q.data() + 4, 8), "ABC");
  EXPECT_EQ(ksvlayout::GetText(q.data() + 12, 10), "INST01");
  EXPECT_EQ(ksvlayout::GetText(q.data() + 22, 51), "Product");
  ksvlayout::PlexaInfo pb = ksvlayout::DecodePlexaInfo(q.data());
  EXPECT_EQ(pb.productType, 4);
  EXPECT_EQ(pb.installId, "INST01");

  ksvlayout::RosterEntry r;
  r.pid = "BOB";
  r.flags = 0x0C;
  r.userClass = 2;
  r.uuid = 0x12345678;
  r.slot = 4;
  Bytes e(ksvlayout::kRosterEntrySize, 0xEE);
  ksvlayout::EncodeRosterEntry(r, e.data());
  EXPECT_EQ(ksvlayout::Get32(e.data() + 12), 0x12345678u);
  EXPECT_EQ(ksvlayout::Get16(e.data() + 16), 4);
  ksvlayout::RosterEntry rb = ksvlayout::DecodeRosterEntry(e.data());
  EXPECT_EQ(rb.pid, "BOB");
  EXPECT_EQ(rb.flags, 0x0C);
  EXPECT_EQ(rb.uuid, r.uuid);
}

TEST(ConfigRecords, TextFieldsAreCutAndNulTerminated) {
  ksvlayout::ConfigInfo c;
  c.configId = std::string(40, 'X');  // longer than the 17-byte field
  c.active = true;
  Bytes b(ksvlayout::kConfigInfoSize, 0xEE);
  ksvlayout::EncodeConfigInfo(c, b.data());
  EXPECT_EQ(b[16], 0);
  EXPECT_EQ(b[17], 1);
  ksvlayout::ConfigInfo back = ksvlayout::DecodeConfigInfo(b.data());
  EXPECT_EQ(back.configId, std::string(16, 'X'));
  EXPECT_TRUE(back.active);
}

TEST(Wildcard, CaseAndLongInputs) {
  EXPECT_TRUE(ksvlayout::WildcardMatch("*.doc", "REPORT.DOC", true));
  EXPECT_FALSE(ksvlayout::WildcardMatch("*.doc", "REPORT.DOC", false));
  EXPECT_TRUE(ksvlayout::WildcardMatch("R?P*", "rep.txt", true));
  // Many stars over a long name that does not match: no recursion, a plain "no".
  std::string pattern;
  // The 30 "*A" pairs can be laid over the 20000 letters in a vast number of ways, so a matcher
  // that tried them all would not finish.
  for (int i = 0; i < 30; ++i) pattern += "*A";
  pattern += "*B";
  std::string name(20000, 'A');
  EXPECT_FALSE(ksvlayout::WildcardMatch(pattern.c_str(), name.c_str(), false));
  // With a B at the end the pairs can take one A each, and the last star takes the other 19970.
  EXPECT_TRUE(ksvlayout::WildcardMatch(pattern.c_str(), (name + "B").c_str(), false));
}

TEST(Wildcard, Table) {
  struct Case {
    const char *pattern, *name;
    bool ignoreCase, match;
  };
  const Case cases[] = {
      {"*", "", false, true},          {"?", "", false, false},
      {"*.*", "A.TXT", false, true},   {"A?C", "ABC", false, true},
      {"A?C", "AC", false, false},     {"*X", "ABX", false, true},
      {"a*", "ABC", true, true},       {"a*", "ABC", false, false},
      {"**", "ANY", false, true},      {"A*B*C", "AXBYC", false, true},
      {"A*B*C", "AXBY", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ksvlayout::WildcardMatch(c.pattern, c.name, c.ignoreCase), c.match)
        << c.pattern << " ~ " << c.name;
}

}  // namespace
