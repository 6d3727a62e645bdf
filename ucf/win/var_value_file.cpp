#include "var_value_file.h"

#include <string>
#include <vector>

#include "des_keys.h"
#include "edit_file.h"
#include "ucf_secure_vars.h"

namespace ucf {
namespace {

std::string FieldText(HWND field) {
  int n = GetWindowTextLengthA(field);
  std::vector<char> buffer(static_cast<size_t>(n) + 2, '\0');
  int got = GetWindowTextA(field, buffer.data(), n + 1);
  std::string text(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
  WipeBytes(buffer.data(), buffer.size());
  return text;
}

void Wipe(std::string& s) {
  if (!s.empty()) WipeBytes(&s[0], s.size());
  s.clear();
}

}  // namespace

Msg LoadVarValueFile(const char* path, HWND field) {
  // A disk file only (a device name is refused, never opened), of less than 2048 bytes.
  std::string value;
  frame::ReadResult r = frame::ReadDataFile(path, &value, kVarValueMax - 1);
  if (r != frame::ReadResult::kRead) {
    Wipe(value);
    return r == frame::ReadResult::kCannotOpen ? Msg::VarFileOpen
           : r == frame::ReadResult::kTooLarge ? Msg::VarFileTooLarge
                                               : Msg::VarFileRead;
  }
  // The field's text ends at a NUL: such a file cannot be shown whole.
  if (value.find('\0') != std::string::npos) {
    Wipe(value);
    return Msg::VarFileNotText;
  }
  std::string before = FieldText(field);
  SetWindowTextA(field, value.c_str());
  std::string shown = FieldText(field);
  const bool whole = shown == value;
  if (!whole) SetWindowTextA(field, before.c_str());
  Wipe(value);
  Wipe(shown);
  Wipe(before);
  return whole ? Msg::None : Msg::VarFileNotText;
}

}  // namespace ucf
