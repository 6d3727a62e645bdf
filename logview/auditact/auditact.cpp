// auditact: converts the active audit log into an accounting file from the command line.
//   auditact /C[file]   comma-delimited (default C:\Accountf.Cdf)
//   auditact /D[file]   DIF (default C:\Accountf.Dif)
//   auditact /L[connection], /Q[connection] [criteria]   the fleet database (Windows build,
//                       fleet_command.h)
// The arguments follow the conversion's own rules ('-', '/' or '?' switches; the leftmost
// decides). Messages go to standard error; the exit status is 0 on success, 1 on failure.
#include <cstdio>

#include "console_kernel.h"
#include "convert.h"
#ifdef _WIN32
#include "fleet_command.h"
#endif

int main(int argc, char** argv) {
  std::unique_ptr<logview::AuditKernel> kernel = logview::MakeConsoleKernel();
  if (!kernel) return 1;
#ifdef _WIN32
  int fleetStatus = fleet::RunFleetCommand(argc, argv, *kernel);
  if (fleetStatus >= 0) {
    kernel.reset();
    logview::ReleaseConsoleKernel();
    return fleetStatus;
  }
#endif
  logview::StdioConvertFiles files;
  int ok = logview::RunConversion(argc, argv, *kernel, files);
  if (!ok && logview::ChooseOutput(argc, argv).mode == logview::OutputMode::kNone)
    std::fprintf(stderr, "usage: auditact /C[file] | /D[file]\n");
  kernel.reset();
  logview::ReleaseConsoleKernel();
  return ok ? 0 : 1;
}

namespace logview {
const char* CatalogueText(std::uint16_t number) {
  switch (number) {
    case kMsgNoMemory:
      return "Unable to allocate global memory..";
    case kMsgStackFull:
      return "Too many nested activities: the command stack is full.";
    default:
      return "Kernel message without text.";
  }
}
}  // namespace logview
