// Hook DLL of the UI driver, loaded into the program under test (see uihook.h).
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "layout.h"
#include "uidrive_core.h"
#include "uihook.h"

namespace {

// Answers the driver's questions about menus, icons, waiting keys and control layout from inside
// the process that owns them. The hook procedure sees each message sent to a window of the hooked
// thread; for the registered query it calls Answer, which maps the driver's shared block, runs the
// requested dump and writes the text back, with the status last. The same procedure records list
// box tab stops as they are set and drops them when the window goes, and DumpLayout later reads
// that record. A list box whose tab stops were set before the hook was in place therefore has no
// entry there.
UINT QueryMessage() {
  static UINT msg = RegisterWindowMessageW(uihook::kUiQueryMessage);
  return msg;
}

// The length from the first call counts the terminating zero, so 1 means empty text and 0 a
// failure; both give an empty string. A single "é" gives n = 3 and a string of 2 bytes.
std::string Utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

// Writes one line per item, depth first, so a pop-up's line comes directly before those of its
// children. The pop-up's own text and flags are read before WM_INITMENUPOPUP is sent, its
// children's after it, so the children show what the program set in its handler.
void DumpMenu(HWND owner, HMENU menu, int depth, bool init, std::string* out) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    uidrive::MenuItem item;
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    HMENU sub = GetSubMenu(menu, i);
    wchar_t text[512] = L"";
    GetMenuStringW(menu, static_cast<UINT>(i), text, 512, MF_BYPOSITION);
    item.text = Utf8(text);
    item.popup = sub != nullptr;
    item.id = sub ? -1 : static_cast<long>(GetMenuItemID(menu, i));
    // For a pop-up, GetMenuState returns the number of its items in the high byte, where
    // MF_SEPARATOR also lies: a pop-up with 8 items would give 0x0800 and pass for a separator
    // without the test on sub.
    item.separator = !sub && (state & MF_SEPARATOR) != 0;
    item.greyed = (state & MF_GRAYED) != 0;
    // Greyed takes precedence, so an item with both flags is reported as greyed alone.
    item.disabled = !item.greyed && (state & MF_DISABLED) != 0;
    item.checked = (state & MF_CHECKED) != 0;
    item.hilite = (state & MF_HILITE) != 0;
    *out += uidrive::SerializeMenuLine(depth, item);
    if (sub) {
      if (init)
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, FALSE));
      DumpMenu(owner, sub, depth + 1, init, out);
    }
  }
}

// Which shared system icon a static control shows; compared by handle, which is the same for
// every LoadIcon of a system icon within one process.
std::string IconName(HWND stat) {
  HICON shown = reinterpret_cast<HICON>(SendMessageW(stat, STM_GETICON, 0, 0));
  if (!shown) return "none";
  static const struct {
    LPCWSTR id;
    const char* name;
  } icons[] = {{MAKEINTRESOURCEW(32513), "stop"},
               {MAKEINTRESOURCEW(32514), "question"},
               {MAKEINTRESOURCEW(32515), "exclamation"},
               {MAKEINTRESOURCEW(32516), "information"},
               {MAKEINTRESOURCEW(32512), "application"}};
  for (const auto& ic : icons)
    if (LoadIconW(nullptr, ic.id) == shown) return ic.name;
  return "other";
}

// Tab stops each list box of this process was given (LB_SETTABSTOPS, in dialog template
// units), as the hook saw them pass; a list box cannot be asked for them.
std::map<HWND, std::vector<int>>& TabStops() {
  static std::map<HWND, std::vector<int>> tabs;
  return tabs;
}

std::wstring WindowText(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(h, &w[0], n + 1);
  // GetWindowTextLengthW may give more than the real length, so the string is cut to the count
  // actually copied, which also drops the terminator.
  w.resize(static_cast<size_t>(n > 0 ? n : 0));
  return w;
}

std::string Utf8(const std::wstring& w) { return Utf8(w.c_str()); }

// The average character width a list box converts its tab stops with (the mean width of
// the letters, rounded as the system rounds it).
int AverageCharWidth(HDC dc) {
  static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE sz{};
  GetTextExtentPoint32W(dc, letters, 52, &sz);
  // Twice the mean width, then halved with rounding, all in integers: 341 px for the 52 letters
  // gives 341 / 26 = 13 and (13 + 1) / 2 = 7.
  return (sz.cx / 26 + 1) / 2;
}

