#include "edit_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "edit_text.h"
#include "frame.h"
#include "path_utils.h"

namespace frame {
namespace {

constexpr UINT kCannotOpen = 4077, kCannotInsert = 4080, kNoMemory = 4081, kWriteError = 4082,
               kReplaceQuestion = 4084;

int Report(HWND owner, UINT id, std::uint8_t severity, std::uint8_t module, UINT style = MB_OK) {
  return ReportStatus(G().instance, owner, suite::MakeStatus(std::uint16_t(id), severity, module), 0,
                      kArgNone, style, nullptr);
}

void CaretToEnd(HWND edit) {
  int n = GetWindowTextLengthA(edit);
  SendMessageA(edit, EM_SETSEL, WPARAM(n), LPARAM(n));
}

// Inserts text at the caret; false when the edit box refused it (its text limit).
bool Insert(HWND edit, const char* text) {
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

bool ReadWholeFile(const char* path, std::string* bytes) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[8192];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0)
    bytes->append(buffer, got);
  CloseHandle(file);
  return ok;
}

suite::StatusCode InsertTextFile(HWND owner, HWND edit, const char* path, std::uint8_t module) {
  std::string data;
  if (!ReadWholeFile(path, &data)) {
    Report(owner, kCannotOpen, suite::kSevError, module);
    return suite::MakeStatus(kCannotOpen, suite::kSevError, module);
  }
  CaretToEnd(edit);
  if (!suite::EndsWithLineEnd(WindowText(edit)) && !Insert(edit, "\r\n")) {
    Report(owner, kCannotInsert, suite::kSevError, module);
    return suite::MakeStatus(kCannotInsert, suite::kSevError, module);
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  std::size_t pos = 0;
  char line[512];
  for (;;) {
    suite::TextLine l = suite::ReadTextLine(bytes + pos, data.size() - pos, line, 509, 8);
    if (l.terminator == 0) break;
    pos += l.consumed;
    if (l.length == 0) continue;
    std::string piece = std::string(line, l.length) + "\r\n";
    if (!Insert(edit, piece.c_str())) {
      Report(owner, kCannotInsert, suite::kSevError, module);
      return suite::MakeStatus(kCannotInsert, suite::kSevError, module);
    }
  }
  return suite::kStatusSuccess;
}

bool WriteCancelled(suite::StatusCode code) { return suite::StatusMessage(code) == kReplaceQuestion; }

suite::StatusCode WriteEditText(HWND owner, HWND edit, const char* path, std::uint8_t module) {
  DWORD disposition = CREATE_NEW;
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    int answer = Report(owner, kReplaceQuestion, suite::kSevWarning, module, MB_YESNOCANCEL);
    if (answer == IDCANCEL) return suite::MakeStatus(kReplaceQuestion, suite::kSevInfo, module);
    disposition = answer == IDYES ? CREATE_ALWAYS : OPEN_EXISTING;
  }
  std::string text;
  try {
    text = WindowText(edit);
  } catch (const std::bad_alloc&) {
    Report(owner, kNoMemory, suite::kSevError, module);
    return suite::MakeStatus(kNoMemory, suite::kSevError, module);
  }
  if (!suite::EndsWithLineEnd(text) || text.empty()) text += "\r\n";
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Report(owner, kCannotOpen, suite::kSevError, module);
    return suite::MakeStatus(kCannotOpen, suite::kSevError, module);
  }
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != text.size()) {
    Report(owner, kWriteError, suite::kSevError, module);
    return suite::MakeStatus(kWriteError, suite::kSevError, module);
  }
  SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
  return suite::kStatusSuccess;
}

bool LoadTextIntoEdit(const char* path, HWND edit) {
  std::string data;
  if (!ReadWholeFile(path, &data)) return false;
  std::size_t start = suite::EditLoadStart(data);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(data.c_str() + start));
  return true;
}

}  // namespace frame
