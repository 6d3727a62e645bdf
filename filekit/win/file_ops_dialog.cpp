// Export, Import and Unprotect dialogs (MAINDLGPROC, which also serves Include) over the core's
// file operations, and the Override switch.
#include <cstdio>
#include <cstring>

#include "dialog_items.h"
#include "file_ops_dialog.h"

#include "file_ops.h"
#include "filekit_shell.h"
#include "filekit_texts.h"
#include "ksv.h"
#include "listing_view.h"
#include "resource.h"
#include "system_ops_ports.h"

namespace filekit {

namespace {

// The screen as the operations see them, over the file system and the kernel.
class WinPorts : public SystemOpsPorts {
 public:
  explicit WinPorts(HWND dialog) : dialog_(dialog) {}

  bool ControlHeld() override { return GetAsyncKeyState(VK_CONTROL) < 0; }
  bool AskContinue(bool fromControlKey) override {
    if (fromControlKey) {
      // Asked while the key is held: the box appears under the caption of the window class.
      int r = frame::MessageBoxTitled(dialog_, Text(kTxtContinue), MB_YESNO | MB_ICONQUESTION,
                                      frame::Caption::kClassName);
      return r != IDNO;
    }
    return ShowText(dialog_, Text(kTxtContinue), MB_YESNO | MB_ICONQUESTION) != IDNO;
  }
  void Progress(const std::string& text) override {
    SetDlgItemTextA(dialog_, IDC_PROGRESS, text.c_str());
    UpdateWindow(GetDlgItem(dialog_, IDC_PROGRESS));
    if (!text.empty()) Sleep(15);  // long enough to be read
  }
  void Show(const std::string& text, Icon icon) override {
    UINT style = MB_OK | MB_ICONHAND;
    if (icon == Icon::kStopOkCancel) style = MB_OKCANCEL | MB_ICONHAND;
    if (icon == Icon::kExclamation) style = MB_OK | MB_ICONEXCLAMATION;
    if (icon == Icon::kInformation) style = MB_OK | MB_ICONINFORMATION;
    ShowText(dialog_, text, style);
  }
  void KernelMessage(std::uint16_t number, const std::string& path) override {
    filekit::KernelMessage(dialog_, number, path.c_str());
  }

 private:
  HWND dialog_;
};

// What OpsProc knows of its dialog. It must outlive the dialog, which holds because
// DialogBoxParamA returns after the dialog has ended.
struct OpsDialog {
  Operation op;
  UINT okId;
  UINT helpContext;
};

Operation OperationOf(UINT command) {
  if (command == IDM_EXPORT) return Operation::kExport;
  if (command == IDM_IMPORT) return Operation::kImport;
  return Operation::kUnprotect;
}

// Runs after the operation whatever came of it, since some files may have changed before a stop.
// EndDialog only marks the dialog for closing, so the refresh and the move of the focus happen
// while its window still exists.
void EndOperation(HWND dialog) {
  KsvEndService(KSV_END_CONFIG);
  KsvEndService(KSV_END_FILE_INFO);
  EndDialog(dialog, IDOK);
  RefreshAfterChange();
  SetFocus(CurrentView());
}

INT_PTR OpsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = frame::DialogState<OpsDialog>(dialog, message, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogHelp(dialog);
      SetDlgItemTextA(dialog, IDC_CURRENT_DIR, AbbreviatePath(A().directory, 25).c_str());
      SetDlgItemTextA(dialog, IDC_FILE_LIST, JoinSelected(SelectedEntries()).c_str());
      return TRUE;
    }
    case WM_COMMAND: {
      UINT id = LOWORD(wParam);
      if (state && id == state->okId) {
        HWND edit = GetDlgItem(dialog, IDC_FILE_LIST);
        int n = GetWindowTextLengthA(edit);
        std::string text(std::size_t(n) + 1, '\0');
        GetWindowTextA(edit, &text[0], n + 1);
        text.resize(std::size_t(n));
        EnableWindow(GetDlgItem(dialog, state->okId), FALSE);
        WinPorts ports(dialog);
        ProcessFileList(state->op, text, ports);
        EndOperation(dialog);
        return TRUE;
      }
      if (id == IDCANCEL) {
        KsvEndService(KSV_END_CONFIG);
        KsvEndService(KSV_END_FILE_INFO);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (id == IDC_HELP_BUTTON) {
        frame::HelpButtonPressed(dialog);
        return TRUE;
      }
      break;
    }
    case frame::kHelpRequest:
      return state ? DialogHelp(dialog, wParam, lParam, state->helpContext) : FALSE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The presence of the Include button tells the dialogs apart. Messages that come before the
  // controls exist go to OpsProc, which finds no state and leaves them to the default handling.
  if (GetDlgItem(dialog, IDC_INCLUDE_OK)) return IncludeProc(dialog, message, wParam, lParam);
  return OpsProc(dialog, message, wParam, lParam);
}

void RunFileOperation(HWND owner, UINT command) {
  OpsDialog state;
  state.op = OperationOf(command);
  state.okId = command == IDM_EXPORT   ? IDC_EXPORT_OK
               : command == IDM_IMPORT ? IDC_IMPORT_OK
                                       : IDC_UNPROTECT_OK;
  state.helpContext = command;
  UINT dialogId = command == IDM_EXPORT   ? IDD_EXPORT
                  : command == IDM_IMPORT ? IDD_IMPORT
                                          : IDD_UNPROTECT;
  DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(dialogId), owner, MAINDLGPROC,
                  reinterpret_cast<LPARAM>(&state));
}

void RunIncludeDialog(HWND owner) {
  DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_INCLUDE), owner, MainDialogProc, 0);
}

// Keeps overrideOn, the check mark and the three file commands in step: while override is on,
// Export, Import and Unprotect are grayed. It only shows the state; the kernel must already have
// taken it.
void SetOverrideMenu(bool on) {
  App& a = A();
  a.overrideOn = on;
  HMENU menu = GetMenu(a.main);
  CheckMenuItem(menu, IDM_OVERRIDE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  UINT state = MF_BYCOMMAND | (on ? MF_GRAYED : MF_ENABLED);
  EnableMenuItem(menu, IDM_EXPORT, state);
  EnableMenuItem(menu, IDM_IMPORT, state);
  EnableMenuItem(menu, IDM_UNPROTECT, state);
  DrawMenuBar(a.main);
}

void ToggleOverride(HWND owner) {
  App& a = A();
  // The word carries the wanted state, 1 for on and 0 for off, so it is the opposite of the
  // present one.
  std::uint16_t word = a.overrideOn ? 0 : 1;
  std::uint8_t st = KSV_STATUS(KsvQuery(KSVQ_OVERRIDE, 0, &word));
  if (st != KSV_OK) {
    // A refused switch leaves the menu as the kernel's state is; without a kernel it says so.
    KernelMessage(owner, KsvPresent() ? MSG_OVERRIDE_REFUSED : MSG_NO_KERNEL);
  } else {
    SetOverrideMenu(!a.overrideOn);
  }
  KsvEndService(KSV_END_CONFIG);
}

}  // namespace filekit

FRAME_PROC INT_PTR CALLBACK MAINDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return filekit::MainDialogProc(dialog, message, wParam, lParam);
}
