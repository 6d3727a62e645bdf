// Store file framing: round trip and refusal of damaged files.
#include <gtest/gtest.h>

#include "store_codec.h"

using namespace kstore;

static Bytes Sample() {
    return EncodeContainer(StoreKind::State, {{1, {1, 2, 3}}, {2, {}}, {0x1FF, Bytes(300, 7)}});
}

TEST(StoreCodec, RoundTrip) {
    std::vector<Item> items;
    ASSERT_EQ(DecodeContainer(Sample(), StoreKind::State, items), DecodeError::None);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[0].data, (Bytes{1, 2, 3}));
    EXPECT_TRUE(items[1].data.empty());
    EXPECT_EQ(items[2].id, 0x1FF);
    EXPECT_EQ(items[2].data.size(), 300u);
}

TEST(StoreCodec, HeaderBytes) {
    Bytes f = Sample();
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "KSVS");
    EXPECT_EQ(f[4], kStoreVersion);
    EXPECT_EQ(f[6], 1);  // kind State
    std::uint32_t len = f[8] | (f[9] << 8) | (f[10] << 16) | (f[11] << 24);
    EXPECT_EQ(len, f.size() - 16);
}

TEST(StoreCodec, DamagedFilesAreRefused) {
    Bytes good = Sample();
    struct Case { const char *what; Bytes file; DecodeError want; };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, DecodeError::Damaged});
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 16), DecodeError::Damaged});
    cases.push_back({"truncated", Bytes(good.begin(), good.end() - 1), DecodeError::Damaged});
    Bytes b = good; b[0] = 'X'; cases.push_back({"magic", b, DecodeError::Damaged});
    b = good; b[20] ^= 1; cases.push_back({"body bit", b, DecodeError::Damaged});
    b = good; b[4] = 2; cases.push_back({"newer", b, DecodeError::NewerVersion});
    b = good; b[6] = 2; cases.push_back({"kind", b, DecodeError::WrongKind});
    b = good; b.push_back(0); cases.push_back({"trailing byte", b, DecodeError::Damaged});
    // An item length running past the body, with a checksum that matches.
    Bytes body = {1, 0, 0xFF, 0xFF, 0, 0, 1};
    Writer w;
    w.Raw(reinterpret_cast<const std::uint8_t *>("KSVS"), 4);
    w.U16(1); w.U16(1); w.U32(static_cast<std::uint32_t>(body.size())); w.U32(Crc32(body.data(), body.size()));
    w.Raw(body);
    cases.push_back({"item overrun", w.take(), DecodeError::Damaged});
    for (const Case &c : cases) {
        std::vector<Item> items;
        EXPECT_EQ(DecodeContainer(c.file, StoreKind::State, items), c.want) << c.what;
        EXPECT_TRUE(c.want != DecodeError::None && items.empty()) << c.what;
    }
}

TEST(StoreCodec, ReaderErrorSticks) {
    Bytes b = {1, 2, 3};
    Reader r(b);
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.U8(), 0);
}

TEST(StoreCodec, Crc32KnownValue) {
    const char *s = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t *>(s), 9), 0xCBF43926u);
}
