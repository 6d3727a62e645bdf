/*
 * Drives a logoff through the port; the statuses the kernel returns never change its course.
 */
#include "logoff.h"

namespace signout {

LogoffOutcome RunLogoff(LogoffPort& port) {
  port.EndSessionQuery(KSVQ_END_SESSION_BEGINS);
  if (port.EndWindows()) return LogoffOutcome::kWindowsEnding;
  port.EndSessionQuery(KSVQ_END_SESSION_ABANDONED);
  return LogoffOutcome::kRefused;
}

}  // namespace signout
