// Store file framing (layout in store_codec.h).
#include "store_codec.h"

#include <cstring>

namespace kstore {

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
