// Hostile inputs to the browser: what each gives (a clear result, never a hang or a wrong row).
#include <gtest/gtest.h>

#include <string>

#include "audit_view.h"
#include "view_row.h"
#include "view_test_support.h"

namespace {

using namespace logview;
using logview::testing::CdfRow;
using logview::testing::Scratch;

#ifdef _WIN32
// The null device opens like a file on either platform but is no disk file, so Load has to tell
// the two apart instead of reading it as an empty log.
const char kDevice[] = "NUL";
#else
const char kDevice[] = "/dev/null";
#endif

TEST(ViewHostile, NamesThatAreNotDiskFiles) {
  Scratch s;
  AuditView v(s.Paths());
  EXPECT_EQ(LoadResult::kNotDiskFile, v.Load(kDevice));
  // An empty name joined to the directory gives the directory itself with a trailing separator.
  EXPECT_EQ(LoadResult::kNotDiskFile, v.Load(s.Path("")));  // the scratch directory
  EXPECT_EQ(LoadResult::kOpenFailed, v.Load(s.Path("missing.cdf")));
  EXPECT_FALSE(v.loaded());
}

// Each input: bytes, rows expected, and the first field of the last row.
TEST(ViewHostile, ContentsTable) {
  // The 2046-byte row limit sets the first two counts: 10000 bytes make four full rows and one of
  // 1816, hence 5.
  struct Case {
    const char* what;
    std::string bytes;
    std::uint32_t rows;
    std::string lastFirstField;
  };
  const std::string row = CdfRow({"A"});
  const Case cases[] = {
      {"binary zeros", std::string(5000, '\0'), 3, std::string(8, '\0')},  // 2046 + 2046 + 908
      {"one overlong line", std::string(10000, 'x'), 5, "xxxxxxxx"},
      {"control bytes inside fields", CdfRow({"A\x01\x02", "\x1b[2J"}), 1, "A\x01\x02"},
      {"Ctrl+Z in the middle", row + "\x1A" + row, 1, "A"},
      {"no line end at all", "\"A\",\"B\"", 1, "A"},
      {"only line ends", "\r\n\r\n\r\n", 2, ""},
      {"a lone carriage return", "\r", 1, ""},
      {"high bytes", CdfRow({"\xff\xfe\x80"}), 1, "\xff\xfe\x80"},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory. The view is declared after it, so it is destroyed before
    // the directory is removed.
    Scratch s;
    AuditView v(s.Paths());
    ASSERT_EQ(LoadResult::kLoaded, v.Load(s.Write("h.cdf", c.bytes))) << c.what;
    EXPECT_EQ(c.rows, v.rows()) << c.what;
    // Rows are unsigned: with none, c.rows - 1 below would wrap to 4294967295.
    if (c.rows == 0) continue;
    std::string text;
    ASSERT_TRUE(v.ReadViewLine(c.rows - 1, &text)) << c.what;
    EXPECT_EQ(c.lastFirstField, ParseViewRow(text.data(), text.size()).field[0]) << c.what;
  }
}

TEST(ViewHostile, ControlBytesNeverReachTheScreenLine) {
  ViewRow row;
  row.field[0] = "\x1b[2J\r\n";
  std::string line = FormatViewLine(row, ColumnSettings{});
  // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
  // comparison.
  for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

}  // namespace
