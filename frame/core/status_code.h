// StatusCode: the 32-bit result of the rules manager's and the central administration's routines.
//
//   bits 28..31  severity (0 information, 2 warning, 3 error, 4 system-modal error; others: no
//   icon) bits 16..27  bits 16..23 are bits 8..15 of the message number (bits 24..27 unused, zero)
//   bits  8..15  module byte (0xC8 in the rules manager, 0xD2 in the central administration)
//   bits  0..7   bits 0..7 of the message number
//
// A code is a success when bits 0..7 and 16..27 are all zero (0x0000C800 is plain success).
#pragma once
#include <cstdint>

namespace frame {

using StatusCode = std::uint32_t;

constexpr std::uint8_t kModuleRules = 0xC8;
constexpr std::uint8_t kModuleHub = 0xD2;

enum Severity : std::uint8_t {
  kSevInfo = 0,
  kSevPlain = 1,
  kSevWarning = 2,
  kSevError = 3,
  kSevSystemError = 4,
};

constexpr StatusCode MakeStatus(std::uint16_t message, std::uint8_t severity = kSevInfo,
                                std::uint8_t module = kModuleRules) {
  return (StatusCode(severity & 0x0F) << 28) | (StatusCode(message >> 8) << 16) |
         (StatusCode(module) << 8) | StatusCode(message & 0xFF);
}

// A kernel status byte s passed on as a code: message number s, module byte, severity 0.
constexpr StatusCode StatusFromKernel(std::uint8_t status, std::uint8_t module = kModuleRules) {
  return MakeStatus(status, kSevInfo, module);
}

constexpr std::uint16_t StatusMessage(StatusCode code) {
  return std::uint16_t((((code >> 16) & 0xFF) << 8) | (code & 0xFF));
}

constexpr std::uint8_t StatusSeverity(StatusCode code) { return std::uint8_t(code >> 28); }

constexpr bool StatusOk(StatusCode code) { return (code & 0x0FFF00FFu) == 0; }

constexpr StatusCode kStatusSuccess = 0x0000C800u;

}  // namespace frame
