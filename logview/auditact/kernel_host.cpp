// Host build: no kernel exists, so a native stand-in lets the run through its checks and names
// the log from the environment variable AUDITACT_LOG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console_kernel.h"
#include "kernel_time.h"
#include "native_kernel.h"

namespace logview {

namespace {
class HostKernel : public NativeAuditKernel {
 public:
  explicit HostKernel(const char* log) : NativeAuditKernel(log) {}
  void Message(std::uint16_t, std::uint16_t number, std::uint16_t, const char* text) override {
    std::fprintf(stderr, "auditact: %s\n", text ? text : CatalogueText(number));
  }
  void GetTime(ksvlayout::KernelTimeBytes& t) override {
    std::time_t now = std::time(nullptr);
    std::tm* tm = std::localtime(&now);
    std::uint16_t day =
        NativeDayNumber(static_cast<unsigned>(tm->tm_year + 1900),
                        static_cast<unsigned>(tm->tm_mon + 1), static_cast<unsigned>(tm->tm_mday));
    t = ksvlayout::MakeKernelTime(day, static_cast<std::uint16_t>(tm->tm_hour * 60 + tm->tm_min),
                                  static_cast<std::uint8_t>(tm->tm_sec));
  }
};
}  // namespace

std::unique_ptr<AuditKernel> MakeConsoleKernel() {
  const char* log = std::getenv("AUDITACT_LOG");
  if (!log || !*log) {
    std::fprintf(
        stderr,
        "auditact: set AUDITACT_LOG to the audit log to convert (host build has no kernel)\n");
    return nullptr;
  }
  // The name goes into the 41 characters of the Audit Control record; cut, it could name
  // another file, which would then be converted.
  if (std::strlen(log) > NativeAuditKernel::kMaxLogName) {
    std::fprintf(stderr,
                 "auditact: AUDITACT_LOG names a log of %zu characters; at most %zu fit the audit "
                 "settings\n",
                 std::strlen(log), NativeAuditKernel::kMaxLogName);
    return nullptr;
  }
  return std::unique_ptr<AuditKernel>(new HostKernel(log));
}

void ReleaseConsoleKernel() {}

}  // namespace logview
