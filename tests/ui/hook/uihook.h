// The exchange between the UI driver and its hook DLL, which Windows loads into the program
// under test. Some state (menus, icons) can only be read inside the process that owns it;
// the driver installs a WH_CALLWNDPROC hook on the window's thread, writes a request into a
// shared block named after its own process id and sends the registered message
// kUiQueryMessage to the window; the hook answers into the same block before the window
// procedure sees the message (which ignores it).
//
// Shared block (little-endian, at the start of the mapping):
//   offset 0  u32  op          (kOp...)
//   offset 4  u32  status      driver sets 0 before sending; the hook sets 1 (answered)
//                              or 2 (refused: unknown op, no menu, bad window)
//   offset 8  u64  argument    a window handle for kOpIcon and kOpLayout
//   offset 16 u32  answer length in bytes
//   offset 20 ...  answer      UTF-8 text
#pragma once

#include <cstdint>

namespace uihook {
inline const wchar_t kUiQueryMessage[] = L"uidrive.query";
inline const wchar_t kMappingPrefix[] = L"uidrive-query-";  // + driver process id
constexpr uint32_t kMappingSize = 256 * 1024;
constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kOpMenuInit = 1;  // menu bar dump after WM_INITMENU / WM_INITMENUPOPUP
constexpr uint32_t kOpMenuPeek = 2;  // menu bar dump as it is (while a menu is open)
constexpr uint32_t kOpIcon = 3;      // which system icon the static in the argument shows
constexpr uint32_t kOpLayout = 4;    // layout dump (layout.h) of the window in the argument
constexpr uint32_t kOpKeysWaiting =
    5;  // "1" while keyboard input waits in the thread's queue, else "0"
constexpr uint32_t kStatusPending = 0, kStatusAnswered = 1, kStatusRefused = 2;
}  // namespace uihook
