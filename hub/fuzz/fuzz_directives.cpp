// libFuzzer target: directive files through the checker, the date and time expressions and the
// dialog checks.
#include "hub_fuzz_one.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hub::FuzzDirectives(data, size);
  return 0;
}
