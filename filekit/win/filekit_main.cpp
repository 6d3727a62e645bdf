// Entry routine and main window of File Tools: start-up and kernel checks, the window layout,
// the drive bar, the status lines, the keyboard, help and the command dispatch.
#include <cstdio>
#include <cstring>

#include "file_ops_dialog.h"
#include "filekit_shell.h"
#include "filekit_texts.h"
#include "ksv.h"
#include "listing_view.h"
#include "main_class.h"
#include "pkg.h"
#include "resource.h"
#include "secure_print.h"
#include "text_tools.h"

// Starts File Tools, builds its main window and turns keys, clicks and menu commands into actions.
// WinMain brings a running instance forward or creates the window, whose WM_CREATE builds the
// status lines, drive buttons and three list boxes; KernelChecks must then pass before the window
// is shown. The procedures share the one App that A() returns, with the current drive, directory,
// view and the administrator and override flags. Choosing a drive or entry changes the process's
// current directory first and then refreshes the listings from it. WM_DESTROY stores the view,
// frees the bitmaps and closes the kernel.
FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace filekit {

namespace {

constexpr char kDrivesClass[] = "DrivesClass";
constexpr char kDriveClass[] = "DriveClass";
constexpr char kTextClass[] = "TextClass";
constexpr std::uint8_t kServiceMark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// In the order of App::views, on which ViewWindow relies: names, rights, owner.
constexpr UINT kViewIds[3] = {IDC_VIEW_NAME, IDC_VIEW_RIGHTS, IDC_VIEW_OWNER};

bool IsHelpMenuCommand(UINT id) {
  return id == IDM_HELP_INDEX || id == IDM_HELP_PROCEDURES || id == IDM_HELP_USING ||
         id == IDM_ABOUT;
}

void OpenHelp(HWND owner, UINT context) {
  frame::Help(owner, frame::G().helpFile, HELP_CONTEXT, context);
}

// ---- status lines ----------------------------------------------------------------------

// Which rules a status line draws: 1 bottom, 2 top.
int RulesOf(HWND window) {
  switch (GetDlgCtrlID(window)) {
    case IDC_VOLUME_LINE:
      return 1;
    case IDC_DIRECTORY_LINE:
      return 3;
    default:
      return 2;
  }
}

LRESULT CALLBACK TextLineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(window, message, wParam, lParam);
      // The class paints its own text, so a new text needs a repaint, with the background erased
      // so that nothing of a longer old text stays.
      InvalidateRect(window, nullptr, TRUE);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r;
      GetClientRect(window, &r);
      char text[300];
      GetWindowTextA(window, text, sizeof text);
      SetBkMode(dc, TRANSPARENT);
      RECT t = r;
      t.left += 4;
      // DT_NOPREFIX keeps an ampersand in a file name as it is instead of underlining the next
      // letter.
      DrawTextA(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
      int rules = RulesOf(window);
      if (rules & 1) {
        // The client rectangle's bottom lies one past the last row, hence the minus one. LineTo
        // leaves out its end point, so r.right still covers the last column.
        MoveToEx(dc, 0, r.bottom - 1, nullptr);
        LineTo(dc, r.right, r.bottom - 1);
      }
      if (rules & 2) {
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, r.right, 0);
      }
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---- drive bar -------------------------------------------------------------------------

void RepaintDrive(int index) {
  App& a = A();
  // An index outside the bar is passed over, so SelectDrive can hand in a previous drive that does
  // not exist.
  if (index >= 0 && index < int(a.driveButtons.size()))
    InvalidateRect(a.driveButtons[std::size_t(index)], nullptr, FALSE);
}

int BitmapIndexOf(char letter) {
  char root[4] = {letter, ':', '\\', 0};
  switch (GetDriveTypeA(root)) {
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
      return 0;
    case DRIVE_REMOTE:
      return 2;
    default:
      return 1;
  }
}

void PaintDrive(HWND window, int index) {
  App& a = A();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT r;
  GetClientRect(window, &r);
  // Painted off screen first, then copied in one piece.
  HDC mem = CreateCompatibleDC(dc);
  // Made at the first paint and shared by the buttons, which have one size; WM_DESTROY frees it.
  // It is made from the window's DC because a new memory DC holds a monochrome bitmap and would
  // give another one.
  if (!a.offscreen) a.offscreen = CreateCompatibleBitmap(dc, kDriveButtonWidth, kDriveButtonHeight);
  HGDIOBJ oldBitmap = SelectObject(mem, a.offscreen);
  bool current = index == a.currentDrive;
  COLORREF fore = current ? RGB(255, 255, 255) : RGB(0, 0, 0);
  COLORREF back = current ? RGB(0, 0, 0) : RGB(255, 255, 255);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(mem, &r, brush);
  DeleteObject(brush);
  char letter = a.driveLetters[std::size_t(index)];
  HBITMAP art = a.bitmaps[BitmapIndexOf(letter)];
  if (art) {
    HDC artDc = CreateCompatibleDC(dc);
    HGDIOBJ oldArt = SelectObject(artDc, art);
    BITMAP bm{};
    GetObject(art, sizeof bm, &bm);
    // The current drive is drawn white on black, so its picture is inverted to match.
    StretchBlt(mem, 4, 4, 31, 17, artDc, 0, 0, bm.bmWidth, bm.bmHeight,
               current ? NOTSRCCOPY : SRCCOPY);
    SelectObject(artDc, oldArt);
    DeleteDC(artDc);
  }
  SetTextColor(mem, fore);
  SetBkMode(mem, TRANSPARENT);
  char text[2] = {letter, 0};
  TextOutA(mem, 37, 4, text, 1);
  // focusDrive keeps its value when the focus leaves the bar. The GetFocus test is what makes the
  // rectangle vanish at the repaint after WM_KILLFOCUS.
  if (index == a.focusDrive && GetFocus() == window) {
    RECT f = {1, 1, r.right - 1, r.bottom - 1};
    DrawFocusRect(mem, &f);
  }
  BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
  // The shared bitmap must leave this DC before the DC is deleted, since a bitmap can be selected
  // into only one DC at a time and the next paint needs it.
  SelectObject(mem, oldBitmap);
  DeleteDC(mem);
  EndPaint(window, &ps);
}

void FocusDrive(int index) {
  App& a = A();
  if (index < 0 || index >= int(a.driveButtons.size())) return;
  SetFocus(a.driveButtons[std::size_t(index)]);
}

// Makes a drive current in its own current directory. As Windows keeps it, each drive's
// directory lives in the environment variable "=X:": the one being left is noted there first,
// and "X:" alone then goes back to the directory noted for that drive (its root when none).
bool MakeDriveCurrent(char letter) {
  char here[MAX_PATH] = "";
  DWORD n = GetCurrentDirectoryA(sizeof here, here);
  if (n > 2 && n < sizeof here && here[1] == ':') {
    char variable[4] = {'=', ksvlayout::text::UpperChar(here[0]), ':', 0};
    SetEnvironmentVariableA(variable, here);
  }
  char drive[3] = {letter, ':', 0};
  return SetCurrentDirectoryA(drive) != 0;
}

void SelectDrive(int index) {
  App& a = A();
  if (index == a.currentDrive || index < 0 || index >= int(a.driveButtons.size())) return;
  HCURSOR old = SetCursor(a.waitCursor);
  SetFocus(CurrentView());
  int previous = a.currentDrive;
  char before = a.directory[0];
  a.currentDrive = index;
  RepaintDrive(previous);
  RepaintDrive(index);
  if (MakeDriveCurrent(a.driveLetters[std::size_t(index)])) {
    ReadCurrentDirectory();
    if (ksvlayout::text::UpperChar(a.directory[0]) != ksvlayout::text::UpperChar(before))
      RefreshAfterChange();
  } else {
    if (previous >= 0) MakeDriveCurrent(a.driveLetters[std::size_t(previous)]);
    a.currentDrive = previous;
    RepaintDrive(previous);
    RepaintDrive(index);
    ReadCurrentDirectory();
    frame::MessageBoxTitled(a.main, Text(kTxtDisplayRestored), MB_OK | MB_ICONEXCLAMATION,
                            frame::Caption::kClassName);
  }
  SetCursor(old);
}

// CreateDriveBar gives each button its index as control id, so the id leads straight into
// driveButtons and driveLetters.
int DriveIndexOf(HWND window) { return GetDlgCtrlID(window); }

LRESULT CALLBACK DriveProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  App& a = A();
  int index = DriveIndexOf(window);
  switch (message) {
    case WM_PAINT:
      PaintDrive(window, index);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      return 0;
    case WM_LBUTTONUP:
      SelectDrive(index);
      return 0;
    case WM_SETFOCUS:
      a.focusDrive = index;
      RepaintDrive(index);
      return 0;
    case WM_KILLFOCUS:
      RepaintDrive(index);
      return 0;
    case WM_KEYDOWN: {
      int count = int(a.driveButtons.size());
      switch (wParam) {
        case VK_LEFT:
          FocusDrive(MoveDriveFocus(index, count, a.bar.perRow, DriveKey::kLeft));
          return 0;
        case VK_RIGHT:
          FocusDrive(MoveDriveFocus(index, count, a.bar.perRow, DriveKey::kRight));
          return 0;
        case VK_UP:
          FocusDrive(MoveDriveFocus(index, count, a.bar.perRow, DriveKey::kUp));
          return 0;
        case VK_DOWN:
          FocusDrive(MoveDriveFocus(index, count, a.bar.perRow, DriveKey::kDown));
          return 0;
        case VK_TAB:
          SetFocus(CurrentView());
          return 0;
        case VK_RETURN:
          SelectDrive(index);
          return 0;
        case VK_F1:
          OpenHelp(a.main, HC_MAIN);
          return 0;
      }
      break;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK DrivesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void CreateDriveBar(HWND main) {
  App& a = A();
  HINSTANCE inst = frame::G().instance;
  a.driveBar = CreateWindowExA(0, kDrivesClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               0, 0, main, HMENU(UINT_PTR(IDC_DRIVE_BAR)), inst, nullptr);
  // The drives a list box's drive listing would give ("[-c-]": each root that exists), asked of
  // the system directly: the listing asks about all 26 letters, the slowest part of start-up.
  DWORD drives = GetLogicalDrives();
  if (drives == 0) {
    KernelMessage(main, MSG_DRIVES_FAILED);
  } else {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const char root[4] = {letter, ':', '\\', 0};
      if (!(drives & (1u << (letter - 'A'))) || GetDriveTypeA(root) <= DRIVE_NO_ROOT_DIR) continue;
      int index = int(a.driveLetters.size());
      char text[3] = {letter, ':', 0};
      HWND b =
          CreateWindowExA(0, kDriveClass, text, WS_CHILD | WS_VISIBLE, 0, 0, kDriveButtonWidth,
                          kDriveButtonHeight, a.driveBar, HMENU(UINT_PTR(index)), inst, nullptr);
      a.driveLetters.push_back(letter);
      a.driveButtons.push_back(b);
    }
  }
  FlushInput();
}

void LayOut(HWND main) {
  App& a = A();
  RECT r;
  GetClientRect(main, &r);
  int width = r.right;
  // The bar comes first: the width decides how many buttons fit in a row, and the resulting height
  // moves the lines and lists below it.
  a.bar = LayOutDriveBar(width, int(a.driveButtons.size()));
  WindowLayout w = LayOutWindow(r.bottom, a.lineHeight, a.bar);
  MoveWindow(a.volumeLine, 0, w.volumeTop, width, a.lineHeight, TRUE);
  MoveWindow(a.driveBar, 0, w.barTop, width, a.bar.height, TRUE);
  for (std::size_t i = 0; i < a.driveButtons.size(); ++i) {
    // With 8 buttons a row, button 10 goes to row 1, column 2, both counted from 0.
    int row = int(i) / a.bar.perRow, col = int(i) % a.bar.perRow;
    MoveWindow(a.driveButtons[i], col * kDriveButtonWidth, row * kDriveButtonHeight,
               kDriveButtonWidth, kDriveButtonHeight, TRUE);
  }
  MoveWindow(a.directoryLine, 0, w.directoryTop, width, a.lineHeight, TRUE);
  // The three views take the same place, hidden ones included, so a change of view needs no new
  // layout.
  for (HWND v : a.views) MoveWindow(v, 0, w.listTop, width, w.listHeight, TRUE);
  MoveWindow(a.countLine, 0, w.countTop, width, a.lineHeight, TRUE);
}

// ---- listing views' keyboard -----------------------------------------------------------

void OpenSelectedEntry() {
  App& a = A();
  std::vector<std::string> selected = SelectedEntries();
  if (selected.empty()) return;
  HCURSOR old = SetCursor(a.waitCursor);
  std::string entry = selected.front();
  std::string name = FirstField(entry);
  if (!name.empty() && SetCurrentDirectoryA(name.c_str())) {
    ReadCurrentDirectory();
    RefreshAfterChange();
  }
  SetCursor(old);
}

// A typed character moves the selection to the one next entry whose name begins with it (the
// list box itself would select the whole range from the anchor to it).
void TypeAhead(HWND list, char typed) {
  int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  int caret = int(SendMessageA(list, LB_GETCARETINDEX, 0, 0));
  int index = TypeAheadIndex(caret, count, typed, [list](int i) {
    LRESULT n = SendMessageA(list, LB_GETTEXTLEN, i, 0);
    if (n == LB_ERR || n <= 0) return std::string();
    std::string text(std::size_t(n) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, i, LPARAM(&text[0]));
    text.resize(std::size_t(n));
    return text;
  });
  if (index < 0) return;
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, index);
  SendMessageA(list, LB_SETANCHORINDEX, index, 0);
  SendMessageA(list, LB_SETCARETINDEX, index, FALSE);
}

LRESULT CALLBACK ViewKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  App& a = A();
  if (message == WM_CHAR && wParam > ' ' && wParam < 0x7F) {
    TypeAhead(window, char(wParam));
    return 0;
  }
  if (message == WM_KEYDOWN) {
    if (wParam == VK_F1) {
      OpenHelp(a.main, HC_MAIN);
    } else if (wParam == VK_TAB) {
      FocusDrive(a.currentDrive);
      return 0;
    } else if (wParam == VK_RETURN) {
      OpenSelectedEntry();
      return 0;
    }
  }
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  return CallWindowProcA(a.listProc, window, message, wParam, lParam);
}

void CreateViews(HWND main) {
  App& a = A();
  HINSTANCE inst = frame::G().instance;
  // LBS_NOTIFY is needed for the double click that opens an entry. WS_VISIBLE is absent, so the
  // views start hidden.
  DWORD common = WS_CHILD | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL | LBS_SORT | LBS_NOTIFY |
                 LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_TABSTOP;
  a.views[0] = CreateWindowExA(0, "listbox", "", common | LBS_MULTICOLUMN, 0, 0, 0, 0, main,
                               HMENU(UINT_PTR(kViewIds[0])), inst, nullptr);
  for (int i = 1; i < 3; ++i)
    a.views[i] = CreateWindowExA(0, "listbox", "", common | LBS_USETABSTOPS, 0, 0, 0, 0, main,
                                 HMENU(UINT_PTR(kViewIds[i])), inst, nullptr);
  // Sixteen average characters, 128 pixels when the average is 8. TakeMetrics must have run by
  // now.
  SendMessageA(a.views[0], LB_SETCOLUMNWIDTH, 16 * a.cw, 0);
}

void CreateStatusLines(HWND main) {
  App& a = A();
  HINSTANCE inst = frame::G().instance;
  a.volumeLine = CreateWindowExA(0, kTextClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main,
                                 HMENU(UINT_PTR(IDC_VOLUME_LINE)), inst, nullptr);
  a.directoryLine = CreateWindowExA(0, kTextClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main,
                                    HMENU(UINT_PTR(IDC_DIRECTORY_LINE)), inst, nullptr);
  a.countLine = CreateWindowExA(0, kTextClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main,
                                HMENU(UINT_PTR(IDC_COUNT_LINE)), inst, nullptr);
}

void TakeMetrics(HWND main) {
  App& a = A();
  HDC dc = GetDC(main);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ReleaseDC(main, dc);
  a.cw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
  // TMPF_FIXED_PITCH set means a variable-pitch font.
  bool proportional = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
  // Half as much again for a variable-pitch font: an average of 8 gives 12. SetTabStops compares
  // the two widths to tell the kinds of font apart.
  a.lw = proportional ? a.cw * 3 / 2 : a.cw;
  // A fifth is added as space for the rules and the gap: a font 16 high gives lines of 19.
  a.lineHeight = tm.tmHeight + tm.tmHeight / 5;
}

void SetTabStops() {
  App& a = A();
  // List box tab stops are in dialog units: a quarter of the average character width.
  int lwUnits = a.lw == a.cw ? 4 : 6;
  // In these units 4 is one average character and 6 is one and a half, the same ratio as between
  // cw and lw.
  std::vector<int> rights = RightsTabStops(4, lwUnits);
  SendMessageA(a.views[1], LB_SETTABSTOPS, rights.size(), LPARAM(rights.data()));
  std::vector<int> owner = OwnerTabStops(4);
  SendMessageA(a.views[2], LB_SETTABSTOPS, owner.size(), LPARAM(owner.data()));
  // The extent is in pixels, unlike the tab stops: 85 characters of 8 pixels make 680. Without it
  // these two views could not be scrolled sideways.
  SendMessageA(a.views[1], LB_SETHORIZONTALEXTENT, 85 * a.cw, 0);
  SendMessageA(a.views[2], LB_SETHORIZONTALEXTENT, 85 * a.cw, 0);
}

// ---- start-up checks -------------------------------------------------------------------

bool KernelChecks(HWND main) {
  App& a = A();
  std::uint8_t info[18] = {};
  if (KSV_STATUS(KsvQuery(KSVQ_GET_CONFIG_INFO, 0, info)) != KSV_OK) {
    KernelMessage(main, MSG_SESSION_FAILED);
    return false;
  }
  if (info[17] == 0) {
    ShowText(main, Text(kTxtNotConfigured), MB_OK | MB_ICONHAND);
    return false;
  }
  std::uint8_t session[25] = {};
  if (KSV_STATUS(KsvQuery(KSVQ_GET_SESSION, 0, session)) != KSV_OK) {
    KernelMessage(main, MSG_SESSION_FAILED);
    return false;
  }
  // The level is the high half of the byte: 0x35 gives 3 and counts as administrator, 0x2F gives 2
  // and does not.
  a.administrator = (session[19] >> 4) >= 3;
  if (!a.administrator) {
    HMENU menu = GetMenu(main);
    DeleteMenu(menu, IDM_UNPROTECT, MF_BYCOMMAND);
    DeleteMenu(menu, IDM_VIEW_OWNER, MF_BYCOMMAND);
    // A popup has no command id, so it is removed by its place on the menu bar, counted from 0.
    // The number must follow any change to the order of the menus.
    DeleteMenu(menu, 2, MF_BYPOSITION);  // "&Options"
    DrawMenuBar(main);
  }
  std::uint8_t plexa[73] = {};
  if (KSV_STATUS(KsvQuery(KSVQ_GET_PLEXA_INFO, 0, plexa)) != KSV_OK) {
    KernelMessage(main, MSG_PRODUCT_FAILED);
    return false;
  }
  // The number is stored low byte first, so the bytes 4, 0 make 4.
  if ((plexa[0] | (plexa[1] << 8)) != 4) {
    KernelMessage(main, MSG_PRODUCT_WRONG);
    return false;
  }
  // A probe of a temporary name, then the kernel flags (null path): bit 15 is override.
  // The probe name follows the template "xXXXXXXX.XXX"; no file is made.
  char probe[16];
  unsigned tick = unsigned(GetTickCount());
  // The masks hold the parts to 7 and 3 hex digits, which makes 12 characters. A tick count of
  // 0x12345678 gives "x2345678.567".
  std::snprintf(probe, sizeof probe, "x%07X.%03X", tick & 0xFFFFFFF, (tick >> 4) & 0xFFF);
  std::uint16_t word = 0;
  GetFileLabel(probe, &word);
  if (KSV_STATUS(GetFileLabel(nullptr, &word)) != KSV_OK) {
    KernelMessage(main, MSG_OVERRIDE_FAILED);
    return false;
  }
  // For other users Unprotect is gone from the menu by now; graying a missing item does nothing.
  SetOverrideMenu((word & 0x8000) != 0);
  std::uint16_t limits[3] = {};
  if (KSV_STATUS(KsvGetLimits(19, limits)) != KSV_OK) {
    KernelMessage(main, MSG_LIMITS_FAILED);
    return false;
  }
  // A limit of 6 gives six zeroed entries. With 5 the list stays empty and only the flag is set;
  // start-up goes on in both cases.
  if (limits[2] >= 6) {
    a.appliedRules.assign(limits[2], 0);
  } else {
    a.appliedRulesMissing = true;
  }
  KsvEndService(KSV_END_CONFIG);
  KsvEndService(KSV_END_RULES);
  return true;
}

// ---- help and commands -----------------------------------------------------------------

void MenuHelpRequest(HWND window) {
  frame::Globals& g = frame::G();
  UINT context = g.menuContext;
  if (IsHelpMenuCommand(context)) {
    PostMessageA(window, WM_COMMAND, context, 0);
    return;
  }
  if (context == KSV_IDM_TRACE_SETTINGS || context == KSV_IDM_TRACE_VIEW) {
    KernelMessage(window, MSG_HELP_NONE, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  g.helpShown = true;
  OpenHelp(window, context ? context : HC_MAIN);
}

void Command(HWND window, UINT id) {
  App& a = A();
  switch (id) {
    case IDM_SECURE_PRINT:
      RunSecurePrint(window);
      return;
    case IDM_EXPORT:
    case IDM_IMPORT:
    case IDM_UNPROTECT:
      if (id == IDM_UNPROTECT && !a.administrator) return;
      if (a.overrideOn) return;
      RunFileOperation(window, id);
      return;
    case IDM_SELECT_ALL:
      SelectAllEntries(true);
      return;
    case IDM_DESELECT_ALL:
      SelectAllEntries(false);
      return;
    case IDM_EXIT:
      DestroyWindow(window);
      return;
    case IDM_VIEW_NAME:
    case IDM_VIEW_RIGHTS:
      ShowView(id);
      return;
    case IDM_VIEW_OWNER:
      if (a.administrator) ShowView(id);
      return;
    case IDM_INCLUDE:
      RunIncludeDialog(window);
      return;
    case IDM_REFRESH:
      Refresh();
      return;
    case IDM_OVERRIDE:
      if (a.administrator) ToggleOverride(window);
      return;
    case IDM_HELP_INDEX:
      OpenHelp(window, HC_INDEX);
      return;
    case IDM_HELP_PROCEDURES:
      OpenHelp(window, HC_PROCEDURES);
      return;
    case IDM_HELP_USING:
      frame::Help(window, frame::G().helpFile, HELP_HELPONHELP, 0);
      return;
    case IDM_ABOUT: {
      char title[64], version[64];
      PkgAbout(window, frame::LoadText(kTxtAboutTitle, title, sizeof title),
               frame::LoadText(kTxtAboutVersion, version, sizeof version));
      return;
    }
  }
  frame::HandleTraceCommand(window, id, kTxtTraceViewer, 4);
}

bool RegisterClasses(HINSTANCE instance) {
  if (!frame::RegisterMainClass({MAINWNDPROC, "FILEKIT", MAKEINTRESOURCEA(IDR_MAIN_MENU)}))
    return false;
  WNDCLASSA drives{};
  drives.lpfnWndProc = DrivesProc;
  drives.hInstance = instance;
  drives.hCursor = LoadCursor(nullptr, IDC_ARROW);
  drives.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
  drives.lpszClassName = kDrivesClass;
  WNDCLASSA drive = drives;
  drive.lpfnWndProc = DriveProc;
  drive.hbrBackground = nullptr;
  drive.lpszClassName = kDriveClass;
  WNDCLASSA text = drives;
  text.lpfnWndProc = TextLineProc;
  text.lpszClassName = kTextClass;
  return RegisterClassA(&drives) && RegisterClassA(&drive) && RegisterClassA(&text);
}

}  // namespace

}  // namespace filekit

using filekit::A;

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  filekit::App& a = A();
  switch (message) {
    case WM_CREATE: {
      a.main = window;
      frame::G().mainWindow = window;
      frame::AttachKernel(window, 4, filekit::kTxtTraceName);
      frame::InstallHelpHook();
      frame::LoadText(filekit::kTxtHelpFile, frame::G().helpFile, sizeof frame::G().helpFile);
      // Must come before CreateViews, which sets the column width from the average character
      // width. The children are created without a size; LayOut gives them their places later.
      filekit::TakeMetrics(window);
      filekit::CreateStatusLines(window);
      filekit::CreateDriveBar(window);
      filekit::CreateViews(window);
      return 0;
    }
    case WM_SIZE:
      // A minimized window has no client area worth dividing, so the children keep their places.
      if (wParam != SIZE_MINIMIZED) filekit::LayOut(window);
      return 0;
    case WM_SETFOCUS:
      frame::G().helpShown = false;
      // The main window does not keep the focus itself; it passes it to the listing so that the
      // keys work there.
      SetFocus(filekit::CurrentView());
      return 0;
    case WM_MENUSELECT: {
      frame::Globals& g = frame::G();
      UINT flags = HIWORD(wParam);
      // These two values together mean that the menu has closed, so F1 leads to the main page
      // again.
      if (flags == 0xFFFF && lParam == 0) {
        g.menuContext = HC_MAIN;
      } else if ((flags & MF_POPUP) || (flags & MF_SYSMENU)) {
        // For a popup the low word is a position, not a command id, and cannot serve as a help
        // context; popups and the system menu share one page.
        g.menuContext = HC_POPUP;
      } else {
        g.menuContext = LOWORD(wParam);
      }
      return 0;
    }
    case frame::kHelpRequest:
      filekit::MenuHelpRequest(window);
      return 0;
    case WM_ENTERIDLE:
      frame::EnterIdle(wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) {
        filekit::OpenHelp(window, HC_MAIN);
        return 0;
      }
      break;
    case WM_COMMAND:
      // Notifications from controls carry a window handle in lParam, while menu items and
      // accelerators have 0 there. Of the notifications only the list boxes' double click matters.
      if (lParam != 0) {
        if (HIWORD(wParam) == LBN_DBLCLK) filekit::OpenSelectedEntry();
        return 0;
      }
      filekit::FlushInput();
      filekit::Command(window, LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY: {
      char value[16];
      std::snprintf(value, sizeof value, "%u", unsigned(a.view));
      // Stored as a number under the same section and key that WinMain reads at the next start.
      WriteProfileStringA("FILEKIT", "View", value);
      for (HBITMAP& b : a.bitmaps)
        if (b) DeleteObject(b), b = nullptr;
      if (a.offscreen) DeleteObject(a.offscreen), a.offscreen = nullptr;
      KsvSetMark(filekit::kServiceMark);
      KsvClose();
      frame::Help(window, frame::G().helpFile, HELP_QUIT, 0);
      frame::RemoveHelpHook();
      // Ends the message loop, both the normal one and the short one that WinMain runs after
      // failed start-up checks.
      PostQuitMessage(0);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  using namespace filekit;
  frame::Globals& g = frame::G();
  frame::LoadNames(instance, kTxtClassName, kTxtTitle);
  if (frame::PreviousInstanceRuns()) {
    HWND running = frame::FindPreviousWindow();
    if (running) {
      DWORD pid = 0;
      GetWindowThreadProcessId(running, &pid);
      AllowSetForegroundWindow(pid);
      BringWindowToTop(running);
      ShowWindow(running, SW_SHOWNORMAL);
      SetForegroundWindow(running);
    }
    return 0;
  }
  if (!RegisterClasses(instance)) return 0;
  HWND main = frame::CreateMainWindow(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
  if (!main) return 0;
  App& a = A();
  if (!KernelChecks(main)) {
    DestroyWindow(main);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    return 0;
  }
  SetTabStops();
  a.listProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(a.views[0], GWLP_WNDPROC));
  for (HWND v : a.views)
    SetWindowLongPtrA(v, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ViewKeyProc));
  ReadCurrentDirectory();
  char stored[16] = "";
  GetProfileStringA("FILEKIT", "View", "3219", stored, sizeof stored);
  a.view = StoredView(stored, a.administrator);
  for (std::size_t i = 0; i < a.driveLetters.size(); ++i)
    if (a.driveLetters[i] == ksvlayout::text::UpperChar(a.directory[0])) a.currentDrive = int(i);
  a.focusDrive = a.currentDrive;
  LayOut(main);
  ShowView(a.view);
  UpdateStatusLines();
  // Shown first, then focused: a focus given to a hidden window leaves its caption inactive.
  ShowWindow(main, show);
  UpdateWindow(main);
  SetFocus(CurrentView());
  a.bitmaps[0] = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_REMOVABLE));
  a.bitmaps[1] = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_FIXED));
  a.bitmaps[2] = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_REMOTE));
  a.waitCursor = LoadCursor(nullptr, IDC_WAIT);
  for (HWND b : a.driveButtons) InvalidateRect(b, nullptr, FALSE);
  g.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
  FlushInput();
  return frame::MessageLoop();
}
