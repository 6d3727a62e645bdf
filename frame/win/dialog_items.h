// Dialog items as every dialog reads and sets them, and the state a dialog keeps: the pointer its
// opener passes as the lParam of WM_INITDIALOG, held in the dialog's GWLP_USERDATA.
#pragma once
#include <windows.h>

#include <string>

namespace frame {

// The whole text of item id ("" when the dialog has no such item).
std::string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::string& text);
bool Checked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool on);
// Moves the focus to item id as the dialog manager does (the default button follows) and selects
// an edit box's whole text, so that a refused entry is typed over.
void FocusItem(HWND dialog, int id);
// Moves a window to the middle of the screen (never above or left of its top left corner).
void CenterOnScreen(HWND window);

// The standard buttons at the end of a dialog's commands: Cancel ends the dialog with 0, the Help
// button asks for help on the control focused before it. False for any other command.
bool StandardButton(HWND dialog, int id, int helpButton = 129);

// The dialog's state: at WM_INITDIALOG the lParam its opener passed is kept; later messages
// (and the messages before WM_INITDIALOG, which give null) read it back.
template <typename T>
T* DialogState(HWND dialog, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
  return reinterpret_cast<T*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}
// The state kept by DialogState or KeepDialogState (null when none).
template <typename T>
T* DialogState(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}
// Keeps a state the dialog made itself, or the lParam of its WM_INITDIALOG (0 forgets it).
inline void KeepDialogState(HWND dialog, LPARAM state) {
  SetWindowLongPtrA(dialog, GWLP_USERDATA, state);
}
template <typename T>
void KeepDialogState(HWND dialog, T* state) {
  KeepDialogState(dialog, reinterpret_cast<LPARAM>(state));
}

}  // namespace frame
