// The kernel's DES key manager (module 0xB5, function 7, reached through KsvCallKernel).
//
// The key manager forms a 1024-byte key stream from two DES keys without doing any DES itself:
// on each call it leaves one request in the caller's 1068-byte exchange area, the caller encrypts
// one block with single-block DES and calls again. All progress lives in the area, so the kernel
// keeps no state between calls and an abandoned exchange costs nothing.
//
// Exchange area (little-endian words):
//   0   16-bit  44, size of the request block            28  8 bytes  DES output, written by the
//   caller 2   16-bit  request flags; bit 0x20: new key at 12    36  16-bit   1068, size of the
//   area 4   byte    step counter (0 on the first call)        38  32-bit   the caller's address of
//   the area 5   byte    bit 0x01: the key stream is complete      42  16-bit   0xFFFF 6   16-bit
//   1           8  16-bit  0x400F           44  1024 bytes: the key stream 10  16-bit  4 12 8 bytes
//   the DES key to use   20  8 bytes: the block to encrypt
//
// Steps (K1 and K2 as the caller put them at 12 and 20; E(k, x) is DES encryption):
//   step 0    key K1 announced, block K2                 -> caller leaves S = E(K1, K2)
//   step 1    key Ks = S with odd parity announced, block K2 -> caller leaves B0 = E(Ks, K2)
//   step n+1  B(n-1) stored as stream block n-1, block B(n-1) -> caller leaves Bn = E(Ks, B(n-1))
//   step 129  B127 stored as stream block 127; the key, block and output fields are zeroed and the
//             complete bit is set
// So the stream is the 128 blocks of DES output feedback under Ks with K2 as the start value,
// where Ks is derived from both keys. The request block the caller keeps afterwards holds no key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kstore {

namespace keymgr {
constexpr std::uint16_t kModuleFunction = 0xB507;  // word 0 of the KsvCallKernel request
constexpr std::size_t kAreaSize = 1068;
constexpr std::size_t kRequestSize = 44;
constexpr std::size_t kFlags = 2, kStep = 4, kDoneByte = 5, kKey = 12, kInput = 20, kOutput = 28;
constexpr std::size_t kStream = 44, kStreamSize = 1024, kStreamBlocks = kStreamSize / 8;
constexpr std::uint8_t kNewKeyBit = 0x20, kDoneBit = 0x01;
constexpr std::uint16_t kKey1Formed = 0x01, kKey2Formed = 0x02, kDirectUpdate = 0x08,
                        kAlwaysSet = 0x40;
// Calls of one complete exchange: the two key steps and one per stream block.
constexpr int kCallsPerStream = 2 + static_cast<int>(kStreamBlocks);
}  // namespace keymgr

// Odd parity in bit 0 of each of the 8 key bytes (bits 7-1 are kept).
void SetOddParity(std::uint8_t key[8]);

// Whether the six-word KsvCallKernel request names the key manager (0xB507, 0xFFFF).
bool IsKeyManagerRequest(const std::uint16_t request[6]);

// One step of the exchange on `area` (`length` bytes). Returns the kernel status: 0 when the area
// holds the next request (or the complete stream), 8 when the length is not 1068, 3 when the area
// is not a key-manager exchange (sizes, fixed words, both keys formed, the step counter) or is
// already complete. On a refusal the area is left as it was.
std::uint8_t KeyManagerStep(std::uint8_t* area, std::size_t length);

}  // namespace kstore
