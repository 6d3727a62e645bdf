// "View/Set Lock Hot Keys" and "Define/Add Hot Key": the lists of current and new hot keys,
// the capture of one key by its scan code, and the rules OK applies before the kernel gets
// the new hot-key block.
#include <string>

#include "dialog_items.h"
#include "hot_keys.h"
#include "ksv.h"
#include "lock_shell.h"
#include "resource.h"

namespace lock {

namespace {

// State of the capture dialog, kept in its GWLP_USERDATA.
struct CaptureState {
  // The edit's own window procedure, null until WM_INITDIALOG has subclassed the edit.
  // GETHOTKEYPROC passes messages on to it, and WM_DESTROY puts it back.
  WNDPROC editProc = nullptr;
  // Meaningful only once haveKey is set, and then nonzero, so the dialog result 0 stays free to
  // mean that no key was captured.
  std::uint8_t scanCode = 0;
  bool haveKey = false;
};

CaptureState* CaptureOf(HWND dialog) { return frame::DialogState<CaptureState>(dialog); }

// Uses the size of the primary screen: a dialog 300 pixels wide on a screen 1024 wide gets x =
// (1024 - 300) / 2 = 362.
void CentreOnScreen(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// One tab stop at the width of "Key #" plus five average characters, in dialog units.
void SetKeyTabStop(HWND list) {
  HDC dc = GetDC(list);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
  // A fresh DC holds the system font, so the list's own font must be selected before measuring.
  // WM_GETFONT gives null when the list uses the system font, and then nothing needs selecting or
  // restoring.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE extent{};
  GetTextExtentPoint32A(dc, "Key #", 5, &extent);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  int baseUnit = LOWORD(GetDialogBaseUnits());
  if (baseUnit <= 0) baseUnit = 1;
  int pixels = extent.cx + 5 * tm.tmAveCharWidth;
  // A dialog unit is a quarter of the base width. With "Key #" 32 pixels wide, an average
  // character of 8 and a base unit of 8, pixels is 72 and the stop is 72 * 4 / 8 = 36.
  int stop = MulDiv(pixels, 4, baseUnit);
  SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
}

// ReadNewList turns these lines back into scan codes through ScanCodeOfLine, so the text of
// HotKeyLine must stay readable by that function.
void AddLine(HWND list, std::uint8_t scanCode) {
  std::string line = lock::HotKeyLine(scanCode);
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

// The new list as the list box shows it: the scan codes read back from its lines, and the
// selected line.
lock::NewHotKeyList ReadNewList(HWND list) {
  // The list box is the only store of the new keys between commands; Define/Add, Remove and OK
  // each rebuild the list from it.
  lock::NewHotKeyList keys;
  int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    int scan = lock::ScanCodeOfLine(frame::ListBoxLine(list, i));
    // A negative result marks a line that holds no scan code; it is left out.
    if (scan >= 0) keys.Add(std::uint8_t(scan));
  }
  // Done after the keys are in. LB_GETCURSEL gives LB_ERR (-1) when no line is selected.
  keys.Select(int(SendMessageA(list, LB_GETCURSEL, 0, 0)));
  return keys;
}

// Refills the whole list box from keys, with redrawing off so that the intermediate states do not
// flicker, then sets Define/Add to match. An index of -1 in LB_SETCURSEL clears the selection.
void ShowNewList(HWND dialog, const lock::NewHotKeyList& keys) {
  HWND list = GetDlgItem(dialog, IDC_NEW_KEYS);
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (std::uint8_t key : keys.keys()) AddLine(list, key);
  SendMessageA(list, LB_SETCURSEL, WPARAM(keys.selected()), 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);

  HWND add = GetDlgItem(dialog, IDC_DEFINE_ADD);
  bool enable = !keys.full();
  // The focus moves to the next control before the button is disabled; a disabled window that kept
  // the focus would leave the dialog deaf to the keyboard.
  if (!enable && GetFocus() == add) SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EnableWindow(add, enable);
}

// Fills the list of current keys once, at WM_INITDIALOG. If the kernel refuses, the failure is
// shown and the list stays empty, but the dialog remains usable.
void ReadCurrentKeys(HWND dialog) {
  std::uint8_t bytes[lock::kHotKeyBlockSize] = {};
  KSVRESULT result = KsvQuery(KSVQ_GET_HOT_KEYS, 0, bytes);
  if (KSV_STATUS(result) != KSV_OK) {
    ShowKernelFailure(dialog, "Reading the lock hot keys", result);
    return;
  }
  HWND list = GetDlgItem(dialog, IDC_CURRENT_KEYS);
  for (std::uint8_t key : lock::DefinedKeys(lock::DecodeHotKeyBlock(bytes, sizeof bytes)))
    AddLine(list, key);
}

void DefineAdd(HWND dialog) {
  INT_PTR captured =
      DialogBoxParamA(frame::G().instance, T().acceptKeyDialog, dialog, ACCEPTHOTKEYDLGPROC, 0);
  if (captured <= 0) return;  // closed without a key
  lock::NewHotKeyList keys = ReadNewList(GetDlgItem(dialog, IDC_NEW_KEYS));
  switch (keys.Add(std::uint8_t(captured))) {
    case lock::NewHotKeyList::AddResult::kDuplicate:
      KernelMessage(dialog, MSG_KEY_TWICE, MB_OK | MB_ICONEXCLAMATION);
      return;
    case lock::NewHotKeyList::AddResult::kFull:
      return;  // Define/Add is disabled at three keys
    case lock::NewHotKeyList::AddResult::kAdded:
      ShowNewList(dialog, keys);
      return;
  }
}

// Works on a copy read from the list box; when RemoveSelected refuses, the user is told and the
// list box is not rewritten.
void Remove(HWND dialog) {
  lock::NewHotKeyList keys = ReadNewList(GetDlgItem(dialog, IDC_NEW_KEYS));
  if (!keys.RemoveSelected()) {
    KernelMessage(dialog, MSG_NO_SELECTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  ShowNewList(dialog, keys);
}

// OK: true when the new hot keys were accepted and written.
bool StoreNewKeys(HWND dialog) {
  lock::NewHotKeyList keys = ReadNewList(GetDlgItem(dialog, IDC_NEW_KEYS));
  // Every verdict but kAccepted shows its message and returns false, which keeps the dialog open
  // with the keys still listed for correction.
  switch (lock::CheckHotKeys(keys.keys())) {
    case lock::HotKeyVerdict::kWrongCount:
      KernelMessage(dialog, MSG_KEY_COUNT, MB_OK | MB_ICONEXCLAMATION);
      return false;
    case lock::HotKeyVerdict::kCtrlAltDel:
      LockBox(dialog, IDS_CTRL_ALT_DEL, MB_OK | MB_ICONHAND);
      return false;
    case lock::HotKeyVerdict::kNoModifier:
      LockBox(dialog, IDS_NO_MODIFIER, MB_OK | MB_ICONHAND);
      return false;
    case lock::HotKeyVerdict::kAccepted:
      break;
  }
  // The accepted scan codes become a block and then the bytes the kernel takes, the reverse of the
  // decoding in ReadCurrentKeys.
  auto bytes = lock::EncodeHotKeyBlock(lock::BlockOfKeys(keys.keys()));
  KSVRESULT result = KsvQuery(KSVQ_SET_HOT_KEYS, 0, bytes.data());
  if (KSV_STATUS(result) != KSV_OK) {
    ShowKernelFailure(dialog, "Writing the lock hot keys", result);
    return false;
  }
  return true;
}

// Gives the same help context whatever control id is asked for.
UINT HotKeysContext(int, void*) { return HC_SET_HOT_KEYS; }

}  // namespace

// Modal: returns once the dialog has ended. OK has already written the keys by then, so the result
// is not needed.
void RunHotKeysDialog(HWND owner) {
  DialogBoxParamA(frame::G().instance, T().setKeysDialog, owner, SETHOTKEYSDLGPROC, 0);
}

}  // namespace lock

FRAME_PROC INT_PTR CALLBACK SETHOTKEYSDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  using namespace lock;
  switch (message) {
    case WM_INITDIALOG:
      frame::SubclassHelpButton(dialog);
      CentreOnScreen(dialog);
      SetKeyTabStop(GetDlgItem(dialog, IDC_CURRENT_KEYS));
      SetKeyTabStop(GetDlgItem(dialog, IDC_NEW_KEYS));
      ReadCurrentKeys(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_DEFINE_ADD:
          DefineAdd(dialog);
          return TRUE;
        case IDC_REMOVE:
          Remove(dialog);
          return TRUE;
        case IDOK:
          // The dialog ends only after the kernel has taken the new keys.
          if (StoreNewKeys(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_HELP_BUTTON:
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      break;
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_SET_HOT_KEYS, HotKeysContext);
      return TRUE;
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK ACCEPTHOTKEYDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  using namespace lock;
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = new CaptureState;
      frame::KeepDialogState(dialog, state);
      CentreOnScreen(dialog);
      HWND edit = GetDlgItem(dialog, IDC_KEY_CAPTURE);
      state->editProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GETHOTKEYPROC)));
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_USER: {
      CaptureState* state = CaptureOf(dialog);
      EndDialog(dialog, state && state->haveKey ? INT_PTR(state->scanCode) : 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {  // closed from its system menu
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    case WM_DESTROY: {
      CaptureState* state = CaptureOf(dialog);
      HWND edit = GetDlgItem(dialog, IDC_KEY_CAPTURE);
      if (state && edit && state->editProc)
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->editProc));
      frame::KeepDialogState(dialog, 0);
      delete state;
      return FALSE;
    }
  }
  (void)lParam;
  return FALSE;
}

// The capture edit: takes every key (Tab, Enter and Escape too), keeps the scan code of the
// first key pressed and ends the dialog when a key is released after it.
FRAME_PROC LRESULT CALLBACK GETHOTKEYPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace lock;
  HWND dialog = GetParent(edit);
  CaptureState* state = CaptureOf(dialog);
  if (!state || !state->editProc) return DefWindowProcA(edit, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!state->haveKey) {
        std::uint8_t scan = lock::ScanCodeOfKeyData(std::uint32_t(lParam));
        // A key without a scan code cannot be watched by the kernel: wait for another.
        if (scan != 0) {
          state->scanCode = scan;
          state->haveKey = true;
        }
      }
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (state->haveKey) PostMessageA(dialog, WM_USER, 0, 0);
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      return 0;
    case WM_SETFOCUS: {
      LRESULT r = CallWindowProcA(state->editProc, edit, message, wParam, lParam);
      HideCaret(edit);
      return r;
    }
  }
  return CallWindowProcA(state->editProc, edit, message, wParam, lParam);
}
