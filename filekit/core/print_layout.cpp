#include "print_layout.h"

#include <algorithm>
#include <cstdio>

#include "filekit_texts.h"
#include "path_utils.h"

namespace filekit {

// Parts of 3, 3 and 3 characters at width 14 leave 5 spare over 2 gaps, so the gaps get 3 and 2
// blanks.
std::string JustifyParts(const std::vector<std::string>& texts, int width) {
  std::size_t total = 0;
  for (const std::string& t : texts) total += t.size();
  if (texts.empty() || total == 0 || width < 0 || total > std::size_t(width)) return "";
  std::size_t spare = std::size_t(width) - total;
  if (texts.size() == 1) return texts[0] + std::string(spare, ' ');
  std::size_t gaps = texts.size() - 1;
  std::string out = texts[0];
  for (std::size_t i = 1; i < texts.size(); ++i) {
    std::size_t gap = spare / gaps + ((i - 1) < spare % gaps ? 1 : 0);
    out += std::string(gap, ' ');
    out += texts[i];
  }
  return out;
}

std::vector<std::string> PageHeader(const std::string& file, int page, const std::string& user,
                                    const std::string& project, int width) {
  // The formats cap the names at 40, 8 and 16 characters, so these buffers hold any input. The
  // first line needs at least 57 columns (46 + 11); below that JustifyParts returns "".
  char a[128], b[64], c[64], d[64];
  std::snprintf(a, sizeof a, Text(kTxtHeaderFile), file.c_str());
  std::snprintf(b, sizeof b, Text(kTxtHeaderPage), page);
  std::snprintf(c, sizeof c, Text(kTxtHeaderUser), user.c_str());
  std::snprintf(d, sizeof d, Text(kTxtHeaderProject), project.c_str());
  return {JustifyParts({a, b}, width), JustifyParts({c, d}, width),
          std::string(std::size_t(std::max(0, width)), '-')};
}

int HeaderWidth(int physicalWidth, int offset, int widestBold) {
  // Guards the division below against a zero width.
  if (widestBold <= 0) return 0;
  int w = (physicalWidth - 2 * offset) / widestBold - 1;
  return std::clamp(w, 0, 255);
}

PageReader::PageReader(const std::uint8_t* data, std::size_t size, int charsPerLine,
                       int linesPerPage)
    : data_(data),
      size_(data ? size : 0),
      chars_(std::clamp(charsPerLine, 1, 510)),
      limit_(std::max(kFirstBodyLine + 1, linesPerPage - 6)) {}

bool PageReader::NextPage(std::vector<Line>& lines) {
  lines.clear();
  if (AtEnd() && !first_) return false;
  first_ = false;
  int position = kFirstBodyLine;
  while (position < limit_ && !AtEnd()) {
    char text[512];
    frame::TextLine line =
        frame::ReadTextLine(data_ + pos_, size_ - pos_, text, std::size_t(chars_) + 1, 8);
    if (line.consumed == 0) {
      ++pos_;  // a byte that cannot be taken (a tab wider than the line) is passed over
      continue;
    }
    pos_ += line.consumed;
    if (line.length > 0) {
      std::string shown(text, line.length);
      // Control bytes are not sent to the printer.
      for (char& ch : shown)
        if (static_cast<unsigned char>(ch) < 0x20) ch = '.';
      lines.push_back({position++, shown});
    }
    if (line.terminator == '\f') break;
  }
  return true;
}

}  // namespace filekit
