#include "help_text.h"

#include <gtest/gtest.h>

using namespace frame;

TEST(HelpText, TopicsIndexAndUnknownContexts) {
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
  const Case cases[] = {
      {"@@ 12x Bad\n", "line 1: bad context \"12x\""},
      {"@@ 5 A\n@@ 5 B\n", "line 2: context 5 twice"},
      {"@@ index A\n@@ index B\n", "line 2: a second index topic"},
      {"@@\n", "line 1: bad context \"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHelpText(c.text).error, c.error) << c.text;
}
