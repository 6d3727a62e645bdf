// The checks and texts of the rule-building dialogs and of Try Active Rules.
#include <gtest/gtest.h>

#include "build_checks.h"
#include "chooser_lists.h"
#include "rule_grammar.h"

namespace rlm {
namespace {

// Pins down, mostly through tables, how the dialogs' helpers check and normalise an object, a name
// list and rights, and how BuildRuleLine joins them into one rule line. Built lines are also given
// to the engine's own parser, so the dialogs and the grammar cannot drift apart unnoticed. The
// later tests cover the choosers: what a roster or a user-list file offers, and how a selection
// becomes text again within fixed lengths. The tests use only values in memory and can run in any
// order.
struct ObjectCase {
  const char* text;
  int result;
  std::uint16_t message;
};

TEST(CheckBuildObject, Table) {
  // A refused object has result 0 and a message, an accepted one a kind and message 0. The length
  // rows show the order of the checks: 13 characters are too long as a whole, while "ABCDEFGHI.TX"
  // has just 12 and fails for its name part of 9. "ABCDEFGH.TXT" fills the limits exactly with 8 +
  // 1 + 3.
  const ObjectCase cases[] = {
      {"  REPORT.TXT  ", kObjectPlain, 0},
      {"*.DOC", kObjectPlain, 0},
      {"C:\\DATA\\*.DOC", kObjectWithPath, 0},
      {"C:REPORT", kObjectWithPath, 0},
      {"C:\\MY DATA\\A.DOC", 0, kMsgObjectCharacters},  // blank in the path
      {"C:\\DA;TA\\A.DOC", 0, kMsgObjectCharacters},
      {"A/B.DOC", 0, kMsgObjectCharacters},
      {"A B", 0, kMsgObjectCharacters},
      {"A\x01.DOC", 0, kMsgObjectCharacters},
      {"ABCDEFGHIJKLM", 0, kMsgObjectTooLongBuild},
      {"ABC.DEFGH", 0, kMsgObjectExtension},
      {"ABCDEFGHI.TX", 0, kMsgObjectNamePart},
      {"ABCDEFGHI", 0, kMsgObjectNamePart},
      {".AB", 0, kMsgObjectNamePart},
      {".PROFILE", 0, kMsgObjectExtension},  // from the "." on it is all extension
      {"ABCDEFGH.TXT", kObjectPlain, 0},
  };
  for (const ObjectCase& c : cases) {
    ObjectCheck r = CheckBuildObject(c.text);
    EXPECT_EQ(r.result, c.result) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
  EXPECT_EQ(CheckBuildObject("  REPORT.TXT ").text, "REPORT.TXT");
}

// A refused list has count 0. Only the owners' message is given, as the users' message is derived
// from it.
struct ListCase {
  const char* text;
  int count;
  std::uint16_t ownersMessage;
};

TEST(CheckBuildNameList, TableForOwnersAndUsers) {
  // A name must have 1 to 8 characters, so "()", a doubled comma, an empty quoted name and the
  // nine letters of "ABCDEFGHI" all give the length message. A blank inside a name is accepted
  // only in quotes.
  const ListCase cases[] = {
      {"(ALICE)", 1, 0},
      {"ALICE, BOB", 2, 0},
      {"( ALICE ,\"A B\" , BOB )", 3, 0},
      {"(ALICE) ignored after the list", 1, 0},
      {"(\"A B)", 0, kMsgOwnersQuotes},
      {"(\"\"AB\"\")", 0, kMsgOwnersQuotes},
      {"()", 0, kMsgOwnersLength},
      {"(ALICE,,BOB)", 0, kMsgOwnersLength},
      {"(ABCDEFGHI)", 0, kMsgOwnersLength},
      {"(\"\")", 0, kMsgOwnersLength},
      {"(A B)", 0, kMsgOwnersBlank},
  };
  for (const ListCase& c : cases) {
    NameListCheck o = CheckBuildNameList(c.text, true);
    EXPECT_EQ(o.count, c.count) << c.text;
    EXPECT_EQ(o.message, c.ownersMessage) << c.text;
    NameListCheck u = CheckBuildNameList(c.text, false);
    EXPECT_EQ(u.count, c.count) << c.text;
    // The message ids come in pairs, with the users' id one above the owners'. Renumbering one of
    // a pair breaks this; 0, for no error, stays 0 for both.
    EXPECT_EQ(u.message, c.ownersMessage ? c.ownersMessage + 1 : 0) << c.text;
  }
}

TEST(CheckBuildRights, NormalisesToTheLongestLevelAndCapabilities) {
  // The output order is fixed as level, M, C whatever the input order, so "ga,c,m" gives "GA,M,C".
  // Longer levels have to be tried before their prefixes, or "grx" would be taken for GR.
  const std::pair<const char*, const char*> cases[] = {
      {"grx,m", "GRX,M"},   {"GRWX", "GRWX"}, {"grw", "GRW"}, {"gr", "GR"},    {"gx", "GX"},
      {"ga,c,m", "GA,M,C"}, {"m", "M"},       {"GN", "GN"},   {"GR,GX", "GX"},  // one access level:
                                                                                // the first found
                                                                                // in the order of
                                                                                // the test
  };
  for (const auto& c : cases) {
    RightsCheck r = CheckBuildRights(c.first);
    EXPECT_TRUE(r.ok) << c.first;
    EXPECT_EQ(r.text, c.second) << c.first;
  }
  EXPECT_FALSE(CheckBuildRights("XYZ").ok);
  EXPECT_FALSE(CheckBuildRights("").ok);
}

TEST(BuildRuleLine, Examples) {
  // Bare names gain parentheses, the object loses its outer blanks but keeps its case, and the
  // rights turn to upper case. A replace line begins with two blanks, which keeps its fields in
  // the columns of a "+ " or "- " line.
  BuildFields f{"BOB", " report.txt ", "ALICE", "grw"};
  BuiltLine replace = BuildRuleLine(BuildAction::kReplace, f, true);
  EXPECT_EQ(replace.message, 0);
  EXPECT_EQ(replace.line, "  (BOB) report.txt (ALICE) GRW\r\n");
  EXPECT_EQ(replace.rights, "GRW");

  // Without administrator class the owners field is not used.
  EXPECT_EQ(BuildRuleLine(BuildAction::kAdd, f, false).line, "+ report.txt (ALICE) GRW\r\n");

  // Delete ignores the rights field, even when empty.
  BuildFields d{"", "*.DOC", "(ALICE,\"A B\")", ""};
  EXPECT_EQ(BuildRuleLine(BuildAction::kDelete, d, true).line, "- *.DOC (ALICE,\"A B\")\r\n");

  // Every built line parses as a rule.
  for (BuildAction a : {BuildAction::kAdd, BuildAction::kDelete, BuildAction::kReplace}) {
    BuiltLine b = BuildRuleLine(a, f, true);
    // Cuts the CR LF that ends a built line, since Parse is given a single line without its end.
    std::string line = b.line.substr(0, b.line.size() - 2);
    RuleLine parsed;
    LineKind kind;
    EXPECT_EQ(Parse(line, kPrivActive, parsed, kind), frame::kStatusSuccess) << line;
    EXPECT_EQ(kind, kRule) << line;
    EXPECT_EQ(parsed.owners, "(BOB)");
    EXPECT_EQ(parsed.users, "(ALICE)");
  }
}

// Each row breaks one field and expects both its message and the field at fault. An empty owners
// field is no error, and a field of blanks counts as missing.
TEST(BuildRuleLine, MissingAndInvalidFields) {
  struct Case {
    BuildAction action;
    BuildFields fields;
    std::uint16_t message;
    int field;
  } cases[] = {
      {BuildAction::kAdd, {"", "", "ALICE", "GR"}, kMsgObjectMissing, kFieldObject},
      {BuildAction::kAdd, {"", "A.DOC", " ", "GR"}, kMsgUsersMissing, kFieldUsers},
      {BuildAction::kAdd, {"", "A.DOC", "ALICE", ""}, kMsgRightsMissing, kFieldRights},
      {BuildAction::kReplace, {"", "A.DOC", "ALICE", "XY"}, kMsgRightsInvalid, kFieldRights},
      {BuildAction::kAdd, {"A B", "A.DOC", "ALICE", "GR"}, kMsgOwnersBlank, kFieldOwners},
      {BuildAction::kAdd, {"", "A;B", "ALICE", "GR"}, kMsgObjectCharacters, kFieldObject},
      {BuildAction::kDelete, {"", "A.DOC", "(\"AL)", ""}, kMsgUsersQuotes, kFieldUsers},
  };
  for (const Case& c : cases) {
    // Built with administrator class, because otherwise the owners field is not used and the "A B"
    // row would not fail.
    BuiltLine b = BuildRuleLine(c.action, c.fields, true);
    EXPECT_EQ(b.message, c.message) << c.fields.object << "/" << c.fields.users;
    EXPECT_EQ(b.field, c.field);
    EXPECT_TRUE(b.line.empty());
  }
}

TEST(RightsChooser, PreselectionAndText) {
  // The levels run GA 0, GN 1, GR 2, GRW 3, GX 4, GRX 5, GRWX 6. Empty text preselects GA but
  // unknown text falls to GN, so junk never preselects full access.
  const std::pair<const char*, int> levels[] = {
      {"", 0},   {"GA", 0}, {"grwx", 6}, {"GRX,M", 5}, {"GRW", 3},
      {"GR", 2}, {"GX", 4}, {"GN", 1},   {"junk", 1},
  };
  for (const auto& c : levels) EXPECT_EQ(PreselectRights(c.first).level, c.second) << c.first;
  RightsChoice c = PreselectRights("grx,m");
  EXPECT_TRUE(c.machine);
  EXPECT_FALSE(c.config);
  EXPECT_EQ(RightsChoiceText(c), "GRX,M");
  EXPECT_EQ(RightsChoiceText({0, true, true}), "GA,M,C");
  EXPECT_EQ(RightsChoiceText({6, false, false}), "GRWX");
}

TEST(TryName, NamePartAndLengths) {
  struct Case {
    const char* path;
    const char* name;
    std::uint16_t message;
  } cases[] = {
      {"c:\\data\\report.txt", "REPORT.TXT", 0},
      {"report.", "REPORT", 0},  // one trailing "." dropped
      {"C:x.doc", "X.DOC", 0},
      {"ABCDEFGHI", "ABCDEFGHI", kMsgObjectTooLongBuild},
      {"A.DOCX", "A.DOCX", kMsgObjectTooLongBuild},
      {"ABCDEFGHIJ.TX", "ABCDEFGHIJ.TX", kMsgObjectTooLongBuild},
      {"ABCDEFGH.TXT.", "ABCDEFGH.TXT", 0},
  };
  for (const Case& c : cases) {
    TryName t = TryNameOfPath(c.path);
    EXPECT_EQ(t.name, c.name) << c.path;
    EXPECT_EQ(t.message, c.message) << c.path;
  }
  // The directory keeps its case and its closing "\\" or ":", so a file name can be appended
  // directly.
  EXPECT_EQ(TryDirectoryOfPath("c:\\data\\report.txt"), "c:\\data\\");
  EXPECT_EQ(TryDirectoryOfPath("D:x"), "D:");
  EXPECT_EQ(TryDirectoryOfPath("x"), "");
}

// Holds one entry for each way the list modes differ: ADMIN and OWNER are loggable but not offered
// as owners, GONE is neither loggable nor offered as an owner, and STAFF and ALL are not loggable
// yet may own rules.
std::vector<RosterEntry> SampleRoster() {
  return {{"ALICE", kRosterLoggable, 0x10}, {"ADMIN", kRosterLoggable, 0x11},
          {"OWNER", kRosterLoggable, 0x12}, {"GONE", 0, 0x13},
          {"STAFF", 0, 0x40000001},         {"ALL", 0, kUuidAll},
          {"BOB", kRosterLoggable, 0x14}};
}

// Entries keep the roster's order, and ALLOWNRS comes last in the modes that offer it. The Y or N
// after the tab tells whether the entry is loggable; the last two modes leave it out.
TEST(RosterListItems, EntriesByMode) {
  std::vector<RosterEntry> r = SampleRoster();
  EXPECT_EQ(RosterListItems(r, ListMode::kUsers),
            (std::vector<std::string>{"ALICE\tY", "ADMIN\tY", "OWNER\tY", "GONE\tN", "STAFF\tN",
                                      "ALL\tN", "BOB\tY"}));
  EXPECT_EQ(RosterListItems(r, ListMode::kOwners),
            (std::vector<std::string>{"ALICE\tY", "STAFF\tN", "ALL\tN", "BOB\tY", "ALLOWNRS"}));
  EXPECT_EQ(RosterListItems(r, ListMode::kOneOwner),
            (std::vector<std::string>{"ALICE", "STAFF", "ALL", "BOB"}));
  EXPECT_EQ(RosterListItems(r, ListMode::kSeveralOwners),
            (std::vector<std::string>{"ALICE", "BOB", "ALLOWNRS"}));
  // The third argument adds STAFF and ALL, which this mode otherwise drops for not being loggable.
  EXPECT_EQ(RosterListItems(r, ListMode::kSeveralOwners, true),
            (std::vector<std::string>{"ALICE", "STAFF", "ALL", "BOB", "ALLOWNRS"}));
}

TEST(Chooser, NamesInTextAndSelection) {
  EXPECT_EQ(NamesInText("(ALICE, \"A B\")BOB,,  CAROL"),
            (std::vector<std::string>{"ALICE", "A B", "BOB", "CAROL"}));
  EXPECT_EQ(NamesInText("\"OPEN"), (std::vector<std::string>{"OPEN"}));
  // An item is cut at its tab and trimmed, then quoted if it holds a blank; one already in quotes
  // is not quoted twice. The file's base name stands in only when nothing is selected.
  EXPECT_EQ(SelectionText({"ALICE\tY", " A B \tN", "\"C D\""}, "").text, "(ALICE,\"A B\",\"C D\")");
  EXPECT_EQ(SelectionText({}, "C:\\LISTS\\TEAM.SDL").text, "(TEAM)");
  EXPECT_EQ(SelectionText({"BOB"}, "C:\\LISTS\\TEAM.SDL").text, "(BOB)");

  std::vector<std::string> many(40, "ABCDEFGH\tY");  // 9 characters a name with its comma
  Selection s = SelectionText(many, "");
  EXPECT_TRUE(s.truncated);
  EXPECT_LE(s.text.size(), kSelectionMax);
  EXPECT_EQ(s.text.back(), ')');
  // Two parentheses, 8 characters for the first name and 9 for each of the 25 others make 235. A
  // 27th name would make 244, so the cut falls between names and never inside one.
  EXPECT_EQ(s.text.size(), 2u + 8u + 25u * 9u);  // 26 names fit

  EXPECT_EQ(SingleOwnerOfItem("\"A B\"\tY"), "A B");
  EXPECT_EQ(SingleOwnerOfItem("ALICE\tY"), "ALICE");
  EXPECT_EQ(SingleOwnerOfItem("ABCDEFGHIJ"), "ABCDEFGH");
}

TEST(UserListFile, LinesAndText) {
  std::string longLine(120, 'X');
  // Lines end at LF with or without CR, blank ones are dropped, and the 120 characters of the last
  // are cut to 99.
  EXPECT_EQ(SdlFileLines("ALICE\r\n\r\n\"A B\"\nBOB\r\n   \r\n" + longLine),
            (std::vector<std::string>{"ALICE", "\"A B\"", "BOB", std::string(99, 'X')}));
  EXPECT_TRUE(SdlFileLines("").empty());
  // Hostile bytes: a NUL or another control byte is dropped, each line stays a line.
  EXPECT_EQ(SdlFileLines(std::string("BOB\0\r\n,CAROL\x01\r\n\x1b\x7f\r\nDAN", 22)),
            (std::vector<std::string>{"BOB", ",CAROL", "DAN"}));

  EXPECT_EQ(SdlFileText({"ALICE\tY", "BOB\tN"}).bytes, "ALICE\r\nBOB\r\n");
  EXPECT_EQ(SdlFileText({}).bytes, "");
  std::vector<std::string> many(40, "ABCDEFGH");
  SdlText t = SdlFileText(many);
  EXPECT_TRUE(t.truncated);
  // Each name takes 10 bytes with its CR LF, but the limit counts the names alone: 320 bytes are
  // written for 256 characters.
  EXPECT_EQ(t.bytes.size(), 32u * 10u);  // 32 names of 8 make 256 characters
}

}  // namespace
}  // namespace rlm
