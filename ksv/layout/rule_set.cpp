// Readers and writers of the new-file rule set and of the file protection label. The layouts
// are tabled in rule_set.h; both are read through the byte toolkit's reader, whose failure flag
// sticks, so every field is read and the result is tested once per record.
#include "rule_set.h"

#include <algorithm>

#include "byte_io.h"

namespace ksvlayout {
namespace {

// Converts new-file rule sets and file protection labels between their byte layouts and editable
// structures, and changes the rights held in them. Readers check the declared lengths against the
// bytes and fill the result only on success; writers compute the total size first and refuse what
// is too large. Rule sets can be edited directly or through RuleSetMerge, which keeps an index by
// name and a running size until Take hands back a plain set. Labels can be copied out with
// ReadLabel or inspected in place through LabelView. Check words are stored as read, compared only
// by CheckWordsMatch, and computed afresh by WriteLabel.
bool NameStorable(const std::string& name) {
  return !name.empty() && name.size() <= kRuleNameMax && name.find('\0') == std::string::npos;
}

std::size_t EntrySize(std::size_t users) {
  return kRuleEntryHeaderSize + kRuleUserRecordSize * users;
}

// Rounds up, since a last, partly filled group has a check word too: with 16 records per word, 0
// records need 0 words, 16 need 1 and 17 need 2.
std::size_t CheckWordCount(std::size_t records) {
  return (records + kLabelRecordsPerCheck - 1) / kLabelRecordsPerCheck;
}

}  // namespace

// ---- new-file rule sets ----

LayoutResult ReadRuleSet(const std::uint8_t* data, std::size_t size, RuleSet& out) {
  // Cleared first and assigned only at the end, so a damaged set leaves out empty rather than half
  // read.
  out.entries.clear();
  ByteReader head(data, size);
  std::uint16_t total = head.U16();
  std::uint16_t count = head.U16();
  // total may be smaller than size; bytes past the declared total are ignored. It must cover at
  // least the header, or the subtraction that sizes the second reader would wrap.
  if (head.failed() || total < kRuleSetHeaderSize || total > size) return LayoutResult::kDamaged;
  // Entries are read only within the declared total length.
  ByteReader r(data + kRuleSetHeaderSize, total - kRuleSetHeaderSize);
  RuleSet set;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::size_t start = r.pos();
    std::uint16_t length = r.U16();
    std::uint8_t nameLength = r.U8();
    const std::uint8_t* name = r.Take(kRuleNameField);
    std::uint16_t users = r.U16();
    // The order matters: the failure test comes before name is used, and the exact match with
    // EntrySize ensures that length is at least the header size before it is subtracted. Comparing
    // the user records with r.left() here also keeps a false count from driving the reserve and
    // the loop below.
    if (r.failed() || length != EntrySize(users) || nameLength > kRuleNameMax ||
        length - kRuleEntryHeaderSize > r.left())
      return LayoutResult::kDamaged;
    for (std::size_t k = 0; k < nameLength; ++k)
      if (name[k] == 0) return LayoutResult::kDamaged;
    // A name must be non-empty and have a zero right after its stated length. The loop above
    // refuses zeros inside it, so length byte and terminator agree. Padding after the terminator
    // is not examined.
    if (name[nameLength] != 0 || nameLength == 0) return LayoutResult::kDamaged;
    RuleEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(name), nameLength);
    entry.users.reserve(users);
    for (std::uint16_t u = 0; u < users; ++u) {
      RuleUser user;
      user.uuid = r.U32();
      user.mask = r.U16();
      entry.users.push_back(user);
    }
    if (r.failed() || r.pos() - start != length) return LayoutResult::kDamaged;
    set.entries.push_back(std::move(entry));
  }
  if (r.left() != 0) return LayoutResult::kDamaged;  // bytes the count does not account for
  out = std::move(set);
  return LayoutResult::kOk;
}

std::size_t RuleSetSize(const RuleSet& set) {
  std::size_t n = kRuleSetHeaderSize;
  for (const RuleEntry& e : set.entries) n += EntrySize(e.users.size());
  return n;
}

