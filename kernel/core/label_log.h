// The label log (labels.ksv): every file label of a store in one file. Each process reads it
// once, then looks labels up in memory and reads only what was appended since; a label write
// appends one record. Pure code (the Win32 shell is dll/label_log_file.cpp); layout table in
// kernel/README.md.
//
// Header: offset size  field
//         0      4     magic "KSVS"
//         4      2     format version 4 (3: the label log keyed by path, read to be taken in)
//         6      2     kind 4 (labels)
//         8      8     log id: a new one each time the log is written anew
//         16     4     CRC-32 (IEEE) of bytes 0..15
//         20     4     zero
// A log holds at most 1 GiB (kLabelLogMax). Records, one after another from offset 24:
//         0      4     body length n (4 to 131,072)
//         4      4     CRC-32 of the length field and the body
//         8      n     body: op (1 set, 2 drop), key (16-bit length, bytes, 1 to 1,024: the
//                      file's identity, FileIdentityKey); a set record then holds the file's
//                      name (16-bit length, text, 0 to 1,024 characters), flags (2) and the
//                      label (the rest). Version 3 keyed by the upper-cased path, without name.
// A later record of a key replaces the earlier one. The last record may be cut short (a writer
// killed while appending, or zeros after a power loss): that tail is not part of the log and
// the next writer cuts it off. A whole record that fails its checksum, a length out of range, or
// a body without a key or with an unknown op makes the log damaged. A set record whose label is
// not a valid label damages the label of its key only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_policy.h"
#include "store_codec.h"

namespace kstore {

constexpr std::size_t kLabelLogHeaderSize = 24;
constexpr std::uint16_t kLabelLogVersion = 4;
constexpr std::uint16_t kLabelLogPathVersion = 3;  // keyed by the path text: taken in, not written
constexpr std::size_t kLabelRecordMax = 1 << 17;
constexpr std::size_t kLabelKeyMax = 1024;
constexpr std::uint64_t kLabelLogMax = 1ull << 30;

// A file's identity as a label key: volume serial (4), file index (8) and creation time (8, in
// 100 ns units), little-endian. The creation time tells a file from a later one that got the
// same index (file systems reuse an index as soon as its file is gone); it survives renames.
constexpr std::size_t kFileIdentitySize = 20;
std::string FileIdentityKey(std::uint32_t volume, std::uint64_t index, std::uint64_t created);
// Whether the file of identity now is the file labelled under identity labelled: the same
// volume and index, and a creation time not later. Wine gives the earlier of a file's birth and
// its last write as its creation time, so a last-write time set back moves it back; a later file
// that got the index was made after the labelled one. (A later file whose last-write time is set
// before the labelled file's birth, as an archive extracted onto the freed index would, cannot be
// told from it.) Other keys: equal.
bool SameFileMadeAt(const std::string& labelled, const std::string& now);
// The parts of an identity key; false when key is not one.
bool ReadFileIdentityKey(const std::string& key, std::uint32_t& volume, std::uint64_t& index,
                         std::uint64_t& created);

Bytes LabelLogHeader(std::uint64_t id, std::uint16_t version = kLabelLogVersion);
// The id of a log whose first bytes are file (at least the header); false when they are not
// the header of a label log of this version or of version 3 (version, when given, receives it).
bool ReadLabelLogHeader(const std::uint8_t* file, std::size_t size, std::uint64_t& id,
                        std::uint16_t* version = nullptr);

// Records of this version; a set record of version 3 (the key, no name) for tests of the
// taking in of old logs.
Bytes LabelSetRecord(const LabelEntry& e, std::uint16_t version = kLabelLogVersion);
Bytes LabelDropRecord(const std::string& key);

class LabelLog {
 public:
  enum class Scan { Whole, TornTail, Damaged };
  enum class Found { None, Label, Damaged };

  // An empty log of id and format version: end() is the header's size.
  void Reset(std::uint64_t id, std::uint16_t version = kLabelLogVersion);
  // Takes the bytes of the file from end() on: every whole record is applied; a record cut
  // short at the end is left out (end() stays before it, so it can be read again once whole).
  // Once damaged, the log stays so until Reset.
  Scan Append(const std::uint8_t* bytes, std::size_t size);
  Scan Append(const Bytes& b) { return Append(b.data(), b.size()); }
  // The same, taking the bytes over (without a copy when the log holds no record yet).
  Scan Append(Bytes&& b);

