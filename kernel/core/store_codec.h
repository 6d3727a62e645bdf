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

namespace kstore {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kStoreVersion = 1;

enum class StoreKind : std::uint16_t { State = 1, Slots = 2, Rules = 3, Labels = 4, Vars = 5 };

enum class DecodeError { None, Damaged, WrongKind, NewerVersion };

struct Item {
    std::uint16_t id = 0;
    Bytes data;
};

std::uint32_t Crc32(const std::uint8_t *p, std::size_t n);

Bytes EncodeContainer(StoreKind kind, const std::vector<Item> &items);
DecodeError DecodeContainer(const Bytes &file, StoreKind kind, std::vector<Item> &items);

// Appends little-endian fields to a buffer.
class Writer {
public:
    void U8(std::uint8_t v) { b_.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void Raw(const std::uint8_t *p, std::size_t n) { b_.insert(b_.end(), p, p + n); }
    void Raw(const Bytes &v) { Raw(v.data(), v.size()); }
    // 16-bit length, then the text bytes.
    void Text(const std::string &s);
    const Bytes &bytes() const { return b_; }
    Bytes take() { return std::move(b_); }

private:
    Bytes b_;
};

// Reads little-endian fields; the error flag sticks once a read runs past the end, and every
// later read gives zero (test ok() once at the end).
class Reader {
public:
    Reader(const std::uint8_t *p, std::size_t n) : p_(p), n_(n) {}
    explicit Reader(const Bytes &b) : Reader(b.data(), b.size()) {}
    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    void Raw(std::uint8_t *out, std::size_t n);
    Bytes Raw(std::size_t n);
    std::string Text();
    bool ok() const { return ok_; }
    std::size_t left() const { return ok_ ? n_ - pos_ : 0; }

private:
    bool Need(std::size_t n);
    const std::uint8_t *p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace kstore
