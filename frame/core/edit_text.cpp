#include "edit_text.h"

#include <cstdint>

#include "path_utils.h"

namespace frame {

std::size_t EditLoadStart(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return 0;
  std::size_t tail = text.size() - limit;
  // With 30000 bytes and a limit of 28000 the tail starts at 2000; a blank line found at 2500
  // moves the start to 2504.
  std::size_t blank = text.find("\r\n\r\n", tail);
  return blank == std::string::npos ? tail : blank + 4;
}

bool EndsWithLineEnd(const std::string& text) { return text.empty() || text.back() == '\n'; }

std::size_t ControlByteLine(const std::string& bytes) {
  std::size_t line = 1;
  for (unsigned char c : bytes) {
    if (c == '\n')
      ++line;
    else if ((c < 0x20 && c != '\t' && c != '\r' && c != '\f' && c != 0x1A) || c == 0x7F)
      return line;
  }
  return 0;
}

bool EditTextOfFile(const std::string& bytes, std::string* text, std::size_t maxChars) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t pos = 0;
  char line[512];
  for (;;) {
    TextLine l = ReadTextLine(data + pos, bytes.size() - pos, line, 509, 8);
    if (l.terminator == 0) return true;
    pos += l.consumed;
    if (l.length == 0) continue;
    // The 2 counts the CR LF. On false, the lines added before stay in text.
    if (text->size() + l.length + 2 > maxChars) return false;
    text->append(line, l.length);
    text->append("\r\n");
  }
}

}  // namespace frame
