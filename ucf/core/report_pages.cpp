#include "report_pages.h"

namespace ucf {

std::vector<ReportPage> ReportPages(const std::string& text, int linesPerPage) {
  std::vector<ReportPage> pages(1);
  const size_t perPage = linesPerPage > 0 ? static_cast<size_t>(linesPerPage) : 0;
  bool fullPageEnded = false;  // the page on top was begun because the previous one was full
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    bool ended = end != std::string::npos;
    if (!ended) end = text.size();
    // A reader of 127 characters takes a longer line in pieces.
    size_t lineEnd = end - i > kReportLineMax ? i + kReportLineMax : end;
    std::string line = text.substr(i, lineEnd - i);
    i = lineEnd == end ? end + (ended ? 1 : 0) : lineEnd;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '\f') {
      // A form feed right after a full page has nothing left to end.
      if (!(fullPageEnded && pages.back().empty())) pages.emplace_back();
      fullPageEnded = false;
      continue;
    }
    if (perPage > 0 && pages.back().size() == perPage) {
      pages.emplace_back();
      fullPageEnded = true;
    }
    pages.back().push_back(line.empty() ? std::string(" ") : line);
  }
  return pages;
}

size_t WidestLine(const std::vector<ReportPage>& pages) {
  size_t widest = 0;
  for (const ReportPage& page : pages) {
    for (const std::string& line : page) widest = line.size() > widest ? line.size() : widest;
  }
  return widest;
}

}  // namespace ucf
