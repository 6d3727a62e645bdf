#include "logoff.h"

namespace signoutcore {

LogoffOutcome RunLogoff(LogoffPort& port) {
  port.EndSessionQuery(kEndSessionBegins);
  if (port.EndWindows()) return LogoffOutcome::kWindowsEnding;
  port.EndSessionQuery(kEndSessionAbandoned);
  return LogoffOutcome::kRefused;
}

}  // namespace signoutcore
