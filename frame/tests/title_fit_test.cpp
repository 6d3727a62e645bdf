/*
 * Checks, with a fixed-width measure in place of a real font, where a long title is cut and how a
 * caption is put together from its parts.
 */
#include "title_fit.h"

#include <gtest/gtest.h>

using namespace frame;

namespace {
// Every character is 7 units wide.
long Fixed(const char*, std::size_t n) { return long(n) * 7; }
}  // namespace

TEST(TitleFit, CutsAtTheStartSoTheEndStaysVisible) {
  std::string title = "File Rules - c:\\rules\\site.rul";
  EXPECT_EQ(FitTitleStart(title, 7 * 1000, Fixed), 0u);
  // 56 units hold eight characters, exactly the length of "site.rul".
  std::size_t start = FitTitleStart(title, 7 * 8, Fixed);
  EXPECT_EQ(title.substr(start), "site.rul");
  // Less than one character's width, or a negative one, gives the end of the title as the start:
  // nothing is shown.
  EXPECT_EQ(FitTitleStart(title, 3, Fixed), title.size());
  EXPECT_EQ(FitTitleStart(title, -50, Fixed), title.size());
}

TEST(TitleFit, BuildsCaptionFromStringAndText) {
  EXPECT_EQ(BuildProgramTitle("File Rules", "(untitled)", true, nullptr),
            "File Rules - (untitled)");
  EXPECT_EQ(BuildProgramTitle("File Rules", "Active User", true, "c:\\a.rul"),
            "File Rules - Active User - c:\\a.rul");
  EXPECT_EQ(BuildProgramTitle("File Rules", "", false, "c:\\a.rul"), "File Rules - c:\\a.rul");
}
