// Kernel day numbers and KernelTime texts.
#include <gtest/gtest.h>

#include "kernel_time.h"

using namespace ksvlayout;

TEST(KernelTime, DayNumbersOfKnownDates) {
  struct Case {
    unsigned y, m, d;
    std::uint16_t day;
  } cases[] = {
      {1980, 1, 1, 0},     {1980, 1, 31, 30}, {1980, 2, 29, 59},   {1980, 3, 1, 60},
      {1980, 12, 31, 365}, {1981, 1, 1, 366}, {2000, 2, 29, 7364}, {2000, 3, 1, 7365},
      {99, 12, 31, 7304},  {80, 1, 1, 0},     {24, 1, 1, 16071},   {2159, 6, 5, 65534},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    unsigned y, m, d;
    ASSERT_TRUE(DayToDate(c.day, y, m, d));
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    // Two-digit years are accepted as input, 80 and 99 meaning 1980 and 1999 but 24 meaning 2024,
    // so only the last two digits can be compared on the way back.
    EXPECT_EQ(y % 100, c.y % 100);
  }
}

TEST(KernelTime, InvalidDatesHaveNoDayNumber) {
  // The range ends at both sides: 1979 lies before day 0, and 2159-06-06 follows day 65534, the
  // last one.
  struct Case {
    unsigned y, m, d;
  } cases[] = {
      {1979, 12, 31}, {1981, 2, 29}, {1900, 2, 29}, {2023, 13, 1}, {2023, 0, 1},
      {2023, 4, 31},  {2023, 1, 0},  {2159, 6, 6},  {2200, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DayNumber(c.y, c.m, c.d), kNoDay) << c.y << "-" << c.m << "-" << c.d;
  unsigned y, m, d;
  EXPECT_FALSE(DayToDate(kNoDay, y, m, d));
}

TEST(KernelTime, EveryDayRoundTrips) {
  // Stops before kNoDay, which stands for no date and cannot be converted.
  for (unsigned n = 0; n < kNoDay; ++n) {
    unsigned y, m, d;
    ASSERT_TRUE(DayToDate(static_cast<std::uint16_t>(n), y, m, d));
    ASSERT_EQ(DayNumber(y, m, d), n);
  }
}

TEST(KernelTime, TextsAndBytes) {
  KernelTime t;
  ASSERT_TRUE(MakeKernelTime(2024, 3, 9, 23, 5, 7, t));
  std::uint8_t b[5];
  EncodeKernelTime(t, b);
  // Minutes since midnight come first, low byte first: 23:05 is 1385, stored as 69 05.
  EXPECT_EQ(b[0] | (b[1] << 8), 23 * 60 + 5);
  EXPECT_EQ(b[2] | (b[3] << 8), DayNumber(2024, 3, 9));
  EXPECT_EQ(b[4], 7);
  std::string s;
  EXPECT_TRUE(FormatDate(DecodeKernelTime(b), s));
  EXPECT_EQ(s, "03/09/2024");
  EXPECT_TRUE(FormatTime(DecodeKernelTime(b), s));
  EXPECT_EQ(s, "23:05:07");

  KernelTime bad;
  // A day has minutes 0 to 1439, so this is the first invalid value. The formatters still
  // overwrite the text on failure, with asterisks.
  bad.minutes = 1440;
  EXPECT_FALSE(FormatTime(bad, s));
  EXPECT_EQ(s, "**:**:**");
  bad.day = kNoDay;
  EXPECT_FALSE(FormatDate(bad, s));
  EXPECT_EQ(s, "**/**/****");
  EXPECT_FALSE(MakeKernelTime(2024, 3, 9, 24, 0, 0, t));
}
