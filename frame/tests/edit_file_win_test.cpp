// The frame's text-file functions on a real edit box (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "edit_file.h"
#include "frame.h"

namespace {

class EditBox : public ::testing::Test {
 protected:
  HWND edit = nullptr;
  char path[MAX_PATH] = {};

  void SetUp() override {
    frame::G().instance = GetModuleHandleA(nullptr);
    edit = CreateWindowExA(0, "edit", "", WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 200, 200,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessageA(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "edt", 0, path);
  }
  void TearDown() override {
    DestroyWindow(edit);
    DeleteFileA(path);
  }
  void Write(const std::string& bytes) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    CloseHandle(h);
  }
  std::string Text() {
    int n = GetWindowTextLengthA(edit);
    std::string s(std::size_t(n) + 1, '\0');
    GetWindowTextA(edit, s.data(), n + 1);
    s.resize(std::size_t(n));
    return s;
  }
};

TEST_F(EditBox, LongFileLoadsFromTheFirstBlankLineOfItsLast28000Bytes) {
  std::string head(2000, 'h');
  std::string tail;
  while (tail.size() < 27000) tail += "+ A.DOC ( BOB ) GR \r\n";
  Write(head + "\r\n\r\n" + std::string(1500, 'x') + "\r\n\r\n" + tail);
  ASSERT_TRUE(frame::LoadTextIntoEdit(path, edit));
  EXPECT_EQ(Text(), tail);
}

TEST_F(EditBox, InsertSkipsEmptyLinesAndReadsPast1A) {
  SetWindowTextA(edit, "first");
  Write(
      "one\r\n\r\n\ttab\x1A"
      "after\n");
  ASSERT_TRUE(frame::StatusOk(frame::InsertTextFile(nullptr, edit, path)));
  EXPECT_EQ(Text(), "first\r\none\r\n        tab\r\nafter\r\n");
}

// Every data file goes through ReadDataFile: a disk file is read whole; a device (by any of its
// names), a directory or a missing file does not open (and nothing waits on a device); a file
// over the limit is refused before it is read.
TEST_F(EditBox, ReadDataFileReadsOnlyDiskFiles) {
  Write(std::string("rule\0text\r\n", 11));
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  struct Case {
    std::string name;
    frame::ReadResult result;
  } cases[] = {
      {path, frame::ReadResult::kRead},
      {"AUX", frame::ReadResult::kCannotOpen},
      {"AUX.sdl", frame::ReadResult::kCannotOpen},
      {std::string(dir) + "nul.rul", frame::ReadResult::kCannotOpen},
      {"COM1", frame::ReadResult::kCannotOpen},
      {"CON", frame::ReadResult::kCannotOpen},
      {"LPT1.TXT", frame::ReadResult::kCannotOpen},
      {"\\\\.\\NUL", frame::ReadResult::kCannotOpen},
      {dir, frame::ReadResult::kCannotOpen},
      {std::string(dir) + "no such file.rul", frame::ReadResult::kCannotOpen},
      {"", frame::ReadResult::kCannotOpen},
  };
  for (const Case& c : cases) {
    std::string bytes = "kept";
    EXPECT_EQ(frame::ReadDataFile(c.name.c_str(), &bytes), c.result) << c.name;
    EXPECT_EQ(bytes,
              c.result == frame::ReadResult::kRead ? std::string("keptrule\0text\r\n", 15) : "kept")
        << c.name;
  }
  std::string bytes;
  EXPECT_EQ(frame::ReadDataFile(path, &bytes, 10), frame::ReadResult::kTooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(frame::ReadDataFile(path, &bytes, 11), frame::ReadResult::kRead);
}

// A transaction file of 20,000 one-character lines goes into the edit box with one insertion.
TEST_F(EditBox, ManyShortLinesGoInWhole) {
  std::string file, want = "first\r\n";
  for (int i = 0; i < 20000; ++i) {
    file += "x\n";
    want += "x\r\n";
  }
  Write(file);
  SetWindowTextA(edit, "first");
  ASSERT_TRUE(frame::StatusOk(frame::InsertTextFile(nullptr, edit, path)));
  EXPECT_EQ(Text(), want);
}

}  // namespace
