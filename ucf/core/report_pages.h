// The pages of a printed configuration report: the report text read line by line (at most 127
// characters a line, the line end removed); a line that begins with a form feed ends the page
// and is not drawn; every other line is drawn on the next line of the page, an empty line as one
// blank. A page also ends when it holds the printer's lines per page, so a report without form
// feeds prints whole.
#pragma once

#include <string>
#include <vector>

namespace ucf {

constexpr size_t kReportLineMax = 127;

using ReportPage = std::vector<std::string>;
// The pages, at most `linesPerPage` lines each (0 or less: pages end only at form feeds); the
// last one possibly empty (the closing page end adds no page then).
std::vector<ReportPage> ReportPages(const std::string& text, int linesPerPage = 0);
// The number of characters of the widest line of the pages (the columns the printer must fit).
size_t WidestLine(const std::vector<ReportPage>& pages);

}  // namespace ucf
