#include "edit_text.h"

#include <gtest/gtest.h>

using namespace suite;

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