// Measures every visible control of a window in its own font (see layout.h).
std::string DumpLayout(HWND container) {
  uidrive::LayoutDump dump;
  RECT client{};
  GetClientRect(container, &client);
  dump.clientWidth = client.right;
  dump.clientHeight = client.bottom;
  for (HWND h = GetWindow(container, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsWindowVisible(h)) continue;
    uidrive::LayoutControl c;
    wchar_t cls[128] = L"";
    GetClassNameW(h, cls, 128);
    c.cls = Utf8(cls);
    c.id = GetDlgCtrlID(h);
    uint32_t style = static_cast<uint32_t>(GetWindowLongW(h, GWL_STYLE));
    c.kind = uidrive::LayoutKindOf(c.cls, style);
    RECT r{};
    GetWindowRect(h, &r);
    // Treats the rectangle as two points and converts both from screen to the container's client
    // coordinates.
    MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&r), 2);
    c.left = r.left;
    c.top = r.top;
    c.right = r.right;
    c.bottom = r.bottom;
    std::wstring text = WindowText(h);
    c.text = Utf8(text);
    HDC dc = GetDC(h);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    // A control that returns no font uses the system font, which a fresh DC already has selected;
    // old then stays null and nothing is restored below.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    INT zero = 0;
    GetCharWidth32W(dc, L'0', L'0', &zero);
    RECT cr{};
    GetClientRect(h, &cr);
    c.roomWidth = cr.right - uidrive::LayoutHorizontalMargin(c.kind, zero);
    c.roomHeight = cr.bottom - uidrive::LayoutVerticalMargin(c.kind);
    // Where the control does not treat "&" as a mnemonic mark, DT_NOPREFIX makes it count as a
    // visible character in the measurement.
    UINT prefix = uidrive::LayoutUsesPrefix(c.cls, style) ? 0 : DT_NOPREFIX;
    if (c.kind == uidrive::LayoutKind::kList) {
      uidrive::LayoutList l;
      l.id = c.id;
      l.clientWidth = cr.right;
      int avg = AverageCharWidth(dc);
      auto known = TabStops().find(h);
      std::vector<int> px;
      if ((style & LBS_USETABSTOPS) && known != TabStops().end())
        for (int t : known->second) px.push_back(MulDiv(t, avg, 4));
      l.tabStops = px;
      l.repeating = px.size() == 1;
      dump.lists.push_back(l);
      LRESULT count = SendMessageW(h, LB_GETCOUNT, 0, 0);
      // An owner-drawn list without LBS_HASSTRINGS holds item data instead of text, so LB_GETTEXT
      // would not yield a string to measure.
      bool strings =
          !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
      for (LRESULT i = 0; strings && (style & LBS_USETABSTOPS) && i < count && i < 2000; ++i) {
        LRESULT len = SendMessageW(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // Skips empty items and LB_ERR, which is negative and must not reach the size conversion
        // below.
        if (len <= 0) continue;
        std::wstring item(static_cast<size_t>(len) + 1, L'\0');
        SendMessageW(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0]));
        item.resize(static_cast<size_t>(len));
        // Where the item's last column starts when every column before it keeps within its
        // own tab stop, and how far it reaches: a name too long for its column moves the rest
        // on (the data), a column that cannot show at its tab stop is the dialog's fault.
        size_t lastTab = item.rfind(L'\t');
        if (lastTab == std::wstring::npos) continue;
        size_t tabs = 0;
        for (wchar_t ch : item) tabs += ch == L'\t';
        int defaultTab = 8 * tm.tmAveCharWidth;
        int start;
        // One stop repeats at its own interval, and past the last of several the default interval
        // goes on. With stops at 40 and 100 and a default of 48, two tabs start the last column at
        // 100 and three at 148; a single stop at 30 with three tabs gives 90.
        if (px.size() == 1)
          start = static_cast<int>(tabs) * px[0];
        else if (px.empty())
          start = static_cast<int>(tabs) * defaultTab;
        else if (tabs <= px.size())
          start = px[tabs - 1];
        else
          start = px.back() + static_cast<int>(tabs - px.size()) * defaultTab;
        std::wstring last = item.substr(lastTab + 1);
        SIZE lastSize{};
        GetTextExtentPoint32W(dc, last.c_str(), static_cast<int>(last.size()), &lastSize);
        // The list draws its items 1 px in from the left edge.
        dump.items.push_back({c.id, static_cast<int>(i), 1 + start + lastSize.cx, Utf8(item)});
      }
    } else if (c.kind != uidrive::LayoutKind::kNone && !text.empty()) {
      // DT_CALCRECT measures without drawing, wrapping at this width where DT_WORDBREAK is set;
      // the lower bound of 1 keeps the width positive when the margins use up the control.
      RECT m{0, 0, c.roomWidth > 0 ? c.roomWidth : 1, 0};
      UINT flags = DT_CALCRECT | DT_EXPANDTABS | prefix;
      if (c.kind == uidrive::LayoutKind::kStaticWrap || c.kind == uidrive::LayoutKind::kMultiline)
        flags |= DT_WORDBREAK;
      else if (c.kind != uidrive::LayoutKind::kStaticLine)
        flags |= DT_SINGLELINE;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &m, flags);
      c.needWidth = m.right - m.left;
      c.needHeight = m.bottom - m.top;
      if (flags & DT_SINGLELINE) c.needHeight = tm.tmHeight;
    }
    // The font belongs to the control, so it is taken out of the DC before the DC is released.
    if (old) SelectObject(dc, old);
    ReleaseDC(h, dc);
    dump.controls.push_back(c);
  }
  return uidrive::SerializeLayout(dump);
}

