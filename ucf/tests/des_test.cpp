// DES against the published FIPS/NBS vectors, the key forming rules and the key-manager exchange.
// Key material never goes to the test output: comparisons print only which case failed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "des.h"
#include "des_keys.h"
#include "fake_key_manager.h"
#include "ucf_bytes.h"

namespace ucf {
namespace {

void FromHex(const char* hex, uint8_t out[8]) {
  for (int i = 0; i < 8; ++i) {
    unsigned v = 0;
    std::sscanf(hex + 2 * i, "%2x", &v);
    out[i] = static_cast<uint8_t>(v);
  }
}

bool Same(const uint8_t* a, const uint8_t* b, size_t n) { return std::memcmp(a, b, n) == 0; }

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published single-DES vectors: the FIPS 46 worked example, the NBS validation examples and
// entries of the variable-plaintext, variable-key and substitution tables.
const Vector kVectors[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
};

TEST(Des, PublishedVectorsEncryptAndDecrypt) {
  for (const Vector& v : kVectors) {
    uint8_t key[8], plain[8], cipher[8], out[8], back[8];
    FromHex(v.key, key);
    FromHex(v.plain, plain);
    FromHex(v.cipher, cipher);
    DesCipher des(key);
    des.Encrypt(plain, out);
    EXPECT_TRUE(Same(out, cipher, 8)) << "encrypt, vector with plaintext " << v.plain;
    des.Decrypt(cipher, back);
    EXPECT_TRUE(Same(back, plain, 8)) << "decrypt, vector with plaintext " << v.plain;
  }
}

TEST(Des, ParityBitsOfTheKeyAreIgnored) {
  uint8_t a[8], b[8], block[8] = {1, 2, 3, 4, 5, 6, 7, 8}, x[8], y[8];
  FromHex("133457799BBCDFF1", a);
  for (int i = 0; i < 8; ++i) b[i] = a[i] ^ 1;
  DesCipher(a).Encrypt(block, x);
  DesCipher(b).Encrypt(block, y);
  EXPECT_TRUE(Same(x, y, 8));
}

TEST(DesKeyText, LengthAndBlankChecks) {
  struct Case {
    int key;
    KeyFormat format;
    std::string text;
    Msg expected;
  } cases[] = {
      {1, KeyFormat::Ascii, "abcdef", Msg::AsciiKey1Length},
      {1, KeyFormat::Ascii, "abcdefgh", Msg::AsciiKey1Length},
      {1, KeyFormat::Ascii, "abcdefg", Msg::None},
      {1, KeyFormat::Ascii, "       ", Msg::FieldBlank},
      {1, KeyFormat::Hex, "0123456789ABC", Msg::HexKey1Length},
      {1, KeyFormat::Hex, "0123456789abcd", Msg::None},
      {1, KeyFormat::Hex, "0123456789ABCG", Msg::HexKey1Length},
      {2, KeyFormat::Ascii, "abcdefg", Msg::AsciiKey2Length},
      {2, KeyFormat::Ascii, "abcdefgh", Msg::None},
      {2, KeyFormat::Hex, "0123456789ABCDE", Msg::HexKey2Length},
      {2, KeyFormat::Hex, "0123456789ABCDEF", Msg::None},
      {2, KeyFormat::Hex, "                ", Msg::FieldBlank},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckKeyText(c.key, c.format, c.text), c.expected)
        << "key " << c.key << " length " << c.text.size();
  }
}

TEST(DesKeyText, VerificationIsCaseBlindOnlyForHexadecimal) {
  EXPECT_TRUE(KeyTextsMatch(KeyFormat::Hex, "0a1b2c3d4e5f60", "0A1B2C3D4E5F60"));
  EXPECT_FALSE(KeyTextsMatch(KeyFormat::Hex, "0a1b2c3d4e5f60", "0A1B2C3D4E5F61"));
  EXPECT_TRUE(KeyTextsMatch(KeyFormat::Ascii, "Abcdefg", "Abcdefg"));
  EXPECT_FALSE(KeyTextsMatch(KeyFormat::Ascii, "Abcdefg", "ABCDEFG"));
}

TEST(DesKeyText, FormatSwitchConvertsText) {
  EXPECT_EQ(AsciiToHexText("AB z  "), "4142207A");
  EXPECT_EQ(HexToAsciiText("4142207a"), "AB z");
  EXPECT_EQ(HexToAsciiText("41G242"), "A");  // a pair that is not hexadecimal ends the text
  EXPECT_EQ(HexToAsciiText("410042"), "A");  // so does a zero code
  EXPECT_EQ(HexToAsciiText(AsciiToHexText("k3y!@#x")), "k3y!@#x");
}

TEST(DesKeyForming, ZeroKey1ExpandsToOddParityOnes) {
  uint8_t key[8];
  FormKey1(KeyFormat::Hex, "00000000000000", key);
  const uint8_t ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_TRUE(Same(key, ones, 8));
}

TEST(DesKeyForming, ExpansionSpreadsFiftySixBitsWithOddParity) {
  // 56 bits 0x FF 00 FF 00 FF 00 FF taken 7 at a time from the top.
  uint8_t in[8] = {0xAA, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};  // byte 0 is not used
  uint8_t out[8];
  ExpandOddParity(in, out);
  const uint8_t expected[8] = {0xFE, 0x80, 0x3E, 0xE0, 0x0E, 0xF8, 0x02, 0xFE};
  EXPECT_TRUE(Same(out, expected, 8));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(__builtin_popcount(out[k]) % 2, 1) << "byte " << k;
}

TEST(DesKeyForming, HexKey1UsesAllFourteenDigits) {
  uint8_t key[8], expanded[8];
  FormKey1(KeyFormat::Hex, "0123456789ABCD", key);
  const uint8_t raw[8] = {0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD};
  ExpandOddParity(raw, expanded);
  EXPECT_TRUE(Same(key, expanded, 8));
}

TEST(DesKeyForming, AsciiKey1FillsBytesZeroToSixAndItsFirstCharacterDoesNotCount) {
  // Two ASCII keys 1 that differ only in the first character give the same DES key; any other
  // character counts.
  uint8_t a[8], b[8], c[8], expanded[8];
  FormKey1(KeyFormat::Ascii, "Secret7", a);
  FormKey1(KeyFormat::Ascii, "secret7", b);
  FormKey1(KeyFormat::Ascii, "Secret8", c);
  EXPECT_TRUE(Same(a, b, 8));
  EXPECT_FALSE(Same(a, c, 8));
  const uint8_t raw[8] = {'S', 'e', 'c', 'r', 'e', 't', '7', 0};
  ExpandOddParity(raw, expanded);
  EXPECT_TRUE(Same(a, expanded, 8));
  // The hexadecimal spelling of the same text fills bytes 1-7 and so counts every character.
  uint8_t fromHex[8];
  FormKey1(KeyFormat::Hex, AsciiToHexText("Secret7"), fromHex);
  EXPECT_FALSE(Same(a, fromHex, 8));
}

TEST(DesKeyForming, Key2IsUsedAsTyped) {
  uint8_t a[8], h[8];
  FormKey2(KeyFormat::Ascii, "ABCDEFGH", a);
  FormKey2(KeyFormat::Hex, "4142434445464748", h);
  const uint8_t expected[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  EXPECT_TRUE(Same(a, expected, 8));
  EXPECT_TRUE(Same(h, expected, 8));
}

class KeyStream : public ::testing::Test {
 protected:
  void SetUp() override {
    FormKey1(KeyFormat::Hex, "0123456789ABCD", state.key1.data());
    FormKey2(KeyFormat::Hex, "FEDCBA9876543210", state.key2.data());
    state.requestFlags = keyreq::kKey1Formed | keyreq::kKey2Formed;
    state.Install();
  }
  DesKeyState state;
};

TEST_F(KeyStream, RequestBlockCarriesFixedWordsAndFlags) {
  FakeKeyManager kernel;
  ASSERT_TRUE(GenerateKeyStream(state, keyreq::kFromDialog, kernel));
  const uint8_t* first = kernel.firstRequest.data();
  EXPECT_EQ(Get16(first + 0), 44);
  EXPECT_EQ(Get16(first + 2), 0x01 | 0x02 | 0x04 | 0x40);
  EXPECT_EQ(Get16(first + 4), 0);
  EXPECT_EQ(Get16(first + 6), 1);
  EXPECT_EQ(Get16(first + 8), 0x400F);
  EXPECT_EQ(Get16(first + 10), 4);
  EXPECT_TRUE(Same(first + 12, state.key1.data(), 8));
  EXPECT_TRUE(Same(first + 20, state.key2.data(), 8));
  EXPECT_EQ(Get16(first + 36), 1068);
  EXPECT_EQ(Get16(first + 42), 0xFFFF);
  EXPECT_EQ(kernel.marks, 1);
}

TEST_F(KeyStream, StreamIsBuiltFromTheBlocksTheProgramEncrypted) {
  FakeKeyManager kernel;
  ASSERT_TRUE(GenerateKeyStream(state, keyreq::kFromDialog, kernel));
  EXPECT_TRUE(state.streamComplete);
  // The fake chains blocks: each input is the previous output, starting from key 2, under key 1.
  uint8_t block[8];
  std::memcpy(block, state.key2.data(), 8);
  DesCipher des(state.key1.data());
  bool same = true;
  for (size_t i = 0; i < keyarea::kStreamSize / 8; ++i) {
    des.Encrypt(block, block);
    same = same && Same(block, state.stream.data() + 8 * i, 8);
  }
  EXPECT_TRUE(same);
  // The block kept for the file is the one the kernel returned, with its completion bit.
  EXPECT_TRUE(state.request[5] & 0x01);
}

TEST_F(KeyStream, NoBlockIsServedAfterTheStreamIsComplete) {
  FakeKeyManager kernel;
  ASSERT_TRUE(GenerateKeyStream(state, keyreq::kFromDialog, kernel));
  // The output field holds what the last call found there (the last stream block), not one
  // more encryption made after the kernel had finished.
  EXPECT_TRUE(Same(state.request.data() + keyarea::kOutput,
                   state.stream.data() + keyarea::kStreamSize - 8, 8));
  EXPECT_EQ(kernel.calls, 129);
}

TEST_F(KeyStream, KernelFailureFailsTheGeneration) {
  FakeKeyManager kernel;
  kernel.failAtCall = 3;
  EXPECT_FALSE(GenerateKeyStream(state, keyreq::kDirectUpdate, kernel));
  EXPECT_FALSE(state.streamComplete);
  EXPECT_EQ(kernel.marks, 0);
  EXPECT_TRUE(state.HoldsKeys());  // the installed keys stay as set
}

TEST_F(KeyStream, KernelThatNeverCompletesFailsInsteadOfHanging) {
  FakeKeyManager kernel;
  kernel.neverComplete = true;
  EXPECT_FALSE(GenerateKeyStream(state, keyreq::kFromDialog, kernel));
  EXPECT_EQ(kernel.calls, kMaxKeyManagerCalls);
}

TEST_F(KeyStream, ClearForgetsEverything) {
  FakeKeyManager kernel;
  ASSERT_TRUE(GenerateKeyStream(state, keyreq::kFromDialog, kernel));
  state.Clear();
  EXPECT_FALSE(state.HoldsKeys());
  DesKeyState empty;
  EXPECT_TRUE(state.installed == empty.installed && state.stream == empty.stream &&
              state.request == empty.request && state.key1 == empty.key1);
}

}  // namespace
}  // namespace ucf
