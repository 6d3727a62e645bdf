// Little-endian field access and bounded text fields for fixed-size records.
// Every record of the configuration is read and written through these helpers, field by field,
// never by copying a padded struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config_records.h"

namespace ucf {

using ksvlayout::Get16;
using ksvlayout::Get32;
using ksvlayout::Put16;
using ksvlayout::Put32;

// Text of a NUL-terminated field of `width` bytes, at most `maxChars` characters, even when the
// field holds no NUL (a damaged record).
inline std::string GetText(const uint8_t* p, size_t width, size_t maxChars) {
  size_t n = 0;
  size_t limit = width < maxChars ? width : maxChars;
  while (n < limit && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Writes `text` into a field of `width` bytes: at most width - 1 characters, NUL-terminated,
// the rest zero-filled.
inline void PutText(uint8_t* p, size_t width, const std::string& text) {
  std::memset(p, 0, width);
  size_t n = text.size() < width - 1 ? text.size() : width - 1;
  std::memcpy(p, text.data(), n);
}

inline std::string TrimTrailingBlanks(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

}  // namespace ucf
