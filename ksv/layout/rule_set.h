// Binary rule sets for new files and file protection labels: the kernel's byte layouts, shared
// by the kernel stand-in and the programs. Pure code: no <windows.h>. Every number is
// little-endian; every field is read and written one by one, never by copying a struct.
//
// New-file rule set (also the rule set of a directory):
//
//   offset  size  meaning
//   0       2     total length in bytes, this header included (4 when empty)
//   2       2     number of object entries
//   4       ...   object entries, one after another, exactly filling the total length
//
//   Object entry:
//   0       2     entry length in bytes = 18 + 6 x users
//   2       1     length of the object name (0..12, the NUL not counted)
//   3       13    object name (a name pattern of at most 12 characters), NUL-terminated;
//                 bytes after the NUL are written as zero and ignored on reading
//   16      2     number of user records
//   18      6 x n user records: 4 UUID, 2 rights mask
//
//   User records of an entry are kept in descending UUID order (UUIDs compared unsigned).
//   A new entry with its first user is 24 bytes.
//
// File protection label:
//
//   offset  size  meaning
//   0       2     total length in bytes
//   2       2     length C of the capabilities area
//   4       C     capabilities area, kept as read (see below)
//   4 + C   ...   rights records of 8 bytes: 4 UUID, 2 privileged rights mask, 2 user mask;
//                 a 2-byte check word follows every 16th record and the last record
//
//   The record area therefore holds 8 x n + 2 x ceil(n / 16) bytes for n records; any other
//   size is damage. Rights records are kept in descending UUID order; a record whose two
//   masks are both 0 is dropped when the label is rebuilt. A file without a label reads as
//   the empty label: length 6, C = 2, two zero capability bytes, no records.
//
//   Capabilities area: entries of 6 bytes (4 UUID, 2 flags word) followed by 2 trailing bytes,
//   so it holds (C - 2) / 6 entries. The first entry whose flags have none of the bits 0x0007
//   set names the file's owner. Programs keep the area byte for byte.
//
//   Check word of a group of records: the 16-bit wrapping sum of the bytes of its records.
//   The reader keeps the words it found (CheckWordsMatch compares them); the writer always
//   writes the words of the records it writes.
//
// Version rule: these layouts carry no version field; a reader accepts exactly the layouts
// above and reports anything else as damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ksvlayout {

constexpr std::size_t kRuleSetHeaderSize = 4;
constexpr std::size_t kRuleEntryHeaderSize = 18;
constexpr std::size_t kRuleUserRecordSize = 6;
constexpr std::size_t kRuleNameField = 13;
constexpr std::size_t kRuleNameMax = 12;
constexpr std::size_t kLabelHeaderSize = 4;
constexpr std::size_t kLabelRecordSize = 8;
constexpr std::size_t kLabelRecordsPerCheck = 16;
constexpr std::size_t kLabelCapEntrySize = 6;
constexpr std::size_t kMaxLayoutLength = 0xFFFF;  // a 16-bit total length

struct RuleUser {
  std::uint32_t uuid = 0;
  std::uint16_t mask = 0;
  bool operator==(const RuleUser& o) const { return uuid == o.uuid && mask == o.mask; }
};

struct RuleEntry {
  std::string name;  // at most 12 characters, no NUL
  std::vector<RuleUser> users;
  bool operator==(const RuleEntry& o) const { return name == o.name && users == o.users; }
};

struct RuleSet {
  std::vector<RuleEntry> entries;
  bool operator==(const RuleSet& o) const { return entries == o.entries; }
};

struct LabelRecord {
  std::uint32_t uuid = 0;
  std::uint16_t privMask = 0;
  std::uint16_t userMask = 0;
  bool operator==(const LabelRecord& o) const {
    return uuid == o.uuid && privMask == o.privMask && userMask == o.userMask;
  }
};

struct Label {
  std::vector<std::uint8_t> capabilities;  // kept as read
  std::vector<LabelRecord> records;
  std::vector<std::uint16_t> checkWords;  // as read; ignored by the writer
};

enum class LayoutResult {
  kOk,
  kDamaged,   // a length, count or text that does not fit the declared lengths
  kTooLarge,  // the result would be longer than the limit given
  kBadName,   // an object name that cannot be stored (empty, too long, holds a NUL)
  kNotFound,  // no entry for that object
};

// ---- new-file rule sets ----

// Reads a rule set from the first `size` bytes of `data`; bytes after the declared total
// length are ignored. kDamaged when any length or count disagrees with the bytes.
LayoutResult ReadRuleSet(const std::uint8_t* data, std::size_t size, RuleSet& out);
inline LayoutResult ReadRuleSet(const std::vector<std::uint8_t>& bytes, RuleSet& out) {
  return ReadRuleSet(bytes.data(), bytes.size(), out);
}
// Length of the encoded set in bytes.
std::size_t RuleSetSize(const RuleSet& set);
// Encodes the set. kBadName for a name that does not fit its field, kTooLarge when the set is
// longer than 0xFFFF bytes; `out` is then left empty.
LayoutResult WriteRuleSet(const RuleSet& set, std::vector<std::uint8_t>& out);

