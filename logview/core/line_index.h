// The line index of the viewed file: one eight-byte entry per row, in row order.
//
//   offset  size  field
//   0       4     byte offset of the row's first byte in the viewed file (little-endian)
//   4       2     length of the row's text without its line end
//   6       2     0
//
// Building it: the file is read in blocks; a line feed ends a row, and so does reaching 2046
// bytes (the row then keeps all of them and the next row starts after them); the text length
// leaves out the line feed and a carriage return before it. After a row ended by carriage return
// and line feed, one empty line (carriage return, line feed) that follows is skipped. A Ctrl+Z
// ends the file's text. A row still open at the end is a row (a carriage return at its end left
// out). The offsets are 32-bit, so a file of 4 GB or more is not indexed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "byte_io.h"

namespace logview {

constexpr std::size_t kIndexEntrySize = 8;
constexpr std::size_t kMaxRowBytes = 2046;
constexpr std::uint64_t kMaxViewFileSize = 0xFFFFFFFFull;  // offsets are 32-bit

struct IndexEntry {
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
};

// Inline: the index is built and read an entry at a time.
inline void EncodeIndexEntry(const IndexEntry& e, std::uint8_t out[kIndexEntrySize]) {
  ksvlayout::Put32(out, e.offset);
  ksvlayout::Put16(out + 4, e.length);
  ksvlayout::Put16(out + 6, 0);
}

inline IndexEntry DecodeIndexEntry(const std::uint8_t in[kIndexEntrySize]) {
  IndexEntry e;
  e.offset = ksvlayout::Get32(in);
  e.length = ksvlayout::Get16(in + 4);
  return e;
}

// Cuts bytes into rows, block by block; rows go to a sink as they end.
class IndexBuilder {
 public:
  using Sink = void (*)(const IndexEntry& entry, void* user);
  IndexBuilder(Sink sink, void* user) : sink_(sink), user_(user) {}
  // Feeds the next block; false once a Ctrl+Z has ended the text (the rest is not looked at).
  bool Feed(const std::uint8_t* data, std::size_t size);
  // Ends the last row still open.
  void Finish();
  std::uint64_t rows() const { return rows_; }

 private:
  void Emit(std::uint64_t start, std::size_t length);
  Sink sink_;
  void* user_;
  std::uint64_t rowStart_ = 0;  // offset of the current row
  std::size_t count_ = 0;       // bytes in the current row so far
  bool lastWasCr_ = false;      // the current row's last byte was a carriage return
  int skip_ = 0;                // 1: after a CR LF row; 2: a CR of an empty line seen
  bool ended_ = false;
  std::uint64_t rows_ = 0;
};

// 64-bit positioning on C files (both builds).
bool SeekFile(std::FILE* f, std::uint64_t pos);
std::uint64_t FileSize(std::FILE* f);

}  // namespace logview
