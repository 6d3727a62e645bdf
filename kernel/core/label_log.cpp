// The label log: its header, its records and the index of the labels in force (label_log.h).
#include "label_log.h"

#include <algorithm>
#include <cstring>

namespace kstore {

using ksvlayout::Get16;
using ksvlayout::Get32;

namespace {

constexpr std::uint8_t kOpSet = 1;
constexpr std::uint8_t kOpDrop = 2;
constexpr std::size_t kRecordHead = 8;  // length and checksum

std::uint32_t RecordCrc(const std::uint8_t* record, std::uint32_t n) {
  return Crc32(Crc32(0, record, 4), record + kRecordHead, n);
}

Bytes Record(std::uint8_t op, const std::string& key, const LabelEntry* e, std::uint16_t version) {
  Writer body;
  body.U8(op);
  body.Text(key);
  if (e) {
    if (version != kLabelLogPathVersion) body.Text(e->name);
    body.U16(e->flags);
    body.Raw(e->label);
  }
  Bytes b = body.take();
  Bytes r(kRecordHead + b.size());
  ksvlayout::Put32(r.data(), static_cast<std::uint32_t>(b.size()));
  std::memcpy(r.data() + kRecordHead, b.data(), b.size());
  ksvlayout::Put32(r.data() + 4, RecordCrc(r.data(), static_cast<std::uint32_t>(b.size())));
  return r;
}

// The key of a whole record: its body begins with the op, then the counted key.
std::size_t KeyLength(const std::uint8_t* record) { return Get16(record + kRecordHead + 1); }
const char* KeyText(const std::uint8_t* record) {
  return reinterpret_cast<const char*>(record + kRecordHead + 3);
}

// Where a whole set record's flags begin in its body (the label follows them), and its name:
// version 4 holds the name after the key, version 3 none (its key is the path). 0 when the
// body of n bytes has no room for the fields.
std::size_t FlagsAt(const std::uint8_t* body, std::size_t n, std::size_t keyLen,
                    std::uint16_t version) {
  std::size_t at = 3 + keyLen;
  if (version != kLabelLogPathVersion) {
    if (at + 2 > n) return 0;
    std::size_t nameLen = Get16(body + at);
    if (nameLen > kLabelKeyMax) return 0;
    at += 2 + nameLen;
  }
  return at + 2 <= n ? at : 0;
}

// The home slot of a hash: its bits mixed (FNV's low bits follow the last characters, which
// in names of one directory differ little), then masked.
std::size_t Home(std::uint64_t hash, std::size_t mask) {
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return static_cast<std::size_t>(hash) & mask;
}

// Makes room in an open-addressing table for count entries: at least twice as many slots, a
// power of two, 64 or more; the entries taken (used) move to their places (hashOf).
template <typename S, typename Used, typename HashOf>
void GrowTable(std::vector<S>& table, std::size_t count, Used used, HashOf hashOf) {
  std::size_t size = std::max<std::size_t>(64, table.size());
  while (2 * count > size) size *= 2;
  if (size == table.size()) return;
  std::vector<S> old(size);
  old.swap(table);
  std::size_t mask = size - 1;
  for (const S& s : old) {
    if (!used(s)) continue;
    std::size_t i = Home(hashOf(s), mask);
    while (used(table[i])) i = (i + 1) & mask;
    table[i] = s;
  }
}

// The part of a key that names its label: an identity key is its file's volume and index (the
// creation time beside them tells whether the file is still the one labelled; see
// SameFileMadeAt), any other key is all of it.
std::size_t KeyPart(std::size_t keyLen) { return keyLen == kFileIdentitySize ? 12 : keyLen; }
std::uint64_t KeyHash(const char* key, std::size_t keyLen) {
  return LabelBucketHash(key, KeyPart(keyLen));
}

// The creation time in an identity key (FileIdentityKey: its last 8 bytes).
std::uint64_t CreatedOf(const char* key) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(key);
  return Get32(p + 12) | static_cast<std::uint64_t>(Get32(p + 16)) << 32;
}

// The name of a whole set record (version 4): its text and length.
const char* SetRecordName(const std::uint8_t* record, std::size_t& length) {
  const std::uint8_t* b = record + kRecordHead;
  std::size_t keyLen = Get16(b + 1);
  length = Get16(b + 3 + keyLen);
  return reinterpret_cast<const char*>(b + 5 + keyLen);
}

// The hash of a name in the name index (kept in memory only): eight bytes at a time.
std::uint64_t NameHash(const char* p, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 32);
}

