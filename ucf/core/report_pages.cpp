/*
 * Cuts report text into pages of drawable lines in one forward pass, opening a new page at each
 * form feed line.
 */
#include "report_pages.h"

namespace ucf {

std::vector<ReportPage> ReportPages(const std::string& text) {
  std::vector<ReportPage> pages(1);
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    bool ended = end != std::string::npos;
    if (!ended) end = text.size();
    // A reader of 127 characters takes a longer line in pieces.
    size_t lineEnd = end - i > kReportLineMax ? i + kReportLineMax : end;
    std::string line = text.substr(i, lineEnd - i);
    // A cut line keeps its line end for the last piece, so 130 characters give 127 and 3.
    i = lineEnd == end ? end + (ended ? 1 : 0) : lineEnd;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '\f') {
      pages.emplace_back();
      continue;
    }
    pages.back().push_back(line.empty() ? std::string(" ") : line);
  }
  return pages;
}

}  // namespace ucf
