// The fitted caption on a real window (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame.h"

namespace {

// Counts WM_SETTEXT messages, which shows whether the caption was set again even when its text
// would look the same.
int g_setTexts = 0;

LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SETTEXT) ++g_setTexts;
  return DefWindowProcA(w, m, wp, lp);
}

std::string Caption(HWND w) {
  char text[260] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

TEST(FitProgramTitle, SetsTheCaptionOnlyWhenTheFittedTextChanges) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TitleWinTest";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 700, 200, nullptr,
                           nullptr, wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  frame::Globals& g = frame::G();
  g.mainWindow = w;
  const char full[] = "File Rules - c:\\rules\\departments\\accounting\\site.rul";
  // FitProgramTitle takes its text from this global, so it must be filled, and mainWindow set,
  // before the first call.
  lstrcpynA(g.fullTitle, full, sizeof g.fullTitle);

  frame::FitProgramTitle();
  EXPECT_EQ(Caption(w), full);
  // The text given to CreateWindowEx arrives without a WM_SETTEXT, so the count begins at zero and
  // this is the first.
  EXPECT_EQ(g_setTexts, 1);
  frame::FitProgramTitle();  // the same width: the caption stays as it is, unset
  EXPECT_EQ(g_setTexts, 1);

  MoveWindow(w, 0, 0, 260, 200, FALSE);
  frame::FitProgramTitle();
  std::string narrow = Caption(w);
  EXPECT_EQ(g_setTexts, 2);
  EXPECT_LT(narrow.size(), std::strlen(full));
  // What remains must be the exact tail of the full title, with nothing put in place of the part
  // cut off.
  EXPECT_EQ(std::string(full).substr(std::strlen(full) - narrow.size()), narrow);
  frame::FitProgramTitle();
  EXPECT_EQ(g_setTexts, 2);

  // The globals outlive the test, so the handle is cleared before its window goes.
  g.mainWindow = nullptr;
  DestroyWindow(w);
}

}  // namespace
