// A block of a package file as the configuration writer builds it: its tag, its 128-byte header
// and its records, each a 14-byte record header and its data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ucf {

constexpr size_t kBlockHeaderSize = 128;
constexpr size_t kRecordHeaderSize = 14;

struct PackageRecord {
  std::array<uint8_t, kRecordHeaderSize> header{};
  std::vector<uint8_t> data;
  const char* name = "";  // the record's name in "Write error on %s data."
};

struct PackageBlock {
  uint32_t tag = 0;
  std::array<uint8_t, kBlockHeaderSize> header{};
  std::vector<PackageRecord> records;
};

// Overwrites the records' data (key streams are secrets) and empties the list.
void WipeBlockData(std::vector<PackageBlock>& blocks);

}  // namespace ucf
