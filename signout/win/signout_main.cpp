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

class KernelAndWindows : public signoutcore::LogoffPort {
 public:
  std::uint8_t EndSessionQuery(std::uint16_t sub) override {
    return KSV_STATUS(KsvQuery(signoutcore::kEndSessionCode, sub, nullptr));
  }
  bool EndWindows() override { return frame::EndWindowsSession(); }
};

void Logoff() {
  KernelAndWindows port;
  g_endRequested = signoutcore::RunLogoff(port) == signoutcore::LogoffOutcome::kWindowsEnding;
}

void AskAndLogoff(HWND owner) {
  int answer = MessageBoxA(owner, g_texts.question, frame::G().className,
                           MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2 |
                               MB_SETFOREGROUND);
  if (answer == IDYES) Logoff();
}

// A start of the program counts as normal with SW_SHOWNORMAL, and with SW_SHOWDEFAULT, which
// a start without show information gets (it stands for the normal state).
bool NormalStart(int show) { return show == SW_SHOWNORMAL || show == SW_SHOWDEFAULT; }

void ShowFailure(UINT textId) {
  char text[128];
  frame::LoadText(textId, text, sizeof text);
  MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void GreyMaximize(HWND window) {
  EnableMenuItem(GetSystemMenu(window, FALSE), SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
}

}  // namespace

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      HMENU menu = GetSystemMenu(window, FALSE);
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, IDM_LOGOFF_NOW, g_texts.menuLogoffNow);
      GreyMaximize(window);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The program's own item carries its id as it is; the system's use the high bits.
      if (wParam == IDM_LOGOFF_NOW) {
        Logoff();
        return 0;
      }
      if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE) {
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
        KsvQuery(signoutcore::kEndSessionCode, signoutcore::kEndSessionAbandoned, nullptr);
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
  frame::Globals& g = frame::G();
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
    char text[128];
    frame::LoadText(IDS_NO_PRODUCT, text, sizeof text);
    MessageBoxA(nullptr, text, g.className, MB_OK);
    KsvClose();
    return 0;
  }
  KsvSetMark(kServiceMark);

  if (NormalStart(show)) AskAndLogoff(nullptr);

  WNDCLASSA wc{};
  wc.lpfnWndProc = MAINWNDPROC;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, g_texts.iconName);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = g.className;
  if (!RegisterClassA(&wc)) {
    ShowFailure(IDS_REGISTER_FAILED);
    KsvClose();
    return 0;
  }
  // Without a maximize box: Windows sets the system menu's items from the window style each
  // time it opens the menu, and so keeps Maximize greyed.
  g.mainWindow = CreateWindowExA(0, g.className, g.caption,
                                 (WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX) | WS_MINIMIZE,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 nullptr, nullptr, instance, nullptr);
  if (!g.mainWindow) {
    ShowFailure(IDS_CREATE_FAILED);
    KsvClose();
    return 0;
  }
  ShowWindow(g.mainWindow, SW_SHOWMINIMIZED);
  return frame::MessageLoop();
}
