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

// Every data file the programs read (rule files, user lists, help and response files) goes
// through ReadDataFile: only a disk file is opened (a device such as AUX, NUL or COM1, a pipe or
// a directory is refused without being opened, so nothing waits for ever), and a file larger
// than maxBytes is refused before anything is read.
// OpenDataFile opens a data file for reading: INVALID_HANDLE_VALUE for anything but a disk file.
HANDLE OpenDataFile(const char* path);
enum class ReadResult { kRead, kCannotOpen, kTooLarge, kReadError };
constexpr std::size_t kMaxDataFile = std::size_t(64) << 20;
ReadResult ReadDataFile(const char* path, std::string* bytes, std::size_t maxBytes = kMaxDataFile);

// ReadDataFile into bytes (appended); false on any failure.
bool ReadWholeFile(const char* path, std::string* bytes);

// Appends the file's non-empty lines (tabs to 8, at most 508 characters a piece) after the
// edit text, which is given a line end first, with one insertion. Reports its failure: 4077
// when the file cannot be opened (or is no disk file), 24105 with the line number when it holds
// a NUL or another control byte, 4080 when the text does not fit the edit box; after a failure
// the edit box is as it was.
frame::StatusCode InsertTextFile(HWND owner, HWND edit, const char* path,
                                 std::uint8_t module = frame::kModuleRules);

// Writes the edit text (with a line end added) to path, asking first when it exists (Yes
// replaces, No appends). Either way the file gets its whole new content through FileReplace, so
// a failure or a kill leaves the old file as it was; the kernel's own files are refused (4077).
// Returns kStatusSuccess, or the failure (reported), or a code with message 4084 when the user
// cancelled. On success the edit box is marked unchanged.
frame::StatusCode WriteEditText(HWND owner, HWND edit, const char* path,
                                std::uint8_t module = frame::kModuleRules);
bool WriteCancelled(frame::StatusCode code);

// Replaces the selection of the edit box with the file's text; a text over 28000 bytes is
// loaded from its end (see EditLoadStart). False when the file cannot be read.
bool LoadTextIntoEdit(const char* path, HWND edit);

}  // namespace frame
