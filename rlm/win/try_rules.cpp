// "&Try Active Rules...": the label the kernel would give a new file of a name, in the
// directory the name gives, shown as rule text in "TRY Results".
#include <algorithm>
#include <string>
#include <vector>

#include "build_checks.h"
#include "choosers.h"
#include "dialog_ids.h"
#include "dialog_items.h"
#include "edit_file.h"
#include "engine_shell.h"
#include "file_dialog.h"
#include "frame.h"
#include "ksv.h"
#include "path_utils.h"
#include "resource.h"
#include "rlm_dialogs.h"
#include "rlm_state.h"
#include "rule_set.h"
#include "rule_text.h"

namespace rlm {
namespace {

// Takes the typed name from TRYDLGPROC back to TryActiveRules; it is filled in just before the
// dialog ends with 1.
struct TryDialog {
  std::string name;
};

struct TryResults {
  // Borrowed, not owned: the label lives on the stack of TryActiveRules and has to outlast the
  // results dialog.
  const ksvlayout::Label* label = nullptr;
  std::string path;
};

UINT TryContext(int, void*) { return IDM_TRY; }
UINT ResultsContext(int, void*) { return HC_TRY_RESULTS; }

void ChooseDirectory(HWND dialog) {
  char path[260] = "";
  frame::ChooseFileOptions o;
  o.title = "Directory Selection";
  o.mustExist = true;
  o.fileMode = false;
  o.checkName = CheckChosenName;
  if (!frame::ChooseFile(dialog, path, o)) return;
  std::string name = frame::NameOfPath(ItemText(dialog, IDC_TRY_NAME));
  std::string dir = path;
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  SetDlgItemTextA(dialog, IDC_TRY_NAME, (dir + name).c_str());
  SetFocus(GetDlgItem(dialog, IDC_TRY_NAME));
}

// An open modeless dialog comes before the edit window.
void ReturnFocus() {
  frame::Globals& g = frame::G();
  HWND target = g.modeless ? g.modeless : g.editWindow;
  if (target) SetFocus(target);
}

bool WriteResponse(const std::string& text) {
  HANDLE f = CreateFileA(S().responseFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = text.empty() || (WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr) &&
                             written == text.size());
  CloseHandle(f);
  return ok;
}

Answer ShowReport(HWND owner, const Report& r) {
  int kind = r.kind == ArgKind::kText     ? frame::kArgText
             : r.kind == ArgKind::kNumber ? frame::kArgNumber
                                          : frame::kArgNone;
  const void* arg = r.kind == ArgKind::kNumber ? static_cast<const void*>(&r.number)
                                               : static_cast<const void*>(r.text.c_str());
  UINT style = r.buttons == Buttons::kYesNo ? MB_YESNO : MB_OK;
  int answer = frame::ReportStatus(frame::G().instance, owner, r.code, 0,
                                   r.code ? kind : frame::kArgText, style, arg);
  return answer == IDYES ? Answer::kYes : answer == IDNO ? Answer::kNo : Answer::kOk;
}

// The label of a new file `name` in the directory `directory` ("" for the current one). The
// current drive and directory are the same afterwards.
std::uint8_t TryInDirectory(const std::string& directory, const std::string& name,
                            std::vector<std::uint8_t>& buffer, bool* reached) {
  // The kernel call is given a bare name, so the directory is conveyed by making it the current
  // one for the length of the call.
  char saved[MAX_PATH] = "";
  DWORD n = GetCurrentDirectoryA(sizeof saved, saved);
  *reached = n > 0 && n < sizeof saved;
  // The 0 returned here is not a success status; callers have to test *reached before they look at
  // the status. Without the saved directory there would be no way back, so nothing is changed.
  if (!*reached) return 0;
  if (!directory.empty() && !SetCurrentDirectoryA(directory.c_str())) {
    SetCurrentDirectoryA(saved);
    *reached = false;
    return 0;
  }
  std::uint16_t size = std::uint16_t(buffer.size());
  // The first word tells the kernel the buffer's size, low byte first: 300 is stored as 2C 01. The
  // buffer must therefore have at least two bytes.
  buffer[0] = std::uint8_t(size);
  buffer[1] = std::uint8_t(size >> 8);
  std::uint8_t status = std::uint8_t(KsvTryDacLabel(buffer.data(), name.c_str()) & 0xFF);
  // Restored before the status is examined, so a failed call leaves the current directory as it
  // was too.
  SetCurrentDirectoryA(saved);
  KsvEndService(KSV_END_LABELS);
  return status;
}

}  // namespace

void TryActiveRules(HWND window) {
  if (!KsvPresent()) {
    ShowMessage(window, IDS_KERNEL_ABSENT);
    return;
  }
  TryDialog d;
  INT_PTR chosen = DialogBoxParamA(frame::G().instance, "GetTryName", DialogOwner(), TRYDLGPROC,
                                   reinterpret_cast<LPARAM>(&d));
  ReturnFocus();
  if (chosen != 1) return;
  HWND owner = DialogOwner();

  std::size_t size = std::max<std::size_t>(S().labelBufferSize, 6);
  std::vector<std::uint8_t> buffer;
  try {
    buffer.assign(size, 0);
  } catch (const std::bad_alloc&) {
    ShowMessage(owner, IDS_OUT_OF_MEMORY, nullptr, MB_OK, 3);
    return;
  }

  TryName t = TryNameOfPath(d.name);
  if (t.message) {
    ShowMessage(owner, t.message);
    return;
  }
  bool reached = false;
  std::uint8_t status = TryInDirectory(TryDirectoryOfPath(d.name), t.name, buffer, &reached);
  if (!reached) {
    ShowMessage(owner, IDS_NO_PATH_ACCESS);
    return;
  }
  if (status == KSV_E_NO_LABEL) {
    ShowMessage(owner, IDS_TRY_NO_RULES, t.name.c_str());
    return;
  }
  ksvlayout::Label label;
  if (status == 0 && ksvlayout::ReadLabel(buffer, label) != ksvlayout::LayoutResult::kOk)
    status = KSV_E_LABEL_INTEGRITY;
  if (status != 0) {
    frame::ReportStatus(frame::G().instance, owner, frame::StatusFromKernel(status), 0,
                        frame::kArgNone, MB_OK, nullptr);
    ShowMessage(owner, IDS_TRY_FAILED, t.name.c_str());
    return;
  }
  TryResults results;
  results.label = &label;
  results.path = TryDirectoryOfPath(d.name) + t.name;
  INT_PTR shown = DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_TRY_RESULTS), owner,
                                  TRYLABELDLGPROC, reinterpret_cast<LPARAM>(&results));
  if (shown == 2) ShowMessage(owner, IDS_TRY_NO_RULES, t.name.c_str());
  ReturnFocus();
}

}  // namespace rlm

