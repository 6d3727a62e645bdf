// DES keys of a configuration: forming the two keys from typed text, the odd-parity expansion of
// key 1, the key-manager request block and the exchange through which the kernel's DES key manager
// has the program encrypt blocks until the 1024-byte key stream is complete.
//
// Key material is a secret: nothing here logs or formats it, and buffers are wiped when cleared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ucf_messages.h"

namespace ucf {

enum class KeyFormat { Ascii, Hex };

// Number of characters the key field takes: key 1 is 7 ASCII characters or 14 hexadecimal digits,
// key 2 is 8 or 16.
size_t KeyTextLength(int keyNumber, KeyFormat format);

// Checks the typed text of key 1 or key 2 before it is verified: the exact length, then not all
// blank. Returns Msg::None when acceptable.
Msg CheckKeyText(int keyNumber, KeyFormat format, const std::string& text);

// Whether the verification text matches the first entry. Hexadecimal digits compare without regard
// to case (they name the same bytes); ASCII keys compare exactly, since "abc" and "ABC" are
// different keys.
bool KeyTextsMatch(KeyFormat format, const std::string& first, const std::string& second);

// Converts the field's text when the format is switched (trailing blanks removed first).
// ASCII to hexadecimal writes each character code as two capital hexadecimal digits; hexadecimal to
// ASCII turns each pair into one character, and a pair that is not hexadecimal (or a zero code)
// ends the text.
std::string AsciiToHexText(const std::string& text);
std::string HexToAsciiText(const std::string& text);

// Spreads the 56 bits of bytes 1-7 over 8 bytes: output byte k holds bits 7k to 7k+6 in its bits 7
// to 1, and bit 0 makes the number of ones odd.
void ExpandOddParity(const uint8_t in[8], uint8_t out[8]);

// Forms key 1 from checked text and puts it through the odd-parity expansion. The 7 bytes of the
// hexadecimal form fill bytes 1-7 of the key buffer (byte 0 is 0), so all 56 typed bits count.
// The 7 characters of the ASCII form fill bytes 0-6 (byte 7 is 0): the expansion reads bytes 1-7,
// so the first character does not count and two texts that differ only there give one key.
void FormKey1(KeyFormat format, const std::string& text, uint8_t out[8]);
// Forms key 2 from checked text: 8 characters or 16 digits fill bytes 0-7, used as typed.
void FormKey2(KeyFormat format, const std::string& text, uint8_t out[8]);

// Layout of the 44-byte key-manager request block (little-endian words).
namespace keyreq {
constexpr size_t kSize = 44;
constexpr size_t kBlockSize = 0;     // 16-bit, 44
constexpr size_t kFlags = 2;         // 16-bit request flags
constexpr size_t kCleared = 4;       // 16-bit, 0
constexpr size_t kOne = 6;           // 16-bit, 1
constexpr size_t kFunction = 8;      // 16-bit, 0x400F
constexpr size_t kFour = 10;         // 16-bit, 4
constexpr size_t kKey1 = 12;         // 8 bytes
constexpr size_t kKey2 = 20;         // 8 bytes
constexpr size_t kLeft = 28;         // 8 bytes, whatever the previous exchange left
constexpr size_t kAreaSize = 36;     // 16-bit, 1068
constexpr size_t kAreaAddress = 38;  // 32-bit far address of the exchange area
constexpr size_t kEnd = 42;          // 16-bit, 0xFFFF

constexpr uint16_t kKey1Formed = 0x01;
constexpr uint16_t kKey2Formed = 0x02;
constexpr uint16_t kFromDialog = 0x04;
constexpr uint16_t kDirectUpdate = 0x08;
constexpr uint16_t kAlways = 0x40;
}  // namespace keyreq

// Layout of the 1068-byte exchange area during the key-manager exchange.
namespace keyarea {
constexpr size_t kSize = 1068;
constexpr size_t kNewKeyByte = 2;  // bit 0x20: a new DES key stands at kKey
constexpr uint8_t kNewKeyBit = 0x20;
constexpr size_t kDoneByte = 5;  // bit 0x01: the key stream is complete
constexpr uint8_t kDoneBit = 0x01;
constexpr size_t kKey = 12;     // 8 bytes: the key to use from now on
constexpr size_t kInput = 20;   // 8 bytes: block to encrypt
constexpr size_t kOutput = 28;  // 8 bytes: where the encrypted block goes
constexpr size_t kStream = 44;  // 1024 bytes of key stream
constexpr size_t kStreamSize = 1024;
}  // namespace keyarea

// The kernel side of the exchange, implemented over KsvCallKernel and KsvSetMark by the program
// and by a fake in the tests.
class KeyManagerPort {
 public:
  virtual ~KeyManagerPort() = default;
  // One call of the DES key manager (0xB507) on the exchange area; returns the call's result,
  // whose low byte is the kernel status.
  virtual uint16_t CallKeyManager(uint8_t* area, size_t length) = 0;
  // KsvSetMark with four words 0xFFFF, once the stream is complete.
  virtual void MarkStreamDone() = 0;
};

constexpr uint16_t kKeyManagerCall = 0xB507;

// The DES key state of a configuration image.
struct DesKeyState {
  std::array<uint8_t, 8> key1{};  // as formed in the dialog
  std::array<uint8_t, 8> key2{};
  std::array<uint8_t, 16> installed{};  // key 1 then key 2, copied when both were verified
  bool keysInstalled = false;
  uint16_t requestFlags = 0;
  std::array<uint8_t, keyreq::kSize> request{};  // the request block, as the kernel returned it
  std::array<uint8_t, keyarea::kStreamSize> stream{};
  bool streamComplete = false;

  // The image holds DES keys once both keys have been verified and installed.
  bool HoldsKeys() const { return keysInstalled; }
  // Forgets every key, the stream and the request block (New, Open).
  void Clear();
  // Copies the formed keys into the installed keys.
  void Install();
};

// Upper bound of key-manager calls in one generation; a kernel that never completes the stream
// fails the generation instead of hanging the program.
constexpr int kMaxKeyManagerCalls = 4096;

// Generates the key stream: builds the request block with `flag` (keyreq::kFromDialog or
// kDirectUpdate) and serves the kernel's requests until the stream is complete. On success the
// stream and the returned request block are kept in `state`. `areaAddress` is the far address
// the request block names (0 where the port passes the area itself).
bool GenerateKeyStream(DesKeyState& state, uint16_t flag, KeyManagerPort& port,
                       uint32_t areaAddress = 0);

// Serves one request of the exchange area: takes a new key when one is announced, and encrypts the
// input block into the output block. Exposed for the kernel fake and the fuzz target.
class DesCipher;
void ServeKeyRequest(uint8_t* area, DesCipher& cipher);

// Overwrites a buffer so that the compiler cannot drop the stores.
void WipeBytes(void* p, size_t n);

}  // namespace ucf
