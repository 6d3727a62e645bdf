#include "edit_text.h"

namespace suite {

std::size_t EditLoadStart(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return 0;
  std::size_t tail = text.size() - limit;
  std::size_t blank = text.find("\r\n\r\n", tail);
  return blank == std::string::npos ? tail : blank + 4;
}

bool EndsWithLineEnd(const std::string& text) { return text.empty() || text.back() == '\n'; }

}  // namespace suite
