// Icon programs and the modeless dialog: the pieces Lock, Logoff and the windowed programs share.
#include "frame.h"
#include "main_class.h"

namespace frame {

// Allows one modeless dialog at a time. Null means either that one is already open or that
// creation failed. A nonzero menuItem is greyed in the owner's menu until ModelessEnded enables it
// again.
HWND OpenModeless(HWND owner, const char* templateName, DLGPROC proc, LPARAM param, UINT menuItem) {
  Globals& g = G();
  if (g.modeless) return nullptr;
  HWND dialog = CreateDialogParamA(g.instance, templateName, owner, proc, param);
  if (!dialog) return nullptr;
  // The handle is stored after creation, so g.modeless is still null while the dialog handles
  // WM_INITDIALOG.
  g.modeless = dialog;
  g.modelessMenuItem = menuItem;
  if (menuItem) EnableMenuItem(GetMenu(owner), menuItem, MF_BYCOMMAND | MF_GRAYED);
  ShowWindow(dialog, SW_SHOW);
  return dialog;
}

// First half of closing: it forgets the handle and posts kModelessEnded to the main window. The
// menu item stays greyed until ModelessEnded runs.
void ModelessDestroyed(HWND dialog) {
  Globals& g = G();
  if (g.modeless == dialog) g.modeless = nullptr;
  PostMessageA(g.mainWindow, kModelessEnded, 0, 0);
}

void ModelessEnded(HWND window) {
  Globals& g = G();
  g.modeless = nullptr;
  if (g.modelessMenuItem)
    EnableMenuItem(GetMenu(window), g.modelessMenuItem, MF_BYCOMMAND | MF_ENABLED);
  g.modelessMenuItem = 0;
}

HWND DialogOwner() {
  Globals& g = G();
  return g.modeless ? g.modeless : g.mainWindow;
}

bool NormalStart(int show) { return show == SW_SHOWNORMAL || show == SW_SHOWDEFAULT; }

IconStart StartIconWindow(WNDPROC proc, const char* iconName, DWORD style) {
  if (!RegisterMainClass({proc, iconName, nullptr, 0})) return IconStart::kRegisterFailed;
  HWND window = CreateMainWindow(style | WS_MINIMIZE);
  if (!window) return IconStart::kCreateFailed;
  ShowWindow(window, SW_SHOWMINIMIZED);
  return IconStart::kOk;
}

void AddSystemMenuItems(HWND window, const SystemMenuItem* items, int count) {
  // FALSE yields the window's own copy of the system menu, so the additions affect this window
  // alone.
  HMENU menu = GetSystemMenu(window, FALSE);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < count; ++i) AppendMenuA(menu, MF_STRING, items[i].id, items[i].text);
}

bool IsOpenCommand(WPARAM wParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off: 0xF122
  // becomes 0xF120, which is SC_RESTORE.
  return (wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE;
}

bool AskIconQuestion(HWND owner, const char* question) {
  return MessageBoxTitled(
             owner, question,
             MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2 | MB_SETFOREGROUND,
             Caption::kClassName) == IDYES;
}

}  // namespace frame
