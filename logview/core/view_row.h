// Rows of the viewed accounting file: parsing a comma-delimited line into its fourteen fields,
// and the texts the screen, the printer and the text report show for them.
//
// Parsing: each field starts after its opening double quote; characters are copied up to a
// double quote followed by a comma (the next field starts after the quote that follows the
// comma) or by a control character or the end (the line's end); a doubled double quote gives
// one. A field is cut to its parsed width. When the rest of the line is two characters or
// fewer the parse ends and the remaining fields stay empty.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "view_columns.h"

namespace logview {

struct ViewRow {
  std::array<std::string, kColumnCount> field;
};

ViewRow ParseViewRow(const char* text, std::size_t length);

// The same parse into fixed buffers (no allocation), up to the field `lastColumn` (0-based)
// only: the row test of a qualification reads only the columns it compares.
struct RowFields {
  char text[kColumnCount][81];
  unsigned char length[kColumnCount];
};
void ParseRowFields(const char* text, std::size_t length, int lastColumn, RowFields* out);

// Screen text of a row: each shown field padded with blanks to width + 1, in display order.
// Control characters show as '.'.
std::string FormatViewLine(const ViewRow& row, const ColumnSettings& settings);
// Screen heading: one blank, then each shown heading padded to width + 1, all padded to 255.
std::string HeadingLine(const ColumnSettings& settings);

// Lines of the print and the text report.
std::string ReportHeading(const ColumnSettings& settings);    // trailing blanks removed
std::string ReportUnderline(const ColumnSettings& settings);  // width underscores and a blank each
inline std::string ReportRow(const ViewRow& row, const ColumnSettings& settings) {
  return FormatViewLine(row, settings);
}

}  // namespace logview