LayoutResult WriteRuleSet(const RuleSet& set, std::vector<std::uint8_t>& out) {
  out.clear();
  std::size_t total = RuleSetSize(set);
  // Tested before anything is appended and before the sizes are cast to 16 bits. Any refusal, here
  // or for a name, leaves out empty.
  if (total > kMaxLayoutLength || set.entries.size() > 0xFFFF) return LayoutResult::kTooLarge;
  for (const RuleEntry& e : set.entries)
    if (!NameStorable(e.name)) return LayoutResult::kBadName;
  out.reserve(total);
  Append16(out, std::uint16_t(total));
  Append16(out, std::uint16_t(set.entries.size()));
  for (const RuleEntry& e : set.entries) {
    Append16(out, std::uint16_t(EntrySize(e.users.size())));
    out.push_back(std::uint8_t(e.name.size()));
    // The name field has a fixed width; filling it with zeros also supplies the terminator that
    // ReadRuleSet insists on.
    for (std::size_t k = 0; k < kRuleNameField; ++k)
      out.push_back(k < e.name.size() ? std::uint8_t(e.name[k]) : 0);
    Append16(out, std::uint16_t(e.users.size()));
    for (const RuleUser& u : e.users) {
      Append32(out, u.uuid);
      Append16(out, u.mask);
    }
  }
  return LayoutResult::kOk;
}

RuleEntry* FindEntry(RuleSet& set, const std::string& name) {
  for (RuleEntry& e : set.entries)
    if (e.name == name) return &e;
  return nullptr;
}

// Replacing the mask of a user already listed adds no bytes, so it succeeds whatever maxLength is.
// Only an addition is measured against the limits.
LayoutResult SetUserRights(RuleSet& set, const std::string& name, std::uint32_t uuid,
                           std::uint16_t mask, std::size_t maxLength) {
  if (!NameStorable(name)) return LayoutResult::kBadName;
  RuleEntry* entry = FindEntry(set, name);
  if (entry) {
    for (RuleUser& u : entry->users)
      if (u.uuid == uuid) {
        u.mask = mask;
        return LayoutResult::kOk;
      }
  }
  // A known name grows by one user record, a new name by an entry header plus one record. The
  // check precedes the push_back, so a refusal leaves no empty entry behind.
  std::size_t grown = RuleSetSize(set) + (entry ? kRuleUserRecordSize : EntrySize(1));
  if (grown > maxLength || grown > kMaxLayoutLength) return LayoutResult::kTooLarge;
  if (!entry) {
    set.entries.push_back(RuleEntry{name, {}});
    // Taken after the push_back, which may move the entries to new storage.
    entry = &set.entries.back();
  }
  // Inserts before the first smaller UUID, which keeps a descending list descending: 6 added to 9,
  // 5, 2 goes before 5. The list is not sorted here, so it must already be in order.
  auto at = std::find_if(entry->users.begin(), entry->users.end(),
                         [uuid](const RuleUser& u) { return u.uuid < uuid; });
  entry->users.insert(at, RuleUser{uuid, mask});
  return LayoutResult::kOk;
}

// Returns kOk for a known name even if the user was not listed; kNotFound means the name is
// missing. Only the first entry with that name is changed.
LayoutResult RemoveUser(RuleSet& set, const std::string& name, std::uint32_t uuid) {
  for (auto e = set.entries.begin(); e != set.entries.end(); ++e) {
    if (e->name != name) continue;
    e->users.erase(std::remove_if(e->users.begin(), e->users.end(),
                                  [uuid](const RuleUser& u) { return u.uuid == uuid; }),
                   e->users.end());
    // An entry without users is dropped altogether. The erase invalidates e, so the function must
    // return without advancing the loop.
    if (e->users.empty()) set.entries.erase(e);
    return LayoutResult::kOk;
  }
  return LayoutResult::kNotFound;
}

RuleSetMerge::RuleSetMerge(RuleSet set) {
  for (RuleEntry& e : set.entries) {
    Entry entry;
    entry.name = std::move(e.name);
    for (const RuleUser& u : e.users) entry.users.emplace(u.uuid, u.mask);
    // Counted from entry.users, the container Take will write out, and not from the incoming list,
    // so the running size follows what is really kept.
    size_ += EntrySize(entry.users.size());
    // Must come before the push_back, which moves the name away and changes entries_.size(), the
    // index recorded here. For a repeated name the first entry stays the one found, as with
    // FindEntry.
    live_.emplace(entry.name, entries_.size());
    entries_.push_back(std::move(entry));
  }
}

