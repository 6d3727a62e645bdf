// The records of a package's "QUAL" block, field by field (little-endian):
//
//   stamp (6 bytes; all 0 = unset)        machine entry (10 bytes)
//   0  2  minutes since midnight           0  9  machine ID, at most 8 characters, NUL-padded
//   2  2  kernel day number                9  1  product-type byte
//   4  1  seconds
//   5  1  0 (pad)
//
// The stamp's first five bytes are the kernel's KernelTime (ksv/layout/kernel_time.h). Pure code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "directives.h"

namespace hub {

constexpr std::size_t kStampSize = 6;
void EncodeStamp(const DateTimeStamp& s, std::uint8_t* out6);

constexpr std::size_t kMachineEntrySize = 10;
void EncodeMachineEntry(const MachineEntry& m, std::uint8_t* out10);

}  // namespace hub
