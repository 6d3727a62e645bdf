// The logoff sequence of the logoff utility, written against a small port so that it runs the
// same against the kernel and Windows and against a test fake. No <windows.h>.
#pragma once

#include <cstdint>

#include "ksv_codes.h"

namespace signout {

class LogoffPort {
 public:
  virtual ~LogoffPort() = default;
  // KsvQuery (KSVQ_END_SESSION, sub, no buffer); returns the kernel status. sub is
  // KSVQ_END_SESSION_BEGINS before Windows is asked to end, KSVQ_END_SESSION_ABANDONED when
  // Windows did not end.
  virtual std::uint8_t EndSessionQuery(std::uint16_t sub) = 0;
  // Asks Windows to end the session; false when it refused.
  virtual bool EndWindows() = 0;
};

enum class LogoffOutcome {
  kWindowsEnding,  // Windows accepted: the session is ending
  kRefused,        // Windows refused; the kernel was told the end was abandoned
};

// 1. the kernel is told the session ends; 2. Windows is asked to end; 3. only when Windows
// refused, the kernel is told the end was abandoned.
LogoffOutcome RunLogoff(LogoffPort& port);

}  // namespace signout
