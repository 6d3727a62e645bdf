// The label log (labels.ksv): every file label of a store in one file. Each process reads it
// once, then looks labels up in memory and reads only what was appended since; a label write
// appends one record. Pure code (the Win32 shell is dll/store_io.cpp); layout table in
// kernel/README.md.
//
// Header: offset size  field
//         0      4     magic "KSVS"
//         4      2     format version 3 (the label log)
//         6      2     kind 4 (labels)
//         8      8     log id: a new one each time the log is written anew
//         16     4     CRC-32 (IEEE) of bytes 0..15
//         20     4     zero
// A log holds at most 1 GiB (kLabelLogMax). Records, one after another from offset 24:
//         0      4     body length n (4 to 131,072)
//         4      4     CRC-32 of the length field and the body
//         8      n     body: op (1 set, 2 drop), key (16-bit length, text, 1 to 1,024
//                      characters); a set record then holds flags (2) and the label (the rest)
// A later record of a key replaces the earlier one. The last record may be cut short (a writer
// killed while appending, or zeros after a power loss): that tail is not part of the log and
// the next writer cuts it off. A whole record that fails its checksum, a length out of range, or
// a body without a key or with an unknown op makes the log damaged. A set record whose label is
// not a valid label damages the label of its key only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_policy.h"
#include "store_codec.h"

namespace kstore {

constexpr std::size_t kLabelLogHeaderSize = 24;
constexpr std::uint16_t kLabelLogVersion = 3;
constexpr std::size_t kLabelRecordMax = 1 << 17;
constexpr std::size_t kLabelKeyMax = 1024;
constexpr std::uint64_t kLabelLogMax = 1ull << 30;

Bytes LabelLogHeader(std::uint64_t id);
// The id of a log whose first bytes are file (at least the header); false when they are not
// the header of a label log.
bool ReadLabelLogHeader(const std::uint8_t* file, std::size_t size, std::uint64_t& id);

Bytes LabelSetRecord(const LabelEntry& e);
Bytes LabelDropRecord(const std::string& key);

class LabelLog {
 public:
  enum class Scan { Whole, TornTail, Damaged };
  enum class Found { None, Label, Damaged };

  // An empty log of id: end() is the header's size.
  void Reset(std::uint64_t id);
  // Takes the bytes of the file from end() on: every whole record is applied; a record cut
  // short at the end is left out (end() stays before it, so it can be read again once whole).
  // Once damaged, the log stays so until Reset.
  Scan Append(const std::uint8_t* bytes, std::size_t size);
  Scan Append(const Bytes& b) { return Append(b.data(), b.size()); }

  // The label of key in force: its entry in out (Label), None, or Damaged (the log, or this
  // key's label).
  Found Find(const std::string& key, LabelEntry& out) const;

  std::uint64_t id() const { return id_; }
  // The file offset just past the last whole record.
  std::uint64_t end() const { return kLabelLogHeaderSize + body_.size(); }
  bool damaged() const { return damaged_; }
  // Labels in force (damaged ones included) and the bytes of their records.
  std::size_t count() const { return used_; }
  std::uint64_t liveBytes() const { return live_; }
  // The log written anew under id: the header and one set record per label in force; with
  // last (a record, as LabelSetRecord or LabelDropRecord give it), as if it had been
  // appended first.
  Bytes Rewritten(std::uint64_t id, const Bytes& last = {}) const;

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t at = 0;   // offset of the record in body_ plus one; 0: empty
    std::uint32_t bad = 0;  // the record's label is not a valid label
  };
  std::size_t Probe(std::uint64_t hash, const char* key, std::size_t keyLen) const;
  std::size_t FindSlot(std::uint64_t hash, const char* key, std::size_t keyLen) const;
  void Put(std::uint64_t hash, const char* key, std::size_t keyLen, std::uint32_t at,
           std::uint32_t size, bool bad);
  void Grow(std::size_t labels);  // a table with room for that many labels
  void Erase(std::size_t slot);
  std::uint64_t RecordSize(std::uint64_t at) const;

  std::uint64_t id_ = 0;
  Bytes body_;               // the whole records read, as in the file
  std::vector<Slot> table_;  // open addressing, linear probing, a power of two in size
  std::size_t used_ = 0;
  std::uint64_t live_ = 0;
  bool damaged_ = false;
};

}  // namespace kstore
