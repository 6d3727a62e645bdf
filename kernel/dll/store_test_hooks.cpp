// The test hooks of the store's commits (store_io.h, TestPoint): a stop at a counted point, and
// a death in the middle of a file's write.
#include <windows.h>

#include <cstdlib>

#include "store_io.h"
#include "store_writes.h"

namespace kstore {

namespace {

long g_stopAt = -1;  // KSV_TEST_STOP_AT, 0 when not set; -1 not read yet
long g_points = 0;

}  // namespace

namespace store_internal {

bool CrashMidWrite() {
  static int on = -1;
  if (on < 0) {
    char buf[8];
    on = GetEnvironmentVariableA("KSV_TEST_CRASH_MIDWRITE", buf, sizeof buf) > 0;
  }
  return on;
}

bool HookActive() {
  if (g_stopAt < 0) {
    char buf[32];
    g_stopAt = GetEnvironmentVariableA("KSV_TEST_STOP_AT", buf, sizeof buf) ? std::atol(buf) : 0;
  }
  return g_stopAt > 0 || CrashMidWrite();
}

}  // namespace store_internal

void TestPoint() {
  if (!store_internal::HookActive() || g_stopAt <= 0 || ++g_points != g_stopAt) return;
  char name[128];
  if (GetEnvironmentVariableA("KSV_TEST_STOP_EVENT", name, sizeof name)) {
    HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (e) {
      SetEvent(e);
      for (;;) Sleep(INFINITE);
    }
  }
  TerminateProcess(GetCurrentProcess(), 98);
}

}  // namespace kstore
