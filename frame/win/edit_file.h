// Text files and the main edit box: insert a file line by line, write the edit text to a file
// (replace, append or cancel), and load a long file's end. Messages come from the program's
// string table: 4077, 4080, 4081, 4082 and 4084.
#pragma once
#include <windows.h>

#include <string>

#include "status_code.h"

namespace frame {

// The whole text of a window (an edit box, a control).
std::string WindowText(HWND edit);

// Reads a whole file in binary mode into bytes (appended); false when it cannot be opened or
// read.
bool ReadWholeFile(const char* path, std::string* bytes);

// Appends the file's non-empty lines (tabs to 8, at most 508 characters a piece) after the
// edit text, which is given a line end first. Reports its failure.
suite::StatusCode InsertTextFile(HWND owner, HWND edit, const char* path,
                                 std::uint8_t module = suite::kModuleRules);

// Writes the edit text (with a line end added) to path, asking first when it exists.
// Returns kStatusSuccess, or the failure (reported), or a code with message 4084 when the user
// cancelled. On success the edit box is marked unchanged.
suite::StatusCode WriteEditText(HWND owner, HWND edit, const char* path,
                                std::uint8_t module = suite::kModuleRules);
bool WriteCancelled(suite::StatusCode code);

// Replaces the selection of the edit box with the file's text; a text over 28000 bytes is
// loaded from its end (see EditLoadStart). False when the file cannot be read.
bool LoadTextIntoEdit(const char* path, HWND edit);

}  // namespace frame
