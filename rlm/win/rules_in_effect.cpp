// Pieces the rules-in-effect editors share: messages, kernel buffers, list texts, and reading
// and writing labels through ksv.dll. The two dialogs are pattern_editor.cpp and
// rights_editor.cpp.
#include "rules_in_effect.h"

#include "engine_shell.h"

#include <algorithm>
#include <cstring>

#include "choosers.h"
#include "config_records.h"
#include "editor_ids.h"
#include "file_dialog.h"
#include "frame.h"
#include "ksv.h"
#include "path_utils.h"
#include "resource.h"
#include "rlm_dialogs.h"
#include "rlm_state.h"
#include "rule_grammar.h"

namespace rlm {
namespace editors {

using ksvlayout::Label;
using ksvlayout::LayoutResult;
using ksvlayout::RuleSet;

// A get call's buffer: word 0 preset to its size.
std::vector<std::uint8_t> GetBuffer(std::size_t size) {
  // The size has to fit the 16-bit word at the front, hence the upper limit: 100000 becomes 65535.
  // The word is stored low byte first, so 300 is written as 2C 01.
  size = std::min<std::size_t>(std::max<std::size_t>(size, 6), 0xFFFF);
  std::vector<std::uint8_t> b(size, 0);
  b[0] = std::uint8_t(size & 0xFF);
  b[1] = std::uint8_t(size >> 8);
  return b;
}

std::size_t MaxRuleSet() { return S().maxRuleSetLength ? S().maxRuleSetLength : 0xFFFF; }
// With neither length known this gives 2 * 65535 = 131070, which GetBuffer then cuts to 65535.
std::size_t LabelBufferSize() {
  return S().labelBufferSize ? S().labelBufferSize : 2u * MaxRuleSet();
}

std::string ListText(HWND dialog, int list, int index) {
  return frame::ListBoxLine(GetDlgItem(dialog, list), index);
}

// LB_ERR (-1) when nothing is selected, so check the result before using it as an index.
int Selection(HWND dialog, int list) {
  return int(SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0));
}

// An empty directory comes back as a lone backslash.
std::string WithBackslash(const std::string& dir) {
  return !dir.empty() && dir.back() == '\\' ? dir : dir + "\\";
}

void Show(HWND owner, std::uint16_t message, std::uint8_t severity) {
  frame::ReportStatus(frame::G().instance, owner, frame::MakeStatus(message, severity), 0,
                      frame::kArgNone, MB_OK, nullptr);
}

void ShowText(HWND owner, std::uint16_t message, const std::string& argument) {
  frame::ReportStatus(frame::G().instance, owner, frame::MakeStatus(message, frame::kSevWarning), 0,
                      frame::kArgText, MB_OK, argument.c_str());
}

void ShowNumber(HWND owner, std::uint16_t message, std::uint32_t number, std::uint8_t severity) {
  frame::ReportStatus(frame::G().instance, owner, frame::MakeStatus(message, severity), 0,
                      frame::kArgNumber, MB_OK, &number);
}

void ShowKernel(HWND owner, std::uint8_t status) { Show(owner, status, frame::kSevWarning); }

std::uint8_t ReadLabelStatus(const std::string& path, Label& label) {
  std::vector<std::uint8_t> buffer = GetBuffer(LabelBufferSize());
  std::uint8_t st = KSV_STATUS(KsvGetAppliedRules(buffer.data(), path.c_str()));
  // The label is emptied here although the status is still returned, which lets ReadLabel turn
  // this status into 0 with a usable label. On other kernel errors the label is left as the caller
  // passed it.
  if (st == KSV_E_NO_LABEL) label = ksvlayout::EmptyLabel();
  if (st) return st;
  if (ksvlayout::ReadLabel(buffer, label) != LayoutResult::kOk) return kStatusIntegrity;
  return 0;
}

std::uint8_t ReadLabel(const std::string& path, Label& label) {
  std::uint8_t st = ReadLabelStatus(path, label);
  return st == KSV_E_NO_LABEL ? 0 : st;
}

std::uint8_t WriteLabel(const std::string& path, const Label& label) {
  std::vector<std::uint8_t> bytes;
  // A label that cannot be encoded is reported as a size error and the kernel is not called, so
  // the label on the file stays unchanged.
  if (ksvlayout::WriteLabel(label, bytes) != LayoutResult::kOk) return KSV_E_RULE_SIZE;
  return KSV_STATUS(KsvSetAppliedRules(bytes.data(), path.c_str()));
}

// An empty result can mean no matches, a path that could not be expanded or a search that failed;
// the caller cannot tell these apart.
std::vector<std::string> FilesOf(const std::string& entry) {
  std::vector<std::string> out;
  std::string specifier = SelectionSpec(entry, frame::PathExists(entry.c_str(), 1) != 0);
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(specifier.c_str(), sizeof full, full, nullptr);
  // When the buffer is too small, GetFullPathNameA returns the size it needs and full holds no
  // usable path.
  if (n == 0 || n >= sizeof full) return out;
  std::string dir = full;
  // The search returns bare names, so the directory is kept to go in front of them. The separator
  // stays with it: C:\A\*.RUL gives C:\A\.
  std::size_t cut = dir.find_last_of("\\/:");
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(full, &f);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string path = dir + f.cFileName;
    CharUpperBuffA(&path[0], DWORD(path.size()));
    out.push_back(path);
  } while (FindNextFileA(h, &f));
  FindClose(h);
  return out;
}

}  // namespace editors
}  // namespace rlm