LayoutResult RuleSetMerge::SetUserRights(const std::string& name, std::uint32_t uuid,
                                         std::uint16_t mask, std::size_t maxLength) {
  if (!NameStorable(name)) return LayoutResult::kBadName;
  auto found = live_.find(name);
  Entry* entry = found == live_.end() ? nullptr : &entries_[found->second];
  if (entry) {
    auto u = entry->users.find(uuid);
    if (u != entry->users.end()) {
      u->second = mask;
      return LayoutResult::kOk;
    }
  }
  // size_ stands in for the walk that RuleSetSize makes over the whole set, so every path that
  // adds or removes must adjust it. It is updated only once the addition has been made.
  std::size_t grown = size_ + (entry ? kRuleUserRecordSize : EntrySize(1));
  if (grown > maxLength || grown > kMaxLayoutLength) return LayoutResult::kTooLarge;
  if (!entry) {
    live_[name] = entries_.size();
    entries_.push_back(Entry{name, {}, false});
    entry = &entries_.back();
  }
  entry->users.emplace(uuid, mask);
  size_ = grown;
  return LayoutResult::kOk;
}

LayoutResult RuleSetMerge::RemoveUser(const std::string& name, std::uint32_t uuid) {
  auto found = live_.find(name);
  if (found == live_.end()) return LayoutResult::kNotFound;
  Entry& entry = entries_[found->second];
  if (entry.users.erase(uuid)) size_ -= kRuleUserRecordSize;
  if (entry.users.empty()) {
    // The entry is marked and not erased, because live_ holds positions in entries_ and an erase
    // would shift the later ones. Its user records are already subtracted, so only the header
    // size, EntrySize(0), remains to go. Adding the name again creates a new entry at the end.
    entry.gone = true;
    size_ -= EntrySize(0);
    live_.erase(found);
  }
  return LayoutResult::kOk;
}

// Moves the names out, skips the removed entries and keeps the order of the others. The merge is
// then reset to an empty set whose size is the bare header, so it can be used again.
RuleSet RuleSetMerge::Take() {
  RuleSet set;
  for (Entry& e : entries_) {
    if (e.gone) continue;
    RuleEntry out{std::move(e.name), {}};
    out.users.reserve(e.users.size());
    for (const auto& [uuid, mask] : e.users) out.users.push_back(RuleUser{uuid, mask});
    set.entries.push_back(std::move(out));
  }
  entries_.clear();
  live_.clear();
  size_ = kRuleSetHeaderSize;
  return set;
}

// ---- file protection labels ----

Label EmptyLabel() {
  Label l;
  // Two zero bytes are the closing word alone, the same bytes that MakeCapabilities gives for an
  // empty list.
  l.capabilities.assign(2, 0);
  return l;
}

namespace {

// The number of records of a label whose lengths agree with its bytes; false when they do not.
bool LabelRecordCount(const std::uint8_t* data, std::size_t size, std::size_t& n) {
  if (size < kLabelHeaderSize) return false;
  std::uint16_t total = Get16(data);
  std::uint16_t capLength = Get16(data + 2);
  if (total < kLabelHeaderSize || total > size || capLength > total - kLabelHeaderSize)
    return false;
  // Solve 8n + 2 ceil(n/16) = the bytes after the capabilities; groups of 16 records take 130.
  std::size_t area = total - kLabelHeaderSize - capLength;
  std::size_t groups = area / (kLabelRecordsPerCheck * kLabelRecordSize + 2);
  std::size_t rest = area - groups * (kLabelRecordsPerCheck * kLabelRecordSize + 2);
  n = groups * kLabelRecordsPerCheck;
  if (rest != 0) {
    if (rest < kLabelRecordSize + 2 || (rest - 2) % kLabelRecordSize != 0) return false;
    n += (rest - 2) / kLabelRecordSize;
  }
  return true;
}

}  // namespace

