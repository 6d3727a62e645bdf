// The Audit Manager's entry routine and main window: start-up checks, the view of one accounting
// file (painting, scrolling, the mouse selection and the caret), the status line, the menu and its
// hidden command, help.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser.h"
#include "browser_start.h"
#include "data_file.h"
#include "frame.h"
#include "ksv.h"
#include "main_class.h"
#include "pkg.h"
#include "print.h"
#include "resource.h"
#include "text_tools.h"
#include "view_row.h"
#include "view_texts.h"

namespace logview {

Browser& B() {
  static Browser browser;
  return browser;
}

namespace {

// How many IDM_UNLOCK_COUNT commands must come before IDM_UNLOCK takes effect. A counter of
// kUnlockCount + 1 marks the insertion as done.
constexpr int kUnlockCount = 5;

const char* T(std::uint16_t id) { return ViewText(id); }

using ksvlayout::text::Lower;

// Whole text lines of the client area (heading included), at least 1.
int WholeLines(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  int n = (r.bottom - r.top) / B().lineHeight;
  return n > 1 ? n : 1;
}
int WholeColumns(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return (r.right - r.left) / B().unit;
}
// Rows shown below the heading, at least 1.
int VisibleRows(HWND window) {
  int n = WholeLines(window) - 1;
  return n > 1 ? n : 1;
}

// A scroll bar's range 0..max and position, set only when they change: setting redraws the bar,
// and every WM_SIZE (the first while the window is being shown) sets both bars again.
void SetScrollBar(HWND window, int bar, int max, int pos) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_POS;
  if (GetScrollInfo(window, bar, &si) && si.nMin == 0 && si.nMax == max && si.nPos == pos) return;
  si.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = max;
  si.nPos = pos;
  SetScrollInfo(window, bar, &si, TRUE);
}

void SetScrollBars(HWND window) {
  Browser& b = B();
  std::uint32_t rows = b.view ? b.view->rows() : 0;
  std::uint32_t page = static_cast<std::uint32_t>(VisibleRows(window));
  // The last row can always be brought into view: the heading takes one line.
  b.vmax = rows > page ? rows - page : 0;
  int h = b.lineWidth - WholeColumns(window) + 2;
  b.hmax = h > 0 ? h : 0;
  if (b.top > b.vmax) b.top = b.vmax;
  if (b.left > b.hmax) b.left = b.hmax;
  SetScrollBar(window, SB_VERT, static_cast<int>(b.vmax > 0x7FFFFFFF ? 0x7FFFFFFF : b.vmax),
               static_cast<int>(b.top));
  SetScrollBar(window, SB_HORZ, b.hmax, b.left);
}

void PlaceCaret(HWND window) {
  Browser& b = B();
  if (!b.hasFocus) return;
  std::uint32_t rows = VisibleRows(window);
  bool visible = b.view && b.view->rows() > 0 && b.curRow >= b.top && b.curRow < b.top + rows &&
                 b.curCol >= b.left;
  if (visible) {
    SetCaretPos((b.curCol - b.left + 1) * b.unit,
                static_cast<int>(b.curRow - b.top + 1) * b.lineHeight);
    ShowCaret(window);
  } else {
    HideCaret(window);
  }
}

// Where the user holds a scroll bar's thumb (SB_VERT or SB_HORZ).
int TrackPos(HWND window, int bar) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(window, bar, &si);
  return si.nTrackPos;
}

