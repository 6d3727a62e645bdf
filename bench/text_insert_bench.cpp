// Transaction files into the edit box under Wine (not a test): 20,000 lines of one character
// inserted with one EM_REPLACESEL (InsertTextFile) against the yardstick of setting the same
// text with WM_SETTEXT, the line-by-line insertion it replaced (measured on 1,000 lines), and
// the work before a 10 MB file is refused for the edit box's default limit.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "edit_file.h"
#include "edit_text.h"
#include "frame.h"

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// A shown main window with the edit box as its client, as File Rules has it (the box repaints
// and scrolls as text goes in).
HWND NewEdit(bool bigLimit) {
  HWND main = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                              480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  HWND edit = CreateWindowExA(0, "edit", "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                  ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                              0, 0, 620, 440, main, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (bigLimit) SendMessageA(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  UpdateWindow(main);
  return edit;
}

void Done(HWND edit) { DestroyWindow(GetParent(edit)); }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

}  // namespace

int main() {
  frame::G().instance = GetModuleHandleA(nullptr);
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  const std::string lines = std::string(dir) + "bench_lines.rul",
                    huge = std::string(dir) + "bench_huge.rul";
  std::string file, text;
  for (int i = 0; i < 20000; ++i) {
    file += "x\n";
    text += "x\r\n";
  }
  WriteFileBytes(lines, file);
  WriteFileBytes(huge, std::string(10 << 20, 'x').replace(0, 0, "+ A.DOC (BOB) GR\r\n"));

  HWND edit = NewEdit(true);
  auto t = std::chrono::steady_clock::now();
  SetWindowTextA(edit, text.c_str());
  double settext = Ms(t);
  Done(edit);

  edit = NewEdit(true);
  t = std::chrono::steady_clock::now();
  bool ok = frame::StatusOk(frame::InsertTextFile(nullptr, edit, lines.c_str()));
  double insert = Ms(t);
  bool whole = frame::WindowText(edit) == text;
  Done(edit);

  edit = NewEdit(true);
  t = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i)
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x\r\n"));
  double perLine = Ms(t) / 1000;
  Done(edit);

  // What InsertTextFile does with a 10 MB file before it shows 4080: read it, build the text up
  // to the room the default limit leaves.
  edit = NewEdit(false);
  std::size_t limit = std::size_t(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
  t = std::chrono::steady_clock::now();
  std::string bytes, built;
  frame::ReadResult read = frame::ReadDataFile(huge.c_str(), &bytes);
  bool fits = frame::EditTextOfFile(bytes, &built, limit);
  double refuse = Ms(t);
  Done(edit);
  DeleteFileA(lines.c_str());
  DeleteFileA(huge.c_str());

  std::printf("20,000 one-character lines (60,000 characters):\n");
  std::printf("  yardstick WM_SETTEXT of the text     %8.1f ms\n", settext);
  std::printf("  InsertTextFile, one insertion        %8.1f ms (%s)\n", insert,
              ok && whole ? "all inserted" : "FAILED");
  std::printf("  line by line (1,000 measured)        %8.1f ms a line, %.0f ms for 20,000\n",
              perLine, perLine * 20000);
  std::printf("10 MB file, default limit %zu characters:\n", limit);
  std::printf("  read and refused                     %8.1f ms (%s)\n", refuse,
              read == frame::ReadResult::kRead && !fits ? "refused" : "NOT REFUSED");
  return 0;
}
