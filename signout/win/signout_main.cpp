// Entry routine and icon window of Logoff: the logoff question and the logoff sequence, which
// tells the kernel before Windows is asked to end and again when Windows refused.
#include <cstdint>

#include "frame.h"
#include "ksv.h"
#include "logoff.h"
#include "resource.h"

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND, UINT, WPARAM, LPARAM);

namespace {

constexpr std::uint8_t kServiceMark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Texts {
  char iconName[32];
  char menuLogoffNow[64];
  char question[64];
} g_texts;

// Set while Windows has accepted our request to end the session and has not ended it yet: a
// WM_ENDSESSION that cancels the end then counts as a refusal.
bool g_endRequested = false;

class KernelAndWindows : public signout::LogoffPort {
 public:
  std::uint8_t EndSessionQuery(std::uint16_t sub) override {
    return KSV_STATUS(KsvQuery(KSVQ_END_SESSION, sub, nullptr));
  }
  bool EndWindows() override { return frame::EndWindowsSession(); }
};

void Logoff() {
  KernelAndWindows port;
  g_endRequested = signout::RunLogoff(port) == signout::LogoffOutcome::kWindowsEnding;
}

void AskAndLogoff(HWND owner) {
  if (frame::AskIconQuestion(owner, g_texts.question)) Logoff();
}

void ShowFailure(UINT textId) {
  frame::MessageBoxTitled(nullptr, textId, MB_OK | MB_ICONEXCLAMATION, frame::Caption::kNone);
}

void GreyMaximize(HWND window) {
  EnableMenuItem(GetSystemMenu(window, FALSE), SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
}

}  // namespace

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const frame::SystemMenuItem items[] = {{IDM_LOGOFF_NOW, g_texts.menuLogoffNow}};
      frame::AddSystemMenuItems(window, items, 1);
      GreyMaximize(window);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The program's own item carries its id as it is; the system's use the high bits.
      if (wParam == IDM_LOGOFF_NOW) {
        Logoff();
        return 0;
      }
      if (frame::IsOpenCommand(wParam)) {
        PostMessageA(window, WM_USER, 0, 0);
        return 0;
      }
      break;
    case WM_USER:
      AskAndLogoff(window);
      return 0;
    case WM_QUERYOPEN:
      return 0;  // the icon never opens
    case WM_ENDSESSION:
      if (!wParam && g_endRequested) {
        // Another program refused after Windows took our request.
        g_endRequested = false;
        KsvQuery(KSVQ_END_SESSION, KSVQ_END_SESSION_ABANDONED, nullptr);
      }
      return 0;
    case WM_DESTROY:
      KsvClose();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  frame::LoadNames(instance, IDS_CLASS_NAME, IDS_TITLE);
  frame::LoadText(IDS_ICON_NAME, g_texts.iconName, sizeof g_texts.iconName);
  frame::LoadText(IDS_MENU_LOGOFF_NOW, g_texts.menuLogoffNow, sizeof g_texts.menuLogoffNow);
  frame::LoadText(IDS_QUESTION, g_texts.question, sizeof g_texts.question);

  // A second start hands over to the running copy, which asks the question; it does not ask
  // itself, so the question comes once.
  // The running copy may have no window yet (it is still starting): this copy then goes on alone.
  if (frame::PreviousInstanceRuns() && frame::PostToRunningCopy(WM_USER)) return 0;

  KsvOpen();
  if (!KsvPresent()) {
    frame::MessageBoxTitled(nullptr, IDS_NO_PRODUCT, MB_OK, frame::Caption::kClassName);
    KsvClose();
    return 0;
  }
  KsvSetMark(kServiceMark);

  if (frame::NormalStart(show)) AskAndLogoff(nullptr);

  // Without a maximize box: Windows sets the system menu's items from the window style each
  // time it opens the menu, and so keeps Maximize greyed.
  switch (frame::StartIconWindow(MAINWNDPROC, g_texts.iconName,
                                 WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX)) {
    case frame::IconStart::kRegisterFailed:
      ShowFailure(IDS_REGISTER_FAILED);
      KsvClose();
      return 0;
    case frame::IconStart::kCreateFailed:
      ShowFailure(IDS_CREATE_FAILED);
      KsvClose();
      return 0;
    case frame::IconStart::kOk:
      break;
  }
  return frame::MessageLoop();
}