void ScrollTo(HWND window, std::uint32_t top, int left) {
  Browser& b = B();
  if (top > b.vmax) top = b.vmax;
  if (left < 0) left = 0;
  if (left > b.hmax) left = b.hmax;
  if (top == b.top && left == b.left) return;
  RECT client;
  GetClientRect(window, &client);
  RECT rows = client;
  rows.top = b.lineHeight;
  long long dy = (static_cast<long long>(b.top) - static_cast<long long>(top)) * b.lineHeight;
  int dx = (b.left - left) * b.unit;
  b.top = top;
  b.left = left;
  HideCaret(window);
  if (dy > client.bottom || dy < -client.bottom || dx != 0) {
    InvalidateRect(window, nullptr, FALSE);
  } else {
    ScrollWindowEx(window, 0, static_cast<int>(dy), &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
  }
  SetScrollPos(window, SB_VERT, static_cast<int>(b.top), TRUE);
  SetScrollPos(window, SB_HORZ, b.left, TRUE);
  UpdateWindow(window);
  PlaceCaret(window);
  ShowCaret(window);
  UpdateStatusLine(false);
}

void ScrollRows(HWND window, long long delta) {
  long long t = static_cast<long long>(B().top) + delta;
  if (t < 0) t = 0;
  if (t > static_cast<long long>(B().vmax)) t = B().vmax;
  ScrollTo(window, static_cast<std::uint32_t>(t), B().left);
}

// ---- painting ----

bool InSelection(std::uint32_t row, int col) {
  const Selection& s = B().sel;
  if (!s.active) return false;
  std::uint32_t r1 = s.anchorRow, r2 = s.endRow;
  int c1 = s.anchorCol, c2 = s.endCol;
  if (r1 > r2 || (r1 == r2 && c1 > c2)) {
    std::swap(r1, r2);
    std::swap(c1, c2);
  }
  if (row < r1 || row > r2) return false;
  if (r1 == r2) return col >= c1 && col < c2;
  if (row == r1) return col >= c1;
  if (row == r2) return col < c2;
  return true;
}

void PaintLine(HDC dc, int y, int x, const std::string& text, std::uint32_t row, bool rowLine) {
  Browser& b = B();
  if (!rowLine || !b.sel.active) {
    TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
    return;
  }
  // Runs of selected and unselected characters.
  std::size_t i = 0;
  while (i < text.size()) {
    bool on = InSelection(row, static_cast<int>(i));
    std::size_t j = i;
    while (j < text.size() && InSelection(row, static_cast<int>(j)) == on) ++j;
    SetTextColor(dc, GetSysColor(on ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(on ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    TextOutA(dc, x + static_cast<int>(i) * b.unit, y, text.data() + i, static_cast<int>(j - i));
    i = j;
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
}

void Paint(HWND window) {
  Browser& b = B();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  HGDIOBJ old = SelectObject(dc, b.font);
  SetBkMode(dc, OPAQUE);
  RECT client;
  GetClientRect(window, &client);
  int firstLine = ps.rcPaint.top / b.lineHeight;
  int lastLine = (ps.rcPaint.bottom - 1) / b.lineHeight;
  if (firstLine == 0) {
    RECT head = {client.left, 0, client.right, b.lineHeight};
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &head, face);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    std::string heading = HeadingLine(b.settings);
    TextOutA(dc, -b.unit * b.left, 0, heading.data(), static_cast<int>(heading.size()));
    firstLine = 1;
  }
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  std::string text;
  for (int k = firstLine; k <= lastLine; ++k) {
    RECT line = {client.left, k * b.lineHeight, client.right, (k + 1) * b.lineHeight};
    FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOW));
    if (!b.view) continue;
    std::uint64_t row = std::uint64_t(b.top) + std::uint64_t(k - 1);
    if (row >= b.view->rows()) continue;
    std::string shown;
    if (b.view->ReadViewLine(static_cast<std::uint32_t>(row), &text)) {
      shown = FormatViewLine(ParseViewRow(text.data(), text.size()), b.settings);
    }
    PaintLine(dc, k * b.lineHeight, b.unit * (1 - b.left), shown, static_cast<std::uint32_t>(row),
              true);
  }
  SelectObject(dc, old);
  EndPaint(window, &ps);
}

// ---- mouse ----

// The row and column of a point in the client area; false on the heading line.
bool HitTest(HWND window, int x, int y, std::uint32_t* row, int* col) {
  Browser& b = B();
  int line = y / b.lineHeight;
  if (y < b.lineHeight) return false;
  long long r = static_cast<long long>(b.top) + line - 1;
  std::uint32_t rows = b.view ? b.view->rows() : 0;
  if (rows == 0) return false;
  if (r < 0) r = 0;
  if (r >= rows) r = rows - 1;
  int c = x / b.unit - 1 + b.left;
  if (c < 0) c = 0;
  *row = static_cast<std::uint32_t>(r);
  *col = c;
  (void)window;
  return true;
}

std::string ScreenLineOf(std::uint32_t row) {
  std::string text;
  if (!B().view || !B().view->ReadViewLine(row, &text)) return {};
  return FormatViewLine(ParseViewRow(text.data(), text.size()), B().settings);
}

void SelectWord(HWND window, std::uint32_t row, int col) {
  std::string line = ScreenLineOf(row);
  auto word = [&](int i) {
    return i >= 0 && i < static_cast<int>(line.size()) &&
           std::isalnum(static_cast<unsigned char>(line[static_cast<std::size_t>(i)]));
  };
  Selection& s = B().sel;
  if (!word(col)) {
    s.active = false;
  } else {
    int a = col, e = col;
    while (word(a - 1)) --a;
    while (word(e)) ++e;
    s = {true, row, row, a, e};
  }
  B().curRow = row;
  B().curCol = col;
  InvalidateRect(window, nullptr, FALSE);
}

void OnButtonDown(HWND window, int x, int y, bool shift) {
  std::uint32_t row;
  int col;
  if (!HitTest(window, x, y, &row, &col)) return;
  Browser& b = B();
  if (shift && b.sel.active) {
    b.sel.endRow = row;
    b.sel.endCol = col;
  } else {
    b.sel = {true, row, row, col, col};
  }
  b.curRow = row;
  b.curCol = col;
  b.selecting = true;
  SetCapture(window);
  InvalidateRect(window, nullptr, FALSE);
  PlaceCaret(window);
}

void OnMouseMove(HWND window, int x, int y) {
  Browser& b = B();
  if (!b.selecting) return;
  RECT client;
  GetClientRect(window, &client);
  if (y < b.lineHeight)
    ScrollRows(window, -1);
  else if (y >= client.bottom)
    ScrollRows(window, 1);
  if (x < 0)
    ScrollTo(window, b.top, b.left - 1);
  else if (x >= client.right)
    ScrollTo(window, b.top, b.left + 1);
  std::uint32_t row;
  int col;
  int cy = y < b.lineHeight ? b.lineHeight : (y >= client.bottom ? client.bottom - 1 : y);
  int cx = x < 0 ? 0 : (x >= client.right ? client.right - 1 : x);
  if (!HitTest(window, cx, cy, &row, &col)) return;
  if (row != b.sel.endRow || col != b.sel.endCol) {
    b.sel.endRow = row;
    b.sel.endCol = col;
    b.curRow = row;
    b.curCol = col;
    InvalidateRect(window, nullptr, FALSE);
    PlaceCaret(window);
  }
}

// ---- start-up ----

std::string TempDrive() {
  char path[MAX_PATH] = "";
  GetTempPathA(sizeof path, path);
  if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
    return std::string(path, 2);
  return "C:";
}

std::string TextField(const std::uint8_t* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// The start-up checks and settings; false when the program must end (the message is shown).
bool StartUp(HWND window, const char* commandLine) {
  Browser& b = B();
  const std::uint8_t mark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  KsvSetMark(mark);
  std::uint8_t configInfo[18] = {};
  b.configActive =
      KSV_STATUS(KsvQuery(KSVQ_GET_CONFIG_INFO, 0, configInfo)) == KSV_OK && configInfo[17] != 0;

  // The file named on the command line, when it opens.
  std::string arg = ksvlayout::text::Trim(commandLine ? commandLine : "");
  if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"')
    arg = arg.substr(1, arg.size() - 2);
  if (!arg.empty()) {
    // Only a disk file: a device name (AUX, COM1) is never opened, so nothing waits on it.
    if (std::FILE* f = ksvfile::OpenDataFile(arg.c_str())) {
      std::fclose(f);
      char full[MAX_PATH];
      if (GetFullPathNameA(arg.c_str(), sizeof full, full, nullptr)) arg = full;
      b.slot[kSlotViewed] = arg;
    }
  }
  const std::string drive = TempDrive();

  std::uint8_t control[44] = {};
  bool auditInfo = KSV_STATUS(KsvQuery(KSVQ_GET_AUDIT_INFO, 0, control)) == KSV_OK;
  if (BrowserStartRefused(b.configActive, auditInfo, KsvPresent() != 0)) {
    Message(window, MSG_NO_AUDIT_INFO, "");
    return false;
  }
  std::uint8_t cascade[66] = {};
  std::string cascadeName;
  if (KSV_STATUS(KsvQuery(KSVQ_GET_AUDIT_CASCADE, 0, cascade)) == KSV_OK)
    cascadeName = TextField(cascade, 66);
  std::string primary = auditInfo ? TextField(control + 2, 42) : std::string();
  b.slot[kSlotActiveLog] = primary.empty() ? cascadeName : primary;
  b.convertAllowed = false;
  if (!b.slot[kSlotActiveLog].empty()) {
    std::uint8_t session[25] = {};
    if (KSV_STATUS(KsvQuery(KSVQ_GET_SESSION, 0, session)) == KSV_OK)
      b.auditLevel = (session[19] >> 4) & 3;
    std::uint8_t block[8] = {};
    block[0] = 512 & 0xFF;
    block[1] = 512 >> 8;
    std::uint8_t st = KSV_STATUS(KsvFileQuery(b.slot[kSlotActiveLog].c_str(), block));
    b.convertAllowed = (st != KSV_OK && st != KSV_E_NO_FILE) ||
                       (st == KSV_OK && (block[1] & 0x02) == 0) ||
                       (st == KSV_E_NO_FILE && b.auditLevel == 3);
  }
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof cwd, cwd);
  b.slot[kSlotDirectory] =
      std::string(cwd) + (cwd[0] && cwd[std::strlen(cwd) - 1] == '\\' ? "" : "\\");
  b.slot[kSlotCdf] = T(kTxtCdfDefault);
  b.slot[kSlotDif] = T(kTxtDifDefault);
  b.slot[kSlotDebug] = b.slot[kSlotDirectory] + T(kTxtDebugName);
  b.slot[kSlotIndex] = drive + T(kTxtIndexName);
  b.slot[kSlotHelp] = T(kTxtHelpFile);
  b.slot[kSlotTemporary] = drive + T(kTxtTmpName);
  b.slot[kSlotSaved] = drive + T(kTxtSavName);
  b.fleetCdf = drive + T(kTxtFleetCdf);
  DeleteFileA(b.fleetCdf.c_str());
  DeleteFileA(b.slot[kSlotIndex].c_str());
  DeleteFileA(b.slot[kSlotTemporary].c_str());
  DeleteFileA(b.slot[kSlotSaved].c_str());
  lstrcpynA(frame::G().helpFile, b.slot[kSlotHelp].c_str(), sizeof frame::G().helpFile);
  for (std::uint16_t code :
       {KSV_END_CONFIG, KSV_END_RULES, KSV_END_LABELS, KSV_END_FILE_INFO, KSV_END_SLOTS}) {
    KsvEndService(code);
  }
  b.view.reset(new AuditView({b.slot[kSlotIndex], b.slot[kSlotTemporary], b.slot[kSlotSaved]}));

  char options[128] = "";
  GetProfileStringA(T(kTxtWinIniSection), T(kTxtWinIniKey), T(kTxtWinIniDefault), options,
                    sizeof options);
  b.settings = ParseColumnOptions(options);
  b.lineWidth = LineWidth(b.settings);
  return true;
}

}  // namespace

int Message(HWND owner, std::uint16_t number, const std::string& text, UINT style) {
  return KsvMessage(owner, 0x2000 | 1001, number, nullptr, static_cast<std::uint16_t>(style),
                    text.empty() ? nullptr : text.c_str());
}

int MessageText(HWND owner, std::uint16_t textId, const std::string& argument) {
  char text[1024];
  std::snprintf(text, sizeof text, T(textId), argument.c_str());
  return Message(owner, MSG_TEXT, text);
}

void EnableFileCommands(HWND window) {
  Browser& b = B();
  HMENU menu = GetMenu(window);
  bool loaded = b.view && b.view->loaded();
  frame::EnableCommand(menu, IDM_SAVE_AS, loaded);
  // The printer is asked only when a menu opens (or Print is chosen), not at each change here.
  frame::EnableCommand(menu, IDM_PRINT, loaded && (!b.printer.known() || b.printer.Present()));
  frame::EnableCommand(menu, IDM_CONVERT, b.convertAllowed);
}

void UpdateStatusLine(bool force) {
  Browser& b = B();
  if (!b.status) return;
  if (!force && b.statusTop == b.top) return;
  b.statusTop = b.top;
  std::uint32_t rows = b.view ? b.view->rows() : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%s%lu%s%lu", T(kTxtLine),
                static_cast<unsigned long>(rows ? b.top + 1 : 0), T(kTxtOf),
                static_cast<unsigned long>(rows));
  SetWindowTextA(b.status, text);  // the window's text is what the line shows
  InvalidateRect(b.status, nullptr, TRUE);
}

