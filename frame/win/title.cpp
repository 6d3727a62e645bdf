// The caption: built from the program title and a source name, and fitted to the window width
// by cutting it at its start.
#include <cstring>
#include <string>

#include "frame.h"
#include "title_fit.h"

namespace frame {

void SetProgramTitle(UINT stringId, const char* text) {
  Globals& g = G();
  char stringText[256] = "";
  if (stringId) LoadText(stringId, stringText, sizeof stringText);
  std::string title = frame::BuildProgramTitle(g.caption, stringText, stringId != 0, text);
  lstrcpynA(g.fullTitle, title.c_str(), sizeof g.fullTitle);
  SendMessageA(g.mainWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(g.fullTitle));
}

void FitProgramTitle() {
  Globals& g = G();
  if (!g.mainWindow) return;
  RECT r;
  GetWindowRect(g.mainWindow, &r);
  long available =
      (r.right - r.left) - 2 * GetSystemMetrics(SM_CXFRAME) - 3 * GetSystemMetrics(SM_CXSIZE);
  HDC dc = GetWindowDC(g.mainWindow);
  // The caption font, as the title bar draws it.
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  HFONT font = nullptr, old = nullptr;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font = CreateFontIndirectA(&metrics.lfCaptionFont);
    if (font) old = static_cast<HFONT>(SelectObject(dc, font));
  }
  std::string full = g.fullTitle;
  std::size_t start = frame::FitTitleStart(full, available, [dc](const char* s, std::size_t n) {
    SIZE size{};
    GetTextExtentPoint32A(dc, s, int(n), &size);
    return long(size.cx);
  });
  if (font) {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  ReleaseDC(g.mainWindow, dc);
  // Setting the caption redraws the title bar. Every WM_SIZE fits the title again (the first one
  // while the window is being shown), mostly to the text it has already.
  const char* fitted = g.fullTitle + start;
  char shown[sizeof g.fullTitle];
  int length = GetWindowTextA(g.mainWindow, shown, sizeof shown);
  if (length >= 0 && std::size_t(length) == std::strlen(fitted) && std::strcmp(shown, fitted) == 0)
    return;
  SetWindowTextA(g.mainWindow, fitted);
}

bool ConfirmDiscard() {
  Globals& g = G();
  if (!g.editWindow || !SendMessageA(g.editWindow, EM_GETMODIFY, 0, 0)) return true;
  int answer = ReportStatus(g.instance, g.mainWindow, frame::MakeStatus(4002, frame::kSevWarning),
                            0, kArgNone, MB_OKCANCEL, nullptr);
  return answer != IDCANCEL;
}

}  // namespace frame
