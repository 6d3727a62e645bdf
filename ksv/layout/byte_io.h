// The byte toolkit of every record layout: little-endian fields, fixed text fields, CRC-32, and
// one reader and one writer. Pure code: no <windows.h>.
//
// Layouts are written and read field by field, never by copying a padded struct. A reader's
// error sticks: once a read runs past the end, every later read gives zero (or an empty value)
// and ok() stays false, so a decoder reads every field and tests once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ksvlayout {

using Bytes = std::vector<std::uint8_t>;

// ---- fields at a known place (the caller has checked the room) ----

inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Appends the field to a growing buffer.
inline void Append16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Append32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// ---- fixed text fields: NUL-terminated, zero padded ----

// Text of a field of size bytes: up to its first NUL, or all size bytes when it holds none (a
// damaged record), and never more than maxChars characters.
std::string GetText(const std::uint8_t* p, std::size_t size, std::size_t maxChars = SIZE_MAX);
// Writes text cut to size-1 characters, NUL-terminated and zero padded to size.
void PutText(std::uint8_t* p, std::size_t size, const std::string& text);

// ---- CRC-32 (IEEE: reflected polynomial 0xEDB88320, as zlib's crc32) ----

// Continues a CRC over more bytes; start with crc = 0. Crc32(0, "123456789", 9) = 0xCBF43926.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length);
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t length) {
  return Crc32(0, data, length);
}

// ---- reader and writer ----

// Reads little-endian fields from bytes it does not own. Every read checks the room left.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  explicit ByteReader(const Bytes& b) : ByteReader(b.data(), b.size()) {}

  std::uint8_t U8() { return Need(1) ? p_[pos_++] : 0; }
  std::uint16_t U16() {
    if (!Need(2)) return 0;
    std::uint16_t v = Get16(p_ + pos_);
    pos_ += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = Get32(p_ + pos_);
    pos_ += 4;
    return v;
  }
  // n bytes into out (zeros when they are not there).
  void Raw(std::uint8_t* out, std::size_t n);
  // n bytes as a new buffer (empty when they are not there).
  Bytes Raw(std::size_t n);
  // n bytes in place: a pointer into the data, null when they are not there.
  const std::uint8_t* Take(std::size_t n) {
    if (!Need(n)) return nullptr;
    const std::uint8_t* p = p_ + pos_;
    pos_ += n;
    return p;
  }
  void Skip(std::size_t n) { Take(n); }
  // A counted text: 16-bit length, then the characters.
  std::string Text();

  bool ok() const { return ok_; }
  bool failed() const { return !ok_; }
  std::size_t pos() const { return pos_; }
  // Bytes not read yet; 0 once the reader failed.
  std::size_t left() const { return ok_ ? n_ - pos_ : 0; }

 private:
  bool Need(std::size_t n) {
    if (!ok_ || n > n_ - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Appends little-endian fields to a buffer it owns.
class ByteWriter {
 public:
  void U8(std::uint8_t v) { b_.push_back(v); }
  void U16(std::uint16_t v) { Append16(b_, v); }
  void U32(std::uint32_t v) { Append32(b_, v); }
  void Raw(const std::uint8_t* p, std::size_t n) { b_.insert(b_.end(), p, p + n); }
  void Raw(const Bytes& v) { Raw(v.data(), v.size()); }
  // A counted text: 16-bit length, then the characters (cut at 65535).
  void Text(const std::string& s);
  // A fixed text field of size bytes (PutText).
  void FixedText(const std::string& s, std::size_t size);
  const Bytes& bytes() const { return b_; }
  std::size_t size() const { return b_.size(); }
  Bytes take() { return std::move(b_); }

 private:
  Bytes b_;
};

}  // namespace ksvlayout
