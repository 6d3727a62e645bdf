// The Windows shell of the audit conversion: the core's kernel calls made through ksv.dll, and
// ConvertAuditLog as the browser calls it, with its messages owned by the progress dialog.
#pragma once

#include <windows.h>

#include "audit_kernel.h"

namespace logview {

class KsvAuditKernel : public AuditKernel {
 public:
  explicit KsvAuditKernel(HWND owner) : owner_(owner) {}
  void SetMark(const std::uint8_t block[8]) override;
  std::uint16_t Query(std::uint16_t code, std::uint16_t sub, std::uint8_t* buffer,
                      std::size_t size) override;
  void EndService(std::uint16_t code) override;
  void Message(std::uint16_t module, std::uint16_t number, std::uint16_t style,
               const char* text) override;
  void GetTime(ksvlayout::KernelTimeBytes& now) override;
  void FormatDate(const ksvlayout::KernelTimeBytes& t, char out[11]) override;
  void FormatTime(const ksvlayout::KernelTimeBytes& t, char out[9]) override;
  std::uint16_t DayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day) override;

 private:
  HWND owner_;
};

// Before the progress dialog of a conversion opens: KsvQuery code 8 (no buffer), so that the
// kernel has the whole log on disk. Gives the kernel status.
std::uint8_t PrepareConversion();

// Converts the active audit log as the command line argv asks ("/C[file]" or "/D[file]");
// messages are shown over owner. Gives 1 on success, 0 on failure.
int ConvertAuditLog(HWND owner, int argc, const char* const* argv);

}  // namespace logview
