// A kernel DES key manager for tests: announces key 1 once, then asks for 128 chained encryptions
// (each input the previous output, the first input key 2) and collects them as the key stream.
#pragma once

#include <array>
#include <cstring>

#include "des_keys.h"

namespace ucf {

class FakeKeyManager : public KeyManagerPort {
 public:
  uint16_t CallKeyManager(uint8_t* area, size_t length) override {
    ++calls;
    if (calls == failAtCall) return 0x0021;
    if (length != keyarea::kSize) return 0x0001;
    if (calls == 1) {
      std::memcpy(firstRequest.data(), area, keyreq::kSize);
      // Announce key 1 as the key and key 2 as the first block.
      std::memcpy(key2.data(), area + keyreq::kKey2, 8);
      area[keyarea::kNewKeyByte] |= keyarea::kNewKeyBit;
      std::memcpy(area + keyarea::kInput, key2.data(), 8);
      return 0;
    }
    area[keyarea::kNewKeyByte] &= static_cast<uint8_t>(~keyarea::kNewKeyBit);
    size_t done = static_cast<size_t>(calls - 2);
    if (neverComplete) done %= keyarea::kStreamSize / 8;
    std::memcpy(area + keyarea::kStream + 8 * done, area + keyarea::kOutput, 8);
    std::memcpy(area + keyarea::kInput, area + keyarea::kOutput, 8);
    if (!neverComplete && done + 1 == keyarea::kStreamSize / 8) area[keyarea::kDoneByte] |= 1;
    return 0;
  }
  void MarkStreamDone() override { ++marks; }

  int calls = 0;
  int marks = 0;
  int failAtCall = -1;
  bool neverComplete = false;
  std::array<uint8_t, keyreq::kSize> firstRequest{};
  std::array<uint8_t, 8> key2{};
};

}  // namespace ucf
