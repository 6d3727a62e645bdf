// Secure print: the page header (file, page, user, project), the justification of its parts
// and the paging of a file's text. Pure code.
//
// A page: line positions 0 to 4 hold the header (positions 1 to 3 printed in bold, 0 and 4
// empty); body lines from position 5 on. The page ends at a form feed, when the position
// reaches lines per page - 6, at the end of the file, or on a cancel. Empty lines print nothing
// and take no position; tabs expand to columns of 8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace filekit {

// The texts spread over exactly width characters: the spare width divided among the gaps
// (the first spare mod gaps gaps one blank more), a single text padded after it. "" when the
// texts are empty or longer than the width.
std::string JustifyParts(const std::vector<std::string>& texts, int width);

// The three header lines of a page.
std::vector<std::string> PageHeader(const std::string& file, int page, const std::string& user,
                                    const std::string& project, int width);

// Header width from the printer: (physical width - 2 x offset) / widest bold character - 1,
// at most 255 (and never below 0).
int HeaderWidth(int physicalWidth, int offset, int widestBold);

constexpr int kFirstBodyLine = 5;

// Reads the body of a file page by page.
class PageReader {
 public:
  PageReader(const std::uint8_t* data, std::size_t size, int charsPerLine, int linesPerPage);

  struct Line {
    int position = 0;
    std::string text;
  };
  // The body lines of the next page; false when the file has nothing more (no page is begun
  // for it, except the first page of an empty file).
  bool NextPage(std::vector<Line>& lines);
  // True once the whole file was read.
  bool AtEnd() const { return pos_ >= size_; }
  // Lines per page that bound the body: at least one body line per page.
  int BodyLimit() const { return limit_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int chars_;
  int limit_;
  bool first_ = true;
};

}  // namespace filekit
