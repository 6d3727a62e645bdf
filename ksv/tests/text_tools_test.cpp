// The shared text helpers: case, blanks, trims, comparison and the id-to-text look-up.
#include "text_tools.h"

#include <gtest/gtest.h>

namespace {

namespace kt = ksvlayout::text;

TEST(TextTools, CaseIsAsciiOnly) {
  EXPECT_EQ(kt::Upper("abc XyZ 09_\\"), "ABC XYZ 09_\\");
  EXPECT_EQ(kt::Lower("ABC xYz 09@["), "abc xyz 09@[");
  // Bytes above 127 and the neighbours of the letters keep their value.
  EXPECT_EQ(kt::Upper("\xe4\xff`{"), "\xe4\xff`{");
  EXPECT_EQ(kt::Lower("\xc4\xdf@["), "\xc4\xdf@[");
  EXPECT_EQ(kt::Upper(""), "");
  EXPECT_EQ(kt::UpperChar('q'), 'Q');
  EXPECT_EQ(kt::LowerChar('Q'), 'q');
}

TEST(TextTools, BlanksAreSpaceAndTab) {
  for (char c : {' ', '\t'}) EXPECT_TRUE(kt::IsBlank(c));
  for (char c : {'\n', '\r', '\0', 'a', '\v'}) EXPECT_FALSE(kt::IsBlank(c));
}

TEST(TextTools, CompareWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"", "", 0},       {"abc", "ABC", 0},     {"abc", "abd", -1},
      {"abd", "ABC", 1}, {"ab", "abc", -1},     {"abc", "ab", 1},
      {"[", "a", -1},    {"a\xe4", "A\xe4", 0}, {"a\xc4", "a\xe4", -1},
  };
  for (const Case& c : cases) {
    int got = kt::CompareNoCase(c.a, c.b);
    EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, c.order) << c.a << " / " << c.b;
    EXPECT_EQ(kt::EqualNoCase(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
  }
}

TEST(TextTools, Trims) {
  struct Case {
    const char* in;
    const char* set;
    const char* front;
    const char* back;
    const char* both;
  } cases[] = {
      {"", kt::kBlanks, "", "", ""},
      {" \t ", kt::kBlanks, "", "", ""},
      {" a b\t", kt::kBlanks, "a b\t", " a b", "a b"},
      {"a", kt::kBlanks, "a", "a", "a"},
      {"\n a \n", kt::kBlanks, "\n a \n", "\n a \n", "\n a \n"},
      {"'\"x\"' ", " '\"", "x\"' ", "'\"x", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kt::TrimFront(c.in, c.set), c.front) << c.in;
    EXPECT_EQ(kt::TrimBack(c.in, c.set), c.back) << c.in;
    EXPECT_EQ(kt::Trim(c.in, c.set), c.both) << c.in;
  }
  EXPECT_EQ(kt::Trim("  x  "), "x");
  EXPECT_EQ(kt::TrimTrailingSpaces(" a b \t  "), " a b \t");
  EXPECT_EQ(kt::TrimTrailingSpaces("   "), "");
}

TEST(TrimBlanks, Table) {
  struct Case {
    const char* text;
    const char* blanks;
    const char* trimmed;
  };
  const Case cases[] = {
      {"", " \t", ""},
      {" \t ", " \t", ""},
      {"  SITE.RUL\t", " \t", "SITE.RUL"},
      {"A B", " \t", "A B"},
      {" \"C:\\MY FILE.DIR\" ", " \t\"", "C:\\MY FILE.DIR"},
      {"\"\"", " \t\"", ""},
      {"\"NAME\"", " \t", "\"NAME\""},
  };
  for (const Case& c : cases) EXPECT_EQ(kt::Trim(c.text, c.blanks), c.trimmed) << c.text;
  EXPECT_EQ(kt::Trim(" x\t"), "x");
}

TEST(TextTools, FindTextGivesEmptyOnAMiss) {
  static constexpr kt::IdText kTable[] = {{3, "three"}, {70000, "big"}, {3, "later"}};
  EXPECT_STREQ(kt::FindText(kTable, 3), "three");  // the first entry of an id
  EXPECT_STREQ(kt::FindText(kTable, 70000), "big");
  EXPECT_STREQ(kt::FindText(kTable, 4), "");
  EXPECT_STREQ(kt::FindText(kTable, 0, 3), "");
}

// Longer than the first try's buffer, and appended after what the string held.
TEST(TextTools, FormatHasNoLengthLimit) {
  const std::string name(300, 'N');
  EXPECT_EQ(kt::Format("%s=%d", name.c_str(), 7), name + "=7");
  std::string out = "head ";
  kt::AppendFormat(out, "%s|", name.c_str());
  kt::AppendFormat(out, "%u", 5u);
  EXPECT_EQ(out, "head " + name + "|5");
  EXPECT_EQ(kt::Format("%s", ""), "");
}

}  // namespace
