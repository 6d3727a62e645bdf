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
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"

namespace kstore {

using Bytes = ksvlayout::Bytes;

constexpr std::uint16_t kStoreVersion = 1;

enum class StoreKind : std::uint16_t { State = 1, Slots = 2, Rules = 3, Labels = 4, Vars = 5 };

enum class DecodeError { None, Damaged, WrongKind, NewerVersion };

struct Item {
    std::uint16_t id = 0;
    Bytes data;
};

Bytes EncodeContainer(StoreKind kind, const std::vector<Item> &items);
DecodeError DecodeContainer(const Bytes &file, StoreKind kind, std::vector<Item> &items);

// The fields of items are written and read with the byte toolkit (byte_io.h): CRC-32, a writer
// of little-endian fields and counted texts, and a reader whose error sticks.
using ksvlayout::Crc32;
using Writer = ksvlayout::ByteWriter;
using Reader = ksvlayout::ByteReader;

}  // namespace kstore
