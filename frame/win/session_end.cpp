// Ending the Windows session goes through this one function, so that tests can exercise both
// the accepted and the refused path without ending the Wine session.
#include <cstring>

#include "frame.h"

namespace frame {

bool EndWindowsSession() {
  char mode[32] = "";
  DWORD n = GetEnvironmentVariableA("SUITE_SESSION_END", mode, sizeof mode);
  if (n > 0 && n < sizeof mode && lstrcmpiA(mode, "record") == 0) {
    TraceLine("EndWindowsSession: session end requested (recorded, refused)", 1);
    return false;
  }
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
  return ExitWindowsEx(EWX_LOGOFF, SHTDN_REASON_MAJOR_OTHER) != 0;
}

}  // namespace frame
