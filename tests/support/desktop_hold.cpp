// desktop_hold READY: brings up the prefix's desktop and keeps it up until it is killed.
//
// The first process of a prefix that needs the desktop starts it (explorer /desktop), and the
// desktop inherits that process's standard handles; started by a test, it would hold the test's
// output pipes, and ctest would wait for them until the desktop went idle. The test run starts
// this program first, with its standard handles on /dev/null. It makes no window, so it never
// takes the focus or shows on the screen; being a process of the desktop keeps the desktop up.
// READY (a file name) is created once the desktop window exists.
#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (!GetDesktopWindow()) return 1;
  if (__argc > 1) {
    HANDLE ready = CreateFileA(__argv[1], GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  }
  for (;;) Sleep(INFINITE);
}
