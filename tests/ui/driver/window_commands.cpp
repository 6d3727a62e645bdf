// The commands on top-level windows: listing, closing and killing them, their captions and
// whether a caption is drawn active, their geometry and frame, resizing and mouse drags.
#include <cstdio>

#include "driver.h"
#include "uidrive_core.h"

namespace uidrive {

namespace {

// Carries out the driver's commands on top-level windows and checks their state against what a
// test expects. The commands share the main window handle and the list of started programs; a
// precondition such as NeedMain runs first, and a failed command returns false with its reason in
// *e. Results are handed to Out. Closing and mouse input are posted, so those commands return
// before the program has handled them, whereas the caption and active-window checks poll with
// WaitFor until the state is right or the timeout ends. The frame check reads the style once and
// does not wait.
std::string Hex(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}

}  // namespace

bool Driver::CmdWindows(const std::vector<std::string>& a, std::string* e) {
  bool all = a.size() > 1 && a[1] == "--all";
  Started* cur = Current();
  if (!all && !cur) {
    *e = "windows needs a started program (or --all)";
    return false;
  }
  for (const Win& w : TopLevel(true)) {
    // With --all, cur may be null; testing all first keeps it from being dereferenced.
    if (!all && w.pid != cur->pid) continue;
    RECT r{};
    GetWindowRect(w.hwnd, &r);
    // Position and size are in screen pixels with the frame included: edges 10, 20, 410, 320 are
    // printed as "10,20 400x300".
    Out(Hex(w.hwnd) + " " + w.cls + " " + Quote(w.caption) + " pid " + std::to_string(w.pid) +
        (w.visible ? " visible " : " hidden ") + std::to_string(r.left) + "," +
        std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
        std::to_string(r.bottom - r.top));
  }
  return true;
}

bool Driver::CmdClose(const std::vector<std::string>&, std::string* e) {
  if (!NeedMain(e)) return false;
  // Posted rather than sent, so a program that answers WM_CLOSE with a modal question does not
  // block the driver.
  PostMessageW(main_, WM_CLOSE, 0, 0);
  return true;
}

bool Driver::CmdKill(const std::vector<std::string>&, std::string* e) {
  Started* cur = Current();
  if (!cur) {
    *e = "no started program";
    return false;
  }
  TerminateProcess(cur->process, 1);
  // TerminateProcess only starts the exit; the wait gives the process up to 2 s to be gone before
  // the next command looks at its windows.
  WaitForSingleObject(cur->process, 2000);
  return true;
}

bool Driver::CmdCaption(const std::vector<std::string>&, std::string* e) {
  HWND w = Container(e);
  if (!w) return false;
  Out(Caption(w));
  return true;
}

bool Driver::CmdExpectCaption(const std::vector<std::string>& a, std::string* e) {
  // expect-caption [--prefix|--suffix] TEXT
  if (!NeedMain(e)) return false;
  // Three entries mean command, option and text. With two, the text is compared whole, even if it
  // is itself "--prefix".
  std::string mode = a.size() == 3 ? a[1] : "";
  if (!mode.empty() && mode != "--prefix" && mode != "--suffix") {
    *e = "expect-caption takes --prefix or --suffix before the text, not " + Quote(mode);
    return false;
  }
  const std::string& want = a.back();
  // Kept outside the lambda so that the failure message shows the caption as last read.
  std::string have;
  auto matches = [&] {
    have = Caption(main_);
    if (mode == "--prefix") return have.compare(0, want.size(), want) == 0;
    // The size test must come first: the sizes are unsigned, so a caption shorter than the wanted
    // text would make the start position wrap to a huge value and compare would throw.
    if (mode == "--suffix")
      return have.size() >= want.size() &&
             have.compare(have.size() - want.size(), want.size(), want) == 0;
    return have == want;
  };
  bool ok = WaitFor(matches, timeout);
  if (!ok)
    *e = "expected the caption " +
         std::string(mode == "--prefix"   ? "to begin with "
                     : mode == "--suffix" ? "to end with "
                                          : "") +
         Quote(want) + "; it is " + Quote(have);
  return ok;
}

namespace {

// Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
int ColourDistance(COLORREF a, COLORREF b) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) +
         std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
         std::abs(int(GetBValue(a)) - int(GetBValue(b)));
}

// Moves each channel from a towards b by the fraction t, rounding to nearest: 100 towards 200 at
// 0.75 gives 175. t must lie between 0 and 1 for the result to fit a BYTE.
COLORREF Blend(COLORREF a, COLORREF b, double t) {
  auto mix = [t](int x, int y) { return BYTE(x + (y - x) * t + 0.5); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
             mix(GetBValue(a), GetBValue(b)));
}

// Whether the caption bar shows the active colours rather than the inactive ones, read from
// the screen three quarters along the bar (past the title text, before the buttons).
bool CaptionDrawnActive(HWND w) {
  RECT r{};
  if (!GetWindowRect(w, &r)) return false;
  int frame = GetSystemMetrics(SM_CYFRAME);
  int x = r.left + (r.right - r.left) * 3 / 4;
  // Half the caption height below the top frame: a frame of 4 and a caption of 23 give 15 px below
  // the window's top edge.
  int y = r.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2;
  HDC dc = GetDC(nullptr);
  COLORREF seen = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  BOOL gradient = FALSE;
  SystemParametersInfoW(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
  // The fraction of the width at which the pixel was read, about 0.75, so that a gradient is
  // compared with its colour at that very point. The lower bound of 1 avoids dividing by zero for
  // a window without width.
  double t = double(x - r.left) / double(std::max(1L, r.right - r.left));
  COLORREF active = GetSysColor(COLOR_ACTIVECAPTION);
  COLORREF inactive = GetSysColor(COLOR_INACTIVECAPTION);
  if (gradient) {
    active = Blend(active, GetSysColor(COLOR_GRADIENTACTIVECAPTION), t);
    inactive = Blend(inactive, GetSysColor(COLOR_GRADIENTINACTIVECAPTION), t);
  }
  // A tie counts as inactive, so a scheme with equal active and inactive colours does not pass as
  // active.
  return ColourDistance(seen, active) < ColourDistance(seen, inactive);
}

}  // namespace

