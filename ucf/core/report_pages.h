// The pages of a printed configuration report: the report text read line by line (at most 127
// characters a line, the line end removed); a line that begins with a form feed ends the page
// and is not drawn; every other line is drawn on the next line of the page, an empty line as one
// blank. The report carries its own form feeds, so pages are not otherwise broken.
#pragma once

#include <string>
#include <vector>

namespace ucf {

constexpr size_t kReportLineMax = 127;

using ReportPage = std::vector<std::string>;
// The pages, the last one possibly empty (the closing page end adds no page then).
std::vector<ReportPage> ReportPages(const std::string& text);

}  // namespace ucf
