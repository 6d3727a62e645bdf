// Interned strings with reference counts in a pool of fixed capacity (16384 bytes). A string is
// found by a 16-bit hash over its characters (h = c XOR (h << 1)) in one of 256 chains chosen by
// the hash's low byte, and its length must match. A string whose count drops to 0 is freed.
// When the pool is full a string is not stored (Intern gives kNone) and reads back as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace logview {

class StringPool {
 public:
  static constexpr std::size_t kCapacity = 16384;
  static constexpr std::size_t kEntryOverhead = 6;  // bytes a stored string costs besides its text
  static constexpr int kNone = -1;

  static std::uint16_t Hash(const char* s, std::size_t length);

  StringPool();
  // Gives the handle of the string, adding it or raising its count.
  int Intern(const char* s, std::size_t length);
  int Intern(const std::string& s) { return Intern(s.data(), s.size()); }
  void Release(int handle);
  // The text of a stored string (valid until it is released); empty for kNone.
  std::string_view Text(int handle) const;
  std::size_t Used() const { return used_; }
  std::size_t Count() const { return live_; }

 private:
  // An entry keeps its text buffer when freed, so that a string stored again in it costs no
  // allocation.
  struct Entry {
    std::unique_ptr<char[]> text;
    std::size_t length = 0, capacity = 0;
    std::uint16_t hash = 0;
    unsigned refs = 0;
    int next = kNone;  // chain, or free list
  };
  std::vector<Entry> entries_;
  int heads_[256];
  int free_ = kNone;
  std::size_t used_ = 0;
  std::size_t live_ = 0;
};

}  // namespace logview
