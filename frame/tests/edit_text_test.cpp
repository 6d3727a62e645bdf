#include "edit_text.h"

#include <gtest/gtest.h>

using namespace frame;

TEST(EditLoadStart, LongTextStartsAfterFirstBlankLineOfItsTail) {
  EXPECT_EQ(EditLoadStart("short\r\n\r\ntext", 28000), 0u);
  std::string head(30000, 'a');
  std::string text = head + "\r\n\r\nkept\r\n\r\nalso kept";
  std::size_t start = EditLoadStart(text, 28000);
  EXPECT_EQ(text.substr(start), "kept\r\n\r\nalso kept");
  // A blank line before the tail does not count; without one the tail itself is loaded.
  std::string noBlank = "x\r\n\r\n" + std::string(28010, 'b');
  EXPECT_EQ(EditLoadStart(noBlank, 28000), noBlank.size() - 28000);
  // A blank line straddling the tail's start is not found inside it.
  std::string straddle = std::string(10, 'c') + "\r\n\r\n" + std::string(27998, 'd');
  EXPECT_EQ(EditLoadStart(straddle, 28000), straddle.size() - 28000);
}

// Hostile text files for the edit box: the line of the first control byte, or 0. A NUL is never
// inserted (an edit box would end the text there and join the lines on either side).
TEST(ControlByteLine, NamesTheLineOfTheFirstControlByte) {
  struct Case {
    std::string bytes;
    std::size_t line;
  } cases[] = {
      {"", 0},
      {"+ (SYSADM) *.DOC (BOB) GR\r\n", 0},
      {"tab\there\r\nform feed\fand 0x1A\x1A end\r\n", 0},
      {"caf\xe9 and high bytes \xff\r\n", 0},  // not control bytes: the grammar refuses them itself
      {std::string("+ (SYSADM) *.DOC (BOB\0) GR\r\n,CAROL) GRWX\r\n", 41), 1},
      {"one\r\ntwo\r\nthr\x01"
       "ee\r\n",
       3},
      {"a\nb\n\x1b[2J\n", 3},
      {"ok\r\n\x7f\r\n", 2},
      {"lone\rcarriage\rreturns\r\n\x04", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ControlByteLine(c.bytes), c.line) << c.bytes;
}

TEST(EditTextOfFile, LinesWithLineEndsAndTheLimit) {
  std::string text;
  EXPECT_TRUE(
      EditTextOfFile("one\n\r\n\ttab\x1A"
                     "after\n",
                     &text, 1000));
  EXPECT_EQ(text, "one\r\n        tab\r\nafter\r\n");
  // 20,000 lines of one character: 60,000 characters in one text, or refused past the limit.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "x\r\n";
  text.clear();
  EXPECT_TRUE(EditTextOfFile(many, &text, 60000));
  EXPECT_EQ(text, many);
  text.clear();
  EXPECT_FALSE(EditTextOfFile(many, &text, 59999));
  EXPECT_LE(text.size(), 59999u);
  // A line longer than 508 characters is inserted in pieces, none lost.
  text.clear();
  EXPECT_TRUE(EditTextOfFile(std::string(1000, 'L'), &text, 2000));
  EXPECT_EQ(text, std::string(508, 'L') + "\r\n" + std::string(492, 'L') + "\r\n");
}
