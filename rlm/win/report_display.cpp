// "Report Form Rules Display" (modeless, template "ShowResponse"): the response file of the
// last run moves into the hold file "c:\DacHold.$$$" and is shown from there, with an Edit
// menu; OK writes the text back to the hold file, so it can be shown again from the menu.
#include <string>

#include "choosers.h"
#include "dialog_ids.h"
#include "dialog_items.h"
#include "edit_file.h"
#include "frame.h"
#include "pkg.h"
#include "resource.h"
#include "rlm_dialogs.h"
#include "rlm_state.h"

namespace rlm {
namespace {

// The copy buffer size handed to PkgCopyFile for the hold file (the library keeps a buffer
// between 4 KiB and 8 MiB; the copy itself has no size limit).
constexpr DWORD kHoldCopyBufferSize = 0x05F5E100;

// The dialog's own state, in its user data from WM_INITDIALOG to WM_NCDESTROY (after its
// controls are gone).
struct ReportDialog {
  WNDPROC editProc = nullptr;  // the edit box's own procedure, under the F1 subclass
};

ReportDialog* StateOf(HWND dialog) { return frame::DialogState<ReportDialog>(dialog); }

LRESULT CALLBACK ReportEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_F1) {
    PostMessageA(GetParent(edit), frame::kHelpRequest, reinterpret_cast<WPARAM>(edit), 0);
    return 0;
  }
  ReportDialog* d = StateOf(GetParent(edit));
  return d && d->editProc ? CallWindowProcA(d->editProc, edit, message, wParam, lParam)
                          : DefWindowProcA(edit, message, wParam, lParam);
}

// The menu bar takes its height from the client area: the window grows by what the menu
// took, so every control of the template stays inside.
void AddMenuKeepingClient(HWND dialog, HMENU menu) {
  RECT before{}, after{}, window{};
  GetClientRect(dialog, &before);
  SetMenu(dialog, menu);
  GetClientRect(dialog, &after);
  GetWindowRect(dialog, &window);
  int grow = (before.bottom - before.top) - (after.bottom - after.top);
  if (grow > 0)
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HMENU EditMenu() {
  HMENU bar = CreateMenu();
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, IDM_CUT, "Cu&t  \tShift+Del");
  AppendMenuA(edit, MF_STRING, IDM_COPY, "&Copy \tCtrl+Ins");
  AppendMenuA(edit, MF_STRING, IDM_PASTE, "&Paste\tShift+Ins");
  AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(edit, MF_STRING, IDM_DELETE, "&Delete\tDel");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  return bar;
}

void InitEditMenu(HWND dialog, HMENU menu) {
  HWND edit = GetDlgItem(dialog, IDC_REPORT_EDIT);
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  UINT sel = start != end ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(menu, IDM_CUT, MF_BYCOMMAND | sel);
  EnableMenuItem(menu, IDM_COPY, MF_BYCOMMAND | sel);
  EnableMenuItem(menu, IDM_DELETE, MF_BYCOMMAND | sel);
  EnableMenuItem(menu, IDM_PASTE,
                 MF_BYCOMMAND | (IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED));
}

// OK: the shown text replaces the hold file.
bool WriteHoldFile(HWND dialog) {
  const char* hold = S().holdFile;
  DeleteFileA(hold);
  std::string text = ItemText(dialog, IDC_REPORT_EDIT);
  HANDLE f =
      CreateFileA(hold, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    ShowMessage(dialog, IDS_CANNOT_OPEN);
    return false;
  }
  DWORD written = 0;
  BOOL ok = text.empty() || WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(f);
  if (!ok || written != text.size()) {
    ShowMessage(dialog, IDS_WRITE_ERROR);
    return false;
  }
  return true;
}

UINT AllReportContext(int, void*) { return HC_REPORT_DISPLAY; }

}  // namespace

void ShowReportDisplay(HWND window) {
  frame::OpenModeless(window, "ShowResponse", RESPONSEDLGPROC, 0, IDM_REPORT_DISPLAY);
}

}  // namespace rlm

FRAME_PROC INT_PTR CALLBACK RESPONSEDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  using namespace rlm;
  switch (message) {
    case WM_INITDIALOG: {
      auto* d = new ReportDialog;
      frame::KeepDialogState(dialog, d);
      HWND edit = GetDlgItem(dialog, IDC_REPORT_EDIT);
      int stops[4] = {35, 225, 248, 286};
      SendMessageA(edit, EM_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(stops));
      d->editProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReportEditProc)));
      const State& s = S();
      if (GetFileAttributesA(s.responseFile) != INVALID_FILE_ATTRIBUTES &&
          !PkgCopyFile(0, 0, 0, s.responseFile, kHoldCopyBufferSize, s.holdFile))
        ShowMessage(dialog, 5130);  // "Unable to open response file."
      // The run that wrote the response file is over: its text lives on in the hold file.
      DeleteFileA(s.responseFile);
      frame::LoadTextIntoEdit(s.holdFile, edit);
      SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
      AddMenuKeepingClient(dialog, EditMenu());
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case WM_INITMENU:
      InitEditMenu(dialog, reinterpret_cast<HMENU>(wParam));
      return TRUE;
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_REPORT_DISPLAY, AllReportContext);
      return TRUE;
    case WM_COMMAND: {
      HWND edit = GetDlgItem(dialog, IDC_REPORT_EDIT);
      switch (LOWORD(wParam)) {
        case IDM_CUT:
          SendMessageA(edit, WM_CUT, 0, 0);
          return TRUE;
        case IDM_COPY:
          SendMessageA(edit, WM_COPY, 0, 0);
          return TRUE;
        case IDM_PASTE:
          SendMessageA(edit, WM_PASTE, 0, 0);
          return TRUE;
        case IDM_DELETE:
          SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
          return TRUE;
        case IDOK:
          WriteHoldFile(dialog);
          DestroyWindow(dialog);
          return TRUE;
        case IDCANCEL:
          DestroyWindow(dialog);
          return TRUE;
      }
      return frame::StandardButton(dialog, LOWORD(wParam), IDC_HELP_BUTTON);
    }
    case WM_DESTROY:
      frame::ModelessDestroyed(dialog);
      return FALSE;
    case WM_NCDESTROY:
      delete StateOf(dialog);
      frame::KeepDialogState(dialog, 0);
      return FALSE;
  }
  return FALSE;
}