// Tests the lengths only; the check words are not compared with the records.
bool LabelLayoutOk(const std::uint8_t* data, std::size_t size) {
  std::size_t n;
  return LabelRecordCount(data, size, n);
}

// The view points into data and copies nothing, so those bytes must outlive it. out is unchanged
// on failure.
bool ViewLabel(const std::uint8_t* data, std::size_t size, LabelView& out) {
  std::size_t n;
  if (!LabelRecordCount(data, size, n)) return false;
  out.capLength = Get16(data + 2);
  out.caps = data + kLabelHeaderSize;
  out.area = out.caps + out.capLength;
  out.count = n;
  return true;
}

LabelRecord LabelView::Record(std::size_t i) const {
  const std::uint8_t* p =
      area + (i / kLabelRecordsPerCheck) * (kLabelRecordsPerCheck * kLabelRecordSize + 2) +
      (i % kLabelRecordsPerCheck) * kLabelRecordSize;
  LabelRecord r;
  r.uuid = Get32(p);
  r.privMask = Get16(p + 4);
  r.userMask = Get16(p + 6);
  return r;
}

std::optional<std::uint32_t> LabelView::Owner() const {
  if (capLength < 2) return std::nullopt;
  // The closing 2-byte word is left out of the entry count. The owner is the first entry whose low
  // three flag bits are all zero; LabelOwner applies the same rule and the two must stay in step.
  for (std::size_t i = 0; i < (capLength - 2) / kLabelCapEntrySize; ++i) {
    const std::uint8_t* e = caps + i * kLabelCapEntrySize;
    if ((Get16(e + 4) & 0x0007) == 0) return Get32(e);
  }
  return std::nullopt;
}

LayoutResult ReadLabel(const std::uint8_t* data, std::size_t size, Label& out) {
  std::size_t n;
  if (!LabelRecordCount(data, size, n)) return LayoutResult::kDamaged;
  std::uint16_t total = Get16(data);
  std::uint16_t capLength = Get16(data + 2);
  ByteReader r(data + kLabelHeaderSize, total - kLabelHeaderSize);
  const std::uint8_t* caps = r.Take(capLength);
  Label label;
  label.capabilities.assign(caps, caps + capLength);
  label.records.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    LabelRecord rec;
    rec.uuid = r.U32();
    rec.privMask = r.U16();
    rec.userMask = r.U16();
    label.records.push_back(rec);
    // A check word follows every 16th record and the last one. The single condition reads it once
    // when both hold, as at record 16 of 16.
    if ((i + 1) % kLabelRecordsPerCheck == 0 || i + 1 == n) label.checkWords.push_back(r.U16());
  }
  if (r.failed() || r.left() != 0) return LayoutResult::kDamaged;
  out = std::move(label);
  return LayoutResult::kOk;
}

std::size_t LabelSize(const Label& label) {
  return kLabelHeaderSize + label.capabilities.size() + kLabelRecordSize * label.records.size() +
         2 * CheckWordCount(label.records.size());
}

std::uint16_t LabelCheckWord(const std::vector<LabelRecord>& records, std::size_t first,
                             std::size_t count) {
  // Adds the eight bytes of each record. A record with UUID 0x0102, privMask 0x0003 and userMask
  // 0x0100 gives 2 + 1 + 3 + 0 + 0 + 1 = 7. A full group reaches at most 16 * 8 * 255 = 32640, so
  // the 16-bit result loses nothing.
  std::uint32_t sum = 0;
  for (std::size_t i = first; i < first + count && i < records.size(); ++i) {
    const LabelRecord& r = records[i];
    for (int k = 0; k < 4; ++k) sum += (r.uuid >> (8 * k)) & 0xFF;
    sum += (r.privMask & 0xFF) + (r.privMask >> 8) + (r.userMask & 0xFF) + (r.userMask >> 8);
  }
  return std::uint16_t(sum);
}

bool CheckWordsMatch(const Label& label) {
  std::size_t n = label.records.size();
  // Equal counts also guarantee that first stays below n in the loop, so n - first cannot wrap.
  // With 20 records the second word covers 4, from index 16.
  if (label.checkWords.size() != CheckWordCount(n)) return false;
  for (std::size_t g = 0; g < label.checkWords.size(); ++g) {
    std::size_t first = g * kLabelRecordsPerCheck;
    std::size_t count = std::min(kLabelRecordsPerCheck, n - first);
    if (label.checkWords[g] != LabelCheckWord(label.records, first, count)) return false;
  }
  return true;
}

