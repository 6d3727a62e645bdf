// A small program for proving the UI driver: a main window with a menu and an edit box, a
// dialog with the usual controls, message boxes and the suite's way of context help (a
// message-filter hook for F1, a Help button that remembers the focused control, and a help
// viewer window whose caption names the context).
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "testapp_ids.h"

namespace {

const wchar_t kClass[] = L"UITESTAPP";
const wchar_t kTitle[] = L"UI Test App";
const wchar_t kHelpClass[] = L"UITESTHELP";
// wParam carries the control the help is about, or null; a nonzero lParam makes the test dialog
// hand the request to its parent.
constexpr UINT WM_HELPREQUEST = WM_USER + 13;

HINSTANCE g_instance;
HWND g_main, g_edit, g_help;
HHOOK g_filter;
// The Help button's own procedure, stored anew each time the dialog opens; HelpButtonProc passes
// its messages on to it.
WNDPROC g_buttonProc;
HWND g_focused;  // control that had the focus when the Help button took it
// A menu command's id serves directly as its help context, so F1 on IDM_ASK gives "Help - 103".
UINT g_menuContext = HELP_NOTHING;
std::wstring g_fullTitle;

// Keeps a single viewer and only changes its caption on later calls. When the user has closed the
// viewer, g_help still holds the old handle, so IsWindow decides whether a new one has to be
// created.
void ShowHelp(UINT context) {
  wchar_t caption[64];
  swprintf(caption, 64, L"Help - %u", context);
  if (!g_help || !IsWindow(g_help))
    g_help = CreateWindowW(kHelpClass, caption, WS_OVERLAPPEDWINDOW, 600, 40, 300, 200, nullptr,
                           nullptr, g_instance, nullptr);
  SetWindowTextW(g_help, caption);
  // Showing without activation leaves the focus in the dialog or edit box that asked for help.
  ShowWindow(g_help, SW_SHOWNOACTIVATE);
}

// Cuts the caption at its start until it fits, so the end of the title stays visible.
void FitTitle() {
  RECT r;
  GetWindowRect(g_main, &r);
  // Window width less two frames and room for three caption buttons: 800 wide with a frame of 4
  // and buttons of 36 leaves 800 - 8 - 108 = 684.
  int avail =
      (r.right - r.left) - 2 * GetSystemMetrics(SM_CXFRAME) - 3 * GetSystemMetrics(SM_CXSIZE);
  HDC dc = GetWindowDC(g_main);
  size_t i = 0;
  SIZE sz;
  // Drops one character at a time from the left. If nothing fits, i reaches the size and the
  // caption becomes empty, since c_str() + size() is still a valid pointer to the terminator.
  while (i < g_fullTitle.size()) {
    GetTextExtentPoint32W(dc, g_fullTitle.c_str() + i, static_cast<int>(g_fullTitle.size() - i),
                          &sz);
    if (sz.cx <= avail) break;
    ++i;
  }
  ReleaseDC(g_main, dc);
  SetWindowTextW(g_main, g_fullTitle.c_str() + i);
}

// Keeps the uncut title in g_fullTitle, so that each WM_SIZE fits it afresh and a widened window
// gets back the part that was cut.
void SetTitle(const std::wstring& text) {
  g_fullTitle = std::wstring(kTitle) + L" - " + text;
  SetWindowTextW(g_main, g_fullTitle.c_str());
  FitTitle();
}

// Runs inside the modal loops of this thread's dialogs, message boxes and menus, where the loop in
// wWinMain gets no messages. Returning 1 tells the modal loop that the key is dealt with;
// everything else goes on to the next hook.
LRESULT CALLBACK HelpFilter(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* m = reinterpret_cast<const MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && m->message == WM_KEYDOWN && m->wParam == VK_F1) {
    // The key message is addressed to the focused control, whose parent is the dialog. Posting
    // lets the hook return before the help is shown.
    PostMessageW(GetParent(m->hwnd), WM_HELPREQUEST, reinterpret_cast<WPARAM>(GetFocus()), 0);
    return 1;
  }
  if (code == MSGF_MENU && m->message == WM_KEYDOWN && m->wParam == VK_F1) {
    // No control is named here, because MainProc answers from g_menuContext, which holds the
    // highlighted item while the menu is open.
    PostMessageW(g_main, WM_HELPREQUEST, 0, 0);
    return 1;
  }
  return CallNextHookEx(g_filter, code, wParam, lParam);
}

