/*
 * Turns the rows of a view into printed pages, a text report or a DIF file. For the first two,
 * RowsToOutput picks the range, and each row is read from the view, parsed and laid out by the
 * column settings. WriteDif takes neither range nor settings and walks every row of the file with
 * all its columns. Both file writers gather output in a string and write it out whenever it passes
 * 1 MiB, which bounds the memory a long log takes.
 */
#include "view_report.h"

#include <cstring>

#include "view_row.h"
#include "view_texts.h"

namespace logview {

RowRange RowsToOutput(std::uint32_t rows, bool selection, std::uint32_t anchorRow,
                      std::uint32_t endRow) {
  RowRange r;
  if (rows == 0) return r;
  if (!selection) {
    r.first = 0;
    r.last = rows - 1;
  } else {
    // The selection may have been made upwards, so the ends are sorted. With 10 rows, anchor 12
    // and end 5 give rows 5 to 9.
    r.first = anchorRow < endRow ? anchorRow : endRow;
    r.last = anchorRow < endRow ? endRow : anchorRow;
    // Here first and last are already set but empty is still true, so callers must test empty and
    // not the bounds.
    if (r.first >= rows) return r;
    if (r.last >= rows) r.last = rows - 1;
  }
  r.empty = false;
  return r;
}

int RowsPerPage(int linesPerPage) { return linesPerPage - 4 > 0 ? linesPerPage - 4 : 1; }

std::uint32_t PageCount(std::uint32_t rowCount, int linesPerPage) {
  std::uint32_t per = static_cast<std::uint32_t>(RowsPerPage(linesPerPage));
  // Rounds up: at 66 lines a page holds 62 rows, so 125 rows need (125 + 61) / 62 = 3 pages, and 0
  // rows need none.
  return (rowCount + per - 1) / per;
}

bool PageLines(AuditView& view, const ColumnSettings& settings, const RowRange& range,
               int linesPerPage, std::uint32_t page, std::vector<PageLine>* out) {
  out->clear();
  if (range.empty) return true;
  std::uint32_t per = static_cast<std::uint32_t>(RowsPerPage(linesPerPage));
  // 64 bits keep a large page number from wrapping back into the range. With a range from row 10
  // and 62 rows a page, page 1 starts at row 72.
  std::uint64_t first = std::uint64_t(range.first) + std::uint64_t(page) * per;
  // A page past the end is not an error: it succeeds with no lines, not even the heading.
  if (first > range.last) return true;
  out->push_back({0, ReportHeading(settings)});
  out->push_back({1, ReportUnderline(settings)});
  std::string text;
  int line = 2;
  for (std::uint64_t row = first; row <= range.last && row < first + per; ++row, ++line) {
    if (!view.ReadViewLine(static_cast<std::uint32_t>(row), &text)) return false;
    out->push_back({line, ReportRow(ParseViewRow(text.data(), text.size()), settings)});
  }
  return true;
}

bool WriteTextReport(AuditView& view, const ColumnSettings& settings, const RowRange& range,
                     std::FILE* out) {
  std::string all = ReportHeading(settings) + "\r\n" + ReportUnderline(settings) + "\r\n";
  std::string text;
  bool ok = true;
  if (!range.empty) {
    // The 64-bit counter lets the loop end even when last is the largest 32-bit value.
    for (std::uint64_t row = range.first; row <= range.last; ++row) {
      if (!view.ReadViewLine(static_cast<std::uint32_t>(row), &text)) {
        // The rows gathered so far are still written below, and the result is then false.
        ok = false;
        break;
      }
      all += ReportRow(ParseViewRow(text.data(), text.size()), settings);
      all += "\r\n";
      if (all.size() > (1u << 20)) {
        if (std::fwrite(all.data(), 1, all.size(), out) != all.size()) return false;
        all.clear();
      }
    }
  }
  if (std::fwrite(all.data(), 1, all.size(), out) != all.size()) return false;
  return ok && std::fflush(out) == 0;
}

std::string DifTime(const FileStamp& s) {
  char buf[32];
  if (!s.known) return "00:00:00";
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s.hour, s.minute, s.second);
  return buf;
}

