// The shared state of File Tools and the services every part of the shell uses: the view
// windows, kernel messages and texts, dialog help and the input flush.
#include "filekit_shell.h"

#include <cstdio>

#include "filekit_texts.h"
#include "ksv.h"
#include "resource.h"

namespace filekit {

App& A() {
  static App app;
  return app;
}

HWND ViewWindow(View v) {
  switch (v) {
    case kViewRights:
      return A().views[1];
    case kViewOwner:
      return A().views[2];
    default:
      return A().views[0];
  }
}

HWND CurrentView() { return ViewWindow(A().view); }

void KernelMessage(HWND owner, std::uint16_t number, const char* argument, UINT style,
                   std::uint16_t module) {
  KsvMessage(owner, module ? module : FILEKIT_MODULE, number, argument, std::uint16_t(style),
             nullptr);
}

int ShowText(HWND owner, const std::string& text, UINT style) {
  return KsvMessage(owner, FILEKIT_MODULE, KSV_MSG_TEXT, nullptr, std::uint16_t(style),
                    text.c_str());
}

std::string Formatted(std::uint16_t id, const std::string& argument) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, Text(id), argument.c_str());
  return buffer;
}

void FlushInput() {
  while (GetAsyncKeyState(VK_CONTROL) < 0 || GetAsyncKeyState(VK_RETURN) < 0) Sleep(10);
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

namespace {
UINT DialogContextMap(int, void* user) { return UINT(reinterpret_cast<UINT_PTR>(user)); }
}  // namespace

void SubclassDialogHelp(HWND dialog) {
  HWND button = GetDlgItem(dialog, IDC_HELP_BUTTON);
  if (button)
    SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame::G().helpButtonProc));
}

bool DialogHelp(HWND dialog, WPARAM wParam, LPARAM lParam, UINT context) {
  return frame::DialogHelpRequest(dialog, wParam, lParam, context, DialogContextMap,
                                  reinterpret_cast<void*>(UINT_PTR(context)));
}

}  // namespace filekit
