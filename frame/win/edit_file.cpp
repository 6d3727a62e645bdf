#include "edit_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data_file.h"
#include "edit_text.h"
#include "file_dialog_ids.h"
#include "file_replace.h"
#include "frame.h"
#include "path_utils.h"

namespace frame {
namespace {

constexpr UINT kCannotOpen = 4077, kCannotInsert = 4080, kNoMemory = 4081, kWriteError = 4082,
               kReplaceQuestion = 4084;

int Report(HWND owner, UINT id, std::uint8_t severity, std::uint8_t module, UINT style = MB_OK) {
  return ReportStatus(G().instance, owner, frame::MakeStatus(std::uint16_t(id), severity, module),
                      0, kArgNone, style, nullptr);
}

// EM_REPLACESEL overwrites a selection, so an empty one at the end is what turns it into an
// append.
void CaretToEnd(HWND edit) {
  int n = GetWindowTextLengthA(edit);
  SendMessageA(edit, EM_SETSEL, WPARAM(n), LPARAM(n));
}

// Inserts text at the caret; false when the edit box refused it (its text limit).
bool Insert(HWND edit, const char* text) {
  // The message reports no failure, so the growth in length tells whether all the text went in.
  // This holds for an empty selection; replaced text would make the growth smaller.
  int before = GetWindowTextLengthA(edit);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  return GetWindowTextLengthA(edit) - before == int(std::strlen(text));
}

}  // namespace

std::string WindowText(HWND edit) {
  int n = GetWindowTextLengthA(edit);
  std::string text(std::size_t(n) + 1, '\0');
  GetWindowTextA(edit, text.data(), n + 1);
  text.resize(std::size_t(n));
  return text;
}

HANDLE OpenDataFile(const char* path) {
  // The name is examined first: opening a device (a serial port) could wait for ever.
  if (!path || ksvfile::KindOf(path) != ksvfile::FileKind::kDisk) return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // The open handle is checked too, in case a name that passed as a disk file opened something
  // else.
  if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Appends to bytes, which stays untouched when the file cannot be opened or is too large. After a
// read error it holds the part read so far.
ReadResult ReadDataFile(const char* path, std::string* bytes, std::size_t maxBytes) {
  HANDLE file = OpenDataFile(path);
  if (file == INVALID_HANDLE_VALUE) return ReadResult::kCannotOpen;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return ReadResult::kCannotOpen;
  }
  if (std::uint64_t(size.QuadPart) > maxBytes) {
    CloseHandle(file);
    return ReadResult::kTooLarge;
  }
  std::size_t start = bytes->size();
  bytes->resize(start + std::size_t(size.QuadPart));
  std::size_t have = 0;
  bool ok = true;
  // Reads at most 1 MiB a call. Getting 0 bytes before the measured size is an error, which also
  // ends the loop if the file shrank meanwhile; an empty file skips the loop and succeeds.
  while (ok && have < std::size_t(size.QuadPart)) {
    DWORD got = 0;
    DWORD want = DWORD(std::min<std::size_t>(std::size_t(size.QuadPart) - have, 1u << 20));
    ok = ReadFile(file, &(*bytes)[start + have], want, &got, nullptr) != 0 && got > 0;
    have += got;
  }
  CloseHandle(file);
  bytes->resize(start + have);
  return ok ? ReadResult::kRead : ReadResult::kReadError;
}

bool ReadWholeFile(const char* path, std::string* bytes) {
  return ReadDataFile(path, bytes) == ReadResult::kRead;
}

frame::StatusCode InsertTextFile(HWND owner, HWND edit, const char* path, std::uint8_t module) {
  auto fail = [&](UINT id) {
    Report(owner, id, frame::kSevError, module);
    return frame::MakeStatus(std::uint16_t(id), frame::kSevError, module);
  };
  std::string data;
  ReadResult read = ReadDataFile(path, &data);
  // A file too large to read cannot fit an edit box either.
  if (read == ReadResult::kTooLarge) return fail(kCannotInsert);
  if (read != ReadResult::kRead) return fail(kCannotOpen);
  if (std::size_t line = frame::ControlByteLine(data)) {
    std::uint32_t number = std::uint32_t(line);
    ReportStatus(G().instance, owner,
                 frame::MakeStatus(IDS_FD_CONTROL_BYTE, frame::kSevError, module), 0, kArgNumber,
                 MB_OK, &number);
    return frame::MakeStatus(IDS_FD_CONTROL_BYTE, frame::kSevError, module);
  }
  // The whole text goes in with one insertion at the end, and only when all of it fits the
  // edit box's limit (as many line-by-line insertions would have stopped at that limit).
  std::string current = WindowText(edit);
  std::size_t limit = std::size_t(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
  std::size_t room = limit > current.size() ? limit - current.size() : 0;
  std::string text = frame::EndsWithLineEnd(current) ? "" : "\r\n";
  if (text.size() > room || !frame::EditTextOfFile(data, &text, room)) return fail(kCannotInsert);
  CaretToEnd(edit);
  if (!Insert(edit, text.c_str())) {
    // Whatever part went in comes out again: a failed insertion changes nothing.
    SetWindowTextA(edit, current.c_str());
    CaretToEnd(edit);
    return fail(kCannotInsert);
  }
  return frame::kStatusSuccess;
}

bool WriteCancelled(frame::StatusCode code) {
  return frame::StatusMessage(code) == kReplaceQuestion;
}

frame::StatusCode WriteEditText(HWND owner, HWND edit, const char* path, std::uint8_t module) {
  bool append = false;
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    int answer = Report(owner, kReplaceQuestion, frame::kSevWarning, module, MB_YESNOCANCEL);
    if (answer == IDCANCEL) return frame::MakeStatus(kReplaceQuestion, frame::kSevInfo, module);
    append = answer == IDNO;
  }
  auto fail = [&](UINT id) {
    Report(owner, id, frame::kSevError, module);
    return frame::MakeStatus(std::uint16_t(id), frame::kSevError, module);
  };
  std::string text;
  try {
    // Appending writes the old text and the new one as the file's next whole content.
    if (append && ReadDataFile(path, &text) != ReadResult::kRead) return fail(kCannotOpen);
    std::string added = WindowText(edit);
    if (!frame::EndsWithLineEnd(added) || added.empty()) added += "\r\n";
    text += added;
  } catch (const std::bad_alloc&) {
    return fail(kNoMemory);
  }
  // The file is replaced whole, through its temporary: a failure leaves the old file as it was.
  WriteResult written = ReplaceFileWhole(path, text);
  if (written == WriteResult::kRefused || written == WriteResult::kCannotCreate)
    return fail(kCannotOpen);
  if (written != WriteResult::kOk) return fail(kWriteError);
  SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
  return frame::kStatusSuccess;
}

bool LoadTextIntoEdit(const char* path, HWND edit) {
  std::string data;
  if (!ReadWholeFile(path, &data)) return false;
  std::size_t start = frame::EditLoadStart(data);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(data.c_str() + start));
  return true;
}

}  // namespace frame
