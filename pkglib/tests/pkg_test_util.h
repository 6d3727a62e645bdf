// Helpers shared by the package framing tests: building sample packages and resealing edited ones
// (recomputing check values after a field was changed, so that the length checks themselves are
// exercised rather than the check value).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pkg_format.h"

namespace pkg::testing {

using Bytes = std::vector<uint8_t>;

struct Rec {
  Bytes header;  // empty or 14 bytes
  Bytes data;
};

struct Blk {
  std::string tag;  // 4 characters
  Bytes header;
  std::vector<Rec> records;
};

inline Bytes RecordHeader(uint16_t type, uint16_t slot, uint16_t id) {
  Bytes h(14, 0);
  h[0] = type & 0xFF;
  h[1] = type >> 8;
  h[8] = slot & 0xFF;
  h[9] = slot >> 8;
  h[10] = id & 0xFF;
  h[11] = id >> 8;
  return h;
}

inline Bytes Fill(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

inline Bytes BuildBlock(const Blk& blk) {
  pkg::BlockBuilder b;
  b.Begin(pkg::MakeTag(blk.tag.c_str()), blk.header.data(), blk.header.size());
  for (const Rec& r : blk.records)
    b.AddRecord(r.header.data(), r.header.size(), r.data.data(), r.data.size());
  return b.Finish();
}

inline Bytes BuildPackage(const std::vector<Blk>& blocks) {
  std::vector<Bytes> built;
  for (const Blk& b : blocks) built.push_back(BuildBlock(b));
  return pkg::MakePackage(built);
}

// A configuration-like block, a headerless qualification block, an empty block and a rule block.
inline std::vector<Blk> SampleBlocks() {
  Bytes cfgHeader(128, 0);
  cfgHeader[0] = 0x05;
  cfgHeader[1] = 0x0D;
  cfgHeader[2] = 128;
  return {
      {"CFG ",
       cfgHeader,
       {{RecordHeader(0xAA03, 0, 30), Fill(36, 1)},
        {RecordHeader(0xAA03, 1, 30), Fill(36, 2)},
        {RecordHeader(0x0021, 0, 0), Fill(136, 3)},
        {RecordHeader(0x0030, 0, 1), Fill(2, 4)},
        {RecordHeader(0xAA03, 0, 31), Fill(15, 5)},
        {RecordHeader(0xB501, 0, 0), {}}}},
      {"QUAL", {}, {{{}, Fill(6, 6)}, {{}, Fill(6, 7)}, {{}, Fill(10, 8)}}},
      {"ECFG", {}, {}},
      {"RULE", Fill(128, 9), {{RecordHeader(0xA507, 5, 0), Fill(300, 10)}}},
  };
}

inline void Set16(Bytes& b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}

inline void Set32At(Bytes& b, size_t at, uint32_t v) { pkg::Put32(b.data() + at, v); }

// Recomputes every block's check value (walking blocks by their stated lengths, as far as they
// stay inside the file) and the trailer's.
inline void Reseal(Bytes& b) {
  if (b.size() < pkg::kTrailerSize) return;
  const size_t end = b.size() - pkg::kTrailerSize;
  size_t at = 0;
  while (at + pkg::kBlockPrefixSize + pkg::kCheckSize <= end) {
    const size_t len = pkg::Get32(b.data() + at + 16);
    if (len < pkg::kBlockPrefixSize + pkg::kCheckSize || len > end - at) break;
    pkg::Put32(b.data() + at + len - 4, pkg::Crc32(0, b.data() + at, len - 4));
    at += len;
  }
  pkg::Put32(b.data() + b.size() - 4, pkg::Crc32(0, b.data(), b.size() - 4));
}

}  // namespace pkg::testing
