// Controls, dialog items and menus the programs read and set alike.
#include "dialog_items.h"

#include <cstring>
#include <string>

#include "edit_file.h"
#include "frame.h"

namespace frame {

std::string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? WindowText(item) : std::string();
}

void SetItemText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextA(dialog, id, text.c_str());
}

// The third state of a three-state button counts as not checked.
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetChecked(HWND dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void FocusItem(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return;
  // TRUE says that wParam is a control's handle and not a direction to move in.
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
  SendMessageA(item, EM_SETSEL, 0, -1);
}

bool StandardButton(HWND dialog, int id, int helpButton) {
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return true;
  }
  if (id != helpButton) return false;
  HelpButtonPressed(dialog);
  return true;
}

void CenterOnScreen(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  // A window larger than the screen would get a negative corner: 800 wide on a 640 screen gives
  // -80, which becomes 0. The zero sizes are ignored because of SWP_NOSIZE.
  SetWindowPos(window, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

std::string ListBoxLine(HWND list, int index) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
  // An index that is out of range, such as the -1 of a list without a selection, gives the empty
  // string.
  if (n == LB_ERR || n < 0) return std::string();
  std::string text(std::size_t(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
  // The list box may report a length greater than the text it then copies, so the string is cut at
  // the terminator.
  text.resize(std::strlen(text.c_str()));
  return text;
}

void EnableCommand(HMENU menu, UINT id, bool on) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void InitEditMenu(HMENU menu, const EditMenuIds& ids) {
  HWND edit = G().editWindow;
  bool text = edit && GetWindowTextLengthA(edit) > 0;
  EnableCommand(menu, ids.save, text);
  EnableCommand(menu, ids.saveAs, text);
  // Without an edit window both ends stay 0, which reads as no selection and greys Cut, Copy and
  // Delete.
  DWORD start = 0, end = 0;
  if (edit)
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EnableCommand(menu, ids.cut, start != end);
  EnableCommand(menu, ids.copy, start != end);
  EnableCommand(menu, ids.del, start != end);
  // Paste depends on the clipboard alone, not on the edit window or its selection.
  EnableCommand(menu, ids.paste, IsClipboardFormatAvailable(CF_TEXT) != 0);
}

}  // namespace frame
