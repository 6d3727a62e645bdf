// Entry routine of File Rules.
#include "frame.h"
#include "main_class.h"
#include "resource.h"
#include "rlm_state.h"

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND, UINT, WPARAM, LPARAM);

// The main edit box: F1 opens the help topic of the edit box.
FRAME_PROC LRESULT CALLBACK SCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  frame::Globals& g = frame::G();
  if (message == WM_KEYDOWN && wParam == VK_F1) {
    frame::Help(window, g.helpFile, HELP_CONTEXT, HC_EDIT);
    // F1 ends here and does not reach the edit control; other messages go on to its previous
    // procedure.
    return 0;
  }
  return CallWindowProcA(g.editPrevProc, window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  frame::Globals& g = frame::G();
  frame::LoadNames(instance, IDS_CLASS_NAME, IDS_TITLE);
  g.menuNoneContext = g.menuContext = HC_NOTHING_SELECTED;

  if (frame::PreviousInstanceRuns()) {
    frame::ShowAlreadyRunning(IDS_ALREADY_RUNNING);
    return 0;
  }

  if (!frame::RegisterMainClass({MAINWNDPROC})) return 0;

  // Placement in unsigned 16-bit arithmetic, divisions by shifts.
  std::uint16_t w = std::uint16_t(GetSystemMetrics(SM_CXSCREEN));
  std::uint16_t h = std::uint16_t(GetSystemMetrics(SM_CYSCREEN));
  std::uint16_t x = std::uint16_t(w >> 4), y = std::uint16_t(h >> 3);
  std::uint16_t cx = std::uint16_t(std::uint16_t(7 * w) >> 3);
  std::uint16_t cy = std::uint16_t(std::uint16_t(5 * h) >> 3);
  if (!frame::CreateMainWindow(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, cx, cy)) return 0;

  frame::InstallHelpHook();
  frame::AttachKernel(g.mainWindow, 5, IDS_TRACE_NAME);

  frame::StatusCode status = rlm::InitRulesManager(g.mainWindow);
  if (frame::StatusOk(status)) {
    ShowWindow(g.mainWindow, show);
    UpdateWindow(g.mainWindow);
  }
  if (g.editWindow) {
    g.editPrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(g.editWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SCWNDPROC)));
  }
  g.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_MAIN));
  return frame::MessageLoop();
}
