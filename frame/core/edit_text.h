// Text prepared for a multi-line edit box.
#pragma once
#include <cstddef>
#include <string>

namespace frame {

// Where a file's text starts when it is loaded into the edit box: a text of more than limit
// bytes is loaded from its last limit bytes, starting just after the first blank line
// ("\r\n\r\n") in that stretch (from the start of the stretch when it has none).
std::size_t EditLoadStart(const std::string& text, std::size_t limit = 28000);

// True when the text ends with a line feed (an empty text needs no line end either).
bool EndsWithLineEnd(const std::string& text);

// The 1-based line of the first byte in a text file that no text line may hold: NUL and the
// other control bytes below 0x20 except tab, carriage return, line feed, form feed and 0x1A
// (which ReadTextLine handles), and 0x7F. 0 when there is none. Such a byte is refused, never
// inserted: an edit box would end the text at a NUL and join the lines on either side.
std::size_t ControlByteLine(const std::string& bytes);

// The text a file inserts into the edit box: its non-empty lines as ReadTextLine reads them
// (tabs to multiples of 8, at most 508 characters a piece), each followed by CR LF. Stops (and
// gives false) once the text would pass maxChars.
bool EditTextOfFile(const std::string& bytes, std::string* text, std::size_t maxChars);

}  // namespace frame
