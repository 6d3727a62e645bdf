// The value of a secure variable from a file, into an edit box like the editor's value field: a
// table of files, each with what the field shows afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temp_store.h"
#include "var_value_file.h"

namespace ucf {
namespace {

std::string FieldText(HWND field) {
  std::vector<char> buffer(4096, '\0');
  int n = GetWindowTextA(field, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

bool Write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

TEST(VarValueFile, EveryByteOrAMessage) {
  suite_test::TempDir dir("ucfvar");
  HWND field =
      CreateWindowExA(0, "EDIT", "", WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0,
                      300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(field, nullptr);
  SendMessageA(field, EM_LIMITTEXT, 2048, 0);

  std::string binary = "ABCDEFGHIJ";  // an 86-byte file with a NUL after ten letters
  binary += '\0';
  while (binary.size() < 86) binary += static_cast<char>(binary.size());
  std::string printable;
  for (int c = 0x20; c < 0x7F; ++c) printable += static_cast<char>(c);
  struct Case {
    const char* name;
    std::string bytes;  // empty name: no file at all
    Msg msg;
    std::string shown;  // the field afterwards
  } cases[] = {
      {"text", "hello\r\n", Msg::None, "hello\r\n"},
      {"printable and tabs", printable + "\t\r\n" + printable, Msg::None,
       printable + "\t\r\n" + printable},
      {"2047 bytes", std::string(2047, 'v'), Msg::None, std::string(2047, 'v')},
      {"binary", binary, Msg::VarFileNotText, "kept"},
      {"NUL first", std::string(1, '\0') + "x", Msg::VarFileNotText, "kept"},
      {"2048 bytes", std::string(2048, 'v'), Msg::VarFileTooLarge, "kept"},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string path = dir / ("value" + std::to_string(k++) + ".bin");
    ASSERT_TRUE(Write(path, c.bytes)) << c.name;
    SetWindowTextA(field, "kept");
    EXPECT_EQ(LoadVarValueFile(path.c_str(), field), c.msg) << c.name;
    EXPECT_EQ(FieldText(field), c.shown) << c.name;
    DeleteFileA(path.c_str());
  }
  SetWindowTextA(field, "kept");
  EXPECT_EQ(LoadVarValueFile((dir / "missing.txt").c_str(), field), Msg::VarFileOpen);
  EXPECT_EQ(LoadVarValueFile("NUL", field), Msg::VarFileOpen);  // a device is never opened
  EXPECT_EQ(FieldText(field), "kept");
  DestroyWindow(field);
}

}  // namespace
}  // namespace ucf
