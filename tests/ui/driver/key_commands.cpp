// The keyboard commands: key chords sent to the current window as a person types them, typed
// text, and keys posted to a window.
#include "driver.h"
#include "uidrive_core.h"
#include "uihook.h"

namespace uidrive {

bool Driver::Keys(const std::vector<std::string>& a, std::string* e) {
  HWND target = Container(e);
  if (!target) return false;
  std::vector<KeyChord> chords;
  for (size_t i = 1; i < a.size(); ++i) {
    std::optional<KeyChord> k = ParseKeyChord(a[i]);
    if (!k) {
      *e = "unknown key " + Quote(a[i]) + " (write e.g. F1, Ctrl+O, Alt+F, Enter, Tab, Esc, A)";
      return false;
    }
    chords.push_back(*k);
  }
  HWND top = GetAncestor(target, GA_ROOT);
  SetForegroundWindow(top);
  WaitFor([&] { return GetForegroundWindow() == top; }, 1.0);
  // The program has taken its activation (and moved its focus) before the keys arrive.
  Settle(top);
  for (const KeyChord& k : chords) {
    for (uint8_t m : k.modifiers) SendKeyEvent(m, false);
    SendKeyEvent(k.vk, false);
    SendKeyEvent(k.vk, true);
    for (auto it = k.modifiers.rbegin(); it != k.modifiers.rend(); ++it) SendKeyEvent(*it, true);
  }
  return KeysTaken(top, e);
}

// Keys go through the input queue, which a program reads after its posted messages: until it
// has taken them, a press posted next would overtake the text typed before it.
bool Driver::KeysTaken(HWND top, std::string* e) {
  std::string answer, ignored;
  bool taken = WaitFor(
      [&] {
        if (!IsWindow(top)) return true;  // closed by the keys themselves
        // Without an answer (no hook, a program that does not answer) there is nothing to wait for.
        return !HookQuery(top, uihook::kOpKeysWaiting, 0, &answer, &ignored) || answer != "1";
      },
      timeout);
  if (!taken)
    *e = "expected the program to take the keys sent to it within the timeout; they still wait";
  return taken;
}

bool Driver::TypeText(const std::string& text, std::string* e) {
  HWND target = Container(e);
  if (!target) return false;
  HWND top = GetAncestor(target, GA_ROOT);
  SetForegroundWindow(top);
  WaitFor([&] { return GetForegroundWindow() == top; }, 1.0);
  // The program has taken its activation (and moved its focus) before the keys arrive.
  Settle(top);
  for (wchar_t c : Wide(text)) {
    if (c == L'\n') {
      SendKeyEvent(VK_RETURN, false);
      SendKeyEvent(VK_RETURN, true);
      continue;
    }
    SHORT scan = VkKeyScanW(c);
    if (scan == -1) {
      SendKeyEvent(0, false, c, KEYEVENTF_UNICODE);
      SendKeyEvent(0, true, c, KEYEVENTF_UNICODE);
      continue;
    }
    BYTE vk = LOBYTE(scan), shift = HIBYTE(scan);
    if (shift & 1) SendKeyEvent(VK_SHIFT, false);
    if (shift & 2) SendKeyEvent(VK_CONTROL, false);
    SendKeyEvent(vk, false);
    SendKeyEvent(vk, true);
    if (shift & 2) SendKeyEvent(VK_CONTROL, true);
    if (shift & 1) SendKeyEvent(VK_SHIFT, true);
  }
  return KeysTaken(top, e);
}

// Posts key messages to the control that has the focus in the program (or to the main window
// while a menu is open): a modal loop's message filter then sees them as a person's keys.
bool Driver::PostKeys(const std::vector<std::string>& a, std::string* e) {
  HWND container = Container(e);
  if (!container) return false;
  DWORD tid = GetWindowThreadProcessId(container, nullptr);
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  HWND target = container;
  if (GetGUIThreadInfo(tid, &gti)) {
    if ((gti.flags & GUI_INMENUMODE) && main_)
      target = main_;
    else if (gti.hwndFocus)
      target = gti.hwndFocus;
  }
  for (size_t i = 1; i < a.size(); ++i) {
    std::optional<KeyChord> k = ParseKeyChord(a[i]);
    if (!k || !k->modifiers.empty()) {
      *e = "post-key takes plain keys (no Ctrl/Shift/Alt; use keys for those), not " + Quote(a[i]);
      return false;
    }
    UINT scan = MapVirtualKeyW(k->vk, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, k->vk, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(target, WM_KEYUP, k->vk, static_cast<LPARAM>(1 | (scan << 16) | 0xC0000000u));
  }
  return true;
}

}  // namespace uidrive
