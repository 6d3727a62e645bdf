/*
 * Turns typed key text into two 8-byte DES keys and runs the exchange that yields the key stream.
 * CheckKeyText has to pass first, because the functions that form the keys report no errors.
 * GenerateKeyStream copies both formed keys from DesKeyState into the request block, then
 * alternates port calls and ServeKeyRequest on one exchange area until the done bit is set. Only a
 * completed exchange replaces the stream held in the state.
 */
#include "des_keys.h"

#include <cstring>

#include "des.h"
#include "text_tools.h"
#include "ucf_bytes.h"

namespace ucf {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Fills `count` bytes from hexadecimal pairs; the text was checked before.
void HexBytes(const std::string& text, uint8_t* out, size_t count) {
  // A missing or invalid digit counts as 0, so all `count` bytes are written: "A1B" with count 2
  // gives A1 B0.
  for (size_t i = 0; i < count; ++i) {
    int hi = i * 2 < text.size() ? HexValue(text[i * 2]) : 0;
    int lo = i * 2 + 1 < text.size() ? HexValue(text[i * 2 + 1]) : 0;
    out[i] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
}

// Cuts longer text at `count` and pads shorter text with zero bytes.
void TextBytes(const std::string& text, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// Odd-parity bit for the 7 key bits of a byte, indexed by the byte shifted right by one.
struct ParityTable {
  uint8_t bit[128];
  ParityTable() {
    for (int v = 0; v < 128; ++v) {
      int ones = 0;
      for (int b = 0; b < 7; ++b) ones += (v >> b) & 1;
      // For 7 key bits 0000011 there are two ones, so the parity bit is 1 and the finished byte
      // 0x07 has three.
      bit[v] = (ones % 2 == 0) ? 1 : 0;
    }
  }
};
const ParityTable kParity;

}  // namespace

size_t KeyTextLength(int keyNumber, KeyFormat format) {
  // Key 1 is typed without parity: its 7 bytes are spread over 8 later. Any number other than 1 is
  // treated as key 2.
  if (keyNumber == 1) return format == KeyFormat::Ascii ? 7 : 14;
  return format == KeyFormat::Ascii ? 8 : 16;
}

Msg CheckKeyText(int keyNumber, KeyFormat format, const std::string& text) {
  Msg lengthMsg = keyNumber == 1
                      ? (format == KeyFormat::Ascii ? Msg::AsciiKey1Length : Msg::HexKey1Length)
                      : (format == KeyFormat::Ascii ? Msg::AsciiKey2Length : Msg::HexKey2Length);
  // The length is tested before blanks, so empty text gets the length message. Blanks are tested
  // before digits, as a space is no hexadecimal digit and would otherwise give the length message
  // too.
  if (text.size() != KeyTextLength(keyNumber, format)) return lengthMsg;
  if (text.find_first_not_of(' ') == std::string::npos) return Msg::FieldBlank;
  if (format == KeyFormat::Hex) {
    for (char c : text) {
      if (HexValue(c) < 0) return lengthMsg;  // only digits count
    }
  }
  return Msg::None;
}

bool KeyTextsMatch(KeyFormat format, const std::string& first, const std::string& second) {
  if (format == KeyFormat::Ascii) return first == second;
  return ksvlayout::text::EqualNoCase(first, second);
}

std::string AsciiToHexText(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : TrimTrailingSpaces(text)) {
    // Where char is signed, a code above 0x7F would give a negative index into kDigits without
    // this cast.
    unsigned char u = static_cast<unsigned char>(c);
    out += kDigits[u >> 4];
    out += kDigits[u & 0xF];
  }
  return out;
}

std::string HexToAsciiText(const std::string& text) {
  std::string t = TrimTrailingSpaces(text);
  std::string out;
  // An odd last digit is dropped: "41425" gives "AB".
  for (size_t i = 0; i + 1 < t.size(); i += 2) {
    int hi = HexValue(t[i]);
    int lo = HexValue(t[i + 1]);
    if (hi < 0 || lo < 0) break;
    int code = (hi << 4) | lo;
    if (code == 0) break;
    out += static_cast<char>(code);
  }
  return out;
}

void ExpandOddParity(const uint8_t in[8], uint8_t out[8]) {
  uint64_t bits = 0;  // the 56 bits of bytes 1-7, most significant first
  for (int i = 1; i < 8; ++i) bits = (bits << 8) | in[i];
  uint8_t result[8];
  for (int k = 0; k < 8; ++k) {
    // The shift runs from 49 for k = 0 down to 0 for k = 7. Input bytes 1-7 of 80 00 00 00 00 00
    // 00 give 80 01 01 01 01 01 01 01.
    uint8_t seven = static_cast<uint8_t>((bits >> (49 - 7 * k)) & 0x7F);
    result[k] = static_cast<uint8_t>((seven << 1) | kParity.bit[seven]);
  }
  std::memcpy(out, result, 8);
  WipeBytes(result, sizeof result);
  bits = 0;
}

void FormKey1(KeyFormat format, const std::string& text, uint8_t out[8]) {
  uint8_t buffer[8] = {0};
  if (format == KeyFormat::Hex) {
    HexBytes(text, buffer + 1, 7);
  } else {
    // The characters fill bytes 0-6; the expansion reads bytes 1-7, so the first character does
    // not count. Every station keyed from the same text derives the same key.
    TextBytes(text, buffer, 7);
  }
  ExpandOddParity(buffer, out);
  WipeBytes(buffer, sizeof buffer);
}

void FormKey2(KeyFormat format, const std::string& text, uint8_t out[8]) {
  if (format == KeyFormat::Hex) {
    HexBytes(text, out, 8);
  } else {
    TextBytes(text, out, 8);
  }
}

void WipeBytes(void* p, size_t n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

void DesKeyState::Clear() {
  WipeBytes(key1.data(), key1.size());
  WipeBytes(key2.data(), key2.size());
  WipeBytes(installed.data(), installed.size());
  WipeBytes(request.data(), request.size());
  WipeBytes(stream.data(), stream.size());
  keysInstalled = false;
  streamComplete = false;
  // GenerateKeyStream only adds flags, so this is where earlier ones are dropped.
  requestFlags = 0;
}

void DesKeyState::Install() {
  std::memcpy(installed.data(), key1.data(), 8);
  std::memcpy(installed.data() + 8, key2.data(), 8);
  keysInstalled = true;
}

void ServeKeyRequest(uint8_t* area, DesCipher& cipher) {
  // The key is taken before encrypting, so it applies to the block in the same request. The cipher
  // keeps its schedule for later requests that announce no key, so one cipher must serve a whole
  // exchange.
  if (area[keyarea::kNewKeyByte] & keyarea::kNewKeyBit) cipher.SetKey(area + keyarea::kKey);
  cipher.Encrypt(area + keyarea::kInput, area + keyarea::kOutput);
}

bool GenerateKeyStream(DesKeyState& state, uint16_t flag, KeyManagerPort& port,
                       uint32_t areaAddress) {
  uint8_t* request = state.request.data();
  // Flags add up over runs: 0x03 from the formed keys with kFromDialog gives 0x47.
  state.requestFlags = static_cast<uint16_t>(state.requestFlags | flag | keyreq::kAlways);
  Put16(request + keyreq::kBlockSize, keyreq::kSize);
  Put16(request + keyreq::kFlags, state.requestFlags);
  Put16(request + keyreq::kCleared, 0);
  Put16(request + keyreq::kOne, 1);
  Put16(request + keyreq::kFunction, 0x400F);
  Put16(request + keyreq::kFour, 4);
  std::memcpy(request + keyreq::kKey1, state.key1.data(), 8);
  std::memcpy(request + keyreq::kKey2, state.key2.data(), 8);
  Put16(request + keyreq::kAreaSize, keyarea::kSize);
  Put32(request + keyreq::kAreaAddress, areaAddress);
  // The 8 bytes at kLeft are not written here. They keep what the last completed exchange
  // returned, or zero after Clear.
  Put16(request + keyreq::kEnd, 0xFFFF);

  std::array<uint8_t, keyarea::kSize> area{};
  // Area offsets 12, 20 and 28 overlay key 1, key 2 and kLeft of the block, so serving a request
  // writes its ciphertext over kLeft.
  std::memcpy(area.data(), request, keyreq::kSize);
  DesCipher cipher;
  bool ok = false;
  for (int call = 0; call < kMaxKeyManagerCalls; ++call) {
    uint16_t result = port.CallKeyManager(area.data(), area.size());
    // Only the low byte is the status: 0x0100 goes on, 0x0001 ends the exchange as failed.
    if ((result & 0xFF) != 0) break;
    // A complete stream needs no further block: serving it again would leave one more
    // ciphertext of the last key in the request block that goes into configuration files.
    if (area[keyarea::kDoneByte] & keyarea::kDoneBit) {
      ok = true;
      break;
    }
    ServeKeyRequest(area.data(), cipher);
  }
  if (ok) {
    std::memcpy(request, area.data(), keyreq::kSize);
    std::memcpy(state.stream.data(), area.data() + keyarea::kStream, keyarea::kStreamSize);
    state.streamComplete = true;
    port.MarkStreamDone();
  } else {
    // The old stream bytes stay in place after a failure, so streamComplete must be checked before
    // they are used.
    state.streamComplete = false;
  }
  WipeBytes(area.data(), area.size());
  return ok;
}

}  // namespace ucf