// Finds out which control the user was in before pressing Help. With the name box focused, a click
// stores that box on WM_SETFOCUS and posts it on WM_LBUTTONUP, giving "Help - 1001".
LRESULT CALLBACK HelpButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFOCUS:
      // For WM_SETFOCUS, wParam is the window that is losing the focus.
      g_focused = reinterpret_cast<HWND>(wParam);
      break;
    case WM_KEYUP:
      // A key released on the button means it was reached or pressed by keyboard, so no control is
      // remembered. This happens before the message is passed on, so a click caused by the space
      // bar already finds null.
      g_focused = nullptr;
      break;
    case WM_LBUTTONUP:
      // The button must see the release first, or it would keep the mouse capture and its pressed
      // look.
      CallWindowProcW(g_buttonProc, h, msg, wParam, lParam);  // release the button
      PostMessageW(GetParent(h), WM_HELPREQUEST, reinterpret_cast<WPARAM>(g_focused), 0);
      return 1;
  }
  return CallWindowProcW(g_buttonProc, h, msg, wParam, lParam);
}

std::wstring ItemText(HWND dlg, int id, bool combo) {
  HWND c = GetDlgItem(dlg, id);
  LRESULT sel = SendMessageW(c, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  // LB_ERR and CB_ERR are negative and mean that nothing is selected.
  if (sel < 0) return L"";
  // The two get-text messages take no buffer size. The longest item is a typed name of at most 127
  // characters, so 256 is enough.
  wchar_t buf[256] = L"";
  SendMessageW(c, combo ? CB_GETLBTEXT : LB_GETTEXT, sel, reinterpret_cast<LPARAM>(buf));
  return buf;
}

// Its tab stops lie beyond the list's width, so the second column of an item is cut.
INT_PTR CALLBACK CrampedDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    int tabs[] = {60, 200};
    SendDlgItemMessageW(dlg, IDC_CUTLIST, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
    SendDlgItemMessageW(dlg, IDC_CUTLIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(L"C:\\A\tJOHN\tRead"));
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK TestDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      for (const wchar_t* s : {L"Alpha", L"Beta", L"Gamma"})
        SendDlgItemMessageW(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      for (const wchar_t* s : {L"One", L"Two", L"Three"})
        SendDlgItemMessageW(dlg, IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessageW(dlg, IDC_COMBO, CB_SETCURSEL, 0, 0);
      CheckRadioButton(dlg, IDC_RED, IDC_BLUE, IDC_RED);
      HWND help = GetDlgItem(dlg, IDC_HELPBUTTON);
      // The button is a new window each time the dialog opens, so it is subclassed each time.
      g_buttonProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(help, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpButtonProc)));
      SetFocus(GetDlgItem(dlg, IDC_NAME));
      // FALSE tells the dialog manager that the focus is already set; TRUE would make it choose
      // the first control itself.
      return FALSE;
    }
    case WM_HELPREQUEST: {
      if (lParam) {
        PostMessageW(GetParent(dlg), WM_HELPREQUEST, 0, 0);
        return TRUE;
      }
      // A request without a control falls back to whatever has the focus, which is the Help button
      // itself after keyboard use.
      HWND c = wParam ? reinterpret_cast<HWND>(wParam) : GetFocus();
      int id = c ? GetDlgCtrlID(c) : 0;
      // A control's id is its help context, except that OK, Cancel, the Help button and an id of 0
      // stand for the dialog as a whole: the combo box gives 1009, the OK button 1000.
      UINT context = (id == 0 || id == IDOK || id == IDCANCEL || id == IDC_HELPBUTTON)
                         ? HELP_DIALOG
                         : static_cast<UINT>(id);
      // Gives the focus back to the control that lost it to the Help button.
      if (c) SetFocus(c);
      ShowHelp(context);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_ADD: {
          wchar_t name[128] = L"";
          GetDlgItemTextW(dlg, IDC_NAME, name, 128);
          if (!name[0]) {
            MessageBoxW(dlg, L"Type a name first.", kTitle, MB_OK | MB_ICONEXCLAMATION);
          } else {
            SendDlgItemMessageW(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            SetDlgItemTextW(dlg, IDC_NAME, L"");
          }
          return TRUE;
        }
        case IDC_LIST:
          if (HIWORD(wParam) == LBN_SELCHANGE)
            SetDlgItemTextW(dlg, IDC_STATUS,
                            (L"selected " + ItemText(dlg, IDC_LIST, false)).c_str());
          else if (HIWORD(wParam) == LBN_DBLCLK)
            SetDlgItemTextW(dlg, IDC_STATUS,
                            (L"activated " + ItemText(dlg, IDC_LIST, false)).c_str());
          return TRUE;
        case IDC_COMBO:
          if (HIWORD(wParam) == CBN_SELCHANGE)
            SetDlgItemTextW(dlg, IDC_STATUS, (L"combo " + ItemText(dlg, IDC_COMBO, true)).c_str());
          return TRUE;
        case IDC_LOUD:
          // Loud colours cannot be blue.
          if (IsDlgButtonChecked(dlg, IDC_LOUD) && IsDlgButtonChecked(dlg, IDC_BLUE))
            CheckRadioButton(dlg, IDC_RED, IDC_BLUE, IDC_RED);
          // Runs on each click of the box, so clearing it enables Blue again.
          EnableWindow(GetDlgItem(dlg, IDC_BLUE), !IsDlgButtonChecked(dlg, IDC_LOUD));
          return TRUE;
        case IDC_HELPBUTTON:  // from the keyboard
          // After a key press g_focused is null, so WM_HELPREQUEST ends up with the dialog's
          // general context.
          PostMessageW(dlg, WM_HELPREQUEST, reinterpret_cast<WPARAM>(g_focused), 0);
          return TRUE;
        case IDOK: {
          wchar_t name[128] = L"";
          GetDlgItemTextW(dlg, IDC_NAME, name, 128);
          const wchar_t* colour = IsDlgButtonChecked(dlg, IDC_RED)     ? L"Red"
                                  : IsDlgButtonChecked(dlg, IDC_GREEN) ? L"Green"
                                                                       : L"Blue";
          // Writes the dialog's state into the window title, where it can be read from outside.
          // The name Ann with nothing else touched gives
          // "Name=Ann;Color=Red;Loud=0;Item=;Combo=One"; Item stays empty until a list entry is
          // selected.
          std::wstring t = std::wstring(L"Name=") + name + L";Color=" + colour + L";Loud=" +
                           (IsDlgButtonChecked(dlg, IDC_LOUD) ? L"1" : L"0") + L";Item=" +
                           ItemText(dlg, IDC_LIST, false) + L";Combo=" +
                           ItemText(dlg, IDC_COMBO, true);
          SetTitle(t);
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// Returns true when the caller may go on: the edit box is unmodified or the user did not cancel.
bool ConfirmDiscard() {
  if (!SendMessageW(g_edit, EM_GETMODIFY, 0, 0)) return true;
  return MessageBoxW(g_main, L"Changes in the edit box will be lost!", kTitle,
                     MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      // WM_SIZE can arrive while the main window is still being created, before the edit box
      // exists.
      if (g_edit) MoveWindow(g_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      if (!g_fullTitle.empty()) FitTitle();
      return 0;
    case WM_SETFOCUS:
      // Passes the focus on, so that typing reaches the edit box when the window is activated
      // again.
      if (g_edit) SetFocus(g_edit);
      return 0;
    case WM_INITMENU:
      // Evaluated each time the menu opens, so New is grey exactly when the edit box is empty at
      // that moment.
      EnableMenuItem(reinterpret_cast<HMENU>(wParam), IDM_NEW,
                     GetWindowTextLengthW(g_edit) > 0 ? MF_ENABLED : MF_GRAYED);
      return 0;
    case WM_MENUSELECT: {
      UINT flags = HIWORD(wParam);
      // This pair of values reports that the menu was closed.
      if (flags == 0xFFFF && !lParam)
        g_menuContext = HELP_NOTHING;
      else if (flags & (MF_POPUP | MF_SYSMENU))
        g_menuContext = HELP_NOTHING;
      else
        g_menuContext = LOWORD(wParam);
      return 0;
    }
    case WM_HELPREQUEST:
      ShowHelp(g_menuContext);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_NEW:
          if (ConfirmDiscard()) {
            SetWindowTextW(g_edit, L"");
            SetTitle(L"(untitled)");
          }
          return 0;
        case IDM_OPEN:
          DialogBoxW(g_instance, MAKEINTRESOURCEW(IDD_TEST), h, TestDlgProc);
          return 0;
        case IDM_CRAMPED:
          DialogBoxW(g_instance, MAKEINTRESOURCEW(IDD_CRAMPED), h, CrampedDlgProc);
          return 0;
        case IDM_ASK: {
          int r = MessageBoxW(h, L"Do you like tests?", kTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
          SetTitle(r == IDYES ? L"Yes" : r == IDNO ? L"No" : L"Cancel");
          return 0;
        }
        case IDM_EXIT:
          // Goes through WM_CLOSE so that Exit asks about unsaved changes just as the close box
          // does.
          SendMessageW(h, WM_CLOSE, 0, 0);
          return 0;
        case IDM_CHECKME: {
          HMENU m = GetMenu(h);
          // The check mark in the menu is the only record of this setting, so it is read back
          // before it is flipped.
          UINT s = GetMenuState(m, IDM_CHECKME, MF_BYCOMMAND);
          CheckMenuItem(m, IDM_CHECKME,
                        MF_BYCOMMAND | ((s & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
          return 0;
        }
        case IDM_INDEX:
          ShowHelp(HELP_INDEXTOPIC);
          return 0;
        case IDM_ABOUT:
          MessageBoxW(h, L"UI Test App Version 1.0", L"About UI Test App",
                      MB_OK | MB_ICONINFORMATION);
          return 0;
      }
      break;
    case WM_CLOSE:
      // Returning without DefWindowProcW keeps the window open when the user cancels, as the
      // default handling would destroy it.
      if (ConfirmDiscard()) DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h, msg, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  static WNDPROC previous = reinterpret_cast<WNDPROC>(GetPropW(h, L"prev"));
  // The property is set only after this procedure is installed, so a first message may find
  // nothing; the lookup is repeated until it succeeds. The static then serves the one edit box.
  if (!previous) previous = reinterpret_cast<WNDPROC>(GetPropW(h, L"prev"));
  // HelpFilter sees only modal loops, so F1 typed in the edit box has to be caught here.
  if (msg == WM_KEYDOWN && wParam == VK_F1) {
    ShowHelp(HELP_EDIT);
    return 0;
  }
  return CallWindowProcW(previous, h, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  g_instance = instance;
  // The window class marks a running instance, so this must come before a window of that class is
  // created.
  if (FindWindowW(kClass, nullptr)) {
    MessageBoxW(nullptr, L"UI Test App is already running", kTitle, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  wchar_t greeting[256];
  // An unset or empty variable returns 0 and shows no box. Otherwise the program waits here,
  // before its main window exists.
  if (GetEnvironmentVariableW(L"UITESTAPP_GREETING", greeting, 256))
    MessageBoxW(nullptr, greeting, kTitle, MB_OK | MB_ICONINFORMATION);

  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kClass;
  if (!RegisterClassW(&wc)) return 0;
  // The viewer needs no behaviour of its own: the default procedure destroys it on close, and
  // ShowHelp creates another when needed.
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = kHelpClass;
  RegisterClassW(&wc);

  int w = GetSystemMetrics(SM_CXSCREEN), hgt = GetSystemMetrics(SM_CYSCREEN);
  g_main = CreateWindowW(kClass, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, w / 16, hgt / 8,
                         w / 2, hgt / 2, nullptr, LoadMenuW(instance, kClass), instance, nullptr);
  if (!g_main) return 0;
  // A null module with this thread's id limits the hook to the program's own thread.
  g_filter = SetWindowsHookExW(WH_MSGFILTER, HelpFilter, nullptr, GetCurrentThreadId());
  g_edit = CreateWindowW(L"edit", L"",
                         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                             ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                         0, 0, 0, 0, g_main, reinterpret_cast<HMENU>(IDC_EDIT), instance, nullptr);
  // SetWindowLongPtrW returns the procedure it replaces, which EditProc reads back from this
  // property.
  SetPropW(g_edit, L"prev",
           reinterpret_cast<HANDLE>(
               SetWindowLongPtrW(g_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc))));
  // The first argument names the "file" shown in the title.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // SetTitle makes its own copy of the text, so the argument array can be freed right after.
  SetTitle(argc > 1 ? argv[1] : L"(untitled)");
  LocalFree(argv);
  RECT rc;
  GetClientRect(g_main, &rc);
  // Any WM_SIZE sent during creation came before g_edit was set, so the edit box gets its first
  // size here.
  MoveWindow(g_edit, 0, 0, rc.right, rc.bottom, FALSE);
  ShowWindow(g_main, show);
  UpdateWindow(g_main);
  SetFocus(g_edit);
  HACCEL accel = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_MAIN));
  MSG m;
  // The loop ends on WM_QUIT, which yields 0, and on an error, which yields -1.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    // A translated key has already been sent as a command and must not be dispatched as typing
    // too.
    if (TranslateAcceleratorW(g_main, accel, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  UnhookWindowsHookEx(g_filter);
  return static_cast<int>(m.wParam);
}
