/*
 * Checks the grammar that turns one line of rule text into a kind, name fields and a rights mask,
 * and the helpers that decode rights, judge object names and split name lists. Most Parse
 * behaviour sits in a table that a parameterized test runs row by row. Separate tests cover what a
 * row can't express: reuse of one RuleLine for a second line, a caller's own rights tokens, and
 * the trace text. The helpers are also called directly, so a fault in one shows up apart from
 * Parse.
 */
#include "rule_grammar.h"

#include <gtest/gtest.h>

#include "rlm_messages.h"

using namespace rlm;

namespace {

// One line of input and the result expected of it. A null owners, object or users means the field
// is not compared, while "" demands an empty field. The line is a std::string because some rows
// build it at run time with Repeat.
struct ParseCase {
  const char* name;
  std::string line;
  std::uint16_t action;
  std::uint16_t error = 0;  // 0: success
  LineKind kind = kNoKind;
  const char* owners = nullptr;
  const char* object = nullptr;
  const char* users = nullptr;
  std::uint16_t mask = 0;
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Several rows come in pairs on either side of a limit. A list of 246 characters plus its two
// parentheses is 248 and passes, while 248 plus two is 250 and gives 5114. An object of 127 passes
// and 128 gives 5115; rights of 16 pass and 17 give 5116. Change both rows of a pair when a limit
// moves. The action matters too: the same path line is accepted for types 3 and 4 but gives 5025
// for 1, 2 and 5.
const ParseCase kParseCases[] = {
    {"header", "#USER BOB", 1, 0, kUserHeader, "BOB", "", "", 0},
    {"header blanks removed", "#USER  B O B ", 1, 0, kUserHeader, "BOB", "", "", 0},
    {"header quoted", "#USER \"A B\" rest", 1, 0, kUserHeader, "A B", "", "", 0},
    {"header missing quote", "#USER \"BOB", 1, 5012},
    {"header nine characters", "#USER ABCDEFGHI", 1, 0, kUserHeader, "ABCDEFGHI", "", "", 0},
    {"header too long", "#USER ABCDEFGHIJ", 1, 5019},
    {"lower-case header is a rule line", "#user bob", 1, 5026, kNoKind, "", "#USER", "", 0},
    {"lower-case header alone is an object", "#user", 1, 0, kObjectOnly, "", "#USER", "", 0},
    {"owner list", "(BOB)", 1, 0, kOwnerList, "(BOB)", "", "", 0},
    {"owner list and object", "(BOB) REPORT.TXT", 1, 0, kObjectOnly, "(BOB)", "REPORT.TXT", "", 0},
    {"rule", "REPORT.TXT (BOB) GR", 1, 0, kRule, "", "REPORT.TXT", "(BOB)", 0x0001},
    {"full rule", "+ (A,B) *.doc (C, \"D E\") grw,m", 2, 0, kRule, "(A,B)", "*.DOC", "(C, \"D E\")",
     0x8003},
    {"tabs separate tokens", "\tX.TXT\t(A)\tGR", 1, 0, kRule, "", "X.TXT", "(A)", 0x0001},
    {"comma without capability", "X.TXT (A) GR,GX", 1, 5027},
    {"both capabilities", "X.TXT (A) M,C", 1, 0, kRule, "", "X.TXT", "(A)", 0xC000},
    {"GRWX adds nothing for its parts", "X.TXT (A) GRWX", 1, 0, kRule, "", "X.TXT", "(A)", 0x000B},
    {"rights without known token", "X.TXT (A) QQ", 1, 5027},
    {"non-ASCII byte", "X.TXT (A) GR\xE9", 1, 5020},
    {"non-ASCII in a list", "X.TXT (\xE9) GR", 1, 5020},
    {"control character", "X.TXT\r", 1, 5020},
    {"path with type 3", "C:\\DATA\\*.DOC (A) GR", 3, 0, kRule, "", "C:\\DATA\\*.DOC", "(A)", 1},
    {"path with type 4", "C:\\DATA\\*.DOC (A) GR", 4, 0, kRule, "", "C:\\DATA\\*.DOC", "(A)", 1},
    {"path with type 1", "C:\\DATA\\*.DOC (A) GR", 1, 5025},
    {"path with type 2", "C:\\DATA\\*.DOC (A) GR", 2, 5025},
    {"path with type 5", "C:\\DATA\\*.DOC (A) GR", 5, 5025},
    {"path with type 6 at line end", "(A) C:\\DATA\\*.DOC", 6, 5025},
    {"empty line", "", 1, 0, kBlankLine, "", "", "", 0},
    {"blank line", "  \t  ", 3, 0, kBlankLine, "", "", "", 0},
    {"clear all", "!", 1, 0, kClearAll, "", "", "", 0},
    {"clear all with object", "! X.TXT", 3, 0, kClearAll, "", "X.TXT", "", 0},
    {"clear all with owners", "! (BOB)", 1, 0, kClearAll, "(BOB)", "", "", 0},
    {"two activities", "+ - X.TXT (A) GR", 1, 5023},
    {"third list", "(A) X.TXT (B) (C)", 1, 5022},
    {"ampersand between tokens", "X.TXT & (A) GR", 1, 5021},
    {"quote between tokens", "\"X.TXT\" (A) GR", 1, 5021},
    {"star in rights", "X.TXT (A) GR*", 1, 5021},
    {"list after rights", "X.TXT GR (A)", 1, 5021},
    {"rights too long", "X.TXT (A) GRWXGRWXGRWXGRWXG", 1, 5116},
    {"rights of 16", "X.TXT (A) GRWXGRWXGRWXGRWX", 1, 0, kRule, "", "X.TXT", "(A)", 0x000B},
    {"list too long", "X.TXT (" + Repeat('A', 248) + ") GR", 1, 5114},
    {"list of 248", "X.TXT (" + Repeat('A', 246) + ") GR", 1, 0, kRule, "", "X.TXT", nullptr, 1},
    {"object fills its field", Repeat('O', 127) + " (A) GR", 1, 0, kRule, "", nullptr, "(A)", 1},
    {"object past its field", Repeat('O', 128) + " (A) GR", 1, 5115},
    {"unclosed list", "(BOB", 1, 5026},
    {"unclosed list after object", "X.TXT (BOB GR", 1, 5026},
    {"directory permit", "(A) GR", 7, 0, kRule, "", "", "(A)", 1},
    {"directory permit removal", "- (A)", 8, 0, kRule, "", "", "(A)", 0},
    {"directory permit with plus", "+ (A) GR", 7, 5026},
    {"directory permit lone token", "X.TXT", 7, 5026},
    {"owners extraneous with type 3", "(A) X.TXT (B) GR", 3, 5120},
    {"owners extraneous with type 8", "! (A)", 8, 5120},
    {"list after object without rights", "REPORT.TXT (A)", 1, 5026},
    {"removal without rights", "- REPORT.TXT (A)", 1, 0, kRule, "", "REPORT.TXT", "(A)", 0},
    {"plus without rights", "+ REPORT.TXT (A)", 1, 0, kRule, "", "REPORT.TXT", "(A)", 0},
    {"bad object-only name", "A.B.C", 1, 5025},
    {"object-only pattern", "*.doc", 2, 0, kObjectOnly, "", "*.DOC", "", 0},
    {"object and rights only", "X.TXT GR", 1, 5026},
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, Case) {
  const ParseCase& c = GetParam();
  RuleLine line;
  LineKind kind;
  frame::StatusCode status = Parse(c.line, c.action, line, kind);
  // A failed parse must still set kind, to kNoKind, because the variable starts uninitialized
  // here. The other expectations of a failing row are not compared, except a non-empty object:
  // "#user bob" fails with 5026 but must already have stored "#USER".
  if (c.error) {
    EXPECT_EQ(status, frame::MakeStatus(c.error)) << "message " << frame::StatusMessage(status);
    EXPECT_EQ(kind, kNoKind);
    if (c.object && *c.object) {
      EXPECT_EQ(line.object, c.object);
    }
    return;
  }
  // ASSERT stops the case here, since field comparisons after an unexpected failure would only add
  // noise.
  ASSERT_EQ(status, frame::kStatusSuccess) << "message " << frame::StatusMessage(status);
  EXPECT_EQ(kind, c.kind);
  if (c.owners) {
    EXPECT_EQ(line.owners, c.owners);
  }
  if (c.object) {
    EXPECT_EQ(line.object, c.object);
  }
  if (c.users) {
    EXPECT_EQ(line.users, c.users);
  }
  // The mask has no "not compared" value, so a successful row that leaves it out expects 0.
  EXPECT_EQ(line.mask, c.mask);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique.
// "header blanks removed" becomes "header_blanks_removed", so two rows must not differ in
// punctuation alone.
INSTANTIATE_TEST_SUITE_P(Lines, ParseTable, ::testing::ValuesIn(kParseCases), [](const auto& info) {
  std::string n = info.param.name;
  // isalnum is undefined for negative values, hence the cast to unsigned char.
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// The same RuleLine goes through both calls. If Parse filled in just the fields it met, the blank
// line would still carry the owners, object, users, activity and rights of the first.
TEST(Parse, FieldsAreClearedBetweenLines) {
  RuleLine line;
  LineKind kind;
  ASSERT_EQ(Parse("+ (A) X.TXT (B) GR", 1, line, kind), frame::kStatusSuccess);
  ASSERT_EQ(Parse("", 1, line, kind), frame::kStatusSuccess);
  EXPECT_EQ(kind, kBlankLine);
  EXPECT_TRUE(line.owners.empty() && line.object.empty() && line.users.empty() &&
              line.activity.empty() && line.rights.empty());
}

TEST(Parse, RightsTokensComeFromTheCaller) {
  // Replacing one entry of the default table makes "LR" give the bit that "GR" gives by default,
  // which shows that Parse passes the caller's tokens on to the decoding.
  RightsTokens t = RightsTokens::Default();
  t.text[4] = "LR";  // string 4034, read
  RuleLine line;
  LineKind kind;
  ASSERT_EQ(Parse("X.TXT (A) LR", 1, line, kind, t), frame::kStatusSuccess);
  EXPECT_EQ(line.mask, 0x0001);
}

TEST(Parse, TraceText) {
  RuleLine line;
  LineKind kind;
  Parse("+ (A) X.TXT (B) GR", 2, line, kind);
  EXPECT_EQ(ParseTraceText(kind, line),
            "Parse ret(6) - activity (+), owners ((A)), object (X.TXT), users ((B)), rights (GR)");
}

// One access level may be followed by the capabilities M (0x8000) and C (0x4000), whose bits are
// added: "GA,M,C" is 0x007F + 0x8000 + 0x4000 = 0xC07F. A second level after the comma makes the
// whole text 0, as in "GR,GX". Empty and unknown text give 0 as well, so the result alone can't
// tell these cases apart.
TEST(DecodeRights, Table) {
  const struct {
    const char* text;
    std::uint16_t mask;
  } cases[] = {
      {"GR", 0x0001},   {"GRW", 0x0003},   {"GX", 0x0008},     {"GRX", 0x0009},
      {"GRWX", 0x000B}, {"GA", 0x007F},    {"GN", 0x0200},     {"M", 0x8000},
      {"C", 0x4000},    {"GRW,M", 0x8003}, {"GA,M,C", 0xC07F}, {"GR,GX", 0},
      {"M,C", 0xC000},  {"", 0},           {"XYZ", 0},         {"GN,C", 0x4200},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeRights(c.text), c.mask) << c.text;
}

// The result is 1 for a bare name, 2 for a name with a drive or directory, and 0 for a rejected
// one. The name may have 8 characters and the extension 3; either may be empty, but not the whole
// text.
TEST(CheckObjectName, Table) {
  const struct {
    const char* text;
    int result;
  } cases[] = {
      {"*.*", 1},
      {"REPORT.TXT", 1},
      {"REPORT", 1},
      {".TXT", 1},
      {"NAME.", 1},
      {"C:\\X.TXT", 2},
      {"DIR\\X", 2},
      {"C:X", 2},
      {"A B", 0},
      {"A.B.C", 0},
      {"ABCDEFGHI.TXT", 0},
      {"ABCDEFGH.TXTX", 0},
      {"**.TXT", 0},
      {"A+B.TXT", 0},
      {"", 0},
      {"..X", 0},
      {"A(B)~.$$$", 1},
      {"A|B", 0},
      // A directory may have an extension; a second "." in the file's own name may not.
      {"C:\\DATA.OLD\\X.TXT", 2},
      {"C:\\DATA.OLD\\X.T.T", 0},
      {"..\\X.TXT", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckObjectName(c.text), c.result) << c.text;
}

// The second argument is the greatest length. One "*" is allowed and two are not. An empty part
// passes here, which is what lets ".TXT" and "NAME." through in CheckObjectName.
TEST(CheckNamePart, Limits) {
  EXPECT_TRUE(CheckNamePart("*", 8));
  EXPECT_TRUE(CheckNamePart("ABCDEFGH", 8));
  EXPECT_FALSE(CheckNamePart("ABCDEFGHI", 8));
  EXPECT_FALSE(CheckNamePart("A*B*", 8));
  EXPECT_FALSE(CheckNamePart("A|B", 8));
  EXPECT_TRUE(CheckNamePart("", 4));
}

// Blanks survive only inside quotes, so "(A B)" yields the single name AB. An empty item between
// commas is skipped, and reading ends at the first closing parenthesis, so "(A) (B)" yields just
// A.
TEST(SplitNameList, Table) {
  using V = std::vector<std::string>;
  const struct {
    const char* list;
    V names;
  } cases[] = {
      {"(A, B)", V{"A", "B"}},
      {"( \"A B\" , C )", V{"A B", "C"}},
      {"( A , ,B )", V{"A", "B"}},
      {"(A B)", V{"AB"}},
      {"(A;B)", V{"AB"}},
      {"(A) (B)", V{"A"}},
      {"()", V{}},
      {"(\"ALL\",ALLOWNRS)", V{"ALL", "ALLOWNRS"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitNameList(c.list), c.names) << c.list;
  // An overlong name is cut to kListNameMax and kept, not dropped or split in two.
  EXPECT_EQ(SplitNameList("(" + std::string(200, 'N') + ")")[0].size(), kListNameMax);
}

}  // namespace
