#include "main_class.h"

#include "frame.h"

namespace frame {

bool RegisterMainClass(const MainClass& c) {
  Globals& g = G();
  WNDCLASSA wc{};
  wc.style = c.style;
  wc.lpfnWndProc = c.proc;
  wc.hInstance = g.instance;
  wc.hIcon = LoadIconA(g.instance, c.icon ? c.icon : g.className);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = c.background ? c.background : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszMenuName = c.menu;
  wc.lpszClassName = g.className;
  return RegisterClassA(&wc) != 0;
}

HWND CreateMainWindow(DWORD style, int x, int y, int width, int height) {
  Globals& g = G();
  g.mainWindow = CreateWindowExA(0, g.className, g.caption, style, x, y, width, height, nullptr,
                                 nullptr, g.instance, nullptr);
  return g.mainWindow;
}

}  // namespace frame
