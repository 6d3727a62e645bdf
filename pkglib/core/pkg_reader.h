// Reading a package file: the cursor behind PkgOpen, PkgFindBlock, PkgFindNextBlock,
// PkgReadNextRecord and PkgReadRecord. It owns a copy of the file's bytes; a damaged file loads
// but yields no block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pkg_format.h"

namespace pkg {

class PackageReader {
 public:
  void Load(std::vector<uint8_t> bytes);
  Fault fault() const { return parsed_.fault; }

  // The first block with the tag becomes current; false when there is none.
  bool FindFirst(uint32_t tag);
  // The next block with the tag after the current one becomes current; false when none (the
  // current block then stays as it was).
  bool FindNext(uint32_t tag);
  const BlockView* Current() const;

  // The next record of the current block after the last one ReadNext returned that matches
  // type and id (0 matches anything). Returns null when none matches; the position only moves
  // when `accept` (may be null) agrees to take the record, so a record the caller cannot hold
  // is not skipped.
  template <class Accept>
  const RecordView* ReadNext(uint16_t type, uint16_t id, Accept accept);
  // The first matching record of the current block; does not move ReadNext's position.
  const RecordView* Find(uint16_t type, uint16_t id) const;

  static bool Matches(const RecordView& r, uint16_t type, uint16_t id) {
    return (type == 0 || r.type() == type) && (id == 0 || r.id() == id);
  }

 private:
  std::vector<uint8_t> bytes_;
  ParsedPackage parsed_;
  size_t current_ = SIZE_MAX;
  size_t next_ = 0;
};

template <class Accept>
const RecordView* PackageReader::ReadNext(uint16_t type, uint16_t id, Accept accept) {
  const BlockView* b = Current();
  if (!b) return nullptr;
  for (size_t i = next_; i < b->records.size(); ++i) {
    const RecordView& r = b->records[i];
    if (!Matches(r, type, id)) continue;
    if (!accept(r)) return nullptr;
    next_ = i + 1;
    return &r;
  }
  return nullptr;
}

}  // namespace pkg
