// Entry routine and icon window of Lock: the start-up checks, the lock question, the system
// menu commands.
#include <cstdio>

#include "hot_keys.h"
#include "ksv.h"
#include "lock_shell.h"
#include "resource.h"

namespace lock {

namespace {

constexpr std::uint8_t kServiceMark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::size_t kConfigInfoSize = 18;
// Index of the last of the 18 bytes. A zero there makes KernelReady refuse to start.
constexpr std::size_t kConfigActiveByte = 17;

// Start-up checks before the window exists; false when the program must end (after KsvClose).
bool KernelReady() {
  // From here each failing path shows its message and calls KsvClose itself, so the caller must
  // not close again after a false result. On success the kernel stays open until the window is
  // destroyed or its creation fails.
  KsvOpen();
  if (!KsvPresent()) {
    LockBox(nullptr, IDS_NO_PRODUCT, MB_OK);
    KsvClose();
    return false;
  }
  std::uint8_t info[kConfigInfoSize] = {};
  if (KSV_STATUS(KsvQuery(KSVQ_GET_CONFIG_INFO, 0, info)) != KSV_OK) {
    LockBox(nullptr, IDS_CONFIG_ERROR, MB_OK);
    KsvClose();
    return false;
  }
  if (info[kConfigActiveByte] == 0) {
    LockBox(nullptr, IDS_NO_CONFIG, MB_OK);
    KsvClose();
    return false;
  }
  return true;
}

void AddSystemMenuItems(HWND window) {
  const frame::SystemMenuItem items[] = {{IDM_LOCK_NOW, T().menuLockNow},
                                         {IDM_HOT_KEYS, T().menuHotKeys}};
  // The count must match the number of entries in items.
  frame::AddSystemMenuItems(window, items, 2);
}

}  // namespace

// One static object, filled by WinMain before any dialog, menu or question uses it.
Texts& T() {
  static Texts texts;
  return texts;
}

int LockBox(HWND owner, UINT textId, UINT style) {
  return frame::MessageBoxTitled(owner, textId, style, frame::Caption::kClassName);
}

// For messages whose text comes from the catalogue, so no text of the caller is passed.
void KernelMessage(HWND owner, std::uint16_t number, UINT style) {
  KsvMessage(owner, LOCK_MODULE, number, nullptr, std::uint16_t(style), nullptr);
}

void ShowKernelFailure(HWND owner, const char* call, std::uint16_t result) {
  // Starts empty, so the message still reads properly if no status text is written.
  char status[256] = "";
  KsvStatusText(0, KSV_STATUS(result), status, sizeof status);
  char text[400];
  // snprintf cuts a long text to 399 characters and its NUL, so a long call name cannot overrun
  // the buffer.
  std::snprintf(text, sizeof text, "%s failed (status %u):\n%s", call, KSV_STATUS(result), status);
  KsvMessage(owner, LOCK_MODULE, KSV_MSG_TEXT, nullptr, MB_OK | MB_ICONHAND, text);
}

void LockNow(HWND owner) {
  KSVRESULT result = KsvLockNow();
  if (KSV_STATUS(result) != KSV_OK) ShowKernelFailure(owner, "KsvLockNow", result);
}

// Any answer that AskIconQuestion reports as false leaves the workstation unlocked and shows
// nothing further.
void AskAndLock(HWND owner) {
  if (frame::AskIconQuestion(owner, T().question)) LockNow(owner);
}

}  // namespace lock

using lock::T;

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      lock::AddSystemMenuItems(window);
      return 0;
    case WM_QUERYOPEN:
      return 0;  // the icon never opens into a window
    case WM_SYSCOMMAND:
      // The program's own items carry their ids as they are; the system's use the high bits.
      if (wParam == IDM_LOCK_NOW) {
        lock::LockNow(window);
        return 0;
      }
      if (wParam == IDM_HOT_KEYS) {
        lock::RunHotKeysDialog(window);
        return 0;
      }
      if (frame::IsOpenCommand(wParam)) {
        PostMessageA(window, WM_USER, 0, 0);
        return 0;
      }
      break;
    case WM_LOCK_NOW:
      lock::LockNow(window);
      return 0;
    case WM_USER:
      lock::AskAndLock(window);
      return 0;
    case WM_ENTERIDLE:
      frame::EnterIdle(wParam, lParam);
      return 0;
    case WM_DESTROY:
      frame::Help(window, frame::G().helpFile, HELP_QUIT, 0);
      frame::RemoveHelpHook();
      KsvClose();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The order matters: texts first, since later steps show them, then the check for a running copy,
// then the kernel, and last the icon window.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  frame::Globals& g = frame::G();
  frame::LoadNames(instance, IDS_CLASS_NAME, IDS_TITLE);
  lock::Texts& t = T();
  frame::LoadText(IDS_ICON_NAME, t.iconName, sizeof t.iconName);
  frame::LoadText(IDS_DLG_SET_KEYS, t.setKeysDialog, sizeof t.setKeysDialog);
  frame::LoadText(IDS_DLG_ACCEPT_KEY, t.acceptKeyDialog, sizeof t.acceptKeyDialog);
  frame::LoadText(IDS_MENU_LOCK_NOW, t.menuLockNow, sizeof t.menuLockNow);
  frame::LoadText(IDS_MENU_HOT_KEYS, t.menuHotKeys, sizeof t.menuHotKeys);
  frame::LoadText(IDS_LOCK_QUESTION, t.question, sizeof t.question);
  frame::LoadText(IDS_HELP_FILE, g.helpFile, sizeof g.helpFile);

  // A second start hands over to the running copy, which asks the lock question.
  if (frame::PreviousInstanceRuns()) {
    frame::PostToRunningCopy(WM_USER);
    // The kernel has not been opened yet, so this return needs no KsvClose.
    return 0;
  }

  if (!lock::KernelReady()) return 0;
  KsvSetMark(lock::kServiceMark);

  // Asked before the icon window exists, hence the null owner. Whatever the answer, the program
  // goes on to become an icon.
  if (frame::NormalStart(show)) lock::AskAndLock(nullptr);

  switch (frame::StartIconWindow(MAINWNDPROC, t.iconName)) {
    case frame::IconStart::kRegisterFailed:
      // The message goes through the kernel library, so it must come before KsvClose. The close is
      // done here because no window is left whose WM_DESTROY would do it.
      lock::KernelMessage(nullptr, MSG_REGISTER_FAILED, MB_ICONHAND);
      KsvClose();
      return 0;
    case frame::IconStart::kCreateFailed:
      lock::KernelMessage(nullptr, MSG_CREATE_FAILED, MB_ICONHAND);
      KsvClose();
      return 0;
    case frame::IconStart::kOk:
      break;
  }
  // Installed only once the window exists; its WM_DESTROY removes the hook.
  frame::InstallHelpHook();
  return frame::MessageLoop();
}
