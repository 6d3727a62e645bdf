// The main window of a program: its class (named by LoadNames) and the window made from it.
#pragma once
#include <windows.h>

namespace frame {

struct MainClass {
  WNDPROC proc = nullptr;
  const char* icon = nullptr;  // the icon resource; the class name when null
  const char* menu = nullptr;  // the class menu, none when null
  UINT style = CS_HREDRAW | CS_VREDRAW;
  HBRUSH background = nullptr;  // white when null
};

// Registers the main class under G().className with the arrow cursor; false when it fails.
bool RegisterMainClass(const MainClass& c);

// Creates the main window of that class, captioned with the program title, and keeps it in
// G().mainWindow; null when it could not be made.
HWND CreateMainWindow(DWORD style, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
                      int width = CW_USEDEFAULT, int height = CW_USEDEFAULT);

}  // namespace frame
