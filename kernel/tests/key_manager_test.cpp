// The DES key manager's exchange, served by a stand-in cipher: the protocol does not depend on
// what the caller's DES computes, so a simple keyed mixing function shows every step.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "key_manager.h"

using namespace kstore;
using namespace kstore::keymgr;

namespace {

using Block = std::array<std::uint8_t, 8>;

// A keyed, non-linear mixing function in place of DES (never the identity, key-dependent).
Block Mix(const Block& key, const Block& in) {
  Block out{};
  std::uint8_t carry = 0x5A;
  for (int i = 0; i < 8; ++i) {
    // carry runs on from byte to byte, so a change in one input or key byte also alters the bytes
    // after it. With the keys of Exchange, the first byte of Mix(key1, key2) is (0xA7 ^ 0x13) * 31
    // + 0x5A = 5670, cut to 0x26.
    carry = static_cast<std::uint8_t>((in[i] ^ key[i]) * 31 + carry + i);
    out[i] = carry;
  }
  return out;
}

// Low byte first, whatever the host's byte order: 0x400F is stored as 0F 40, so the refusal case
// that puts 0x0E at offset 8 turns it into 0x400E.
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Plays the caller: area is the block shared with KeyManagerStep, current the key last announced
// in it. key1 and key2 are copies for computing the expected result, so a test that alters one
// after construction must also copy it into area.
struct Exchange {
  std::vector<std::uint8_t> area = std::vector<std::uint8_t>(kAreaSize, 0);
  Block key1{}, key2{}, current{};

