/*
 * Writes stamps and machine entries as fixed-size records into buffers the caller provides.
 */
#include "package_records.h"

#include <algorithm>
#include <cstring>

namespace hub {

void EncodeStamp(const DateTimeStamp& s, std::uint8_t* out) {
  ksvlayout::EncodeKernelTime(s, out);
  out[5] = 0;
}

void EncodeMachineEntry(const MachineEntry& m, std::uint8_t* out) {
  std::memset(out, 0, kMachineEntrySize);
  // An eight-character ID still leaves byte 8 as NUL.
  std::size_t n = std::min(m.id.size(), kMachineIdMax);
  std::memcpy(out, m.id.data(), n);
  out[9] = m.productType;
}

}  // namespace hub
