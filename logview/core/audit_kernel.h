// What the audit conversion asks of the kernel service library. The Windows shell implements
// it over ksv.dll; tests and the host build use native stand-ins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audit_record.h"
#include "ksv_codes.h"

namespace logview {

constexpr std::uint16_t kAppId = 1001;
constexpr std::uint16_t kModuleWord = 0x2000 | kAppId;  // KsvMessage module word of logview
constexpr std::uint16_t kMsgNoMemory = 131;
constexpr std::uint16_t kMsgStackFull = 270;
constexpr std::uint16_t kStyleExclamation = 48;

class AuditKernel {
 public:
  virtual ~AuditKernel() = default;
  virtual void SetMark(const std::uint8_t block[8]) = 0;
  // KsvQuery into a buffer of size bytes (the record's full size; none for code 8); the 16-bit
  // result, whose low byte is the kernel status.
  virtual std::uint16_t Query(std::uint16_t code, std::uint16_t sub, std::uint8_t* buffer,
                              std::size_t size) = 0;
  virtual void EndService(std::uint16_t code) = 0;
  // KsvMessage; text is null for catalogue messages that take none.
  virtual void Message(std::uint16_t module, std::uint16_t number, std::uint16_t style,
                       const char* text) = 0;
  virtual void GetTime(ksvlayout::KernelTimeBytes& now) = 0;
  virtual void FormatDate(const ksvlayout::KernelTimeBytes& t, char out[11]) = 0;
  virtual void FormatTime(const ksvlayout::KernelTimeBytes& t, char out[9]) = 0;
  virtual std::uint16_t DayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day) = 0;
};

}  // namespace logview