// The entry whose name equals `name` exactly, or nullptr.
RuleEntry* FindEntry(RuleSet& set, const std::string& name);
// Sets the mask of `uuid` in the entry of `name`: an existing record gets the new mask, a new
// record goes in descending UUID order, a missing entry is appended. kTooLarge (set unchanged)
// when the result would be longer than maxLength; kBadName for a name that cannot be stored.
LayoutResult SetUserRights(RuleSet& set, const std::string& name, std::uint32_t uuid,
                           std::uint16_t mask, std::size_t maxLength);
// Removes `uuid` from the entry of `name` (a user not present is ignored); the entry goes when
// its last user goes. kNotFound when there is no entry of that name.
LayoutResult RemoveUser(RuleSet& set, const std::string& name, std::uint32_t uuid);

// A rule set changed user by user (the lines of a batch): entries are found by name and users
// by UUID through indexes and the length is kept as it changes, so a change costs about
// log n and a batch costs in proportion to its users. Gives the same set as SetUserRights and
// RemoveUser would, change by change.
class RuleSetMerge {
 public:
  explicit RuleSetMerge(RuleSet set);
  bool HasEntry(const std::string& name) const { return live_.count(name) != 0; }
  LayoutResult SetUserRights(const std::string& name, std::uint32_t uuid, std::uint16_t mask,
                             std::size_t maxLength);
  LayoutResult RemoveUser(const std::string& name, std::uint32_t uuid);
  std::size_t Size() const { return size_; }  // RuleSetSize of the set as it stands
  RuleSet Take();                             // the set; the merge is empty afterwards

 private:
  struct Entry {
    std::string name;
    std::map<std::uint32_t, std::uint16_t, std::greater<std::uint32_t>> users;
    bool gone = false;  // its last user was removed
  };
  std::vector<Entry> entries_;                         // in stored order
  std::unordered_map<std::string, std::size_t> live_;  // name -> its entry
  std::size_t size_ = kRuleSetHeaderSize;
};

// ---- file protection labels ----

// The label a file without one reads as.
Label EmptyLabel();
LayoutResult ReadLabel(const std::uint8_t* data, std::size_t size, Label& out);
// True when ReadLabel would read the label: its lengths agree with its bytes (nothing is copied).
bool LabelLayoutOk(const std::uint8_t* data, std::size_t size);
// A label read in place, as ReadLabel reads it, without copying: for the look-ups that only ask
// what its records and its owner are.
struct LabelView {
  const std::uint8_t* caps = nullptr;  // the capabilities area
  std::size_t capLength = 0;
  const std::uint8_t* area = nullptr;  // the records, with a check word after each 16
  std::size_t count = 0;
  LabelRecord Record(std::size_t i) const;
  // As LabelOwner.
  std::optional<std::uint32_t> Owner() const;
};
// False when ReadLabel would refuse the label.
bool ViewLabel(const std::uint8_t* data, std::size_t size, LabelView& out);
inline LayoutResult ReadLabel(const std::vector<std::uint8_t>& bytes, Label& out) {
  return ReadLabel(bytes.data(), bytes.size(), out);
}
std::size_t LabelSize(const Label& label);
// Encodes the label with fresh check words. kTooLarge when longer than 0xFFFF bytes.
LayoutResult WriteLabel(const Label& label, std::vector<std::uint8_t>& out);
// The check word of `count` records starting at records[first].
std::uint16_t LabelCheckWord(const std::vector<LabelRecord>& records, std::size_t first,
                             std::size_t count);
// True when the check words kept by ReadLabel are those of its records.
bool CheckWordsMatch(const Label& label);

// Sets one class's mask of `uuid` (adding the record in descending UUID order when missing).
void SetLabelRights(Label& label, std::uint32_t uuid, bool privileged, std::uint16_t mask);
// Drops the records whose two masks are 0 and sorts the rest by descending UUID.
void RebuildLabel(Label& label);

// Capabilities area entries (see the layout above).
struct CapabilityEntry {
  std::uint32_t uuid = 0;
  std::uint16_t flags = 0;
};
std::vector<CapabilityEntry> CapabilityEntries(const Label& label);
// The first entry whose flags have none of the bits 0x0007: the owner. nullopt when none.
std::optional<std::uint32_t> LabelOwner(const Label& label);
// A capabilities area holding these entries and two zero trailing bytes.
std::vector<std::uint8_t> MakeCapabilities(const std::vector<CapabilityEntry>& entries);

}  // namespace ksvlayout
