// Store file framing: round trip and refusal of damaged files.
#include <gtest/gtest.h>

#include "store_codec.h"

using namespace kstore;

// The samples cover a plain item, an empty one, and one whose id and length both exceed 255 and so
// need more than one byte.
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
  // The length is little-endian at offset 8 and counts only the body, without the 16 header bytes.
  std::uint32_t len = f[8] | (f[9] << 8) | (f[10] << 16) | (f[11] << 24);
  EXPECT_EQ(len, f.size() - 16);
}

// Each case spoils one thing in a good file. The checksum covers the body alone, so a changed
// version or kind still gets its own error instead of Damaged.
TEST(StoreCodec, DamagedFilesAreRefused) {
  Bytes good = Sample();
  struct Case {
    const char* what;
    Bytes file;
    DecodeError want;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, DecodeError::Damaged});
  cases.push_back({"header only", Bytes(good.begin(), good.begin() + 16), DecodeError::Damaged});
  cases.push_back({"truncated", Bytes(good.begin(), good.end() - 1), DecodeError::Damaged});
  Bytes b = good;
  b[0] = 'X';
  cases.push_back({"magic", b, DecodeError::Damaged});
  b = good;
  // The body starts at 16 with a two-byte id and a four-byte length, so offset 20 falls in the
  // first item's length.
  b[20] ^= 1;
  cases.push_back({"body bit", b, DecodeError::Damaged});
  b = good;
  b[4] = 3;
  cases.push_back({"newer", b, DecodeError::NewerVersion});
  b = good;
  b[6] = 2;
  cases.push_back({"kind", b, DecodeError::WrongKind});
  b = good;
  b.push_back(0);
  cases.push_back({"trailing byte", b, DecodeError::Damaged});
  // An item length running past the body, with a checksum that matches.
  Bytes body = {1, 0, 0xFF, 0xFF, 0, 0, 1};
  // The file is framed by hand so that header, body length and checksum are all right. Only the
  // item is wrong: it claims 65535 bytes where 1 is left.
  Writer w;
  w.Raw(reinterpret_cast<const std::uint8_t*>("KSVS"), 4);
  w.U16(1);
  w.U16(1);
  w.U32(static_cast<std::uint32_t>(body.size()));
  w.U32(Crc32(body.data(), body.size()));
  w.Raw(body);
  cases.push_back({"item overrun", w.take(), DecodeError::Damaged});
  for (const Case& c : cases) {
    std::vector<Item> items;
    EXPECT_EQ(DecodeContainer(c.file, StoreKind::State, items), c.want) << c.what;
    // A refused file must also leave no items behind, not even those decoded before the damage.
    EXPECT_TRUE(c.want != DecodeError::None && items.empty()) << c.what;
  }
}

TEST(StoreCodec, ReaderErrorSticks) {
  Bytes b = {1, 2, 3};
  Reader r(b);
  EXPECT_EQ(r.U16(), 0x0201);
  // Only one byte is left after the U16, so the U32 fails and yields 0. The U8 below then yields 0
  // as well, although byte 3 was never consumed.
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.U8(), 0);
}

TEST(StoreCodec, Crc32KnownValue) {
  const char* s = "123456789";
  // This is the well-known check value of CRC-32 over the digits 1 to 9.
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(s), 9), 0xCBF43926u);
}

// Two-copy files: a commit writes the region that does not hold the newest copy; the reader takes
// the newest whole copy, so a copy cut short at any byte leaves the one before it.
namespace {

// Every data byte is v, so the value read back tells which commit the reader chose.
Bytes Container(std::uint8_t v, std::size_t n = 3) {
  return EncodeContainer(StoreKind::Rules, {{1, Bytes(n, v)}});
}

// Applies a commit to a file image (in place or as a whole new file).
Bytes Apply(const Bytes& file, const CopyCommit& c) {
  if (!c.inPlace) return c.bytes;
  Bytes out = file;
  // The copy does not grow the file, so an in-place commit has to fit within the existing regions.
  std::copy(c.bytes.begin(), c.bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(c.offset));
  return out;
}

std::uint8_t ValueOf(const Bytes& file) {
  std::vector<Item> items;
  // 0xEE stands for an unreadable file; no test commits that value.
  if (DecodeContainer(file, StoreKind::Rules, items) != DecodeError::None || items.empty() ||
      items[0].data.empty())
    return 0xEE;
  return items[0].data[0];
}

}  // namespace

