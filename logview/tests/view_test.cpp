// The browser's pure core: columns, rows, the line index, the viewed file, qualification, print
// layout and the Save As writers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audit_view.h"
#include "browser_start.h"
#include "line_index.h"
#include "qualify.h"
#include "view_columns.h"
#include "view_report.h"
#include "view_row.h"
#include "view_test_support.h"

namespace {

using namespace logview;
using logview::testing::CdfRow;
using logview::testing::Scratch;

// ---- columns ----

TEST(ViewColumns, WinIniValues) {
  // A value is a count followed by fourteen positions, one per column, 0 meaning hidden. In "3 1 0
  // 0 0 0 0 0 0 0 2 0 3 0 0 " column 1 holds position 1, column 10 position 2 and column 12
  // position 3, which gives {1, 10, 12}. A value that breaks the form is not repaired in part: the
  // result is column 1 alone.
  struct Case {
    const char* value;
    std::vector<int> order;  // shown columns, 1-based, in display order
  };
  const Case cases[] = {
      {"3 1 0 0 0 0 0 0 0 0 2 0 3 0 0 ", {1, 10, 12}},
      {"2 1 0 0 0 0 0 0 0 0 0 0 0 0 ", {1}},  // 2 with one nonzero position: default
      {"Zip", {1}},
      {"", {1}},
      {"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ", {1}},
      {"3 1 0 0 0 0 0 0 0 0 2 0 3 0 0", {1, 10, 12}},  // the profile call drops the last blank
      {"3 1 0 0 0 0 0 0 0 0 2 0 3 0 0 0 ", {1}},       // fifteen positions
      {"3 1 0 0 0 0 0 0 0 0 2 0 3 0 0 x", {1}},
      {"2 1 2 0 0 0 0 0 0 0 0 0 0 ", {1}},    // thirteen positions
      {"2 1 1 0 0 0 0 0 0 0 0 0 0 0 ", {1}},  // a repeated position
      {"2 3 1 0 0 0 0 0 0 0 0 0 0 0 ", {1}},  // a position past the count
      {"14 14 13 12 11 10 9 8 7 6 5 4 3 2 1 ", {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"2 0 0 0 0 0 0 0 0 2 0 0 0 0 1 ", {14, 9}},
  };
  for (const Case& c : cases) {
    std::vector<int> order;
    // DisplayOrder counts columns from 0, the table from 1.
    for (int col : DisplayOrder(ParseColumnOptions(c.value))) order.push_back(col + 1);
    EXPECT_EQ(c.order, order) << c.value;
  }
}

TEST(ViewColumns, OptionsRoundTripAndLineWidth) {
  // SettingsFromOrder takes columns counted from 0, so these are columns 1, 10 and 12, the same
  // selection as the first case above.
  ColumnSettings s = SettingsFromOrder({0, 9, 11});
  EXPECT_EQ("3 1 0 0 0 0 0 0 0 0 2 0 3 0 0 ", FormatColumnOptions(s));
  // Every shown column takes its width plus one separating blank: 8 + 1, 8 + 1, and 9 + 1 for the
  // time column, which is one wider than its hh:mm:ss text.
  EXPECT_EQ(9 + 9 + 10, LineWidth(s));
  ColumnSettings all = SettingsFromOrder({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  // Widths in column order, then the fourteen separating blanks: 229 in all.
  EXPECT_EQ(8 + 16 * 4 + 8 + 3 + 9 + 80 + 8 + 8 + 9 * 3 + 14, LineWidth(all));
}

// ---- rows ----

TEST(ViewRow, ParsesTheFourteenFields) {
  std::string line =
      CdfRow({"SYSADM", "System Admin", "", "DEMO-CONFIG", "MACH1", "PRJ", "6", "COMMAND",
              "C:\\DOS\\EDIT.COM x", "01/15/91", "01/15/91", "10:00:00", "10:05:00", "00:05:00"});
  // The parser is given a row as the index delimits it, without CR LF, so the two bytes CdfRow
  // appends are cut off first.
  line.resize(line.size() - 2);
  ViewRow row = ParseViewRow(line.data(), line.size());
  EXPECT_EQ("SYSADM", row.field[0]);
  EXPECT_EQ("System Admin", row.field[1]);
  EXPECT_EQ("", row.field[2]);
  EXPECT_EQ("COMMAND", row.field[7]);
  EXPECT_EQ("C:\\DOS\\EDIT.COM x", row.field[8]);
  EXPECT_EQ("00:05:00", row.field[13]);
}

TEST(ViewRow, ParserEdgeCases) {
  // A quote closes a field only before a comma or a control character, and a comma alone separates
  // nothing, which is why the unquoted text with a comma stays one field. Parsing stops once two
  // characters or fewer remain: the rest "B is dropped, while "BC still gives a field.
  struct Case {
    const char* line;
    std::vector<std::string> fields;  // the first fields expected; the rest empty
  };
  const Case cases[] = {
      {"\"A\"\"B\",\"C\"", {"A\"B", "C"}},           // doubled quote gives one
      {"\"ABCDEFGHIJK\",\"x\"", {"ABCDEFGH", "x"}},  // cut to the parsed width 8
      {"\"A\",\"B\"\r", {"A", "B"}},                 // quote before a control character
      {"\"A\",\"", {"A"}},                           // rest of two characters or fewer
      {"\"A\",\"BC", {"A", "BC"}},                   // no closing quote
      {"\"A\",\"B", {"A"}},                          // the rest "B is two characters
      {"", {}},
      {"xy", {}},
      {"plain text, no quotes", {"plain te"}},
      {"\"A\"x\",\"B\"", {"A\"x", "B"}},  // a quote not before , or a control
  };
  for (const Case& c : cases) {
    ViewRow row = ParseViewRow(c.line, std::strlen(c.line));
    // All fourteen fields are compared, so a field that should have stayed empty but picked up
    // text fails too.
    for (int f = 0; f < kColumnCount; ++f) {
      std::string want = f < int(c.fields.size()) ? c.fields[f] : "";
      EXPECT_EQ(want, row.field[f]) << c.line << " field " << f + 1;
    }
  }
}

TEST(ViewRow, ScreenAndReportLines) {
  // The order given is the display order: column 10 comes before column 7 here.
  ColumnSettings s = SettingsFromOrder({0, 9, 6});
  ViewRow row;
  row.field[0] = "BOB";
  row.field[9] = "01/15/91";
  row.field[6] = "6";
  // Each field is padded to its width plus one blank: 9 + 9 + 4 = 22 characters, the last blank
  // included.
  EXPECT_EQ("BOB      01/15/91 6   ", FormatViewLine(row, s));
  std::string heading = HeadingLine(s);
  EXPECT_EQ(255u, heading.size());
  // The screen heading starts one blank to the right of the rows and is filled up to 255
  // characters. The 23 compared are that blank and the 22 of the columns.
  EXPECT_EQ(" PIDName  Date In  Act ", heading.substr(0, 23));
  // The report heading has neither the leading blank nor the one after the last column; the
  // underline keeps the latter.
  EXPECT_EQ("PIDName  Date In  Act", ReportHeading(s));
  EXPECT_EQ("________ ________ ___ ", ReportUnderline(s));
  // The tab and the 0x01 byte each become one dot, so the columns after them do not shift.
  row.field[0] = std::string("A\tB\x01", 4);
  EXPECT_EQ("A.B.     ", FormatViewLine(row, s).substr(0, 9));
}

// ---- index ----

struct Collected {
  std::vector<std::pair<std::uint32_t, std::uint16_t>> rows;
};
// IndexBuilder reports rows through a plain function and an untyped pointer, so the collecting
// object travels as user.
void Collect(const IndexEntry& e, void* user) {
  static_cast<Collected*>(user)->rows.push_back({e.offset, e.length});
}

std::vector<std::pair<std::uint32_t, std::uint16_t>> IndexOf(const std::string& bytes,
                                                             std::size_t block) {
  Collected c;
  IndexBuilder b(Collect, &c);
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    // A false result means that no more input is wanted, and the loop stops there. Finish is
    // called in either case, because only it can know that a last row without a line end is
    // complete.
    if (!b.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                std::min(block, bytes.size() - at))) {
      break;
    }
  }
  b.Finish();
  return c.rows;
}

TEST(LineIndex, RowsOfEveryShapeWhateverTheBlockSize) {
  using Rows = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
  // Each expected row is its offset in the file and its length without the line end. In the case
  // with two empty lines, the one at offset 4 is skipped and the one at 6 becomes a row of length
  // 0.
  struct Case {
    std::string bytes;
    Rows rows;
  };
  const std::string long3000(3000, 'x');
  // A line end right after a full 2046-byte row yields a further row of length 0, as the case of
  // 2046 bytes shows; after a shorter piece, such as the 954 bytes, it does not.
  const Case cases[] = {
      {"", {}},
      {"ab\r\ncd\r\n", {{0, 2}, {4, 2}}},
      {"ab\ncd\n", {{0, 2}, {3, 2}}},                      // line feeds alone
      {"ab\r\n\r\ncd\r\n", {{0, 2}, {6, 2}}},              // one empty line skipped
      {"ab\r\n\r\n\r\ncd\r\n", {{0, 2}, {6, 0}, {8, 2}}},  // the second is a row
      {"ab\r\n\rcd\r\n", {{0, 2}, {4, 3}}},                // CR not before LF starts a row
      {"ab\r\ncd", {{0, 2}, {4, 2}}},                      // the last row has no line end
      {"ab\r\ncd\r", {{0, 2}, {4, 2}}},
      {"ab\r\n\x1A"
       "cd\r\n",
       {{0, 2}}},  // Ctrl+Z ends the text
      {"ab\x1A", {{0, 2}}},
      {long3000 + "\r\n", {{0, 2046}, {2046, 954}}},  // 3000 bytes: two rows
      {std::string(2046, 'y') + "\n", {{0, 2046}, {2046, 0}}},
      {"\n\n", {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    // The small blocks split CR from LF and rows from their ends, so state must carry over from
    // one Feed to the next. With 8192 every case fits in one block, and both ways must give equal
    // rows.
    for (std::size_t block :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), std::size_t(8192)}) {
      EXPECT_EQ(c.rows, IndexOf(c.bytes, block))
          << "block " << block << " bytes " << c.bytes.substr(0, 20);
    }
  }
}

// Entries have a fixed size of eight bytes: the offset in four and the length in two, both low
// byte first, then two zero bytes. The fixed size lets the entry of row n be found at n * 8.
TEST(LineIndex, EntryLayout) {
  std::uint8_t b[8];
  EncodeIndexEntry({0x12345678u, 0xABCD}, b);
  const std::uint8_t want[8] = {0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB, 0, 0};
  EXPECT_EQ(0, std::memcmp(want, b, 8));
  IndexEntry e = DecodeIndexEntry(b);
  EXPECT_EQ(0x12345678u, e.offset);
  EXPECT_EQ(0xABCD, e.length);
}

// ---- the viewed file ----

std::string Rows(int n, const char* user = "U") {
  std::string all;
  // Later tests count on this pattern: the code in column 7 is i % 20, so each code comes back
  // every twenty rows, and the text "row i" tells which row was read. The day stays within 1 to
  // 28.
  for (int i = 0; i < n; ++i) {
    char date[16], text[32];
    std::snprintf(date, sizeof date, "01/%02d/91", i % 28 + 1);
    std::snprintf(text, sizeof text, "row %d", i);
    all += CdfRow({user, "", "", "", "", "", std::to_string(i % 20), "CMD", text, date, date,
                   "10:00:00", "10:00:01", "00:00:01"});
  }
  return all;
}

TEST(AuditView, LoadsAndReadsRowsThroughTheCache) {
  Scratch s;
  std::string file = s.Write("view.cdf", Rows(200));
  AuditView v(s.Paths());
  ASSERT_EQ(LoadResult::kLoaded, v.Load(file));
  EXPECT_EQ(200u, v.rows());
  std::string text;
  ASSERT_TRUE(v.ReadViewLine(0, &text));
  EXPECT_EQ("row 0", ParseViewRow(text.data(), text.size()).field[8]);
  ASSERT_TRUE(v.ReadViewLine(199, &text));
  EXPECT_EQ("row 199", ParseViewRow(text.data(), text.size()).field[8]);
  // Rows count from 0, so 200 is the first number past the end.
  EXPECT_FALSE(v.ReadViewLine(200, &text));
  // A page of rows from one top row costs one index read.
  std::uint64_t before = v.indexReads();
  for (std::uint32_t r = 100; r < 140; ++r) ASSERT_TRUE(v.ReadViewLine(r, &text));
  EXPECT_EQ(before + 1, v.indexReads());
  EXPECT_EQ(200u * 8, Scratch::Read(s.Paths().index).size());
  v.Close();
  // Scratch::Read gives an empty string for an absent file as well as for an empty one, so this
  // holds whether Close deletes the index or empties it.
  EXPECT_EQ("", Scratch::Read(s.Paths().index));
}

TEST(AuditView, EmptyFileHasNoRows) {
  Scratch s;
  AuditView v(s.Paths());
  // An empty file is a successful load, not an error.
  ASSERT_EQ(LoadResult::kLoaded, v.Load(s.Write("empty.cdf", "")));
  EXPECT_EQ(0u, v.rows());
}

TEST(AuditView, IndexThatCannotBeWrittenLeavesAnEmptyView) {
  Scratch s;
  ViewPaths p = s.Paths();
  // The viewed file itself is fine; the index cannot be created because its directory does not
  // exist.
  p.index = s.Path("no-such-dir/auditidx.$$$");
  AuditView v(p);
  EXPECT_EQ(LoadResult::kOpenFailed, v.Load(s.Write("v.cdf", Rows(3))));
}

// ---- qualification ----

ViewRow RowOf(std::vector<std::pair<int, std::string>> fields) {
  ViewRow r;
  // Callers number columns from 1, as the criteria do; the field array starts at 0.
  for (auto& f : fields) r.field[f.first - 1] = f.second;
  return r;
}

TEST(Qualify, CriteriaOfTheEdgeCases) {
  struct Case {
    int column, op;
    const char *value, *field;
    bool caseFlag, holds;
  };
  // A criterion reads "field op value", and caseFlag makes letter case count. Codes are compared
  // as two digits: 10 < 06 is false, though as plain text "10" sorts before "6". Dates are
  // compared year first: 01/01/91 is greater than 12/31/90 although its month is smaller.
  const Case cases[] = {
      {9, kCS, "edit", "C:\\DOS\\EDIT.COM", false, true},
      {9, kCS, "edit", "C:\\DOS\\EDIT.COM", true, false},
      {7, kEQ, "6", "6", false, true},  // both sides become 06
      {7, kEQ, "6", "06", false, true},
      {7, kLT, "6", "10", false, false},  // 10 > 06 as two-digit texts
      {10, kGE, "01/01/91", "01/15/91", false, true},
      {10, kLE, "01/31/91", "02/01/91", false, false},
      {10, kGT, "12/31/90", "01/01/91", false, true},  // year first
      {12, kLT, "12:00:00", "09:59:59", false, true},
      {1, kEQ, "bob", "BOB", false, true},
      {1, kEQ, "bob", "BOB", true, false},
      {1, kNE, "bob", "ALICE", false, true},
      {1, kGT, "A", "B", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.holds, CompareField(c.column, c.op, c.field, c.value, c.caseFlag))
        << c.column << " " << OperatorText(c.op) << " " << c.value << " vs " << c.field;
  }
}

TEST(Qualify, TwoCriteriaOnOneColumnKeepJanuary) {
  QualifierTable t;
  // Criteria on the same column are joined by "and": 02/01/91 passes the first and fails the
  // second, 12/31/90 the other way round.
  ASSERT_TRUE(t.Add(10, kGE, "01/01/91"));
  ASSERT_TRUE(t.Add(10, kLE, "01/31/91"));
  EXPECT_TRUE(t.Holds(RowOf({{10, "01/01/91"}}), false));
  EXPECT_TRUE(t.Holds(RowOf({{10, "01/31/91"}}), false));
  EXPECT_FALSE(t.Holds(RowOf({{10, "02/01/91"}}), false));
  EXPECT_FALSE(t.Holds(RowOf({{10, "12/31/90"}}), false));
  // One call frees every criterion of the column, here both.
  t.FreeColumn(10);
  EXPECT_EQ(0, t.used());
}

TEST(Qualify, TheTestOnARowsTextAgreesWithTheParsedRow) {
  // HoldsForText must give the same answer as parsing first, so the rows include what parsing
  // alters or cuts short: a text longer than 80, a doubled quote, a broken last field and an empty
  // line.
  const std::string rows[] = {
      CdfRow({"SYSADM", "", "", "", "", "", "6", "EDIT", "C:\\DOS\\EDIT.COM", "01/15/91",
              "01/15/91", "08:00:00", "08:01:00", "00:01:00"}),
      CdfRow({"BOB", "", "", "", "", "", "15", "FILEOPEN", std::string(120, 'x'), "02/01/91"}),
      CdfRow({"A\"\"B"}),
      "\"SHORT\",\"",
      "",
  };
  QualifierTable tables[4];
  tables[0].Add(1, kEQ, "sysadm");
  tables[1].Add(10, kGE, "01/01/91");
  tables[1].Add(10, kLE, "01/31/91");
  tables[2].Add(9, kCS, "edit");
  tables[2].Add(7, kNE, "15");
  tables[3].Add(14, kLT, "00:02:00");
  for (const std::string& r : rows) {
    // The length is tested first because size() - 2 would wrap on the empty row and make substr
    // throw.
    std::string text =
        r.size() >= 2 && r.substr(r.size() - 2) == "\r\n" ? r.substr(0, r.size() - 2) : r;
    for (const QualifierTable& t : tables) {
      for (bool cs : {false, true}) {
        EXPECT_EQ(t.Holds(ParseViewRow(text.data(), text.size()), cs),
                  t.HoldsForText(text.data(), text.size(), cs))
            << text << " case " << cs;
      }
    }
  }
}

TEST(Qualify, At128CriteriaNoMoreIsAdded) {
  QualifierTable t;
  // Equal criteria are not merged: each takes a slot of its own.
  for (int i = 0; i < kQualifierSlots; ++i) ASSERT_TRUE(t.Add(1, kNE, "X"));
  EXPECT_FALSE(t.Add(1, kNE, "Y"));
  EXPECT_EQ(128, t.used());
}

TEST(Qualify, ValueChecks) {
  struct Case {
    int column;
    const char* value;
    ValueCheck want;
  };
  // The format results stand for a wrong shape, kInvalid for the right shape with a number out of
  // range: 1/1/91 lacks digits, while 13/01/91 has a month that does not exist. Hours end at 23.
  // Column 1 takes any text.
  const Case cases[] = {
      {10, "13/01/91", ValueCheck::kInvalid},    {10, "1/1/91", ValueCheck::kDateFormat},
      {10, "01/32/91", ValueCheck::kInvalid},    {10, "12/31/99", ValueCheck::kOk},
      {10, "12-31-99", ValueCheck::kDateFormat}, {12, "24:00:00", ValueCheck::kInvalid},
      {12, "23:60:00", ValueCheck::kInvalid},    {14, "23:59:59", ValueCheck::kOk},
      {13, "1:00:00", ValueCheck::kTimeFormat},  {13, "10/00/00", ValueCheck::kTimeFormat},
      {1, "anything", ValueCheck::kOk},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, CheckValue(c.column, c.value)) << c.value;
  EXPECT_TRUE(ValueCharAllowed(7, '5'));
  EXPECT_FALSE(ValueCharAllowed(7, '/'));
  EXPECT_TRUE(ValueCharAllowed(10, '/'));
  EXPECT_FALSE(ValueCharAllowed(10, ':'));
  EXPECT_TRUE(ValueCharAllowed(12, ':'));
  EXPECT_TRUE(ValueCharAllowed(1, '*'));
  // Only the operator at the start of the text counts; the description and value after it are
  // ignored.
  EXPECT_EQ(kCS, OperatorOfText("CS ( Contains the String )\tedit"));
  EXPECT_EQ(-1, OperatorOfText("XX"));
}

TEST(Qualify, TheFilteredViewStartsFromAllRowsEachTime) {
  Scratch s;
  std::string file = s.Write("q.cdf", Rows(100));
  AuditView v(s.Paths());
  ASSERT_EQ(LoadResult::kLoaded, v.Load(file));
  QualifierTable t;
  t.Add(7, kEQ, "6");
  // The table is captured by reference, so changes to t take effect at the next Qualify without a
  // new function.
  auto keep = [&](const char* text, std::size_t n) {
    return t.Holds(ParseViewRow(text, n), false);
  };
  ASSERT_EQ(QualifyResult::kApplied, v.Qualify(keep));
  EXPECT_EQ(5u, v.rows());  // codes 6 of rows 6, 26, 46, 66, 86
  EXPECT_EQ(100u, v.allRows());
  std::string text;
  // Row numbers now count the kept rows: 1 is the second of them, row 26 of the file.
  ASSERT_TRUE(v.ReadViewLine(1, &text));
  EXPECT_EQ("row 26", ParseViewRow(text.data(), text.size()).field[8]);
  // A second qualification starts from every row, not from the five.
  t.FreeColumn(7);
  // Taken from the five rows with code 6, this would leave none; from all rows it finds 7, 27, 47,
  // 67 and 87.
  t.Add(7, kEQ, "7");
  ASSERT_EQ(QualifyResult::kApplied, v.Qualify(keep));
  EXPECT_EQ(5u, v.rows());
  ASSERT_TRUE(v.ReadViewLine(0, &text));
  EXPECT_EQ("row 7", ParseViewRow(text.data(), text.size()).field[8]);
  // A qualification that keeps no row.
  t.Add(1, kEQ, "NOBODY");
  // The criterion on column 1 joins the one on column 7. Keeping nothing still counts as applied,
  // not as a failure.
  ASSERT_EQ(QualifyResult::kApplied, v.Qualify(keep));
  EXPECT_EQ(0u, v.rows());
  EXPECT_FALSE(v.ReadViewLine(0, &text));
  // Loading the file again forgets the qualification.
  ASSERT_EQ(LoadResult::kLoaded, v.Load(file));
  EXPECT_EQ(100u, v.rows());
  EXPECT_FALSE(v.qualified());
}

// ---- print layout and Save As ----

TEST(ViewReport, RowsToOutputAndPages) {
  RowRange all = RowsToOutput(130, false, 0, 0);
  EXPECT_EQ(0u, all.first);
  EXPECT_EQ(129u, all.last);
  RowRange sel = RowsToOutput(130, true, 4, 2);  // rows 5 to 3 (1-based): 3, 4 and 5
  EXPECT_EQ(2u, sel.first);
  EXPECT_EQ(4u, sel.last);
  // Since last is inclusive, first and last cannot express "no rows"; the flag does.
  EXPECT_TRUE(RowsToOutput(0, false, 0, 0).empty);
  // Four lines of the page are not available to rows: 60 - 4 = 56. The 130 rows then need 56 + 56
  // + 18, three pages.
  EXPECT_EQ(56, RowsPerPage(60));
  EXPECT_EQ(3u, PageCount(130, 60));
  EXPECT_EQ(1, RowsPerPage(3));  // a tiny page still makes progress

  Scratch s;
  AuditView v(s.Paths());
  ASSERT_EQ(LoadResult::kLoaded, v.Load(s.Write("p.cdf", Rows(130))));
  ColumnSettings set = SettingsFromOrder({0, 8});
  std::vector<PageLine> lines;
  std::vector<std::size_t> perPage;
  for (std::uint32_t p = 0; p < 3; ++p) {
    ASSERT_TRUE(PageLines(v, set, all, 60, p, &lines));
    perPage.push_back(lines.size() - 2);
    EXPECT_EQ("PIDName  Activity Text", lines[0].text);
    EXPECT_EQ(2, lines[2].line);
  }
  EXPECT_EQ((std::vector<std::size_t>{56, 56, 18}), perPage);
  ASSERT_TRUE(PageLines(v, set, all, 60, 2, &lines));
  EXPECT_EQ(19, lines.back().line);
  EXPECT_NE(std::string::npos, lines.back().text.find("row 129"));
  // A page past the end is no error. The vector still holds the third page before this call, so it
  // also shows that old lines are cleared.
  ASSERT_TRUE(PageLines(v, set, all, 60, 3, &lines));
  EXPECT_TRUE(lines.empty());
}

TEST(ViewReport, TextReportOfTheSelection) {
  Scratch s;
  AuditView v(s.Paths());
  ASSERT_EQ(LoadResult::kLoaded, v.Load(s.Write("t.cdf", Rows(10))));
  std::string out = s.Path("r.TXT");
  // Binary mode keeps the CR LF pairs exactly as the writer put them.
  std::FILE* f = std::fopen(out.c_str(), "wb");
  ASSERT_TRUE(WriteTextReport(v, SettingsFromOrder({0, 8}), RowsToOutput(10, true, 4, 2), f));
  std::fclose(f);
  std::string want =
      "PIDName  Activity Text\r\n"
      "________ " +
      std::string(80, '_') + " \r\n";
  for (int r : {2, 3, 4}) {
    std::string text = "row " + std::to_string(r);
    // The user takes 8 characters and a blank, the text 80 and a blank. Unlike the heading, rows
    // keep their trailing blanks.
    want += "U        " + text + std::string(81 - text.size(), ' ') + "\r\n";
  }
  EXPECT_EQ(want, Scratch::Read(out));
}

TEST(ViewReport, DifHoldsEveryLineEvenUnderAQualification) {
  Scratch s;
  AuditView v(s.Paths());
  std::string rows = Rows(3);
  // The bare quote stays in the field because neither a comma nor a control character follows it.
  rows += CdfRow({"Q\"T", "", "", "", "", "", "1", "CMD", std::string(100, 'L')});
  ASSERT_EQ(LoadResult::kLoaded, v.Load(s.Write("d.cdf", rows)));
  // This filter rejects every row, so all four tuples found below must come from the unfiltered
  // file.
  ASSERT_EQ(QualifyResult::kApplied, v.Qualify([](const char*, std::size_t) { return false; }));
  ASSERT_EQ(0u, v.rows());
  std::string out = s.Path("d.DIF");
  std::FILE* f = std::fopen(out.c_str(), "wb");
  FileStamp stamp{true, 2026, 12, 25, 9, 5, 7};
  ASSERT_TRUE(WriteDif(v, true, stamp, f));
  std::fclose(f);
  std::string dif = Scratch::Read(out);
  // Position 0 means that the file starts with this header. The tuple count is followed by blanks
  // up to four characters.
  EXPECT_EQ(0u, dif.find("TABLE\r\n0,1\r\n\"Audit account at 09:05:07 on 12/25/2026\"\r\n"
                         "VECTORS\r\n0,14\r\n\"\"\r\nTUPLES\r\n0,4   "
                         "\r\n\"\"\r\nLABEL\r\n1,1\r\n\"User PID\"\r\n"));
  EXPECT_NE(std::string::npos, dif.find("LABEL\r\n14,1\r\n\"Elapsed\"\r\n"));
  EXPECT_NE(std::string::npos,
            dif.find("COMMENT\r\n1,1\r\n\"The Primary ID (PID) of the logged-on user\"\r\n"));
  EXPECT_NE(std::string::npos, dif.find("SIZE\r\n9,160\r\n\"\"\r\n"));
  EXPECT_NE(std::string::npos, dif.find("\"Q\"\"T\""));  // inner quote doubled
  EXPECT_NE(std::string::npos, dif.find("\"" + std::string(80, 'L') + "\"\r\n"));  // cut to 80
  EXPECT_EQ(std::string::npos, dif.find(std::string(81, 'L')));
  // Every tuple begins with one BOT, and no test row contains that text, so the occurrences count
  // the tuples written.
  EXPECT_EQ(4u, [&] {
    std::size_t n = 0;
    for (std::size_t at = dif.find("BOT"); at != std::string::npos; at = dif.find("BOT", at + 1))
      ++n;
    return n;
  }());
  // The end mark is 4 + 2 + 3 + 2 = 11 bytes long and must be the last thing in the file.
  EXPECT_EQ(dif.size() - 11, dif.rfind("-1,0\r\nEOD\r\n"));
  // Without labels: no LABEL, COMMENT or SIZE items.
  f = std::fopen(out.c_str(), "wb");
  ASSERT_TRUE(WriteDif(v, false, FileStamp{}, f));
  std::fclose(f);
  dif = Scratch::Read(out);
  EXPECT_EQ(std::string::npos, dif.find("LABEL"));
  // A default FileStamp gives this fixed time and date in the title.
  EXPECT_NE(std::string::npos, dif.find("at 00:00:00 on 01/01/1991"));
}

TEST(ViewReport, TypeExtensions) {
  // Types 1, 2 and 3 stand for CDF, DIF and TXT. A dot in a directory name is not an extension,
  // and an extension already there is kept with its case.
  EXPECT_EQ("report.TXT", WithTypeExtension("report", 3));
  EXPECT_EQ("C:\\my.dir\\report.DIF", WithTypeExtension("C:\\my.dir\\report", 2));
  EXPECT_EQ("out.cdf", WithTypeExtension("out.cdf", 1));
  EXPECT_EQ("a.CDF", WithTypeExtension("a", 1));
}

}  // namespace

// Kernel message 260 ends the start-up without an active configuration, and after a failed
// reading of the audit settings (code 27) while the kernel is present (KsvPresent nonzero).
TEST(BrowserStart, RefusedFromTable) {
  // The rows cover all eight combinations of the three inputs. Without an active configuration the
  // other two do not matter.
  struct Case {
    bool configActive, auditInfoRead, kernelPresent, refused;
  } cases[] = {
      {true, true, true, false},  {true, false, true, true},  {true, false, false, false},
      {true, true, false, false}, {false, true, true, true},  {false, false, false, true},
      {false, false, true, true}, {false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.configActive << c.auditInfoRead << c.kernelPresent);
    EXPECT_EQ(BrowserStartRefused(c.configActive, c.auditInfoRead, c.kernelPresent), c.refused);
  }
}
