// A large read or write buffer that starts on a page boundary. The operating system copies
// file data into and out of a page-aligned buffer several times faster than into one at an odd
// offset in its page (where new[] places a large block), so every large file buffer is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ksvfile {

constexpr std::size_t kPageSize = 4096;

class PageBuffer {
 public:
  PageBuffer() = default;
  explicit PageBuffer(std::size_t size) { Reset(size); }
  // A new buffer of size bytes (not zeroed); the old contents are gone.
  void Reset(std::size_t size) {
    raw_.reset(new std::uint8_t[size + kPageSize]);
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw_.get());
    data_ = raw_.get() + ((kPageSize - at % kPageSize) % kPageSize);
    size_ = size;
  }
  std::uint8_t* data() const { return data_; }
  char* chars() const { return reinterpret_cast<char*>(data_); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> raw_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace ksvfile
