// Print and Save As of the view: the rows to output, the page layout of a print, and the writers
// of the text report and the DIF file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "audit_view.h"
#include "view_columns.h"

namespace logview {

// Rows to output: with a selection the rows from the smaller of its anchor and end rows to the
// larger (both included), clamped to the view; without one every row. first > last: none.
struct RowRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool empty = true;
};
RowRange RowsToOutput(std::uint32_t rows, bool selection, std::uint32_t anchorRow,
                      std::uint32_t endRow);

// A page holds the heading on line 0, the underline on line 1 and rows on lines 2 to L - 3: L - 4
// rows (at least 1 on a printer too small for that).
int RowsPerPage(int linesPerPage);
std::uint32_t PageCount(std::uint32_t rowCount, int linesPerPage);

// What a page writer draws: the lines of one page, each with its line number.
struct PageLine {
  int line;
  std::string text;
};
// The lines of page p (0-based) of the rows in range.
bool PageLines(AuditView& view, const ColumnSettings& settings, const RowRange& range,
               int linesPerPage, std::uint32_t page, std::vector<PageLine>* out);

// The text report: heading, underline and each row, each followed by CR LF. False when a row
// cannot be read or the file cannot be written (a partly written file stays).
bool WriteTextReport(AuditView& view, const ColumnSettings& settings, const RowRange& range,
                     std::FILE* out);

// The date and time of the viewed file's directory entry, for the DIF title.
struct FileStamp {
  bool known = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The DIF file of every row of the viewed file (all rows, also under a qualification), with or
// without the label, comment and size items.
bool WriteDif(AuditView& view, bool withLabels, const FileStamp& stamp, std::FILE* out);
// "hh:mm:ss" and "mm/dd/yyyy" of the stamp ("00:00:00" and "01/01/1991" when unknown).
std::string DifTime(const FileStamp& stamp);
std::string DifDate(const FileStamp& stamp);

// A name without '.' gets the extension of its type: 1 ".CDF", 2 ".DIF", 3 ".TXT".
std::string WithTypeExtension(const std::string& name, int type);

}  // namespace logview
