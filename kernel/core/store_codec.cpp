// Store file framing (layout in store_codec.h).
#include "store_codec.h"

#include <cstring>

namespace kstore {

Bytes EncodeContainer(StoreKind kind, const std::vector<Item>& items) {
  Writer body;
  for (const Item& it : items) {
    body.U16(it.id);
    body.U32(static_cast<std::uint32_t>(it.data.size()));
    body.Raw(it.data);
  }
  Writer f;
  f.Raw(reinterpret_cast<const std::uint8_t*>("KSVS"), 4);
  f.U16(kStoreVersion);
  f.U16(static_cast<std::uint16_t>(kind));
  f.U32(static_cast<std::uint32_t>(body.bytes().size()));
  f.U32(Crc32(body.bytes().data(), body.bytes().size()));
  f.Raw(body.bytes());
  return f.take();
}

namespace {

constexpr std::size_t kHeader = 16;      // version 1 header
constexpr std::size_t kCopyHeader = 24;  // two-copy header: version 1 fields and the sequence

// Items of a body; false when one runs past the end.
bool ParseItems(const std::uint8_t* body, std::size_t len, std::vector<Item>& items) {
  items.clear();
  Reader b(body, len);
  while (b.ok() && b.left() > 0) {
    Item it;
    it.id = b.U16();
    std::uint32_t n = b.U32();
    it.data = b.Raw(n);
    if (!b.ok()) break;
    items.push_back(std::move(it));
  }
  if (!b.ok()) items.clear();
  return b.ok();
}

std::uint16_t Get16At(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32At(const std::uint8_t* p) {
  return Get16At(p) | (static_cast<std::uint32_t>(Get16At(p + 2)) << 16);
}
std::uint64_t Get64At(const std::uint8_t* p) {
  return Get32At(p) | (static_cast<std::uint64_t>(Get32At(p + 4)) << 32);
}

// One copy of a two-copy file in region [p, p + region): its sequence, 0 when it is not whole.
// newer is set when the region holds a header of a later format version.
std::uint64_t CopyAt(const std::uint8_t* p, std::size_t region, std::uint16_t kind, bool& newer,
                     std::vector<Item>* items) {
  if (region < kCopyHeader || std::memcmp(p, "KSVS", 4) != 0) return 0;
  std::uint16_t version = Get16At(p + 4);
  if (version > 2) newer = true;
  if (version != 2 || Get16At(p + 6) != kind) return 0;
  std::uint32_t len = Get32At(p + 8);
  if (len > region - kCopyHeader) return 0;
  if (Crc32(p + kHeader, kCopyHeader - kHeader + len) != Get32At(p + 12)) return 0;
  std::uint64_t seq = Get64At(p + kHeader);
  if (seq == 0) return 0;
  std::vector<Item> parsed;
  if (!ParseItems(p + kCopyHeader, len, parsed)) return 0;
  if (items) *items = std::move(parsed);
  return seq;
}

DecodeError DecodeVersion1(const Bytes& file, StoreKind kind, std::vector<Item>& items) {
  Reader r(file);
  std::uint8_t magic[4];
  r.Raw(magic, 4);
  std::uint16_t version = r.U16();
  std::uint16_t k = r.U16();
  std::uint32_t len = r.U32();
  std::uint32_t crc = r.U32();
  if (!r.ok() || std::memcmp(magic, "KSVS", 4) != 0) return DecodeError::Damaged;
  if (version > 2) return DecodeError::NewerVersion;
  if (version != 1) return DecodeError::Damaged;
  if (k != static_cast<std::uint16_t>(kind)) return DecodeError::WrongKind;
  if (len != r.left()) return DecodeError::Damaged;
  const std::uint8_t* body = file.data() + kHeader;
  if (Crc32(body, len) != crc) return DecodeError::Damaged;
  return ParseItems(body, len, items) ? DecodeError::None : DecodeError::Damaged;
}

}  // namespace

DecodeError DecodeContainer(const Bytes& file, StoreKind kind, std::vector<Item>& items,
                            CopyLayout* layout) {
  items.clear();
  if (layout) *layout = CopyLayout{};
  DecodeError v1 = DecodeVersion1(file, kind, items);
  if (v1 == DecodeError::None || v1 == DecodeError::WrongKind) return v1;
  // A two-copy file: its first region's header may be torn, so the second one is looked at
  // whatever the first one holds.
  if (file.size() < 2 * kCopyHeader || file.size() % 2) return v1;
  std::size_t region = file.size() / 2;
  bool newer = false;
  std::vector<Item> a, b;
  std::uint64_t sa = CopyAt(file.data(), region, static_cast<std::uint16_t>(kind), newer, &a);
  std::uint64_t sb =
      CopyAt(file.data() + region, region, static_cast<std::uint16_t>(kind), newer, &b);
  if (!sa && !sb) return newer ? DecodeError::NewerVersion : DecodeError::Damaged;
  items = sb > sa ? std::move(b) : std::move(a);
  if (layout) {
    layout->region = region;
    layout->seq[0] = sa;
    layout->seq[1] = sb;
  }
  return DecodeError::None;
}

CopyLayout LayoutOf(const Bytes& file, StoreKind kind) {
  CopyLayout l;
  std::vector<Item> items;
  DecodeContainer(file, kind, items, &l);
  return l;
}

CopyCommit PlanCommit(const CopyLayout& old, const Bytes& container) {
  CopyCommit c;
  std::size_t len = container.size() > kHeader ? container.size() - kHeader : 0;
  std::uint64_t newest = old.seq[0] > old.seq[1] ? old.seq[0] : old.seq[1];
  std::uint64_t seq = newest + 1;
  Writer w;
  w.Raw(reinterpret_cast<const std::uint8_t*>("KSVS"), 4);
  w.U16(2);
  w.U16(container.size() >= 8 ? Get16At(container.data() + 6) : 0);
  w.U32(static_cast<std::uint32_t>(len));
  w.U32(0);  // checksum, below
  w.U32(static_cast<std::uint32_t>(seq));
  w.U32(static_cast<std::uint32_t>(seq >> 32));
  if (len) w.Raw(container.data() + kHeader, len);
  Bytes copy = w.take();
  std::uint32_t crc = Crc32(copy.data() + kHeader, copy.size() - kHeader);
  for (int i = 0; i < 4; ++i) copy[12 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  c.after = old;
  if (old.region >= copy.size() && (old.seq[0] || old.seq[1])) {
    // The region that does not hold the newest copy (on a tie, the first one is read).
    int target = old.seq[1] > old.seq[0] ? 0 : 1;
    c.inPlace = true;
    c.offset = target ? old.region : 0;
    c.after.seq[target] = seq;
    c.bytes = std::move(copy);
    return c;
  }
  // A new file: twice the room the copy needs, in steps of 256 bytes.
  std::size_t region = (2 * copy.size() + 255) / 256 * 256;
  c.after.region = region;
  c.after.seq[0] = seq;
  c.after.seq[1] = 0;
  copy.resize(2 * region, 0);
  c.bytes = std::move(copy);
  return c;
}

}  // namespace kstore
