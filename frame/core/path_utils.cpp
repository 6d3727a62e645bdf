/*
 * Splits paths at their last separator and reads text lines one at a time from a byte buffer. The
 * path helpers work on the string alone and never ask the disk. ReadTextLine keeps no position of
 * its own: the caller moves on by the consumed count before the next call.
 */
#include "path_utils.h"

#include <algorithm>

#include "wildcard.h"

namespace frame {

bool MatchPattern(const char* pattern, const char* name) {
  return ksvlayout::WildcardMatch(pattern, name, false);
}

std::string NameOfPath(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string WithDefaultExtension(const std::string& path, const char* extension) {
  // Only the name part is searched, so the dot in C:\A.DIR\site1 does not count and the extension
  // is added.
  return NameOfPath(path).find('.') == std::string::npos ? path + extension : path;
}

std::string DirectoryOfPath(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

TextLine ReadTextLine(const std::uint8_t* data, std::size_t available, char* out,
                      std::size_t outSize, int tabWidth) {
  TextLine line;
  if (outSize == 0) return line;
  out[0] = '\0';
  if (available == 0 || !data) return line;  // end of file: terminator 0
  std::size_t limit = std::min<std::size_t>({available, outSize, 511});
  if (tabWidth <= 0) tabWidth = 1;
  std::size_t room = outSize - 1;
  std::size_t i = 0;
  for (; i < limit; ++i) {
    std::uint8_t c = data[i];
    if (c == '\n' || c == '\f' || c == 0x1A) {
      line.terminator = c;
      line.consumed = i + 1;
      out[line.length] = '\0';
      return line;
    }
    if (c == '\r') continue;
    if (c == '\t') {
      // With length 3 and tabWidth 8 this gives (3 / 8 + 1) * 8 = 8, so five blanks follow.
      std::size_t next = (line.length / tabWidth + 1) * tabWidth;
      if (next > room) break;
      while (line.length < next) out[line.length++] = ' ';
      continue;
    }
    if (line.length >= room) break;
    out[line.length++] = char(c);
  }
  line.terminator = '\n';
  // i is the first byte not used, so a character or tab that found no room is left for the next
  // read.
  line.consumed = i;
  out[line.length] = '\0';
  return line;
}

}  // namespace frame
