// Times one conversion of a given audit log with the native kernel stand-in (no ksv.dll), so
// that the same core can be timed natively and under Wine.
//   audit_bench <log> </C[file] | /D[file]>
#include <chrono>
#include <cstdio>

#include "convert.h"
#include "native_kernel.h"

namespace {
class QuietKernel : public logview::NativeAuditKernel {
 public:
  using NativeAuditKernel::NativeAuditKernel;
  void Message(std::uint16_t, std::uint16_t number, std::uint16_t, const char* text) override {
    std::fprintf(stderr, "audit_bench: %s\n", text ? text : std::to_string(number).c_str());
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: audit_bench <log> </C[file] | /D[file]>\n");
    return 2;
  }
  QuietKernel kernel(argv[1]);
  logview::StdioConvertFiles files;
  const char* args[] = {"", argv[2]};
  auto start = std::chrono::steady_clock::now();
  int ok = logview::ConvertAuditLog(2, args, kernel, files);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %s: %.1f ms\n", argv[2], ok ? "ok" : "FAILED", ms);
  return ok ? 0 : 1;
}
