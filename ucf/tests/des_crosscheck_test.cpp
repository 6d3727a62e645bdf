// Our DES against OpenSSL's single DES on many pseudo-random keys and blocks.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "des.h"
#include "des_keys.h"

namespace ucf {
namespace {

TEST(DesCrossCheck, AgreesWithOpenSslOnRandomKeysAndBlocks) {
  // The fixed seed gives the same keys and blocks on each run, so a mismatch can be reproduced.
  std::mt19937_64 rng(20240611);
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    uint64_t k = rng(), p = rng();
    uint8_t key[8], plain[8], ours[8], back[8];
    for (int b = 0; b < 8; ++b) {
      key[b] = static_cast<uint8_t>(k >> (8 * b));
      plain[b] = static_cast<uint8_t>(p >> (8 * b));
    }
    DesCipher des(key);
    des.Encrypt(plain, ours);
    des.Decrypt(ours, back);

    DES_cblock okey, in, out;
    std::memcpy(okey, key, 8);
    std::memcpy(in, plain, 8);
    DES_key_schedule schedule;
    // The unchecked call is needed because random keys rarely have odd parity in all eight bytes,
    // and the checking variant would refuse them.
    DES_set_key_unchecked(&okey, &schedule);
    DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
    // A round counts as bad if our ciphertext differs from OpenSSL's or if our own decryption does
    // not restore the plaintext.
    if (std::memcmp(ours, out, 8) != 0 || std::memcmp(back, plain, 8) != 0) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(DesCrossCheck, ExpandedKey1HasTheParityOpenSslExpects) {
  std::mt19937 rng(7);
  int bad = 0;
  for (int i = 0; i < 2000; ++i) {
    uint8_t raw[8] = {0}, key[8];
    // Byte 0 stays zero because the expansion takes its 56 bits from bytes 1 to 7.
    for (int b = 1; b < 8; ++b) raw[b] = static_cast<uint8_t>(rng());
    ExpandOddParity(raw, key);
    DES_cblock block;
    std::memcpy(block, key, 8);
    if (DES_check_key_parity(&block) != 1) ++bad;
  }
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace ucf
