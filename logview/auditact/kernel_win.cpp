// Windows build: the kernel through ksv.dll, with messages on standard error.
#include <cstdio>

#include "console_kernel.h"
#include "convert_win.h"
#include "ksv.h"

namespace logview {

namespace {
class ConsoleKsvKernel : public KsvAuditKernel {
 public:
  ConsoleKsvKernel() : KsvAuditKernel(nullptr) {}
  void Message(std::uint16_t, std::uint16_t number, std::uint16_t, const char* text) override {
    std::fprintf(stderr, "auditact: %s\n", text ? text : CatalogueText(number));
  }
};
}  // namespace

std::unique_ptr<AuditKernel> MakeConsoleKernel() {
  KSVRESULT r = KsvOpen();
  if (KSV_STATUS(r) != 0) {
    char text[128] = {};
    KsvStatusText(0, KSV_STATUS(r), text, sizeof text);
    std::fprintf(stderr, "auditact: %s\n",
                 text[0] ? text : "The Security Kernel is not available.");
    return nullptr;
  }
  return std::unique_ptr<AuditKernel>(new ConsoleKsvKernel);
}

// main destroys the kernel object before this call.
void ReleaseConsoleKernel() { KsvClose(); }

}  // namespace logview