  // The label of key in force: its entry in out (Label), None, or Damaged (the log, or this
  // key's label). A label of a version 3 log has its key as its name. Identity keys are found
  // by their volume and index: out.key holds the creation time recorded (SameFileMadeAt).
  Found Find(const std::string& key, LabelEntry& out) const;
  // Every valid label in force, in the order of their records.
  std::vector<LabelEntry> Entries() const;
  // The key of the label in force last written under name, when that key's creation time is
  // created (FileIdentityKey): the file name reaches now was made at the same moment as the
  // labelled file. False when there is none (the caller asks the file for its identity).
  bool KeyOfName(const std::string& name, std::uint64_t created, std::string& key) const;
  // Whether a label in force (or a damaged log) may belong to a file made at created: when
  // not, a file of that creation time has no label, whatever its identity.
  bool AnyMadeAt(std::uint64_t created) const;

  std::uint64_t id() const { return id_; }
  std::uint16_t version() const { return version_; }
  // The file offset just past the last whole record.
  std::uint64_t end() const { return kLabelLogHeaderSize + body_.size(); }
  bool damaged() const { return damaged_; }
  // Labels in force (damaged ones included) and the bytes of their records.
  std::size_t count() const { return used_; }
  std::uint64_t liveBytes() const { return live_; }
  // The log written anew under id (of this log's version): the header and one set record per
  // label in force, except those keep refuses (stale labels: their files are gone); with last
  // (a record, as LabelSetRecord or LabelDropRecord give it), as if it had been appended first.
  using Keep = std::function<bool(const std::string& key, const std::string& name)>;
  Bytes Rewritten(std::uint64_t id, const Bytes& last = {}, const Keep& keep = {}) const;

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t at = 0;   // offset of the record in body_ plus one; 0: empty
    std::uint32_t bad = 0;  // the record's label is not a valid label
  };
  std::size_t Probe(std::uint64_t hash, const char* key, std::size_t keyLen) const;
  std::size_t FindSlot(std::uint64_t hash, const char* key, std::size_t keyLen) const;
  // Reads the records of body_ from base on into the index (Append).
  Scan Take(std::size_t base);
  void Put(std::uint64_t hash, const char* key, std::size_t keyLen, std::uint32_t at,
           std::uint32_t size, bool bad, std::uint64_t created);
  void Grow(std::size_t labels);  // a table with room for that many labels
  void Erase(std::size_t slot);
  std::uint64_t RecordSize(std::uint64_t at) const;
  // The entry of the whole set record at body_ offset at.
  void EntryAt(std::uint64_t at, LabelEntry& out) const;

  std::uint64_t id_ = 0;
  std::uint16_t version_ = kLabelLogVersion;
  Bytes body_;               // the whole records read, as in the file
  std::vector<Slot> table_;  // open addressing, linear probing, a power of two in size
  // The names of set records: name -> its last set record (the text compared in place), and
  // creation time -> labels in force; open addressing as table_, so that taking in a log
  // allocates nothing per label.
  struct NameSlot {
    std::uint64_t hash = 0;
    std::uint32_t at = 0;  // offset of the set record in body_ plus one; 0: empty
  };
  struct MadeSlot {
    std::uint64_t created = 0;
    std::uint32_t count = 0;  // labels in force of that creation time (a slot once used stays)
    bool used = false;
  };
  void GrowNames(std::size_t count);  // a name table with room for that many names
  void PutName(std::uint64_t hash, const std::uint8_t* name, std::size_t length, std::uint32_t at);
  std::size_t NameSlotOf(std::uint64_t hash, const char* name, std::size_t length) const;
  std::uint32_t NameAt(const char* name, std::size_t length) const;  // 0 when unknown
  void CountMade(std::uint64_t created, int delta);
  std::vector<NameSlot> names_;
  std::size_t namesUsed_ = 0;
  std::vector<MadeSlot> made_;
  std::size_t madeUsed_ = 0;
  std::size_t used_ = 0;
  std::uint64_t live_ = 0;
  bool damaged_ = false;
};

}  // namespace kstore
