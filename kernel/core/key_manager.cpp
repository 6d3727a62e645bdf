#include "key_manager.h"

#include <cstring>

#include "byte_io.h"
#include "ksv_codes.h"

namespace kstore {
namespace {

using namespace keymgr;

using ksvlayout::Get16;

// Zeroes a buffer of key material so that the stores are not dropped.
void Wipe(std::uint8_t* p, std::size_t n) {
  volatile std::uint8_t* b = p;
  for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

bool FixedWordsHold(const std::uint8_t* area) {
  return Get16(area + 0) == kRequestSize && Get16(area + 6) == 1 && Get16(area + 8) == 0x400F &&
         Get16(area + 10) == 4 && Get16(area + 36) == kAreaSize && Get16(area + 42) == 0xFFFF;
}

}  // namespace

void SetOddParity(std::uint8_t key[8]) {
  for (int i = 0; i < 8; ++i) {
    int ones = 0;
    for (int b = 1; b < 8; ++b) ones += (key[i] >> b) & 1;
    key[i] = static_cast<std::uint8_t>((key[i] & 0xFE) | (ones % 2 == 0 ? 1 : 0));
  }
}

bool IsKeyManagerRequest(const std::uint16_t request[6]) {
  return request[0] == kModuleFunction && request[1] == 0xFFFF;
}

std::uint8_t KeyManagerStep(std::uint8_t* area, std::size_t length) {
  if (length != kAreaSize) return KSV_E_LENGTH;
  if (!FixedWordsHold(area)) return KSV_E_PARAM;
  if (area[kDoneByte] & kDoneBit) return KSV_E_PARAM;
  const unsigned step = area[kStep];
  if (step >= static_cast<unsigned>(kCallsPerStream)) return KSV_E_PARAM;
  std::uint8_t& flags = area[kFlags];

  if (step == 0) {
    const std::uint16_t need = kKey1Formed | kKey2Formed | kAlwaysSet;
    if ((Get16(area + kFlags) & need) != need) return KSV_E_PARAM;
    // Key 1 is the key; key 2, already at the input, is the block.
    flags = static_cast<std::uint8_t>(flags | kNewKeyBit);
  } else if (step == 1) {
    // The seed E(K1, K2) becomes the stream key; key 2 is still at the input.
    std::memcpy(area + kKey, area + kOutput, 8);
    SetOddParity(area + kKey);
    flags = static_cast<std::uint8_t>(flags | kNewKeyBit);
  } else {
    const std::size_t block = step - 2;
    std::memcpy(area + kStream + 8 * block, area + kOutput, 8);
    flags = static_cast<std::uint8_t>(flags & ~kNewKeyBit);
    if (block + 1 == kStreamBlocks) {
      Wipe(area + kKey, 24);  // key, block and output: nothing secret stays in the request
      area[kDoneByte] = static_cast<std::uint8_t>(area[kDoneByte] | kDoneBit);
    } else {
      std::memcpy(area + kInput, area + kOutput, 8);
    }
  }
  area[kStep] = static_cast<std::uint8_t>(step + 1);
  return KSV_OK;
}

}  // namespace kstore