TEST(StoreCodec, TwoCopyCommitsAlternateRegionsInPlace) {
  // With an empty layout there is no region to reuse, so the commit is a whole new file.
  CopyCommit first = PlanCommit(CopyLayout{}, Container(1));
  EXPECT_FALSE(first.inPlace);
  Bytes file = first.bytes;
  EXPECT_EQ(file.size(), 2 * first.after.region);
  EXPECT_EQ(file[4], 2);  // format version 2
  EXPECT_EQ(ValueOf(file), 1);
  CopyLayout layout = LayoutOf(file, StoreKind::Rules);
  EXPECT_EQ(layout.region, first.after.region);
  for (std::uint8_t v = 2; v < 8; ++v) {
    CopyCommit c = PlanCommit(layout, Container(v));
    ASSERT_TRUE(c.inPlace) << int(v);
    // Value 1 lies in the first region, so 2 goes to the second, 3 back to offset 0, and so on by
    // parity.
    EXPECT_EQ(c.offset, (v % 2) ? 0u : layout.region) << int(v);
    file = Apply(file, c);
    EXPECT_EQ(ValueOf(file), v);
    layout = LayoutOf(file, StoreKind::Rules);
    // The sequence numbers read from the file must agree with those the plan announced; the layout
    // is reread each round, so every plan starts from what the file holds.
    EXPECT_EQ(layout.seq[0] + layout.seq[1], c.after.seq[0] + c.after.seq[1]);
  }
  // A container that outgrows its region: a new, larger file.
  CopyCommit big = PlanCommit(layout, Container(9, 2000));
  EXPECT_FALSE(big.inPlace);
  EXPECT_GT(big.after.region, layout.region);
  EXPECT_EQ(ValueOf(big.bytes), 9);
}

TEST(StoreCodec, TwoCopyFileCutAtAnyByteReadsOldOrNew) {
  Bytes file = PlanCommit(CopyLayout{}, Container(1)).bytes;
  // Now the first region holds 1 and the second 2, so the next commit overwrites 1 and leaves 2 as
  // the fallback.
  file = Apply(file, PlanCommit(LayoutOf(file, StoreKind::Rules), Container(2)));
  CopyCommit next = PlanCommit(LayoutOf(file, StoreKind::Rules), Container(3));
  ASSERT_TRUE(next.inPlace);
  // Cut 0 is a commit that wrote nothing. Even one byte short of the end must still read 2; only
  // the full length gives 3.
  for (std::size_t cut = 0; cut <= next.bytes.size(); ++cut) {
    Bytes torn = file;
    std::copy(next.bytes.begin(), next.bytes.begin() + static_cast<std::ptrdiff_t>(cut),
              torn.begin() + static_cast<std::ptrdiff_t>(next.offset));
    std::uint8_t v = ValueOf(torn);
    EXPECT_TRUE(cut == next.bytes.size() ? v == 3 : v == 2)
        << "cut after " << cut << " bytes: " << int(v);
  }
}

TEST(StoreCodec, TwoCopyDamageTable) {
  Bytes good = PlanCommit(CopyLayout{}, Container(1)).bytes;
  // The two regions are equal, so half the file is the size of one.
  std::size_t r = good.size() / 2;
  struct Case {
    const char* what;
    Bytes file;
    DecodeError want;
  };
  std::vector<Case> cases;
  Bytes b = good;
  // The second region has no copy yet, so there is nothing to fall back on.
  b[30] ^= 1;
  cases.push_back({"only copy damaged", b, DecodeError::Damaged});
  b = good;
  // One byte less is refused although the copy is untouched, whereas losing exactly the second
  // half, below, is accepted.
  b.pop_back();
  cases.push_back({"odd length", b, DecodeError::Damaged});
  b = good;
  b[4] = 3;
  cases.push_back({"newer version", b, DecodeError::NewerVersion});
  b = good;
  // Here a changed kind reads as Damaged, not as WrongKind like in a version 1 file.
  b[6] = 4;
  cases.push_back({"kind", b, DecodeError::Damaged});
  b = good;
  b.resize(r);
  cases.push_back({"second half lost, the copy whole", b, DecodeError::None});
  b = good;
  b.resize(30);
  cases.push_back({"cut inside the copy", b, DecodeError::Damaged});
  b = Bytes(good.size(), 0);
  cases.push_back({"zeros", b, DecodeError::Damaged});
  b = good;
  cases.push_back({"whole", b, DecodeError::None});
  for (const Case& c : cases) {
    std::vector<Item> items;
    EXPECT_EQ(DecodeContainer(c.file, StoreKind::Rules, items), c.want) << c.what;
  }
  // A version 1 file is still read.
  std::vector<Item> items;
  EXPECT_EQ(DecodeContainer(Container(5), StoreKind::Rules, items), DecodeError::None);
  // Region 0 marks a file without the two-copy layout.
  EXPECT_EQ(LayoutOf(Container(5), StoreKind::Rules).region, 0u);
}
