// Hook DLL of the UI driver, loaded into the program under test (see uihook.h).
#include <windows.h>

#include <cstring>
#include <string>

#include "uidrive_core.h"
#include "uihook.h"

namespace {

UINT QueryMessage() {
  static UINT msg = RegisterWindowMessageW(uihook::kUiQueryMessage);
  return msg;
}

std::string Utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

void DumpMenu(HWND owner, HMENU menu, int depth, bool init, std::string* out) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    uidrive::MenuItem item;
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    HMENU sub = GetSubMenu(menu, i);
    wchar_t text[512] = L"";
    GetMenuStringW(menu, static_cast<UINT>(i), text, 512, MF_BYPOSITION);
    item.text = Utf8(text);
    item.popup = sub != nullptr;
    item.id = sub ? -1 : static_cast<long>(GetMenuItemID(menu, i));
    item.separator = !sub && (state & MF_SEPARATOR) != 0;
    item.greyed = (state & MF_GRAYED) != 0;
    item.disabled = !item.greyed && (state & MF_DISABLED) != 0;
    item.checked = (state & MF_CHECKED) != 0;
    item.hilite = (state & MF_HILITE) != 0;
    *out += uidrive::SerializeMenuLine(depth, item);
    if (sub) {
      if (init) SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, FALSE));
      DumpMenu(owner, sub, depth + 1, init, out);
    }
  }
}

// Which shared system icon a static control shows; compared by handle, which is the same for
// every LoadIcon of a system icon within one process.
std::string IconName(HWND stat) {
  HICON shown = reinterpret_cast<HICON>(SendMessageW(stat, STM_GETICON, 0, 0));
  if (!shown) return "none";
  static const struct {
    LPCWSTR id;
    const char* name;
  } icons[] = {{MAKEINTRESOURCEW(32513), "stop"}, {MAKEINTRESOURCEW(32514), "question"},
               {MAKEINTRESOURCEW(32515), "exclamation"}, {MAKEINTRESOURCEW(32516), "information"},
               {MAKEINTRESOURCEW(32512), "application"}};
  for (const auto& ic : icons)
    if (LoadIconW(nullptr, ic.id) == shown) return ic.name;
  return "other";
}

void Answer(HWND hwnd, uint32_t op, DWORD driverPid) {
  std::wstring name = std::wstring(uihook::kMappingPrefix) + std::to_wstring(driverPid);
  HANDLE map = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!map) return;
  auto* base = static_cast<unsigned char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!base) {
    CloseHandle(map);
    return;
  }
  uint64_t arg = 0;
  for (int b = 0; b < 8; ++b) arg |= static_cast<uint64_t>(base[8 + b]) << (8 * b);
  std::string answer;
  bool ok = true;
  if (op == uihook::kOpMenuInit || op == uihook::kOpMenuPeek) {
    HMENU bar = GetMenu(hwnd);
    if (!bar) {
      ok = false;
    } else {
      if (op == uihook::kOpMenuInit) SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
      DumpMenu(hwnd, bar, 0, op == uihook::kOpMenuInit, &answer);
    }
  } else if (op == uihook::kOpIcon) {
    HWND stat = reinterpret_cast<HWND>(static_cast<uintptr_t>(arg));
    if (IsWindow(stat)) answer = IconName(stat);
    else ok = false;
  } else {
    ok = false;
  }
  uint32_t len = static_cast<uint32_t>(answer.size());
  if (len > uihook::kMappingSize - uihook::kHeaderSize) {
    ok = false;
    len = 0;
  }
  for (int b = 0; b < 4; ++b) base[16 + b] = static_cast<unsigned char>(len >> (8 * b));
  if (len) std::memcpy(base + uihook::kHeaderSize, answer.data(), len);
  uint32_t status = ok ? uihook::kStatusAnswered : uihook::kStatusRefused;
  MemoryBarrier();
  for (int b = 0; b < 4; ++b) base[4 + b] = static_cast<unsigned char>(status >> (8 * b));
  UnmapViewOfFile(base);
  CloseHandle(map);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK UiHookCallWndProc(int code, WPARAM wParam,
                                                                    LPARAM lParam) {
  if (code == HC_ACTION) {
    const CWPSTRUCT* c = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (c->message == QueryMessage())
      Answer(c->hwnd, static_cast<uint32_t>(c->wParam), static_cast<DWORD>(c->lParam));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
