// The byte toolkit (byte_io.h).
#include "byte_io.h"

namespace ksvlayout {
namespace {

// Slicing by eight: v[k][b] is the CRC of byte b followed by k zero bytes.
struct CrcTable {
  std::uint32_t v[8][256];
  // Row 0 is the plain one-byte table: eight shift steps per index, so v[0][1] becomes 0x77073096.
  CrcTable() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[0][i] = c;
    }
    // Row k is row k-1 pushed through one more zero byte. The lookup can hit any index of row 0,
    // so that row has to be complete before this loop starts.
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) v[k][i] = (v[k - 1][i] >> 8) ^ v[0][v[k - 1][i] & 0xFF];
  }
};

const CrcTable& Table() {
  // Built on the first call and then shared; the language makes this initialization happen once
  // even when threads race for it.
  static const CrcTable table;
  return table;
}

}  // namespace

std::string GetText(const std::uint8_t* p, std::size_t size, std::size_t maxChars) {
  std::size_t limit = size < maxChars ? size : maxChars;
  std::size_t n = 0;
  while (n < limit && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

void PutText(std::uint8_t* p, std::size_t size, const std::string& text) {
  // With size 0, size - 1 below would wrap to a huge count.
  if (size == 0) return;
  std::memset(p, 0, size);
  // The last byte stays 0 from the memset: a 9-byte field takes at most 8 characters.
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(p, text.data(), n);
}

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length) {
  const CrcTable& t = Table();
  crc = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint32_t lo = crc ^ Get32(data + i), hi = Get32(data + i + 4);
    crc = t.v[7][lo & 0xFF] ^ t.v[6][(lo >> 8) & 0xFF] ^ t.v[5][(lo >> 16) & 0xFF] ^
          t.v[4][lo >> 24] ^ t.v[3][hi & 0xFF] ^ t.v[2][(hi >> 8) & 0xFF] ^
          t.v[1][(hi >> 16) & 0xFF] ^ t.v[0][hi >> 24];
  }
  for (; i < length; ++i) crc = t.v[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void ByteReader::Raw(std::uint8_t* out, std::size_t n) {
  const std::uint8_t* p = Take(n);
  if (p)
    std::memcpy(out, p, n);
  else
    std::memset(out, 0, n);
}

Bytes ByteReader::Raw(std::size_t n) {
  const std::uint8_t* p = Take(n);
  return p ? Bytes(p, p + n) : Bytes();
}

std::string ByteReader::Text() {
  std::uint16_t n = U16();
  const std::uint8_t* p = Take(n);
  return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

void ByteWriter::Text(const std::string& s) {
  // The cut comes before the length is written, so the 16-bit count matches the bytes that follow.
  std::size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
  U16(static_cast<std::uint16_t>(n));
  Raw(reinterpret_cast<const std::uint8_t*>(s.data()), n);
}

void ByteWriter::FixedText(const std::string& s, std::size_t size) {
  // Kept as an offset, because resize may move the buffer.
  std::size_t at = b_.size();
  b_.resize(at + size);
  PutText(b_.data() + at, size, s);
}

}  // namespace ksvlayout