void Answer(HWND hwnd, uint32_t op, DWORD driverPid) {
  std::wstring name = std::wstring(uihook::kMappingPrefix) + std::to_wstring(driverPid);
  HANDLE map = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  // Returning here leaves the status at pending, as the driver set it, since there is no block to
  // write a refusal into.
  if (!map) return;
  auto* base = static_cast<unsigned char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!base) {
    CloseHandle(map);
    return;
  }
  uint64_t arg = 0;
  // Assembled byte by byte, lowest first: bytes 0x34 0x12 followed by zeros give 0x1234.
  for (int b = 0; b < 8; ++b) arg |= static_cast<uint64_t>(base[8 + b]) << (8 * b);
  std::string answer;
  bool ok = true;
  if (op == uihook::kOpMenuInit || op == uihook::kOpMenuPeek) {
    HMENU bar = GetMenu(hwnd);
    if (!bar) {
      ok = false;
    } else {
      // Sent before the dump so that the program can update its menu as it would on opening. A
      // peek leaves this out and reads the menu as it stands.
      if (op == uihook::kOpMenuInit)
        SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
      DumpMenu(hwnd, bar, 0, op == uihook::kOpMenuInit, &answer);
    }
  } else if (op == uihook::kOpIcon) {
    HWND stat = reinterpret_cast<HWND>(static_cast<uintptr_t>(arg));
    if (IsWindow(stat))
      answer = IconName(stat);
    else
      ok = false;
  } else if (op == uihook::kOpKeysWaiting) {
    // The high word tells what is in the queue now; the low word tells only what was added since
    // the last call and would miss keys already waiting.
    answer = (HIWORD(GetQueueStatus(QS_KEY)) & QS_KEY) ? "1" : "0";
  } else if (op == uihook::kOpLayout) {
    HWND container = reinterpret_cast<HWND>(static_cast<uintptr_t>(arg));
    if (IsWindow(container))
      answer = DumpLayout(container);
    else
      ok = false;
  } else {
    ok = false;
  }
  uint32_t len = static_cast<uint32_t>(answer.size());
  // An answer over 262124 bytes (256 * 1024 - 20) is refused whole with length 0 rather than cut
  // short.
  if (len > uihook::kMappingSize - uihook::kHeaderSize) {
    ok = false;
    len = 0;
  }
  for (int b = 0; b < 4; ++b) base[16 + b] = static_cast<unsigned char>(len >> (8 * b));
  if (len) std::memcpy(base + uihook::kHeaderSize, answer.data(), len);
  uint32_t status = ok ? uihook::kStatusAnswered : uihook::kStatusRefused;
  // Keeps the status after the length and text, so a driver that sees "answered" finds the answer
  // complete.
  MemoryBarrier();
  for (int b = 0; b < 4; ++b) base[4 + b] = static_cast<unsigned char>(status >> (8 * b));
  UnmapViewOfFile(base);
  CloseHandle(map);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    UiHookCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const CWPSTRUCT* c = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The query carries the operation in wParam and the driver's process id, which names the
    // shared block, in lParam.
    if (c->message == QueryMessage()) {
      Answer(c->hwnd, static_cast<uint32_t>(c->wParam), static_cast<DWORD>(c->lParam));
    } else if (c->message == LB_SETTABSTOPS) {
      std::vector<int> tabs;
      const int* given = reinterpret_cast<const int*>(c->lParam);
      // The array is copied because the caller's pointer need not outlive the message. A null
      // pointer or a count of 0 stores an empty list, which replaces earlier stops and makes
      // DumpLayout use the default interval. At most 64 stops are kept.
      for (WPARAM i = 0; given && i < c->wParam && i < 64; ++i) tabs.push_back(given[i]);
      TabStops()[c->hwnd] = tabs;
    } else if (c->message == WM_NCDESTROY) {
      // Windows can reuse a handle, so a stale entry would give a later list box the tab stops of
      // this one.
      TabStops().erase(c->hwnd);
    }
  }
  // Passed on for the query too, so other hooks in the chain still see each message.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
