// Fuzz entry: the first byte picks what the rest of the input is fed to.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rlm_fuzz_one.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rlm::FuzzOne(data, size);
  return 0;
}