// The main window is the active window of its thread and the foreground window, and its
// caption is drawn so.
bool Driver::ExpectActive(std::string* e) {
  if (!NeedMain(e)) return false;
  HWND active = nullptr, foreground = nullptr;
  bool ok = WaitFor(
      [&] {
        GUITHREADINFO info{};
        // GetGUIThreadInfo fails unless the size is filled in beforehand.
        info.cbSize = sizeof info;
        DWORD thread = GetWindowThreadProcessId(main_, nullptr);
        active = GetGUIThreadInfo(thread, &info) ? info.hwndActive : nullptr;
        foreground = GetForegroundWindow();
        // The handles are compared first, so the screen is read only once the main window is both
        // active and in the foreground.
        return active == main_ && foreground == main_ && CaptionDrawnActive(main_);
      },
      timeout);
  if (!ok)
    *e = "expected the main window " + Quote(Caption(main_)) +
         " active (its caption drawn active); the active window of its thread is " +
         (active ? Quote(Caption(active)) : std::string("none")) + ", the foreground window " +
         (foreground ? Quote(Caption(foreground)) : std::string("none"));
  return ok;
}

// Prints left, top, width and height of the outer window rectangle in screen pixels.
bool Driver::CmdGeometry(const std::vector<std::string>&, std::string* e) {
  HWND w = Container(e);
  if (!w) return false;
  RECT r{};
  GetWindowRect(w, &r);
  Out(std::to_string(r.left) + " " + std::to_string(r.top) + " " +
      std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
  return true;
}

bool Driver::CmdExpectFrame(const std::vector<std::string>& a, std::string* e) {
  if (!NeedMain(e)) return false;
  static const struct {
    const char* name;
    LONG bit;
  } kParts[] = {{"sizing-border", WS_THICKFRAME},
                {"maximize-box", WS_MAXIMIZEBOX},
                {"minimize-box", WS_MINIMIZEBOX},
                {"system-menu", WS_SYSMENU}};
  const LONG style = GetWindowLongW(main_, GWL_STYLE);
  for (size_t i = 1; i < a.size(); ++i) {
    const bool absent = a[i].rfind("no-", 0) == 0;
    const std::string part = absent ? a[i].substr(3) : a[i];
    const auto* found = std::find_if(std::begin(kParts), std::end(kParts),
                                     [&](const auto& p) { return part == p.name; });
    if (found == std::end(kParts)) {
      *e = "unknown frame part " + a[i] +
           " (sizing-border, maximize-box, minimize-box, system-menu, each also with no-)";
      return false;
    }
    const bool has = (style & found->bit) != 0;
    // Both ways of failing in one test: "no-maximize-box" fails when the bit is set (true ==
    // true), "maximize-box" when it is clear (false == false). The first mismatch ends the
    // command.
    if (has == absent) {
      *e = "expected " + a[i] + "; the main window has " + (has ? "a " : "no ") + part;
      return false;
    }
  }
  return true;
}

bool Driver::CmdResize(const std::vector<std::string>& a, std::string* e) {
  if (!NeedMain(e)) return false;
  std::optional<long> w = ParseNumber(a[1]), h = ParseNumber(a[2]);
  if (!w || !h) {
    *e = "resize needs a width and a height in pixels";
    return false;
  }
  // The size is that of the whole window, frame included, not of the client area. SWP_NOMOVE makes
  // the two zeros for the position count for nothing.
  SetWindowPos(main_, nullptr, 0, 0, static_cast<int>(*w), static_cast<int>(*h),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Settle(main_);
  return true;
}

bool Driver::CmdMouseDrag(const std::vector<std::string>& a, std::string* e) {
  const std::string& c = a[0];
  // The left button in the main window's client area, at pixel positions: pressed at the first
  // point, moved to the second and let go there (with "shift" held), or a double click.
  bool drag = c == "mouse-drag";
  if (!NeedMain(e)) return false;
  long v[4] = {};
  // A drag takes four numbers, a double click two; a[0] is the command's name, so the numbers
  // start at a[1].
  for (int i = 0; i < (drag ? 4 : 2); ++i) {
    std::optional<long> n = ParseNumber(a[std::size_t(i) + 1]);
    if (!n) {
      *e = c + " needs pixel positions";
      return false;
    }
    v[i] = *n;
  }
  // Shift travels only in the message's key flags; posting does not change the keyboard state that
  // GetKeyState reports.
  WPARAM keys = (drag && a.size() > 5 && a[5] == "shift") ? MK_SHIFT : 0;
  if (drag) {
    PostMessageW(main_, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(v[0], v[1]));
    PostMessageW(main_, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(v[2], v[3]));
    // MK_LBUTTON is left out because the button is already up when this message arrives.
    PostMessageW(main_, WM_LBUTTONUP, keys, MAKELPARAM(v[2], v[3]));
  } else {
    PostMessageW(main_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(v[0], v[1]));
    PostMessageW(main_, WM_LBUTTONUP, 0, MAKELPARAM(v[0], v[1]));
    // Windows reports a double click as down, up, double click, up: the second press arrives as
    // WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, and the posts keep to that order.
    PostMessageW(main_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(v[0], v[1]));
    PostMessageW(main_, WM_LBUTTONUP, 0, MAKELPARAM(v[0], v[1]));
  }
  return true;
}

}  // namespace uidrive
