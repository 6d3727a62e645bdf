// Parts of the conversion core: the string pool, drive tracking and the time arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "drive_table.h"
#include "kernel_time.h"
#include "native_kernel.h"
#include "string_pool.h"
// The kernel's own time arithmetic, which ksv.dll formats with (same file name as the core's copy).

using namespace logview;

TEST(StringPool, InternsCountsAndFrees) {
  EXPECT_EQ(StringPool::Hash("AB", 2), ('A' << 1) ^ 'B');
  StringPool pool;
  int a = pool.Intern("C:\\A.TXT", 8);
  int b = pool.Intern(std::string("C:\\A.TXT"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(pool.Count(), 1u);
  EXPECT_NE(pool.Intern("C:\\A.TX", 7), a);  // same chain possible, length differs
  pool.Release(a);
  EXPECT_EQ(pool.Text(a), "C:\\A.TXT");
  pool.Release(a);
  EXPECT_EQ(pool.Text(a), "");
  EXPECT_EQ(pool.Count(), 1u);
  // The empty text is a string like any other (an empty handle line), stored once.
  int e = pool.Intern("", 0);
  EXPECT_EQ(pool.Intern(std::string()), e);
  EXPECT_EQ(pool.Text(e), "");
  EXPECT_EQ(pool.Count(), 2u);
  // A freed entry is used again for the next new string, with its text space.
  int c = pool.Intern(std::string(100, 'c'));
  pool.Release(c);
  EXPECT_EQ(pool.Intern("D", 1), c);
  EXPECT_EQ(pool.Text(c), "D");
}

TEST(StringPool, FullPoolStoresNothingAndRecoversSpace) {
  StringPool pool;
  const std::string s(90, 'x');  // 100 bytes with its NUL and overhead
  std::vector<int> handles;
  for (int i = 0; i < 163; ++i)
    handles.push_back(pool.Intern(s + std::to_string(i % 10) + std::to_string(i / 10 % 10) +
                                  std::to_string(i / 100)));
  EXPECT_EQ(pool.Used(), 16300u);
  int full = pool.Intern(std::string(90, 'y'));
  EXPECT_EQ(full, StringPool::kNone);
  EXPECT_EQ(pool.Text(full), "");
  pool.Release(handles[0]);
  EXPECT_NE(pool.Intern(std::string(90, 'y')), StringPool::kNone);
}

TEST(DriveTable, ResolvesDirectoryTexts) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"\\dos", "C:\\DOS"},
      {"dos\\bin", "C:\\DOS\\BIN"},
      {"..", "C:\\"},
      {"..\\..\\x", "C:\\X"},
      {"d:", "D:\\"},
      {"d:/a//b/./c/..", "D:\\A\\B"},
      {"\\trail  ", "C:\\TRAIL"},
      {"", ""},
      {"c:\\", "C:\\"},
      {"\\..", "C:\\"},
      {"a\\..\\..\\b", "C:\\B"},
      {"d:x\\..", "D:\\"},
  };
  for (const Case& c : cases) {
    DriveTable t;
    char drive;
    EXPECT_EQ(t.ResolveDirectory(c.text, drive), c.result) << c.text;
  }
  DriveTable t;
  char drive;
  std::string longText(80, 'a');
  EXPECT_EQ(t.ChangeDirectory("\\work"), "C:\\WORK");
  EXPECT_EQ(t.ResolveDirectory(longText.c_str(), drive), "C:\\WORK");
  EXPECT_EQ(t.ResolveDirectory("sub", drive), "C:\\WORK\\SUB");
}

TEST(DriveTable, OtherDrivesKeepTheirOwnDirectory) {
  DriveTable t;
  t.ChangeDirectory("\\work");
  EXPECT_EQ(t.ChangeDirectory("d:\\data"), "D:\\DATA");
  EXPECT_EQ(t.currentDirectory(), "C:\\WORK");  // the current drive is still C
  EXPECT_EQ(t.FullPath("f.txt"), "C:\\WORK\\f.txt");
  EXPECT_EQ(t.FullPath("d:f.txt"), "D:\\DATA\\f.txt");
  EXPECT_EQ(t.MakeCurrent('D'), "D:\\DATA");
  EXPECT_EQ(t.FullPath("f.txt"), "D:\\DATA\\f.txt");
  EXPECT_EQ(t.FullPath("\\f.txt"), "D:\\f.txt");
  EXPECT_EQ(t.MakeCurrent('E'), "E:\\");
  t.Reset(true);
  EXPECT_EQ(t.FullPath("f.txt"), "\\f.txt");  // no directory known yet
  EXPECT_EQ(t.MakeCurrent('D'), "D:\\");
}

