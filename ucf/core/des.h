// Single-block DES (FIPS 46): the cipher that serves the kernel's DES key manager.
// Blocks and keys are 8 bytes in standard order, byte 0 first (its bit 7 is DES bit 1).
#pragma once

#include <cstdint>

namespace ucf {

class DesCipher {
 public:
  DesCipher() = default;
  explicit DesCipher(const uint8_t key[8]) { SetKey(key); }
  ~DesCipher() { Wipe(); }
  DesCipher(const DesCipher&) = delete;
  DesCipher& operator=(const DesCipher&) = delete;

  // Builds the key schedule. The parity bits (bit 0 of each key byte) are ignored, as DES defines.
  void SetKey(const uint8_t key[8]);
  void Encrypt(const uint8_t in[8], uint8_t out[8]) const;
  void Decrypt(const uint8_t in[8], uint8_t out[8]) const;
  // Clears the key schedule so that no key material stays in memory.
  void Wipe();

 private:
  uint64_t Crypt(uint64_t block, bool decrypt) const;
  uint64_t subkeys_[16] = {};
};

}  // namespace ucf
