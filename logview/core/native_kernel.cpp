#include "native_kernel.h"

#include <cstring>

#include "kernel_time.h"  // ksv/layout: the kernel's calendar

namespace logview {

NativeAuditKernel::NativeAuditKernel(const std::string& logName) {
  records[KSVQ_GET_SESSION] = std::vector<std::uint8_t>(25, 0);
  records[KSVQ_GET_KSV_DATA] = std::vector<std::uint8_t>(32, 0);
  records[KSVQ_GET_PLEXA_INFO] = std::vector<std::uint8_t>(73, 0);
  records[KSVQ_GET_CONFIG] = std::vector<std::uint8_t>(28, 0);
  records[KSVQ_GET_AUDIT_INFO] = std::vector<std::uint8_t>(44, 0);
  records[KSVQ_GET_AUDIT_CASCADE] = std::vector<std::uint8_t>(66, 0);
  SetAuditLevel(3);
  SetProductType(4);
  SetLogNames(logName, "");
}

void NativeAuditKernel::SetAuditLevel(unsigned level) {
  std::uint8_t& b = records[KSVQ_GET_SESSION][19];
  b = static_cast<std::uint8_t>((b & ~0x30) | ((level & 3) << 4));
}

void NativeAuditKernel::SetProductType(std::uint16_t type) {
  records[KSVQ_GET_PLEXA_INFO][0] = static_cast<std::uint8_t>(type);
  records[KSVQ_GET_PLEXA_INFO][1] = static_cast<std::uint8_t>(type >> 8);
}

void NativeAuditKernel::SetLogNames(const std::string& primary, const std::string& cascade) {
  std::vector<std::uint8_t>& control = records[KSVQ_GET_AUDIT_INFO];
  std::memset(control.data() + 2, 0, 42);
  std::memcpy(control.data() + 2, primary.data(), primary.size() < 41 ? primary.size() : 41);
  std::vector<std::uint8_t>& c = records[KSVQ_GET_AUDIT_CASCADE];
  std::fill(c.begin(), c.end(), 0);
  std::memcpy(c.data(), cascade.data(), cascade.size() < 65 ? cascade.size() : 65);
}

std::uint16_t NativeAuditKernel::OptionWord() const {
  const std::vector<std::uint8_t>& p = records.at(KSVQ_GET_CONFIG);
  return static_cast<std::uint16_t>(p[24] | (p[25] << 8));
}

void NativeAuditKernel::SetOptionWord(std::uint16_t word) {
  std::vector<std::uint8_t>& p = records[KSVQ_GET_CONFIG];
  p[24] = static_cast<std::uint8_t>(word);
  p[25] = static_cast<std::uint8_t>(word >> 8);
}

void NativeAuditKernel::SetMark(const std::uint8_t*) { ++marks; }

std::uint16_t NativeAuditKernel::Query(std::uint16_t code, std::uint16_t, std::uint8_t* buffer,
                                       std::size_t size) {
  queries.push_back(code);
  auto st = statuses.find(code);
  if (st != statuses.end() && st->second) return st->second;
  if (code == KSVQ_AUDIT_CONVERT) return 0;
  std::uint16_t target = code == KSVQ_SET_CONFIG ? KSVQ_GET_CONFIG : code;
  auto it = records.find(target);
  if (it == records.end()) return 63;
  if (size < it->second.size()) return 8;
  if (code == KSVQ_SET_CONFIG)
    std::memcpy(it->second.data(), buffer, it->second.size());
  else
    std::memcpy(buffer, it->second.data(), it->second.size());
  return 0;
}

void NativeAuditKernel::EndService(std::uint16_t code) { endServices.push_back(code); }

void NativeAuditKernel::Message(std::uint16_t module, std::uint16_t number, std::uint16_t style,
                                const char* text) {
  shown.push_back({module, number, style, text ? text : ""});
}

void NativeAuditKernel::FormatDate(const ksvlayout::KernelTimeBytes& t, char out[11]) {
  NativeFormatDate(t, out);
}
void NativeAuditKernel::FormatTime(const ksvlayout::KernelTimeBytes& t, char out[9]) {
  NativeFormatTime(t, out);
}
std::uint16_t NativeAuditKernel::DayNumber(std::uint16_t year, std::uint16_t month,
                                           std::uint16_t day) {
  return NativeDayNumber(year, month, day);
}

void NativeDayToDate(std::uint16_t dayNumber, unsigned& year, unsigned& month, unsigned& day) {
  if (!ksvlayout::DayToDate(dayNumber, year, month, day)) year = month = day = 0;
}

std::uint16_t NativeDayNumber(unsigned year, unsigned month, unsigned day) {
  return ksvlayout::DayNumber(year, month, day);
}

void NativeFormatDate(const ksvlayout::KernelTimeBytes& t, char out[11]) {
  std::string text;
  ksvlayout::FormatDate(ksvlayout::DecodeKernelTime(t.data()), text);
  std::memcpy(out, text.c_str(), 11);
}

void NativeFormatTime(const ksvlayout::KernelTimeBytes& t, char out[9]) {
  std::string text;
  ksvlayout::FormatTime(ksvlayout::DecodeKernelTime(t.data()), text);
  std::memcpy(out, text.c_str(), 9);
}

}  // namespace logview