namespace {

void PlaceStatusLine(HWND window) {
  Browser& b = B();
  if (!b.status) return;
  RECT r;
  GetWindowRect(window, &r);
  int w = 18 * b.unit + 2 * GetSystemMetrics(SM_CXBORDER);
  int h = b.lineHeight * 3 / 2 + 2 * GetSystemMetrics(SM_CYBORDER);
  int x = r.right - GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXVSCROLL) - w;
  int y = r.bottom - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYHSCROLL) - h;
  SetWindowPos(b.status, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Posted to the main window: the status line goes back above it.
constexpr UINT kKeepStatusLineAbove = WM_APP + 1;
// While the status line is shown, a timer of the main window checks that it still lies right
// above the main window: under Wine the main window can be raised (after a dialog that left a
// help window open) without a message that tells it, and the restack then comes with the tick.
constexpr UINT_PTR kStatusLineTimer = 0x5354;
constexpr UINT kStatusLineCheckMs = 250;

// The status line lies above the main window in the z-order, wherever the main window goes
// (activated again after a dialog, shown at start), but never above other programs' windows
// that cover the main window. It is put below the main window and then right above it, so that
// the screen is restacked even where the window list already had it above.
void KeepStatusLineAbove(HWND window) {
  Browser& b = B();
  if (!b.status || !IsWindowVisible(b.status)) return;
  SetWindowPos(b.status, window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND above = GetWindow(window, GW_HWNDPREV);
  SetWindowPos(b.status, above ? above : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

void ShowStatusLine(HWND window, bool show) {
  Browser& b = B();
  if (show && !b.status) {
    b.status = CreateWindowExA(0, T(kTxtStatusClass), "", WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                               window, nullptr, frame::G().instance, nullptr);
    PlaceStatusLine(window);
    // Shown with the main window: one shown before it would lie beneath it on the screen.
    if (IsWindowVisible(window)) {
      ShowWindow(b.status, SW_SHOWNOACTIVATE);
      KeepStatusLineAbove(window);
    }
    SetTimer(window, kStatusLineTimer, kStatusLineCheckMs, nullptr);
    b.statusTop = 0xFFFFFFFFu;
    UpdateStatusLine(true);
  } else if (!show && b.status) {
    KillTimer(window, kStatusLineTimer);
    DestroyWindow(b.status);
  }
  CheckMenuItem(GetMenu(window), IDM_STATUS_LINE,
                MF_BYCOMMAND | (b.status ? MF_CHECKED : MF_UNCHECKED));
}

void ResetScroll(HWND window) {
  Browser& b = B();
  b.top = 0;
  b.left = 0;
  b.curRow = 0;
  b.curCol = 0;
  b.sel = Selection{};
  (void)window;
}

void RefreshView(HWND window) {
  SetScrollBars(window);
  InvalidateRect(window, nullptr, TRUE);
  UpdateStatusLine(true);
  PlaceCaret(window);
}

void LoadViewFile(HWND window, const std::string& name) {
  Browser& b = B();
  std::string lowered = Lower(name);
  b.slot[kSlotViewed] = lowered;
  ResetScroll(window);
  // The title: the program title with all but its first two characters lower-cased, then the
  // file's name and extension.
  std::string title = frame::G().caption;
  if (title.size() > 2) title = title.substr(0, 2) + Lower(title.substr(2));
  std::size_t cut = lowered.find_last_of("\\/:");
  std::string base = cut == std::string::npos ? lowered : lowered.substr(cut + 1);
  title += " - " + (base.empty() ? std::string(T(kTxtUntitled)) : base);
  SetWindowTextA(window, title.c_str());
  lstrcpynA(frame::G().fullTitle, title.c_str(), sizeof frame::G().fullTitle);

  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LoadResult r = b.view->Load(lowered);
  SetCursor(old);
  switch (r) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kIndexWriteFailed:
      frame::MessageBoxTitled(window, T(kTxtIndexWrite), MB_ICONEXCLAMATION);
      break;
    case LoadResult::kNotDiskFile:
      MessageText(window, kTxtNotADiskFile, name);
      break;
    case LoadResult::kTooLarge:
      MessageText(window, kTxtTooLarge, name);
      break;
    case LoadResult::kOpenFailed:
      MessageText(window, kTxtUnableToOpen, name);
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
  }
  if (r != LoadResult::kLoaded && r != LoadResult::kIndexWriteFailed) {
    // Not viewed: the view stays empty and the file commands grey.
    b.view->Close();
  }
  EnableFileCommands(window);
  b.curRow = 0;
  ShowStatusLine(window, true);
  RefreshView(window);
}

}  // namespace logview

using namespace logview;

namespace {

void HelpContext(HWND window, UINT context) {
  frame::G().helpShown = true;
  frame::Help(window, frame::G().helpFile, HELP_CONTEXT, context);
}

void OnHelpRequest(HWND window) {
  frame::Globals& g = frame::G();
  UINT ctx = g.menuContext;
  switch (ctx) {
    case IDM_HELP_INDEX:
    case IDM_HELP_PROCEDURES:
    case IDM_HELP_USING:
    case IDM_ABOUT:
      PostMessageA(window, WM_COMMAND, ctx, 0);
      return;
    case KSV_IDM_TRACE_SETTINGS:
    case KSV_IDM_TRACE_VIEW:
      Message(window, MSG_HELP_NOT_AVAILABLE, "");
      return;
  }
  HelpContext(window, ctx ? ctx : HC_MAIN);
}

void OnCommand(HWND window, UINT id) {
  Browser& b = B();
  if (b.printing) return;  // the owner is disabled for the job; nothing else starts meanwhile
  switch (id) {
    case IDM_OPEN:
      CommandOpen(window);
      break;
    case IDM_CONVERT:
      CommandConvert(window);
      break;
    case IDM_SAVE_AS:
      CommandSaveAs(window);
      break;
    case IDM_PRINT:
      CommandPrint(window);
      break;
    case IDM_EXIT:
      SendMessageA(window, WM_CLOSE, 0, 0);
      break;
    case IDM_STATUS_LINE:
      ShowStatusLine(window, b.status == nullptr);
      break;
    case IDM_DISPLAY_OPTIONS:
      RunDisplayOptions(window);
      break;
    case IDM_QUALIFY:
      RunQualify(window);
      break;
    case IDM_UNLOCK_COUNT:
      ++b.unlockCounter;
      break;
    case IDM_UNLOCK:
      if (b.unlockCounter == kUnlockCount) {
        b.unlockCounter = kUnlockCount + 1;  // the insertion happens once
        HMENU help = GetSubMenu(GetMenu(window), 2);
        InsertMenuA(help, 3, MF_BYPOSITION | MF_STRING, IDM_QUALIFY, ViewText(kTxtQualifyItem));
        DrawMenuBar(window);
      }
      break;
    case IDM_TRACE_MENU_BACK:
      KsvTraceMenu(window, frame::G().traceState, 3);
      DrawMenuBar(window);
      break;
    case IDM_ABOUT:
      PkgAbout(window, ViewText(kTxtAboutTitle), ViewText(kTxtAboutText));
      break;
    case IDM_HELP_INDEX:
      HelpContext(window, HC_INDEX);
      break;
    case IDM_HELP_PROCEDURES:
      HelpContext(window, HC_PROCEDURES);
      break;
    case IDM_HELP_USING:
      frame::Help(window, frame::G().helpFile, HELP_HELPONHELP, 0);
      break;
    default:
      frame::HandleTraceCommand(window, id, kTxtTraceViewer, 3);
      break;
  }
}

}  // namespace

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Browser& b = B();
  frame::Globals& g = frame::G();
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_SIZE:
      SetScrollBars(window);
      PlaceStatusLine(window);
      frame::FitProgramTitle();
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_MOVE:
      PlaceStatusLine(window);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
      if ((flags & SWP_SHOWWINDOW) && b.status && !IsWindowVisible(b.status))
        ShowWindow(b.status, SW_SHOWNOACTIVATE);
      if (!(flags & SWP_NOZORDER) || (flags & SWP_SHOWWINDOW)) KeepStatusLineAbove(window);
      break;  // the default sends WM_SIZE and WM_MOVE
    }
    case WM_ACTIVATE:
      // Once the activation is over: the main window is raised on the screen while it is
      // activated (after a dialog, too), which may cover the status line.
      if (LOWORD(wParam) != WA_INACTIVE) PostMessageA(window, kKeepStatusLineAbove, 0, 0);
      break;
    case kKeepStatusLineAbove:
      KeepStatusLineAbove(window);
      return 0;
    case WM_TIMER:
      if (wParam != kStatusLineTimer) break;
      if (b.status && IsWindowVisible(b.status) && IsWindowVisible(window) && !IsIconic(window) &&
          GetWindow(b.status, GW_HWNDNEXT) != window)
        KeepStatusLineAbove(window);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_SETFOCUS:
      g.helpShown = false;
      b.hasFocus = true;
      CreateCaret(window, nullptr, 2, b.lineHeight);
      PlaceCaret(window);
      return 0;
    case WM_KILLFOCUS:
      b.hasFocus = false;
      DestroyCaret();
      return 0;
    case WM_VSCROLL: {
      int page = VisibleRows(window);
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          ScrollRows(window, -1);
          break;
        case SB_LINEDOWN:
          ScrollRows(window, 1);
          break;
        case SB_PAGEUP:
          ScrollRows(window, -page);
          break;
        case SB_PAGEDOWN:
          ScrollRows(window, page);
          break;
        case SB_TOP:
          ScrollTo(window, 0, b.left);
          break;
        case SB_BOTTOM:
          ScrollTo(window, b.vmax, b.left);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          ScrollTo(window, static_cast<std::uint32_t>(TrackPos(window, SB_VERT)), b.left);
          break;
      }
      return 0;
    }
    case WM_HSCROLL:
      switch (LOWORD(wParam)) {
        case SB_LINELEFT:
          ScrollTo(window, b.top, b.left - 1);
          break;
        case SB_LINERIGHT:
          ScrollTo(window, b.top, b.left + 1);
          break;
        case SB_PAGELEFT:
          ScrollTo(window, b.top, b.left - 8);
          break;
        case SB_PAGERIGHT:
          ScrollTo(window, b.top, b.left + 8);
          break;
        case SB_LEFT:
          ScrollTo(window, b.top, 0);
          break;
        case SB_RIGHT:
          ScrollTo(window, b.top, b.hmax);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          ScrollTo(window, b.top, TrackPos(window, SB_HORZ));
          break;
      }
      return 0;
    case WM_LBUTTONDOWN:
      OnButtonDown(window, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                   (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(window, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (b.selecting) {
        b.selecting = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      std::uint32_t row;
      int col;
      if (HitTest(window, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                  &row, &col)) {
        SelectWord(window, row, col);
      }
      return 0;
    }
    case WM_MENUSELECT: {
      UINT flags = HIWORD(wParam);
      if (flags == 0xFFFF && lParam == 0)
        g.menuContext = HC_MAIN;
      else if ((flags & MF_POPUP) || (flags & MF_SYSMENU))
        g.menuContext = HC_POPUP;
      else
        g.menuContext = LOWORD(wParam);
      return 0;
    }
    case WM_ENTERIDLE:
      frame::EnterIdle(wParam, lParam);
      return 0;
    case frame::kHelpRequest:
      OnHelpRequest(window);
      return 0;
    case WM_WININICHANGE:
      b.printer.Forget();
      EnableFileCommands(window);
      return 0;
    case WM_INITMENUPOPUP:
      b.printer.Present();
      EnableFileCommands(window);
      return 0;
    case WM_COMMAND:
      OnCommand(window, LOWORD(wParam));
      return 0;
    case WM_CLOSE: {
      if (b.printing) {
        b.closePending = true;
        return 0;
      }
      const std::uint8_t mark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      KsvSetMark(mark);
      DestroyWindow(window);
      return 0;
    }
    case WM_DESTROY:
      WriteProfileStringA(ViewText(kTxtWinIniSection), ViewText(kTxtWinIniKey),
                          FormatColumnOptions(b.settings).c_str());
      if (b.view) b.view->Close();
      DeleteFileA(b.slot[kSlotIndex].c_str());
      DeleteFileA(b.slot[kSlotTemporary].c_str());
      DeleteFileA(b.slot[kSlotSaved].c_str());
      if (!b.fleetCdf.empty()) DeleteFileA(b.fleetCdf.c_str());
      frame::RemoveHelpHook();
      frame::Help(window, g.helpFile, HELP_QUIT, 0);
      KsvClose();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The main window's keyboard: scrolling keys; typed characters are ignored; F1 opens help.
LRESULT CALLBACK SCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Browser& b = B();
  if (message == WM_KEYDOWN) {
    int page = VisibleRows(window);
    switch (wParam) {
      case VK_F1:
        HelpContext(window, HC_MAIN);
        return 0;
      case VK_UP:
        ScrollRows(window, -1);
        return 0;
      case VK_DOWN:
        ScrollRows(window, 1);
        return 0;
      case VK_PRIOR:
        ScrollRows(window, -page);
        return 0;
      case VK_NEXT:
        ScrollRows(window, page);
        return 0;
      case VK_HOME:
        ScrollTo(window, 0, 0);
        return 0;
      case VK_END:
        ScrollTo(window, b.vmax, 0);
        return 0;
      case VK_LEFT:
        ScrollTo(window, b.top, b.left - 8);
        return 0;
      case VK_RIGHT:
        ScrollTo(window, b.top, b.left + 8);
        return 0;
    }
  }
  if (message == WM_CHAR) return 0;
  return CallWindowProcA(frame::G().editPrevProc, window, message, wParam, lParam);
}

LRESULT CALLBACK STATUSWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Browser& b = B();
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      HGDIOBJ old = SelectObject(dc, b.font);
      RECT r;
      GetClientRect(window, &r);
      char text[64] = "";
      GetWindowTextA(window, text, sizeof text);
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SelectObject(dc, old);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DESTROY:
      b.status = nullptr;
      if (frame::G().mainWindow) {
        CheckMenuItem(GetMenu(frame::G().mainWindow), IDM_STATUS_LINE, MF_BYCOMMAND | MF_UNCHECKED);
      }
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  frame::Globals& g = frame::G();
  frame::LoadNames(instance, kTxtClassName, kTxtTitle);
  g.menuNoneContext = g.menuContext = HC_MAIN;
  lstrcpynA(g.fullTitle, g.caption, sizeof g.fullTitle);
  if (frame::PreviousInstanceRuns()) {
    HWND running = frame::FindPreviousWindow();
    if (running) BringWindowToTop(running);
    return 0;
  }
  if (!frame::RegisterMainClass(
          {MAINWNDPROC, nullptr, MAKEINTRESOURCEA(IDR_MENU), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS}))
    return 0;
  WNDCLASSA sc{};
  sc.style = CS_HREDRAW | CS_VREDRAW;
  sc.lpfnWndProc = STATUSWNDPROC;
  sc.hInstance = instance;
  sc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  sc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  sc.lpszClassName = ViewText(kTxtStatusClass);
  RegisterClassA(&sc);

  Browser& b = B();
  b.font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
  {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b.font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    b.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    b.unit = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
  }
  std::uint16_t w = std::uint16_t(GetSystemMetrics(SM_CXSCREEN));
  std::uint16_t h = std::uint16_t(GetSystemMetrics(SM_CYSCREEN));
  if (!frame::CreateMainWindow(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, w >> 3, h >> 3,
                               std::uint16_t(3 * w) >> 2, (h >> 1) + 2))
    return 0;
  frame::InstallHelpHook();
  frame::AttachKernel(g.mainWindow, 3, kTxtTraceName);
  if (!StartUp(g.mainWindow, commandLine)) {
    PostMessageA(g.mainWindow, WM_CLOSE, 0, 0);
  } else {
    SetScrollBars(g.mainWindow);
    if (!b.slot[kSlotViewed].empty()) {
      LoadViewFile(g.mainWindow, b.slot[kSlotViewed]);
    }
    EnableFileCommands(g.mainWindow);
    ShowWindow(g.mainWindow, show);
    UpdateWindow(g.mainWindow);
  }
  g.editPrevProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(g.mainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SCWNDPROC)));
  g.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_MAIN));
  return frame::MessageLoop();
}