// Full paths of recent names are kept only while nothing in the table changes.
TEST(DriveTable, RecentPathsFollowEveryChange) {
  DriveTable t;
  EXPECT_EQ(t.FullPath("f.txt"), "\\f.txt");
  t.ChangeDirectory("\\work");
  EXPECT_EQ(t.FullPath("f.txt"), "C:\\WORK\\f.txt");
  EXPECT_EQ(t.FullPath("f.txt"), "C:\\WORK\\f.txt");
  EXPECT_EQ(t.FullPath("d:f.txt"), "D:\\f.txt");  // D is added by the look-up
  t.ChangeDirectory("d:\\data");
  EXPECT_EQ(t.FullPath("d:f.txt"), "D:\\DATA\\f.txt");
  t.MakeCurrent('D');
  EXPECT_EQ(t.FullPath("f.txt"), "D:\\DATA\\f.txt");
  t.Reset(false);
  EXPECT_EQ(t.FullPath("f.txt"), "\\f.txt");
  t.Reset(true);
  EXPECT_EQ(t.FullPath("d:f.txt"), "D:\\f.txt");
  // More names than are kept, and a path longer than a kept one: each built again right.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < DriveTable::kCachedPaths + 2; ++i) {
      std::string name = "n" + std::to_string(i);
      EXPECT_EQ(t.FullPath(name.c_str()), "\\" + name);
    }
    std::string longName(DriveTable::kCachedPathMax + 10, 'L');
    EXPECT_EQ(t.FullPath(longName.c_str()), "\\" + longName);
  }
}

TEST(KernelTime, DayNumbersAndTexts) {
  struct Case {
    unsigned y, m, d;
    std::uint16_t day;
    const char* text;
  } cases[] = {
      {1980, 1, 1, 0, "01/01/1980"},   {80, 1, 2, 1, "01/02/1980"},
      {1980, 3, 1, 60, "03/01/1980"},  {2000, 2, 29, 7364, "02/29/2000"},
      {24, 3, 1, 16131, "03/01/2024"}, {2159, 6, 5, 65534, "06/05/2159"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NativeDayNumber(c.y, c.m, c.d), c.day) << c.text;
    char text[11];
    NativeFormatDate(ksvlayout::MakeKernelTime(c.day, 0, 0), text);
    EXPECT_STREQ(text, c.text);
  }
  for (auto bad : {std::array<unsigned, 3>{1979, 12, 31},
                   {2159, 6, 6},
                   {2023, 2, 29},
                   {2024, 13, 1},
                   {2024, 4, 31},
                   {2024, 1, 0}})
    EXPECT_EQ(NativeDayNumber(bad[0], bad[1], bad[2]), 0xFFFF)
        << bad[0] << "-" << bad[1] << "-" << bad[2];
  char time[9];
  NativeFormatTime(ksvlayout::MakeKernelTime(0, 23 * 60 + 59, 58), time);
  EXPECT_STREQ(time, "23:59:58");
}

// The core's native time texts and day numbers are those of the kernel, for every day number,
// every minute and the seconds at and past their range.
TEST(KernelTime, NativeArithmeticAgreesWithTheKernel) {
  for (unsigned day = 0; day <= 0xFFFF; ++day) {
    std::uint8_t bytes[5];
    ksvlayout::KernelTime kt;
    kt.day = static_cast<std::uint16_t>(day);
    ksvlayout::EncodeKernelTime(kt, bytes);
    std::string kernel;
    ksvlayout::FormatDate(kt, kernel);
    char native[11];
    NativeFormatDate({bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]}, native);
    ASSERT_EQ(native, kernel) << "day " << day;
    unsigned y, m, d;
    if (day < 0xFFFF) {
      NativeDayToDate(static_cast<std::uint16_t>(day), y, m, d);
      ASSERT_EQ(NativeDayNumber(y, m, d), day);
      ASSERT_EQ(ksvlayout::DayNumber(y, m, d), day);
    }
  }
  for (unsigned minutes = 0; minutes < 1500; ++minutes) {
    for (unsigned seconds : {0u, 7u, 59u, 60u, 255u}) {
      ksvlayout::KernelTime kt;
      kt.minutes = static_cast<std::uint16_t>(minutes);
      kt.seconds = static_cast<std::uint8_t>(seconds);
      std::string kernel;
      ksvlayout::FormatTime(kt, kernel);
      char native[9];
      NativeFormatTime(ksvlayout::MakeKernelTime(0, static_cast<std::uint16_t>(minutes),
                                                 static_cast<std::uint8_t>(seconds)),
                       native);
      ASSERT_EQ(native, kernel) << minutes << " min " << seconds << " s";
    }
  }
  // Two-digit years, leap days and dates out of range.
  const unsigned dates[][3] = {{80, 1, 1},    {79, 12, 31},  {99, 12, 31},  {0, 1, 1},
                               {0, 2, 29},    {1, 2, 29},    {4, 2, 29},    {59, 12, 31},
                               {2100, 2, 29}, {2000, 2, 29}, {1900, 1, 1},  {2159, 6, 5},
                               {2159, 6, 6},  {24, 2, 29},   {23, 2, 29},   {24, 0, 1},
                               {24, 12, 32},  {100, 1, 1},   {1980, 2, 29}, {1981, 2, 29}};
  for (const auto& dt : dates)
    EXPECT_EQ(NativeDayNumber(dt[0], dt[1], dt[2]), ksvlayout::DayNumber(dt[0], dt[1], dt[2]))
        << dt[0] << "-" << dt[1] << "-" << dt[2];
}
