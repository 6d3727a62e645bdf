#include "convert_win.h"

#include <cstring>

#include "convert.h"
#include "ksv.h"

namespace logview {

void KsvAuditKernel::SetMark(const std::uint8_t block[8]) { KsvSetMark(block); }

std::uint16_t KsvAuditKernel::Query(std::uint16_t code, std::uint16_t sub, std::uint8_t* buffer,
                                    std::size_t) {
  // The buffers the core passes are the records' full sizes.
  return KsvQuery(code, sub, buffer);
}

void KsvAuditKernel::EndService(std::uint16_t code) { KsvEndService(code); }

void KsvAuditKernel::Message(std::uint16_t module, std::uint16_t number, std::uint16_t style,
                             const char* text) {
  KsvMessage(owner_, module, number, nullptr, style, text);
}

void KsvAuditKernel::GetTime(ksvlayout::KernelTimeBytes& now) {
  now.fill(0);
  KsvGetTime(now.data());
}

void KsvAuditKernel::FormatDate(const ksvlayout::KernelTimeBytes& t, char out[11]) {
  std::memset(out, 0, 11);
  KsvFormatDate(t.data(), out);
  out[10] = 0;
}

void KsvAuditKernel::FormatTime(const ksvlayout::KernelTimeBytes& t, char out[9]) {
  std::memset(out, 0, 9);
  KsvFormatTime(t.data(), out);
  out[8] = 0;
}

std::uint16_t KsvAuditKernel::DayNumber(std::uint16_t year, std::uint16_t month,
                                        std::uint16_t day) {
  return KsvDayNumber(year, month, day);
}

std::uint8_t PrepareConversion() { return KSV_STATUS(KsvQuery(KSVQ_AUDIT_CONVERT, 0, nullptr)); }

int ConvertAuditLog(HWND owner, int argc, const char* const* argv) {
  KsvAuditKernel kernel(owner);
  StdioConvertFiles files;
  return ConvertAuditLog(argc, argv, kernel, files);
}

}  // namespace logview
