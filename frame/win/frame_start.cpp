// Start-up pieces of the frame and the message loop.
#include <cstdio>
#include <cstring>

#include "frame.h"
#include "ksv.h"

namespace frame {

// Holds the process-wide state and the start-up steps that fill it, then runs the message loop on
// it. LoadNames has to come first: it stores the instance that string loading uses and the class
// name from which the mutex name and the window search are built. AttachKernel later records the
// trace handle and path, which HandleTraceCommand reads and replaces. MessageLoop reads the main
// window, accelerators and modeless dialog afresh for each message, so they may change while it
// runs.
Globals& G() {
  static Globals globals;
  return globals;
}

const char* LoadText(UINT id, char* buffer, int size) {
  if (size <= 0) return buffer;
  buffer[0] = '\0';
  // A missing string leaves "", so callers can use the returned buffer without a check.
  if (LoadStringA(G().instance, id, buffer, size) <= 0) buffer[0] = '\0';
  return buffer;
}

void LoadNames(HINSTANCE instance, UINT classNameId, UINT titleId) {
  Globals& g = G();
  g.instance = instance;
  LoadText(classNameId, g.className, sizeof g.className);
  LoadText(titleId, g.caption, sizeof g.caption);
}

bool PreviousInstanceRuns() {
  Globals& g = G();
  // A second call would find this process's own mutex and take it for another copy.
  if (g.instanceMutex) return false;  // decided already: we are the one
  char name[80];
  std::snprintf(name, sizeof name, "Local\\suite-instance-%s", g.className);
  g.instanceMutex = CreateMutexA(nullptr, TRUE, name);
  // GetLastError must be read directly after CreateMutexA, which also returns a valid handle when
  // the name exists. If no mutex could be made, the program counts as the first copy.
  if (g.instanceMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    // Keeping this handle would hold the name alive after the first copy ends.
    CloseHandle(g.instanceMutex);
    g.instanceMutex = nullptr;
    return true;
  }
  return false;
}

HWND FindPreviousWindow() { return FindWindowA(G().className, nullptr); }

bool PostToRunningCopy(UINT message) {
  HWND running = FindPreviousWindow();
  if (!running) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(running, &pid);
  // Passes this process's right to set the foreground window to the running copy, which may need
  // it when it handles the message.
  AllowSetForegroundWindow(pid);
  BringWindowToTop(running);
  PostMessageA(running, message, 0, 0);
  return true;
}

int MessageBoxTitled(HWND owner, const char* text, UINT style, Caption caption) {
  const char* title = caption == Caption::kTitle       ? G().caption
                      : caption == Caption::kClassName ? G().className
                                                       : nullptr;
  return MessageBoxA(owner, text, title, style);
}

int MessageBoxTitled(HWND owner, UINT textId, UINT style, Caption caption) {
  char text[512];
  return MessageBoxTitled(owner, LoadText(textId, text, sizeof text), style, caption);
}

void ShowAlreadyRunning(UINT formatId) {
  char format[256], text[512];
  LoadText(formatId, format, sizeof format);
  std::snprintf(text, sizeof text, format, G().caption);
  MessageBoxA(nullptr, text, G().caption, MB_ICONEXCLAMATION);
}

void AttachKernel(HWND window, int traceMenuPosition, UINT traceNameId, bool withTrace) {
  Globals& g = G();
  KsvOpen();  // the result is not tested: a missing kernel shows in the start-up checks
  if (!withTrace) return;
  KsvTraceMenu(window, g.traceState, traceMenuPosition);
  char traceName[64];
  LoadText(traceNameId, traceName, sizeof traceName);
  std::uint16_t handle = KsvTraceOpen(0, traceName, g.tracePath);
  g.traceState[1] = handle;
  // State 2 marks that no trace file is open.
  if (handle == 0) g.traceState[0] = 2;
  KsvTraceUse(handle);
}

int MessageLoop() {
  Globals& g = G();
  MSG msg;
  // GetMessageA returns 0 on WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Accelerators come before the dialog, so a key in the table acts as a command even while the
    // modeless dialog has the focus.
    if (g.accelerators && TranslateAcceleratorA(g.mainWindow, g.accelerators, &msg)) continue;
    // IsDialogMessageA has already translated and dispatched what it accepts; going on would
    // deliver the message twice.
    if (g.modeless && IsDialogMessageA(g.modeless, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return int(msg.wParam);
}

bool HandleTraceCommand(HWND window, UINT command, UINT viewerCommandLineId, int menuPosition) {
  Globals& g = G();
  if (command == KSV_IDM_TRACE_SETTINGS) {
    HMENU menu = GetMenu(window);
    EnableMenuItem(menu, KSV_IDM_TRACE_SETTINGS, MF_BYCOMMAND | MF_GRAYED);
    std::uint16_t handle = KsvTraceDialog(window, g.traceState[1], g.tracePath);
    g.traceState[1] = handle;
    KsvTraceUse(handle);
    EnableMenuItem(GetMenu(window), KSV_IDM_TRACE_SETTINGS, MF_BYCOMMAND | MF_ENABLED);
    return true;
  }
  if (command == KSV_IDM_TRACE_VIEW) {
    char commandLine[260];
    LoadText(viewerCommandLineId, commandLine, sizeof commandLine);
    WinExec(commandLine, SW_SHOW);
    return true;
  }
  (void)menuPosition;
  return false;
}

void TraceLine(const char* format, int level, ...) {
  char line[512];
  va_list args;
  va_start(args, level);
  // Longer lines are cut to 511 characters and the terminating NUL.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  KsvTrace(line, std::uint16_t(level));
}

}  // namespace frame