std::string DifDate(const FileStamp& s) {
  char buf[32];
  if (!s.known) return "01/01/1991";
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", s.month, s.day, s.year);
  return buf;
}

namespace {

// A DIF string value: quoted, an inner double quote doubled.
void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += "\"\r\n";
}

// Lines end with CR LF, as a text-mode write gives them.
void AppendLines(std::string& out, const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
}

}  // namespace

bool WriteDif(AuditView& view, bool withLabels, const FileStamp& stamp, std::FILE* out) {
  std::string all;
  AppendLines(all, "TABLE\n0,1\n");
  AppendQuoted(all, "Audit account at " + DifTime(stamp) + " on " + DifDate(stamp));
  // The 14 here is the number of columns and must agree with kColumnCount, which drives the loops
  // below.
  AppendLines(all, "VECTORS\n0,14\n\"\"\nTUPLES\n0,");
  // The tuple count: the rows of the file, known from its index before the rows are written.
  char count[16];
  // Left-aligned in at least four characters, so 37 is written as "37" and two blanks.
  std::snprintf(count, sizeof count, "%-4u", view.allRows());
  all += count;
  AppendLines(all, "\n\"\"\n");
  if (withLabels) {
    char head[32];
    for (int c = 0; c < kColumnCount; ++c) {
      std::snprintf(head, sizeof head, "LABEL\n%d,1\n", c + 1);
      AppendLines(all, head);
      AppendQuoted(all, Column(c).difLabel);
    }
    for (int c = 0; c < kColumnCount; ++c) {
      std::snprintf(head, sizeof head, "COMMENT\n%d,1\n", c + 1);
      AppendLines(all, head);
      AppendQuoted(all, ViewText(static_cast<std::uint16_t>(kTxtDifComment + c)));
    }
    for (int c = 0; c < kColumnCount; ++c) {
      std::snprintf(head, sizeof head, "SIZE\n%d,%d\n\"\"\n", c + 1, Column(c).difSize);
      AppendLines(all, head);
    }
  }
  AppendLines(all, "DATA\n0,0\n\"\"\n");
  bool writeFailed = false;
  // Every row becomes one tuple: a BOT marker, then its 14 fields as strings, numbers and dates
  // included.
  bool ok = view.ForEachRowOfFile([&](const char* text, std::size_t length) {
    ViewRow row = ParseViewRow(text, length);
    all += "-1,0\r\nBOT\r\n";
    for (int c = 0; c < kColumnCount; ++c) {
      all += "1,0\r\n";
      AppendQuoted(all, row.field[c]);
    }
    if (all.size() > (1u << 20)) {
      if (std::fwrite(all.data(), 1, all.size(), out) != all.size()) {
        // Kept apart from ok so that a failed write returns at once, while a failed row walk still
        // gets the end marker before the result is false.
        writeFailed = true;
        return false;
      }
      all.clear();
    }
    return true;
  });
  if (writeFailed) return false;
  AppendLines(all, "-1,0\nEOD\n");
  if (std::fwrite(all.data(), 1, all.size(), out) != all.size()) return false;
  return ok && std::fflush(out) == 0;
}

std::string WithTypeExtension(const std::string& name, int type) {
  // Only the part after the last separator is searched, so a dot in a directory name does not
  // count: "C:\LOG.DIR\JAN" with type 2 becomes "C:\LOG.DIR\JAN.DIF".
  std::size_t part = name.find_last_of("\\/:");
  std::size_t from = part == std::string::npos ? 0 : part + 1;
  if (name.find('.', from) != std::string::npos) return name;
  static const char* const kExt[] = {"", ".CDF", ".DIF", ".TXT"};
  return name + (type >= 1 && type <= 3 ? kExt[type] : "");
}

}  // namespace logview
