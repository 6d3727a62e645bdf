// The package file framing: writing and parsing blocks and records over byte buffers.
//
// A package file is zero or more blocks followed by one file trailer. All integers are
// little-endian. Every length and offset read from a file is checked against the bytes present;
// any fault refuses the whole file (no block of a damaged file is ever returned).
//
// Block (version 1):
//   offset  size  meaning
//   0       4     magic "PkgB" (0x50 0x6B 0x67 0x42)
//   4       2     format version, 1
//   6       2     H, the caller's block header length, 0..128
//   8       4     tag, four bytes as the caller gave them (first character first)
//   12      4     R, number of records
//   16      4     L, block length in bytes, from offset 0 through the check value
//   20      H     the caller's block header
//   20+H    ...   R records, back to back
//   L-4     4     CRC-32 of bytes 0..L-5 of the block
//
// Record:
//   0       2     h, record header length: 0 or 14
//   2       4     D, data length
//   6       h     the caller's record header (type word at 0, id word at 10)
//   6+h     D     the record's data
//
// File trailer (the last 20 bytes of the file):
//   0       4     magic "PkgE" (0x50 0x6B 0x67 0x45)
//   4       2     format version, 1
//   6       2     0
//   8       4     number of blocks in the file
//   12      4     offset of the trailer (= total length of the blocks)
//   16      4     CRC-32 of every byte of the file before this field
//
// Version rule: readers accept only the versions they know (1) and refuse the file otherwise; a
// change of layout takes a new version number. Appending a package to another keeps every block
// byte for byte and replaces the trailer, so a truncation anywhere, even at a block boundary,
// is detected.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"

namespace pkg {

constexpr size_t kMaxBlockHeader = 128;
constexpr size_t kRecordHeaderSize = 14;
constexpr size_t kBlockPrefixSize = 20;
constexpr size_t kRecordPrefixSize = 6;
constexpr size_t kCheckSize = 4;
constexpr size_t kTrailerSize = 20;
constexpr uint16_t kFormatVersion = 1;
constexpr uint32_t kMaxBlockLength = 16u * 1024 * 1024;  // a block larger than this is refused
constexpr uint64_t kMaxFileLength = 64u * 1024 * 1024;   // a file larger than this is refused

// Why a file was refused; kOk when it was not.
enum class Fault {
  kOk,
  kEmpty,        // no bytes at all (not a package, but a fine start for an append)
  kTooLarge,     // file or block beyond the limits above
  kTruncated,    // fewer bytes than the framing announces
  kBadMagic,     // block or trailer magic wrong
  kBadVersion,   // a version this reader does not know
  kBadLength,    // a length field inconsistent with its neighbours
  kBadChecksum,  // a check value does not match
};
const char* FaultText(Fault f);

// Little-endian fields and the CRC-32 of the framing (reflected 0xEDB88320, as zlib's crc32):
// the byte toolkit.
using ksvlayout::Append16;
using ksvlayout::Append32;
using ksvlayout::ByteReader;
using ksvlayout::Crc32;
using ksvlayout::Get16;
using ksvlayout::Get32;
using ksvlayout::Put32;

// Builds one block in memory. Begin, AddRecord..., Finish; a failed call leaves the builder
// unusable (Finish then fails too) so that half a block is never written.
class BlockBuilder {
 public:
  bool Begin(uint32_t tag, const uint8_t* header, size_t headerLength);
  bool AddRecord(const uint8_t* recordHeader, size_t recordHeaderLength, const uint8_t* data,
                 size_t dataLength);
  // The finished block's bytes, or an empty vector on failure.
  std::vector<uint8_t> Finish();
  bool ok() const { return ok_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t records_ = 0;
  bool ok_ = false;
};

// A complete package file from a list of finished blocks.
std::vector<uint8_t> MakePackage(const std::vector<std::vector<uint8_t>>& blocks);

// Views into a parsed file; valid while the parsed bytes live.
struct RecordView {
  const uint8_t* header;  // null when the record has no header
  size_t headerLength;    // 0 or 14
  const uint8_t* data;
  size_t dataLength;
  uint16_t type() const { return header ? Get16(header) : 0; }
  uint16_t id() const { return header ? Get16(header + 10) : 0; }
};

struct BlockView {
  uint32_t tag;
  const uint8_t* header;
  size_t headerLength;
  size_t offset;  // of the block in the file
  size_t length;  // L
  std::vector<RecordView> records;
};

struct ParsedPackage {
  Fault fault = Fault::kEmpty;
  std::vector<BlockView> blocks;  // empty unless fault == kOk
  size_t blocksLength = 0;        // offset of the trailer
};

// Parses and checks a whole file. Nothing is returned for a damaged file.
ParsedPackage ParsePackage(const uint8_t* data, size_t length);

// What PkgAppendBlock writes: the target keeps its first `keep` bytes and gets `tail` after them.
struct AppendPlan {
  bool ok = false;
  Fault targetFault = Fault::kOk;
  Fault sourceFault = Fault::kOk;
  size_t keep = 0;
  std::vector<uint8_t> tail;
};

// Plans the append of every block of `source` to `target` (begin: the target is started anew and
// its old bytes are ignored). An empty target is started anew; a damaged target or source, or a
// source without blocks, is refused; so is a result beyond the size limits.
AppendPlan PlanAppend(const uint8_t* target, size_t targetLength, const uint8_t* source,
                      size_t sourceLength, bool begin);

// The tag as text, with non-printing bytes as \xNN.
std::string TagText(uint32_t tag);
inline uint32_t MakeTag(const char* four) {
  return static_cast<uint32_t>(static_cast<uint8_t>(four[0])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(four[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(four[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(four[3])) << 24);
}

}  // namespace pkg
