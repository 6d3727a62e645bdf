/*
 * Keeps a file's bytes together with the views into them and moves a cursor over the blocks: Load
 * resets it, a successful find sets the current block and rewinds the record position, and Current
 * returns null until then.
 */
#include "pkg_reader.h"

namespace pkg {

void PackageReader::Load(std::vector<uint8_t> bytes) {
  // The bytes move first, because the parsed views point into this member's buffer.
  bytes_ = std::move(bytes);
  parsed_ = ParsePackage(bytes_.data(), bytes_.size());
  current_ = SIZE_MAX;
  next_ = 0;
}

bool PackageReader::FindFirst(uint32_t tag) {
  for (size_t i = 0; i < parsed_.blocks.size(); ++i) {
    if (parsed_.blocks[i].tag == tag) {
      current_ = i;
      next_ = 0;
      return true;
    }
  }
  return false;
}

bool PackageReader::FindNext(uint32_t tag) {
  if (current_ == SIZE_MAX) return FindFirst(tag);
  for (size_t i = current_ + 1; i < parsed_.blocks.size(); ++i) {
    if (parsed_.blocks[i].tag == tag) {
      current_ = i;
      next_ = 0;
      return true;
    }
  }
  return false;
}

const BlockView* PackageReader::Current() const {
  return current_ < parsed_.blocks.size() ? &parsed_.blocks[current_] : nullptr;
}

const RecordView* PackageReader::Find(uint16_t type, uint16_t id) const {
  const BlockView* b = Current();
  if (!b) return nullptr;
  for (const RecordView& r : b->records)
    if (Matches(r, type, id)) return &r;
  return nullptr;
}

}  // namespace pkg