  Exchange() {
    for (int i = 0; i < 8; ++i) {
      key1[i] = static_cast<std::uint8_t>(0x13 * (i + 1));
      key2[i] = static_cast<std::uint8_t>(0xA7 ^ (i * 11));
    }
    std::uint8_t* a = area.data();
    Put16(a + 0, 44);
    Put16(a + 2, kKey1Formed | kKey2Formed | 0x04 | kAlwaysSet);
    Put16(a + 6, 1);
    Put16(a + 8, 0x400F);
    Put16(a + 10, 4);
    std::memcpy(a + kKey, key1.data(), 8);
    std::memcpy(a + kInput, key2.data(), 8);
    Put16(a + 36, kAreaSize);
    Put16(a + 42, 0xFFFF);
  }
  // The caller's side of one step.
  void Serve() {
    std::uint8_t* a = area.data();
    // A step without the new-key bit is served under the key kept from an earlier one. current
    // starts as zeros, so a first step that failed to announce key 1 would lead to a different
    // stream.
    if (a[kFlags] & kNewKeyBit) std::memcpy(current.data(), a + kKey, 8);
    Block in;
    std::memcpy(in.data(), a + kInput, 8);
    Block out = Mix(current, in);
    std::memcpy(a + kOutput, out.data(), 8);
  }
  bool Done() const { return area[kDoneByte] & kDoneBit; }
  // Runs the whole exchange; returns the number of calls, -1 on a refusal.
  int Run(int limit = 1000) {
    // Done is tested before Serve, so the completing call is counted but not answered. Running out
    // of limit also gives -1, which keeps an exchange that does not complete from hanging the
    // test.
    for (int calls = 1; calls <= limit; ++calls) {
      if (KeyManagerStep(area.data(), area.size()) != 0) return -1;
      if (Done()) return calls;
      Serve();
    }
    return -1;
  }
};

// The stream the documented construction gives.
std::vector<std::uint8_t> ExpectedStream(const Block& key1, const Block& key2) {
  // Key 2 serves twice: enciphered under key 1 it becomes the stream key, after the parity fix,
  // and it is also the first feedback input. Block 1 is Mix(ks, key2), block 2 is Mix(ks, block
  // 1), and so on.
  Block ks = Mix(key1, key2);
  SetOddParity(ks.data());
  std::vector<std::uint8_t> stream;
  Block b = key2;
  for (size_t i = 0; i < kStreamBlocks; ++i) {
    b = Mix(ks, b);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  return stream;
}

}  // namespace

TEST(KeyManager, StreamIsOutputFeedbackUnderTheDerivedKey) {
  Exchange x;
  EXPECT_EQ(x.Run(), kCallsPerStream);
  std::vector<std::uint8_t> stream(x.area.begin() + kStream, x.area.end());
  EXPECT_TRUE(stream == ExpectedStream(x.key1, x.key2)) << "stream differs from the construction";
}

TEST(KeyManager, AnnouncesKeyOneThenTheStreamKeyThenNoMore) {
  Exchange x;
  ASSERT_EQ(KeyManagerStep(x.area.data(), x.area.size()), 0);
  EXPECT_TRUE(x.area[kFlags] & kNewKeyBit);
  EXPECT_EQ(std::memcmp(x.area.data() + kKey, x.key1.data(), 8), 0);
  EXPECT_EQ(std::memcmp(x.area.data() + kInput, x.key2.data(), 8), 0);
  x.Serve();
  ASSERT_EQ(KeyManagerStep(x.area.data(), x.area.size()), 0);
  EXPECT_TRUE(x.area[kFlags] & kNewKeyBit);
  Block ks = Mix(x.key1, x.key2);
  SetOddParity(ks.data());
  EXPECT_EQ(std::memcmp(x.area.data() + kKey, ks.data(), 8), 0);
  x.Serve();
  ASSERT_EQ(KeyManagerStep(x.area.data(), x.area.size()), 0);
  EXPECT_FALSE(x.area[kFlags] & kNewKeyBit);
}

TEST(KeyManager, CompletedAreaKeepsNoKeyAndRefusesFurtherCalls) {
  Exchange x;
  ASSERT_GT(x.Run(), 0);
  for (size_t i = kKey; i < kKey + 24; ++i) EXPECT_EQ(x.area[i], 0) << "byte " << i;
  // The request words the caller keeps are intact.
  EXPECT_EQ(x.area[0], 44);
  EXPECT_EQ(x.area[kFlags] & 0x4F, kKey1Formed | kKey2Formed | 0x04 | kAlwaysSet);
  std::vector<std::uint8_t> before = x.area;
  EXPECT_EQ(KeyManagerStep(x.area.data(), x.area.size()), 3);
  EXPECT_TRUE(x.area == before);
}

TEST(KeyManager, DifferentKeysGiveDifferentStreams) {
  Exchange a, b, c;
  b.key2[7] ^= 0x01;
  std::memcpy(b.area.data() + kInput, b.key2.data(), 8);
  c.key1[0] ^= 0x02;
  std::memcpy(c.area.data() + kKey, c.key1.data(), 8);
  ASSERT_GT(a.Run(), 0);
  ASSERT_GT(b.Run(), 0);
  ASSERT_GT(c.Run(), 0);
  EXPECT_FALSE(std::equal(a.area.begin() + kStream, a.area.end(), b.area.begin() + kStream));
  EXPECT_FALSE(std::equal(a.area.begin() + kStream, a.area.end(), c.area.begin() + kStream));
}

TEST(KeyManager, RefusesAreasThatAreNotAnExchange) {
  struct Case {
    const char* what;
    size_t offset;
    std::uint8_t value;
  } cases[] = {
      {"block size", 0, 40},          {"word 6", 6, 0},
      {"function word", 8, 0x0E},     {"word 10", 10, 5},
      {"area size", 36, 0x2B},        {"end word", 42, 0xFE},
      {"key 1 not formed", 2, 0x42},  {"key 2 not formed", 2, 0x41},
      {"flag 0x40 missing", 2, 0x03}, {"step past the end", 4, 130},
      {"already complete", 5, 1},
  };
  // A fresh, valid exchange per case with one byte overwritten, so the refusal can come from that
  // byte alone. For the area size, 0x2B replaces the low byte of 1068 (0x042C) and announces 1067.
  for (const Case& c : cases) {
    Exchange x;
    x.area[c.offset] = c.value;
    std::vector<std::uint8_t> before = x.area;
    EXPECT_EQ(KeyManagerStep(x.area.data(), x.area.size()), 3) << c.what;
    EXPECT_TRUE(x.area == before) << c.what << ": area changed";
  }
  Exchange x;
  EXPECT_EQ(KeyManagerStep(x.area.data(), 1067), 8);
}

TEST(KeyManager, OddParityAndRequestWords) {
  std::uint8_t key[8] = {0x00, 0x01, 0xFE, 0xFF, 0x02, 0x80, 0x7F, 0x10};
  SetOddParity(key);
  // Bit 0 is changed where the count of one bits is even: 0x00 becomes 0x01 and 0xFF, with eight,
  // becomes 0xFE, while 0x7F, with seven, stays.
  const std::uint8_t want[8] = {0x01, 0x01, 0xFE, 0xFE, 0x02, 0x80, 0x7F, 0x10};
  EXPECT_EQ(std::memcmp(key, want, 8), 0);
  const std::uint16_t good[6] = {0xB507, 0xFFFF, 0, 0, 0, 1068};
  const std::uint16_t other[6] = {0xB508, 0xFFFF, 0, 0, 0, 1068};
  const std::uint16_t noMark[6] = {0xB507, 0, 0, 0, 0, 1068};
  EXPECT_TRUE(IsKeyManagerRequest(good));
  EXPECT_FALSE(IsKeyManagerRequest(other));
  EXPECT_FALSE(IsKeyManagerRequest(noMark));
}
