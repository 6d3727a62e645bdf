// Text prepared for a multi-line edit box.
#pragma once
#include <cstddef>
#include <string>

namespace suite {

// Where a file's text starts when it is loaded into the edit box: a text of more than limit
// bytes is loaded from its last limit bytes, starting just after the first blank line
// ("\r\n\r\n") in that stretch (from the start of the stretch when it has none).
std::size_t EditLoadStart(const std::string& text, std::size_t limit = 28000);

// True when the text ends with a line feed (an empty text needs no line end either).
bool EndsWithLineEnd(const std::string& text);

}  // namespace suite
