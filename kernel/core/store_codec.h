// Framing of every file of the kernel store (pure code; layout table in kernel/README.md).
//
// File:  offset size  field
//        0      4     magic "KSVS"
//        4      2     format version (kStoreVersion); a newer version is refused
//        6      2     file kind (StoreKind)
//        8      4     body length n
//        12     4     CRC-32 (IEEE) of the body
//        16     n     body: items, one after another
// Item:  0      2     item id
//        2      4     data length m
//        6      m     data
// All integers little-endian. Any length that runs past the end, a wrong magic, kind or
// checksum makes the file "damaged"; nothing of a damaged file is used.
//
// Two-copy files (format version 2), which the kernel commits in place: the file holds two
// regions of equal size R (the file is 2R bytes), each holding one copy or nothing:
//        0      4     magic "KSVS"
//        4      2     format version 2
//        6      2     file kind
//        8      4     body length n (24 + n <= R)
//        12     4     CRC-32 (IEEE) of bytes 16 .. 24 + n (the sequence and the body)
//        16     8     copy sequence: one more than the other copy's when it was written
//        24     n     body: items, as in version 1
// The file's content is the whole copy with the higher sequence. A commit writes the other
// region and flushes it, so a writer killed at any moment leaves the copy it did not touch,
// and a copy cut short fails its checksum. No whole copy: the file is damaged. A version 1
// file (one container of the file's whole length) reads as before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"

namespace kstore {

using Bytes = ksvlayout::Bytes;

constexpr std::uint16_t kStoreVersion = 1;

enum class StoreKind : std::uint16_t {
  State = 1,
  Slots = 2,
  Rules = 3,
  Labels = 4,
  Vars = 5,
  Journal = 6  // journal.ksv: the state and slot table of a commit that changes both
};

enum class DecodeError { None, Damaged, WrongKind, NewerVersion };

struct Item {
  std::uint16_t id = 0;
  Bytes data;
};

Bytes EncodeContainer(StoreKind kind, const std::vector<Item>& items);

// Where the copies of a file are: region 0 for a file that is missing or of version 1.
struct CopyLayout {
  std::uint64_t region = 0;
  std::uint64_t seq[2] = {0, 0};  // 0: no whole copy in that region
};

// Reads a version 1 file or the newest whole copy of a two-copy file; layout (when given)
// receives where the copies are.
DecodeError DecodeContainer(const Bytes& file, StoreKind kind, std::vector<Item>& items,
                            CopyLayout* layout = nullptr);
// The layout of a file's bytes (region 0 when it is not a two-copy file with a whole copy).
CopyLayout LayoutOf(const Bytes& file, StoreKind kind);

// How to commit a container (the version 1 bytes EncodeContainer gives) over a file of layout
// old: in place, the bytes of one copy at offset of the existing file (the region that does not
// hold the newest copy); otherwise the whole new file, written beside and renamed over it (a new
// file, or one whose regions are too small: the regions get room to grow).
struct CopyCommit {
  bool inPlace = false;
  std::uint64_t offset = 0;
  Bytes bytes;
  CopyLayout after;  // the layout once written
};
CopyCommit PlanCommit(const CopyLayout& old, const Bytes& container);

// The fields of items are written and read with the byte toolkit (byte_io.h): CRC-32, a writer
// of little-endian fields and counted texts, and a reader whose error sticks.
using ksvlayout::Crc32;
using Writer = ksvlayout::ByteWriter;
using Reader = ksvlayout::ByteReader;

}  // namespace kstore
