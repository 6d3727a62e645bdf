// Path utilities shared by the programs' file handling: wildcard matching, the name part of a
// path, and text-line reading with tab expansion.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace frame {

// "?" matches any one character, "*" any run of characters (none included); every other
// character matches itself exactly (callers upper-case both sides).
bool MatchPattern(const char* pattern, const char* name);

// The name and extension of a path: what follows the last "\\", "/" or ":".
std::string NameOfPath(const std::string& path);

// The path with `extension` (".DRT") added when its name part has no ".".
std::string WithDefaultExtension(const std::string& path, const char* extension);

// The drive and directory of a path, with its trailing separator ("" when it has none).
std::string DirectoryOfPath(const std::string& path);

// True when the text holds "*" or "?".
bool HasWildcard(const std::string& text);

// One text line from bytes at the current position of a file.
//  - at most min(size, 511) bytes are looked at;
//  - a tab becomes blanks up to the next multiple of tabWidth;
//  - carriage returns are dropped;
//  - a line feed, form feed or 0x1A ends the line and is the terminator;
//  - a line cut by the limit, or a last line without terminator, reports a line feed;
//  - at the end of the file (no bytes) the terminator is 0.
// The text written to out never passes outSize - 1 characters and is NUL-terminated.
struct TextLine {
  std::size_t length = 0;    // characters written to out
  std::size_t consumed = 0;  // bytes used: the file position moves on by this much
  int terminator = 0;        // '\n', '\f', 0x1A, or 0 at the end of the file
};
TextLine ReadTextLine(const std::uint8_t* data, std::size_t available, char* out,
                      std::size_t outSize, int tabWidth);

}  // namespace frame