FRAME_PROC INT_PTR CALLBACK TRYDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace rlm;
  switch (message) {
    case WM_INITDIALOG:
      frame::KeepDialogState(dialog, lParam);
      SendDlgItemMessageA(dialog, IDC_TRY_NAME, EM_LIMITTEXT, 259, 0);
      frame::SubclassHelpButton(dialog);
      return TRUE;
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, IDM_TRY, TryContext);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          auto* d = frame::DialogState<TryDialog>(dialog);
          std::string name = ItemText(dialog, IDC_TRY_NAME);
          if (name.find_first_not_of(" \t") == std::string::npos) {
            EndDialog(dialog, 0);
            return TRUE;
          }
          if (frame::HasWildcard(name)) {
            ShowMessage(dialog, IDS_TRY_WILDCARD);
            SetFocus(GetDlgItem(dialog, IDC_TRY_NAME));
            return TRUE;
          }
          d->name = name;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_TRY_DIRECTORY:
          ChooseDirectory(dialog);
          return TRUE;
      }
      return frame::StandardButton(dialog, LOWORD(wParam), IDC_HELP_BUTTON);
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK TRYLABELDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  using namespace rlm;
  switch (message) {
    case WM_INITDIALOG: {
      auto* r = reinterpret_cast<TryResults*>(lParam);
      if (r->label->records.empty()) {
        EndDialog(dialog, 2);
        return TRUE;
      }
      HWND edit = GetDlgItem(dialog, IDC_TRY_NAME);
      int stops[4] = {16, 150, 190, 230};
      SendMessageA(edit, EM_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(stops));
      std::string text;
      WriteLabelText(text, *r->label, r->path, LabelClass::kBoth, TextLayout::kRuleText,
                     ProgramRoster(),
                     [dialog](const Report& rep) { return ShowReport(dialog, rep); });
      if (WriteResponse(text)) {
        frame::LoadTextIntoEdit(S().responseFile, edit);
      } else {
        ShowMessage(dialog, 5130);  // "Unable to open response file."
      }
      DeleteFileA(S().responseFile);
      frame::SubclassHelpButton(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_TRY_RESULTS, ResultsContext);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
      }
      return frame::StandardButton(dialog, LOWORD(wParam), IDC_HELP_BUTTON);
  }
  return FALSE;
}
