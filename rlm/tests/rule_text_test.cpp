/*
 * Checks how rule sets, labels and reports are turned into text, mostly by comparing the complete
 * output including blanks, tabs and line ends. Small builders make the roster, rule sets and
 * labels, and a collector stands in for the report function. The writers append to a string the
 * test passes in, so tests that write several texts clear it in between. Changing a heading, a
 * separator or the number of names on a line means changing the expected strings here.
 */
#include "rule_text.h"

#include <gtest/gtest.h>

#include "rlm_messages.h"
#include "rule_grammar.h"

using namespace rlm;
using ksvlayout::Label;
using ksvlayout::RuleSet;

namespace {

// Names ascend while the UUIDs of the users descend, so output ordered by UUID would not look like
// output ordered by name. The group has a blank in its name to exercise quoting. UUID 12345 is
// absent, and tests use it as the unknown user.
Roster TestRoster() {
  return Roster({{"ANN", 4, 9},
                 {"BOB", 4, 8},
                 {"CAT", 4, 7},
                 {"DAN", 4, 6},
                 {"EVE", 4, 5},
                 {"FAY", 4, 4},
                 {"GUS", 4, 3},
                 {"HAL", 4, 2},
                 {"IDA", 4, 1},
                 {"MY GRP", 0, 0x40000001},
                 {"ALL", 0, kUuidAll}});
}

// A level is chosen when its bits are contained in the mask, the widest first. 0x000F contains
// 0x000B and gives "GRWX", and 0x027F gives "GA" although the GN bit is set too. The surplus bits
// are dropped, so decoding the text does not always return the mask. 0x0004 alone matches no level
// and gives "".
TEST(RightsToText, Table) {
  const struct {
    std::uint16_t mask;
    const char* text;
  } cases[] = {
      {0x007F, "GA"},     {0x000B, "GRWX"}, {0x0009, "GRX"}, {0x0008, "GX"},
      {0x0003, "GRW"},    {0x0001, "GR"},   {0x0200, "GN"},  {0x8003, "GRW,M"},
      {0xC07F, "GA,M,C"}, {0x8000, "M"},    {0xC000, "M,C"}, {0x4000, "C"},
      {0x0000, ""},       {0x0004, ""},     {0x027F, "GA"},  {0x000F, "GRWX"},
  };
  for (const auto& c : cases) EXPECT_EQ(RightsToText(c.mask), c.text) << std::hex << c.mask;
}

// The whole name must be used up, so "*.DOC" refuses "A.DOCX". "?" needs exactly one character,
// while "*" may stand for none. In the last case the three stars take "X", "X" and "XB".
TEST(MatchPattern, Wildcards) {
  EXPECT_TRUE(MatchPattern("*.DOC", "A.DOC"));
  EXPECT_TRUE(MatchPattern("*.*", "A."));
  EXPECT_TRUE(MatchPattern("A?C.*", "ABC.TXT"));
  EXPECT_FALSE(MatchPattern("A?C.*", "AC.TXT"));
  EXPECT_TRUE(MatchPattern("*", ""));
  EXPECT_FALSE(MatchPattern("*.DOC", "A.DOCX"));
  EXPECT_TRUE(MatchPattern("*A*B*C", "XAXBXBC"));
}

TEST(NameOfUuid, QuotesNamesWithBlanks) {
  Roster r = TestRoster();
  EXPECT_EQ(NameOfUuid(r, 9), "ANN");
  EXPECT_EQ(NameOfUuid(r, 0x40000001), "\"MY GRP\"");
  // An unknown UUID gives an empty name, not its number; the writers decide what to do with it.
  EXPECT_EQ(NameOfUuid(r, 12345), "");
}

TEST(Roster, FindsByNameAndByUuidThroughItsIndexes) {
  // Two entries of one UUID: the first by name is found, as a scan in name order would.
  Roster r({{"ZED", 4, 7}, {"BOB", 4, 8}, {"AMY", 0, 7}, {"CAL", 4, 0xFFFFFFFFu}});
  ASSERT_NE(r.FindByUuid(7), nullptr);
  // AMY is found although ZED comes first in the list given to the constructor.
  EXPECT_EQ(r.FindByUuid(7)->name, "AMY");
  EXPECT_EQ(r.FindByUuid(8)->name, "BOB");
  EXPECT_EQ(r.FindByUuid(0xFFFFFFFFu)->name, "CAL");
  EXPECT_EQ(r.FindByUuid(6), nullptr);
  EXPECT_EQ(r.FindByUuid(0), nullptr);
  EXPECT_EQ(r.FindByName("ZED")->uuid, 7u);
  EXPECT_EQ(r.FindByName("zed"), nullptr);
  Roster copy = r;  // the index survives a copy
  EXPECT_EQ(copy.FindByUuid(8)->name, "BOB");
  EXPECT_EQ(Roster().FindByUuid(1), nullptr);
}

// Builds a set with one entry. Each user is a UUID followed by a rights mask.
RuleSet SetWith(std::vector<ksvlayout::RuleUser> users, const char* name = "*.DOC") {
  RuleSet s;
  s.entries.push_back({name, std::move(users)});
  return s;
}

// Users with equal rights share a line, even when they are not neighbours in the entry: masks 3,
// 1, 3, 3 give one line with ANN, CAT and DAN and one with BOB. The "!" line comes before the
// rules, so that storing the text clears the old set first.
TEST(WriteRuleSetText, GroupsUsersByRights) {
  RuleSet s = SetWith({{9, 3}, {8, 1}, {7, 3}, {6, 3}});
  std::string out;
  RuleSetTextSpec specifier;
  specifier.owner = "ANN";
  WriteRuleSetText(out, specifier, s, TestRoster());
  EXPECT_EQ(out,
            "(ANN)\r\n"
            "! \r\n"
            "+ *.DOC ( ANN, CAT, DAN ) GRW \r\n"
            "+ *.DOC ( BOB ) GR \r\n");
}

// Nine users with the same rights make lines of 4, 4 and 1, each repeating the pattern and the
// rights so that it stands alone.
TEST(WriteRuleSetText, FourNamesALine) {
  RuleSet s = SetWith({{9, 1}, {8, 1}, {7, 1}, {6, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}});
  std::string out;
  RuleSetTextSpec specifier;
  specifier.owner = "ANN";
  specifier.layout = TextLayout::kReport;
  WriteRuleSetText(out, specifier, s, TestRoster());
  EXPECT_EQ(out,
            "\r\nUser Rule Set owned by ANN... \r\n"
            "  *.DOC\t( ANN, BOB, CAT, DAN )\tGR \r\n"
            "  *.DOC\t( EVE, FAY, GUS, HAL )\tGR \r\n"
            "  *.DOC\t( IDA )\tGR \r\n");
}

// One specifier is changed step by step, so earlier settings stay in force. With directory set,
// the report heading names the path and pattern in place of the owner. The rule-text layout at the
// end shows none of that and starts with the quoted owner, even for an empty set.
TEST(WriteRuleSetText, Headers) {
  RuleSetTextSpec specifier;
  specifier.layout = TextLayout::kReport;
  specifier.owner = "MY GRP";
  specifier.privileged = true;
  specifier.remote = true;
  std::string out;
  WriteRuleSetText(out, specifier, RuleSet{}, TestRoster());
  EXPECT_EQ(out, "\r\nRemote Privileged Rule Set owned by MY GRP is empty. \r\n");
  out.clear();
  specifier.remote = false;
  specifier.directory = true;
  specifier.directoryPath = "C:\\DATA";
  specifier.pattern = "*.DOC";
  WriteRuleSetText(out, specifier, SetWith({{9, 1}}), TestRoster());
  EXPECT_EQ(out,
            "\r\nPrivileged Rule Set for Dir C:\\DATA Matching *.DOC... \r\n"
            "  *.DOC\t( ANN )\tGR \r\n");
  out.clear();
  specifier.layout = TextLayout::kRuleText;
  WriteRuleSetText(out, specifier, RuleSet{}, TestRoster());
  EXPECT_EQ(out, "(\"MY GRP\")\r\n! \r\n");
}

// A remote set's owner with a blank is quoted once, so the text parses back as an owners list
// naming that owner.
TEST(WriteRemoteRuleSetText, QuotesTheOwnerOnceAndParsesBack) {
  std::string out;
  // This function takes the owner's UUID and looks up the name itself, whereas the specifier of
  // WriteRuleSetText takes a name.
  WriteRemoteRuleSetText(out, TextLayout::kRuleText, 0x40000001, SetWith({{9, 3}}), TestRoster());
  EXPECT_EQ(out, "(\"MY GRP\")\r\n! \r\n+ *.DOC ( ANN ) GRW \r\n");
  RuleLine line;
  LineKind kind = kNoKind;
  ASSERT_EQ(Parse("(\"MY GRP\")", 2, line, kind), frame::kStatusSuccess);
  EXPECT_EQ(kind, kOwnerList);
  EXPECT_EQ(line.owners, "(\"MY GRP\")");
  out.clear();
  WriteRemoteRuleSetText(out, TextLayout::kReport, 9, RuleSet{}, TestRoster());
  EXPECT_EQ(out, "\r\nRemote Privileged Rule Set owned by ANN is empty. \r\n");
}

// In A.DOC, user 12345 has no name in the roster, and the masks 0 and 0x0004 have no rights text,
// so three of four users are left out. The lower-case pattern still selects A.DOC and the entry
// named "*.DOC", and B.TXT is skipped.
TEST(WriteRuleSetText, PatternUnknownUuidsAndEmptyRights) {
  RuleSet s = SetWith({{9, 1}, {12345, 1}, {8, 0}, {7, 0x0004}}, "A.DOC");
  s.entries.push_back({"B.TXT", {{9, 1}}});
  s.entries.push_back({"*.DOC", {{8, 1}}});
  RuleSetTextSpec specifier;
  specifier.owner = "ANN";
  specifier.pattern = "*.doc";
  std::string out;
  WriteRuleSetText(out, specifier, s, TestRoster());
  EXPECT_EQ(out,
            "(ANN)\r\n! \r\n"
            "+ A.DOC ( ANN ) GR \r\n"
            "+ *.DOC ( BOB ) GR \r\n");
}

// Records the reports for later inspection. The function from fn() captures this, so the Collected
// must stay in place for as long as it is used.
struct Collected {
  std::vector<Report> reports;
  ReportFn fn() {
    return [this](const Report& r) {
      reports.push_back(r);
      return Answer::kOk;
    };
  }
};

// A record is a UUID, the privileged mask and the user mask, in that order.
Label LabelOf(std::vector<ksvlayout::LabelRecord> recs) {
  Label l = ksvlayout::EmptyLabel();
  l.records = std::move(recs);
  return l;
}

// ANN's privileged rights are not shown and BOB, whose user mask is 0, is left out. The UUID
// missing from the roster is written as dots, while WriteRuleSetText omits such a user.
TEST(WriteLabelText, RuleTextLayoutForOneClass) {
  Label l = LabelOf({{9, 0x0003, 0x0001}, {8, 0x0001, 0}, {12345, 0, 0x007F}});
  std::string out;
  Collected c;
  WriteLabelText(out, l, "C:\\A.TXT", LabelClass::kUser, TextLayout::kRuleText, TestRoster(),
                 c.fn());
  EXPECT_EQ(out,
            "+ C:\\A.TXT  ( ANN ) GR \r\n"
            "+ C:\\A.TXT  ( ........ ) GA \r\n");
  EXPECT_TRUE(c.reports.empty());
}

// With both classes a record stays if one mask is set, so BOB keeps his row with an empty User
// column. The report layout lines up the columns: 29 characters of heading plus 36 blanks, and
// names right-aligned to 8.
TEST(WriteLabelText, BothClasses) {
  Label l = LabelOf({{9, 0x0003, 0x0001}, {8, 0x0001, 0}});
  std::string out;
  WriteLabelText(out, l, "C:\\A.TXT", LabelClass::kBoth, TextLayout::kRuleText, TestRoster(),
                 nullptr);
  EXPECT_EQ(out,
            "File Permissions for C:\\A.TXT\tPriv\tUser\r\n"
            "  C:\\A.TXT  ( ANN )\t  GRW\t GR \r\n"
            "  C:\\A.TXT  ( BOB )\t  GR\t  \r\n");
  out.clear();
  WriteLabelText(out, l, "C:\\A.TXT", LabelClass::kBoth, TextLayout::kReport, TestRoster(),
                 nullptr);
  EXPECT_EQ(out, "\r\n" + std::string("File Permissions for C:\\A.TXT") + std::string(36, ' ') +
                     "Priv : User\r\n"
                     "  C:\\A.TXT       (      ANN )\t  GRW\t GR \r\n"
                     "  C:\\A.TXT       (      BOB )\t  GR\t  \r\n");
}

TEST(WriteLabelText, ReportLayoutForOneClassAndLongPaths) {
  Label l = LabelOf({{9, 0x0003, 0x0001}});
  std::string path = "C:\\A_VERY_LONG_DIRECTORY_NAME\\ANOTHER_LEVEL\\FILE.TXT";
  std::string out;
  WriteLabelText(out, l, path, LabelClass::kPrivileged, TextLayout::kReport, TestRoster(), nullptr);
  EXPECT_EQ(out, "\r\n\t\tPriv\tUser\r\n+ " + path + " (      ANN )\t  GRW\t GR \r\n");
  out.clear();
  WriteLabelText(out, LabelOf({}), path, LabelClass::kBoth, TextLayout::kRuleText, TestRoster(),
                 nullptr);
  // The heading shortens the path of 52 characters to its first 13 and last 27, 40 in total; the
  // line below it keeps the full path. For both classes an empty label is stated in the output, so
  // no report function is needed.
  EXPECT_EQ(out, "File Permissions for " + path.substr(0, 13) + path.substr(path.size() - 27) +
                     "\tPriv\tUser\r\n" + path + " has no File Permissions.\r\n");
}

// For a single class the two empty results are reported differently and nothing is written. A
// label without records gives a numbered message, while one that has rights in the other class
// gives code 0 with finished text naming the class.
TEST(WriteLabelText, NothingToShowForTheClassIsReported) {
  Collected c;
  std::string out;
  WriteLabelText(out, LabelOf({}), "C:\\A.TXT", LabelClass::kUser, TextLayout::kRuleText,
                 TestRoster(), c.fn());
  ASSERT_EQ(c.reports.size(), 1u);
  EXPECT_EQ(RenderReport(c.reports[0]), "C:\\A.TXT has no File Permissions.");
  EXPECT_EQ(frame::StatusMessage(c.reports[0].code), kMsgNoPermissions);
  WriteLabelText(out, LabelOf({{9, 0x0003, 0}}), "C:\\A.TXT", LabelClass::kUser,
                 TextLayout::kRuleText, TestRoster(), c.fn());
  ASSERT_EQ(c.reports.size(), 2u);
  EXPECT_EQ(c.reports[1].code, 0u);
  EXPECT_EQ(c.reports[1].text, "C:\\A.TXT has no User File Permissions.");
  EXPECT_TRUE(out.empty());
}

}  // namespace

// MessageText returns an empty string, not null, for an unknown number, and RenderReport then
// names the number itself. With a known number and ArgKind::kText, the report's text is put into
// the message.
TEST(RenderReport, AMessageMissingFromTheTableIsNamedByItsNumber) {
  EXPECT_STREQ(MessageText(9999), "");
  Report r;
  r.code = frame::MakeStatus(9999, frame::kSevInfo);
  EXPECT_EQ(RenderReport(r), "No string found to match for error code of 9999.");
  r.code = frame::MakeStatus(kMsgNoPermissions, frame::kSevInfo);
  r.kind = ArgKind::kText;
  r.text = "C:\\A.TXT";
  EXPECT_EQ(RenderReport(r), "C:\\A.TXT has no File Permissions.");
}
