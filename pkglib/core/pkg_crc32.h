// CRC-32 (the reflected 0xEDB88320 polynomial, initial value and final xor 0xFFFFFFFF), the check
// value of the package framing.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pkg {

// Continues a CRC over more bytes; start with crc = 0.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t length);

}  // namespace pkg