bool AllZero(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

std::string FileIdentityKey(std::uint32_t volume, std::uint64_t index, std::uint64_t created) {
  Writer w;
  w.U32(volume);
  w.U32(static_cast<std::uint32_t>(index));
  w.U32(static_cast<std::uint32_t>(index >> 32));
  w.U32(static_cast<std::uint32_t>(created));
  w.U32(static_cast<std::uint32_t>(created >> 32));
  Bytes b = w.take();
  return std::string(b.begin(), b.end());
}

bool SameFileMadeAt(const std::string& labelled, const std::string& now) {
  std::uint32_t v1 = 0, v2 = 0;
  std::uint64_t i1 = 0, i2 = 0, c1 = 0, c2 = 0;
  if (!ReadFileIdentityKey(labelled, v1, i1, c1) || !ReadFileIdentityKey(now, v2, i2, c2))
    return labelled == now;
  return v1 == v2 && i1 == i2 && c2 <= c1;
}

bool ReadFileIdentityKey(const std::string& key, std::uint32_t& volume, std::uint64_t& index,
                         std::uint64_t& created) {
  if (key.size() != kFileIdentitySize) return false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(key.data());
  volume = Get32(p);
  index = Get32(p + 4) | static_cast<std::uint64_t>(Get32(p + 8)) << 32;
  created = Get32(p + 12) | static_cast<std::uint64_t>(Get32(p + 16)) << 32;
  return true;
}

Bytes LabelLogHeader(std::uint64_t id, std::uint16_t version) {
  Writer w;
  w.Raw(Bytes{'K', 'S', 'V', 'S'});
  w.U16(version);
  w.U16(static_cast<std::uint16_t>(StoreKind::Labels));
  w.U32(static_cast<std::uint32_t>(id));
  w.U32(static_cast<std::uint32_t>(id >> 32));
  Bytes h = w.take();
  Writer tail;
  tail.U32(Crc32(0, h.data(), h.size()));
  tail.U32(0);
  Bytes t = tail.take();
  h.insert(h.end(), t.begin(), t.end());
  return h;
}

bool ReadLabelLogHeader(const std::uint8_t* file, std::size_t size, std::uint64_t& id,
                        std::uint16_t* version) {
  if (size < kLabelLogHeaderSize || std::memcmp(file, "KSVS", 4) != 0) return false;
  std::uint16_t v = Get16(file + 4);
  if ((v != kLabelLogVersion && v != kLabelLogPathVersion) ||
      Get16(file + 6) != static_cast<std::uint16_t>(StoreKind::Labels))
    return false;
  if (Get32(file + 16) != Crc32(0, file, 16) || Get32(file + 20) != 0) return false;
  id = Get32(file + 8) | static_cast<std::uint64_t>(Get32(file + 12)) << 32;
  if (version) *version = v;
  return true;
}

Bytes LabelSetRecord(const LabelEntry& e, std::uint16_t version) {
  return Record(kOpSet, e.key, &e, version);
}
Bytes LabelDropRecord(const std::string& key) {
  return Record(kOpDrop, key, nullptr, kLabelLogVersion);
}

void LabelLog::Reset(std::uint64_t id, std::uint16_t version) {
  id_ = id;
  version_ = version;
  body_.clear();
  table_.assign(64, Slot{});
  names_.assign(64, NameSlot{});
  namesUsed_ = 0;
  made_.assign(64, MadeSlot{});
  madeUsed_ = 0;
  used_ = 0;
  live_ = 0;
  damaged_ = false;
}

LabelLog::Scan LabelLog::Append(const std::uint8_t* p, std::size_t size) {
  if (damaged_) return Scan::Damaged;
  if (end() + size > kLabelLogMax) return Scan::TornTail;  // the log is full: nothing is taken
  // The bytes go in at once; whatever is not a whole record is taken off again.
  const std::size_t base = body_.size();
  body_.insert(body_.end(), p, p + size);
  return Take(base);
}

LabelLog::Scan LabelLog::Append(Bytes&& b) {
  if (!body_.empty() || damaged_ || end() + b.size() > kLabelLogMax)
    return Append(b.data(), b.size());
  body_.swap(b);  // the first bytes of the log: taken as they are, not copied
  return Take(0);
}

namespace {

// Applies records in the order of their home slots in a table of mask + 1 slots (a stable
// order: the records of one key keep theirs), so that the table is walked through once
// instead of being hit at random.
template <typename T, typename HashOf>
void InSlotOrder(std::vector<T>& records, std::size_t mask, HashOf hashOf) {
  if (records.size() <= 4096) return;
  std::vector<T> sorted(records.size());
  for (unsigned shift = 0; (mask >> shift) != 0; shift += 11) {
    std::vector<std::size_t> count(2049, 0);
    for (const T& r : records) ++count[((Home(hashOf(r), mask) >> shift) & 2047) + 1];
    for (std::size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
    for (const T& r : records) sorted[count[(Home(hashOf(r), mask) >> shift) & 2047]++] = r;
    records.swap(sorted);
  }
}

}  // namespace

LabelLog::Scan LabelLog::Take(std::size_t base) {
  // What the index needs of each record is taken while the record is read (its key's hash and
  // creation time, its name's hash), so that applying them touches the records no more.
  struct Pending {
    std::uint64_t hash;
    std::uint64_t created;   // of an identity key
    std::uint64_t nameHash;  // of a set record's name (version 4)
    std::uint32_t at;        // offset in body_ plus one
    std::uint32_t size;      // of the whole record
    std::uint16_t keyLen;
    std::uint16_t nameLen;
    std::uint8_t op;
    std::uint8_t bad;
  };
  std::vector<Pending> records;
  std::size_t names = 0;
  std::size_t pos = base;
  Scan how = Scan::Whole;
  while (pos < body_.size()) {
    const std::uint8_t* r = body_.data() + pos;
    std::size_t left = body_.size() - pos;
    if (left < kRecordHead) {
      how = Scan::TornTail;
      break;
    }
    std::uint32_t n = Get32(r);
    if (n < 4 || n > kLabelRecordMax) {
      how = AllZero(r, left) ? Scan::TornTail : Scan::Damaged;
      break;
    }
    if (kRecordHead + n > left) {
      how = Scan::TornTail;
      break;
    }
    const std::uint8_t* b = r + kRecordHead;
    std::uint8_t op = b[0];
    std::size_t keyLen = KeyLength(r);
    bool keyFits = keyLen >= 1 && keyLen <= kLabelKeyMax && 3 + keyLen <= n;
    std::size_t flagsAt = op == kOpSet && keyFits ? FlagsAt(b, n, keyLen, version_) : 0;
    bool shape = keyFits && (op == kOpSet ? flagsAt != 0 : op == kOpDrop && 3 + keyLen == n);
    if (Get32(r + 4) != RecordCrc(r, n) || !shape) {
      how = Scan::Damaged;
      break;
    }
    bool bad = op == kOpSet && !ValidLabel(b + flagsAt + 2, n - flagsAt - 2);
    const char* key = KeyText(r);
    std::uint64_t nameHash = 0;
    std::uint16_t nameLen = 0;
    if (op == kOpSet && version_ != kLabelLogPathVersion) {
      nameLen = Get16(b + 3 + keyLen);
      nameHash = NameHash(reinterpret_cast<const char*>(b + 5 + keyLen), nameLen);
      ++names;
    }
    records.push_back(
        {KeyHash(key, keyLen), keyLen == kFileIdentitySize ? CreatedOf(key) : 0, nameHash,
         static_cast<std::uint32_t>(pos + 1), static_cast<std::uint32_t>(kRecordHead + n),
         static_cast<std::uint16_t>(keyLen), nameLen, op, static_cast<std::uint8_t>(bad)});
    pos += kRecordHead + n;
  }
  body_.resize(pos);
  if (how == Scan::Damaged) {
    damaged_ = true;
    return how;
  }
  // Room for every record at once, then the records in the order of their slots.
  Grow(used_ + records.size());
  InSlotOrder(records, table_.size() - 1, [](const Pending& r) { return r.hash; });
  for (const Pending& r : records) {
    // The key in place (read only when a slot's hash matches).
    const char* key = KeyText(body_.data() + r.at - 1);
    if (r.op == kOpSet) {
      Put(r.hash, key, r.keyLen, r.at, r.size, r.bad != 0, r.created);
    } else {
      std::size_t slot = FindSlot(r.hash, key, r.keyLen);
      if (slot != table_.size()) Erase(slot);
    }
  }
  // The names of the set records, in the order of their slots in the name table (a name is
  // its latest record's, whatever the order).
  if (names) {
    GrowNames(namesUsed_ + names);
    InSlotOrder(records, names_.size() - 1, [](const Pending& r) { return r.nameHash; });
    for (const Pending& r : records) {
      if (r.op != kOpSet) continue;
      // The name in place (read only when a slot's hash matches).
      PutName(r.nameHash, body_.data() + r.at - 1 + kRecordHead + 5 + r.keyLen, r.nameLen, r.at);
    }
  }
  return how;
}

void LabelLog::Grow(std::size_t labels) {
  GrowTable(
      table_, labels, [](const Slot& s) { return s.at != 0; },
      [](const Slot& s) { return s.hash; });
}

std::uint64_t LabelLog::RecordSize(std::uint64_t at) const {
  return kRecordHead + Get32(body_.data() + at - 1);
}

// The slot of a key, or the free slot that ends the run the key would be in.
std::size_t LabelLog::Probe(std::uint64_t hash, const char* key, std::size_t keyLen) const {
  std::size_t mask = table_.size() - 1;
  for (std::size_t i = Home(hash, mask);; i = (i + 1) & mask) {
    const Slot& s = table_[i];
    if (!s.at) return i;
    if (s.hash != hash) continue;
    const std::uint8_t* r = body_.data() + s.at - 1;
    if (KeyLength(r) == keyLen && std::memcmp(KeyText(r), key, KeyPart(keyLen)) == 0) return i;
  }
}

std::size_t LabelLog::FindSlot(std::uint64_t hash, const char* key, std::size_t keyLen) const {
  std::size_t i = Probe(hash, key, keyLen);
  return table_[i].at ? i : table_.size();
}

// Sets the record of a key: in place of its earlier one, or in the first free slot of its run.
void LabelLog::Put(std::uint64_t hash, const char* key, std::size_t keyLen, std::uint32_t at,
                   std::uint32_t size, bool bad, std::uint64_t created) {
  Grow(used_ + 1);
  Slot& s = table_[Probe(hash, key, keyLen)];
  if (s.at) {
    if (keyLen == kFileIdentitySize) {  // the same file index, perhaps of a later file
      CountMade(CreatedOf(KeyText(body_.data() + s.at - 1)), -1);
      CountMade(created, 1);
    }
    live_ -= RecordSize(s.at);
  } else {
    s.hash = hash;
    ++used_;
    if (keyLen == kFileIdentitySize) CountMade(created, 1);
  }
  s.at = at;
  s.bad = bad ? 1u : 0u;
  live_ += size;
}

// Removes a slot; the slots after it in its run move back, so no look-up stops early.
void LabelLog::Erase(std::size_t slot) {
  const std::uint8_t* r = body_.data() + table_[slot].at - 1;
  if (KeyLength(r) == kFileIdentitySize) {
    CountMade(CreatedOf(KeyText(r)), -1);
  }
  live_ -= RecordSize(table_[slot].at);
  --used_;
  std::size_t mask = table_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t i = (slot + 1) & mask; table_[i].at; i = (i + 1) & mask) {
    std::size_t home = Home(table_[i].hash, mask);
    // The entry at i may fill the hole when its home is not within (hole, i].
    bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
    if (movable) {
      table_[hole] = table_[i];
      hole = i;
    }
  }
  table_[hole] = Slot{};
}

LabelLog::Found LabelLog::Find(const std::string& key, LabelEntry& out) const {
  if (damaged_) return Found::Damaged;
  if (used_ == 0) return Found::None;
  std::size_t slot = FindSlot(KeyHash(key.data(), key.size()), key.data(), key.size());
  if (slot == table_.size()) return Found::None;
  const Slot& s = table_[slot];
  if (s.bad) return Found::Damaged;
  EntryAt(s.at - 1, out);
  return Found::Label;
}

void LabelLog::EntryAt(std::uint64_t at, LabelEntry& out) const {
  const std::uint8_t* r = body_.data() + at;
  std::uint32_t n = Get32(r);
  const std::uint8_t* b = r + kRecordHead;
  std::size_t keyLen = KeyLength(r);
  std::size_t flagsAt = FlagsAt(b, n, keyLen, version_);  // a whole set record: never 0
  out.key.assign(KeyText(r), keyLen);
  if (version_ == kLabelLogPathVersion)
    out.name = out.key;
  else
    out.name.assign(reinterpret_cast<const char*>(b + 5 + keyLen), Get16(b + 3 + keyLen));
  out.flags = Get16(b + flagsAt);
  out.label.assign(b + flagsAt + 2, b + n);
}

bool LabelLog::KeyOfName(const std::string& name, std::uint64_t created, std::string& key) const {
  if (damaged_ || namesUsed_ == 0) return false;
  std::uint32_t at = NameAt(name.data(), name.size());
  if (!at) return false;
  const std::uint8_t* r = body_.data() + at - 1;
  std::size_t keyLen = KeyLength(r);
  const char* k = KeyText(r);
  if (keyLen != kFileIdentitySize || CreatedOf(k) != created) return false;
  // Only while that record is its key's label in force (not replaced under another name, nor
  // dropped).
  std::size_t slot = FindSlot(KeyHash(k, keyLen), k, keyLen);
  if (slot == table_.size() || table_[slot].at != at) return false;
  key.assign(k, keyLen);
  return true;
}

bool LabelLog::AnyMadeAt(std::uint64_t created) const {
  if (damaged_) return true;
  if (madeUsed_ == 0) return false;
  std::size_t mask = made_.size() - 1;
  for (std::size_t i = Home(created, mask); made_[i].used; i = (i + 1) & mask)
    if (made_[i].created == created) return made_[i].count != 0;
  return false;
}

void LabelLog::GrowNames(std::size_t count) {
  GrowTable(
      names_, count, [](const NameSlot& n) { return n.at != 0; },
      [](const NameSlot& n) { return n.hash; });
}

// The slot of name, or the free slot that ends the run it would be in.
std::size_t LabelLog::NameSlotOf(std::uint64_t hash, const char* name, std::size_t length) const {
  std::size_t mask = names_.size() - 1;
  std::size_t i = Home(hash, mask);
  for (; names_[i].at; i = (i + 1) & mask) {
    if (names_[i].hash != hash) continue;
    std::size_t n = 0;
    const char* known = SetRecordName(body_.data() + names_[i].at - 1, n);
    if (n == length && std::memcmp(known, name, n) == 0) break;
  }
  return i;
}

void LabelLog::PutName(std::uint64_t hash, const std::uint8_t* name, std::size_t length,
                       std::uint32_t at) {
  GrowNames(namesUsed_ + 1);
  NameSlot& n = names_[NameSlotOf(hash, reinterpret_cast<const char*>(name), length)];
  if (!n.at)
    ++namesUsed_;
  else if (n.at > at)
    return;  // a later record holds the name already (records come in any order)
  n = NameSlot{hash, at};
}

std::uint32_t LabelLog::NameAt(const char* name, std::size_t length) const {
  return names_[NameSlotOf(NameHash(name, length), name, length)].at;
}

void LabelLog::CountMade(std::uint64_t created, int delta) {
  GrowTable(
      made_, madeUsed_ + 1, [](const MadeSlot& m) { return m.used; },
      [](const MadeSlot& m) { return m.created; });
  std::size_t mask = made_.size() - 1;
  std::size_t i = Home(created, mask);
  while (made_[i].used && made_[i].created != created) i = (i + 1) & mask;
  if (!made_[i].used) {
    if (delta < 0) return;
    made_[i] = MadeSlot{created, 0, true};
    ++madeUsed_;
  }
  made_[i].count = static_cast<std::uint32_t>(static_cast<int>(made_[i].count) + delta);
}

std::vector<LabelEntry> LabelLog::Entries() const {
  std::vector<std::uint64_t> ats;
  if (!damaged_)
    for (const Slot& s : table_)
      if (s.at && !s.bad) ats.push_back(s.at - 1);
  std::sort(ats.begin(), ats.end());
  std::vector<LabelEntry> out(ats.size());
  for (std::size_t i = 0; i < ats.size(); ++i) EntryAt(ats[i], out[i]);
  return out;
}

Bytes LabelLog::Rewritten(std::uint64_t id, const Bytes& last, const Keep& keep) const {
  // The key of the record to end with: its earlier label is left out.
  std::uint64_t skip = 0;
  bool setLast = false;
  if (last.size() >= kRecordHead + 3) {
    std::size_t keyLen = KeyLength(last.data());
    if (kRecordHead + 3 + keyLen <= last.size()) {
      const char* key = KeyText(last.data());
      std::size_t slot = used_ ? FindSlot(KeyHash(key, keyLen), key, keyLen) : table_.size();
      if (slot != table_.size()) skip = table_[slot].at;
      setLast = last[kRecordHead] == kOpSet;
    }
  }
  Bytes out = LabelLogHeader(id, version_);
  out.reserve(out.size() + live_ + last.size());
  // In the order of the records, so that the file reads the same way each time.
  std::vector<std::uint64_t> ats;
  ats.reserve(used_);
  for (const Slot& s : table_)
    if (s.at && s.at != skip) ats.push_back(s.at - 1);
  std::sort(ats.begin(), ats.end());
  for (std::uint64_t at : ats) {
    if (keep) {
      const std::uint8_t* r = body_.data() + at;
      std::string key(KeyText(r), KeyLength(r)), name = key;
      if (version_ != kLabelLogPathVersion) {
        const std::uint8_t* b = r + kRecordHead;
        name.assign(reinterpret_cast<const char*>(b + 5 + key.size()), Get16(b + 3 + key.size()));
      }
      if (!keep(key, name)) continue;
    }
    std::uint64_t n = kRecordHead + Get32(body_.data() + at);
    out.insert(out.end(), body_.begin() + static_cast<std::ptrdiff_t>(at),
               body_.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  if (setLast) out.insert(out.end(), last.begin(), last.end());
  return out;
}

}  // namespace kstore
