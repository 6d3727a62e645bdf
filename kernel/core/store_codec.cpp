// Store file framing (layout in store_codec.h).
#include "store_codec.h"

#include <cstring>

namespace kstore {

std::uint32_t Crc32(const std::uint8_t *p, std::size_t n) {
    static std::uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Writer::U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
}
void Writer::U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
}
void Writer::Text(const std::string &s) {
    std::size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    U16(static_cast<std::uint16_t>(n));
    Raw(reinterpret_cast<const std::uint8_t *>(s.data()), n);
}

bool Reader::Need(std::size_t n) {
    if (!ok_ || n > n_ - pos_) {
        ok_ = false;
        return false;
    }
    return true;
}
std::uint8_t Reader::U8() { return Need(1) ? p_[pos_++] : 0; }
std::uint16_t Reader::U16() {
    if (!Need(2)) return 0;
    std::uint16_t v = static_cast<std::uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}
std::uint32_t Reader::U32() {
    std::uint32_t lo = U16();
    std::uint32_t hi = U16();
    return ok_ ? lo | (hi << 16) : 0;
}
void Reader::Raw(std::uint8_t *out, std::size_t n) {
    if (!Need(n)) {
        std::memset(out, 0, n);
        return;
    }
    std::memcpy(out, p_ + pos_, n);
    pos_ += n;
}
Bytes Reader::Raw(std::size_t n) {
    if (!Need(n)) return {};
    Bytes b(p_ + pos_, p_ + pos_ + n);
    pos_ += n;
    return b;
}
std::string Reader::Text() {
    std::uint16_t n = U16();
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char *>(p_ + pos_), n);
    pos_ += n;
    return s;
}

Bytes EncodeContainer(StoreKind kind, const std::vector<Item> &items) {
    Writer body;
    for (const Item &it : items) {
        body.U16(it.id);
        body.U32(static_cast<std::uint32_t>(it.data.size()));
        body.Raw(it.data);
    }
    Writer f;
    f.Raw(reinterpret_cast<const std::uint8_t *>("KSVS"), 4);
    f.U16(kStoreVersion);
    f.U16(static_cast<std::uint16_t>(kind));
    f.U32(static_cast<std::uint32_t>(body.bytes().size()));
    f.U32(Crc32(body.bytes().data(), body.bytes().size()));
    f.Raw(body.bytes());
    return f.take();
}

DecodeError DecodeContainer(const Bytes &file, StoreKind kind, std::vector<Item> &items) {
    items.clear();
    Reader r(file);
    std::uint8_t magic[4];
    r.Raw(magic, 4);
    std::uint16_t version = r.U16();
    std::uint16_t k = r.U16();
    std::uint32_t len = r.U32();
    std::uint32_t crc = r.U32();
    if (!r.ok() || std::memcmp(magic, "KSVS", 4) != 0) return DecodeError::Damaged;
    if (version > kStoreVersion) return DecodeError::NewerVersion;
    if (version == 0) return DecodeError::Damaged;
    if (k != static_cast<std::uint16_t>(kind)) return DecodeError::WrongKind;
    if (len != r.left()) return DecodeError::Damaged;
    const std::uint8_t *body = file.data() + 16;
    if (Crc32(body, len) != crc) return DecodeError::Damaged;
    Reader b(body, len);
    while (b.ok() && b.left() > 0) {
        Item it;
        it.id = b.U16();
        std::uint32_t n = b.U32();
        it.data = b.Raw(n);
        if (!b.ok()) break;
        items.push_back(std::move(it));
    }
    if (!b.ok()) {
        items.clear();
        return DecodeError::Damaged;
    }
    return DecodeError::None;
}

}  // namespace kstore