LayoutResult WriteLabel(const Label& label, std::vector<std::uint8_t>& out) {
  out.clear();
  std::size_t total = LabelSize(label);
  if (total > kMaxLayoutLength) return LayoutResult::kTooLarge;
  out.reserve(total);
  Append16(out, std::uint16_t(total));
  Append16(out, std::uint16_t(label.capabilities.size()));
  out.insert(out.end(), label.capabilities.begin(), label.capabilities.end());
  std::size_t n = label.records.size();
  for (std::size_t i = 0; i < n; ++i) {
    const LabelRecord& r = label.records[i];
    Append32(out, r.uuid);
    Append16(out, r.privMask);
    Append16(out, r.userMask);
    if ((i + 1) % kLabelRecordsPerCheck == 0 || i + 1 == n) {
      // Start of the group that i closes: for i = 19 it is 16, and the word covers 4 records.
      // label.checkWords is not consulted, so edited records get matching words.
      std::size_t first = i - (i % kLabelRecordsPerCheck);
      Append16(out, LabelCheckWord(label.records, first, i + 1 - first));
    }
  }
  return LayoutResult::kOk;
}

// Changes one of the two masks and leaves the other alone. A zero mask does not remove the record,
// which is RebuildLabel's work, and label.checkWords is not refreshed. New records go in
// descending UUID order, provided the list already has it.
void SetLabelRights(Label& label, std::uint32_t uuid, bool privileged, std::uint16_t mask) {
  for (LabelRecord& r : label.records)
    if (r.uuid == uuid) {
      (privileged ? r.privMask : r.userMask) = mask;
      return;
    }
  LabelRecord rec;
  rec.uuid = uuid;
  (privileged ? rec.privMask : rec.userMask) = mask;
  auto at = std::find_if(label.records.begin(), label.records.end(),
                         [uuid](const LabelRecord& r) { return r.uuid < uuid; });
  label.records.insert(at, rec);
}

void RebuildLabel(Label& label) {
  auto& recs = label.records;
  // A record goes only when both masks are zero; one remaining right in either keeps it.
  recs.erase(
      std::remove_if(recs.begin(), recs.end(),
                     [](const LabelRecord& r) { return r.privMask == 0 && r.userMask == 0; }),
      recs.end());
  // Restores the descending order that SetLabelRights relies on for its insertions. Being stable,
  // it leaves records with equal UUIDs in their earlier order.
  std::stable_sort(recs.begin(), recs.end(),
                   [](const LabelRecord& a, const LabelRecord& b) { return a.uuid > b.uuid; });
}

std::vector<CapabilityEntry> CapabilityEntries(const Label& label) {
  std::vector<CapabilityEntry> out;
  const auto& c = label.capabilities;
  // Guards the subtraction below, which would wrap for a block shorter than the closing word.
  if (c.size() < 2) return out;
  std::size_t n = (c.size() - 2) / kLabelCapEntrySize;
  ByteReader r(c.data(), c.size());
  for (std::size_t i = 0; i < n; ++i) {
    CapabilityEntry e;
    e.uuid = r.U32();
    e.flags = r.U16();
    out.push_back(e);
  }
  return out;
}

std::optional<std::uint32_t> LabelOwner(const Label& label) {
  for (const CapabilityEntry& e : CapabilityEntries(label))
    if ((e.flags & 0x0007) == 0) return e.uuid;
  return std::nullopt;
}

std::vector<std::uint8_t> MakeCapabilities(const std::vector<CapabilityEntry>& entries) {
  std::vector<std::uint8_t> out;
  for (const CapabilityEntry& e : entries) {
    Append32(out, e.uuid);
    Append16(out, e.flags);
  }
  // The closing zero word that CapabilityEntries leaves out of its count: two entries make 14
  // bytes, and (14 - 2) / 6 gives 2 again.
  Append16(out, 0);
  return out;
}

}  // namespace ksvlayout
