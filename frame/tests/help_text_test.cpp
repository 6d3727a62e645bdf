/*
 * Checks parsing, lookup and reflow of help text on small literal inputs. The first test follows
 * one parsed file through FindHelpTopic; the other two run tables of input and expected output and
 * print the input of a row that fails.
 */
#include "help_text.h"

#include <gtest/gtest.h>

using namespace frame;

TEST(HelpText, TopicsIndexAndUnknownContexts) {
  // The text mixes "\r\n" and "\n" line ends. The blank line before "@@ 4502" must not show up in
  // the body of 4530, which is compared whole below.
  HelpFile f = ParseHelpText(
      "# rlm help\r\n@@ index Contents\r\nAll topics.\r\n\r\n@@ 4530 Open and Retrieve Rules\r\n"
      "Choose a source.\r\nSecond line.\r\n\r\n@@ 4502 Edit box\nRule text.\n");
  ASSERT_EQ(f.error, "");
  bool isIndex = false;
  const HelpTopic* t = FindHelpTopic(f, 4530, &isIndex);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(isIndex);
  EXPECT_EQ(t->title, "Open and Retrieve Rules");
  EXPECT_EQ(t->body, "Choose a source.\r\nSecond line.");
  EXPECT_EQ(FindHelpTopic(f, 4502, &isIndex)->body, "Rule text.");
  t = FindHelpTopic(f, 9999, &isIndex);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(isIndex);
  EXPECT_EQ(t->title, "Contents");
}

TEST(HelpText, RefusesBadFiles) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Errors are compared whole, so wording and line number are both fixed here. A bare "@@" counts
  // as an empty context, and a duplicate is reported at its second line.
  const Case cases[] = {
      {"@@ 12x Bad\n", "line 1: bad context \"12x\""},
      {"@@ 5 A\n@@ 5 B\n", "line 2: context 5 twice"},
      {"@@ index A\n@@ index B\n", "line 2: a second index topic"},
      {"@@\n", "line 1: bad context \"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHelpText(c.text).error, c.error) << c.text;
}

// Hard-wrapped paragraphs become one line each; blank, indented and list lines keep their
// breaks, so the help window's word wrap never breaks a line twice.
TEST(HelpText, ReflowFromTable) {
  // A leading number alone does not make a list line: "12.5 percent" has no blank after its dot,
  // so it is joined. Text after a list item joins that item, whereas text after an indented line
  // starts anew.
  struct Case {
    const char* body;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"One line.", "One line."},
      {"A paragraph wrapped\r\nat the file's width\r\nends here.",
       "A paragraph wrapped at the file's width ends here."},
      {"First paragraph\r\nwrapped.\r\n\r\nSecond one\r\nwrapped.",
       "First paragraph wrapped.\r\n\r\nSecond one wrapped."},
      {"Trailing blanks   \r\ngo.", "Trailing blanks go."},
      {"The directives:\r\n  Comment   text\r\n  Rulefile  name\r\nLines after a table\r\nstart "
       "anew.",
       "The directives:\r\n  Comment   text\r\n  Rulefile  name\r\nLines after a table start "
       "anew."},
      {"Steps:\r\n1. open the file\r\n2) save it\r\n- a dash item\r\nthat wraps\r\n* a star item",
       "Steps:\r\n1. open the file\r\n2) save it\r\n- a dash item that wraps\r\n* a star item"},
      {"\tA tab-indented line\r\nand text.", "\tA tab-indented line\r\nand text."},
      {"1999 was a year\r\n12.5 percent", "1999 was a year 12.5 percent"},
      {"Unix line ends\nare read too.", "Unix line ends are read too."},
  };
  for (const Case& c : cases) EXPECT_EQ(ReflowHelpBody(c.body), c.shown) << c.body;
}
