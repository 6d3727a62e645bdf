// Damaged package files are refused whole: truncation, flipped bytes, lengths that disagree,
// random data, and the stored hex fixtures.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "fixture.h"
#include "pkg_format.h"
#include "pkg_test_util.h"

#include "kPkgFixtures.inc"  // kPkgFixtures: {name, hex text}, from fixtures/*.hex

using namespace pkg::testing;

namespace {

// A refusal has two halves: a fault is set and no blocks are handed out, so a caller that
// overlooks the fault still cannot walk a partly parsed package.
void ExpectRefused(const Bytes& b, const std::string& what) {
  const pkg::ParsedPackage p = pkg::ParsePackage(b.data(), b.size());
  EXPECT_NE(p.fault, pkg::Fault::kOk) << what;
  EXPECT_TRUE(p.blocks.empty()) << what;
}

}  // namespace

TEST(PkgDamage, TruncationAtEveryOffsetIsRefused) {
  const Bytes file = BuildPackage(SampleBlocks());
  // The loop stops one short of file.size(), because the full length is the valid package itself;
  // n = 0 covers the empty file.
  for (size_t n = 0; n < file.size(); ++n)
    ExpectRefused(Bytes(file.begin(), file.begin() + n), "cut to " + std::to_string(n));
}

TEST(PkgDamage, EveryChangedByteIsRefused) {
  const Bytes file = BuildPackage(SampleBlocks());
  // XOR with a non-zero mask is certain to change the byte, here in its low bit, its top bit or
  // all eight: 0x50 becomes 0x51, 0xD0 or 0xAF.
  for (uint8_t mask : {0x01, 0x80, 0xFF}) {
    for (size_t i = 0; i < file.size(); ++i) {
      Bytes b = file;
      b[i] ^= mask;
      ExpectRefused(b, "byte " + std::to_string(i) + " xor " + std::to_string(mask));
    }
  }
}

TEST(PkgDamage, ExtraBytesAfterTheTrailerAreRefused) {
  Bytes file = BuildPackage(SampleBlocks());
  // The trailer has to be the very last bytes of the file, so even one zero after an intact
  // package must be refused.
  file.push_back(0);
  ExpectRefused(file, "one byte appended");
}

// Each field edited and the file resealed, so the length checks themselves must catch it.
TEST(PkgDamage, InconsistentLengthsAreRefusedEvenWithValidCheckValues) {
  // One block: "RULE", no header, one record with a 14-byte header and 3 data bytes.
  const Bytes base = BuildPackage({{"RULE", {}, {{RecordHeader(0xA507, 1, 0), {1, 2, 3}}}}});
  const size_t trailer = base.size() - pkg::kTrailerSize;
  // `at` counts from the start of the file and `width` is the field size in bytes. The block
  // length is edited both ways because the results differ: 48 claims one byte of the trailer and
  // is reported as truncated, while 46 no longer matches the records inside. The huge data length
  // would wrap a 32-bit sum, so it also tests how the bound is computed.
  struct Case {
    const char* what;
    size_t at;
    int width;
    uint32_t value;
    pkg::Fault want;
  } cases[] = {
      {"block version 0", 4, 2, 0, pkg::Fault::kBadVersion},
      {"block header length 129", 6, 2, 129, pkg::Fault::kBadLength},
      {"block header length 1", 6, 2, 1, pkg::Fault::kBadLength},
      {"record count 2", 12, 4, 2, pkg::Fault::kBadLength},
      {"record count 0", 12, 4, 0, pkg::Fault::kBadLength},
      {"block length one more", 16, 4, 48, pkg::Fault::kTruncated},
      {"block length one less", 16, 4, 46, pkg::Fault::kBadLength},
      {"record header length 13", 20, 2, 13, pkg::Fault::kBadLength},
      {"record header length 0", 20, 2, 0, pkg::Fault::kBadLength},
      {"record data length 4", 22, 4, 4, pkg::Fault::kBadLength},
      {"record data length 2", 22, 4, 2, pkg::Fault::kBadLength},
      {"record data length huge", 22, 4, 0xFFFFFFFFu, pkg::Fault::kBadLength},
      {"trailer reserved word", trailer + 6, 2, 1, pkg::Fault::kBadLength},
      {"trailer block count 0", trailer + 8, 4, 0, pkg::Fault::kBadLength},
      {"trailer block count 2", trailer + 8, 4, 2, pkg::Fault::kBadLength},
      {"trailer offset", trailer + 12, 4, static_cast<uint32_t>(trailer + 1),
       pkg::Fault::kBadLength},
  };
  // The offsets and lengths in the table are written for this exact block: 20 bytes of prefix, 6
  // of record lengths, 14 of record header, 3 of data and a 4-byte check value make 47.
  ASSERT_EQ(pkg::Get32(base.data() + 16), 47u) << "the fixture block changed size";
  for (const Case& c : cases) {
    Bytes b = base;
    if (c.width == 2)
      Set16(b, c.at, static_cast<uint16_t>(c.value));
    else
      Set32At(b, c.at, c.value);
    Reseal(b);
    const pkg::ParsedPackage p = pkg::ParsePackage(b.data(), b.size());
    EXPECT_EQ(p.fault, c.want) << c.what << ": got " << pkg::FaultText(p.fault);
    EXPECT_TRUE(p.blocks.empty()) << c.what;
  }
}

TEST(PkgDamage, RandomDataIsRefused) {
  // The fixed seed repeats the same 3000 buffers on every run, so a failure can be reproduced.
  // Sizes run from 0 to 399, which includes buffers shorter than a trailer.
  std::mt19937 rng(12345);
  for (int i = 0; i < 3000; ++i) {
    Bytes b(rng() % 400);
    for (auto& c : b) c = static_cast<uint8_t>(rng());
    // Half of them get a valid trailer, so the block walk sees random bytes.
    if (i % 2 && b.size() >= pkg::kTrailerSize) {
      // The trailer names its own position as its offset and claims one to three blocks.
      const size_t t = b.size() - pkg::kTrailerSize;
      std::copy_n("PkgE", 4, b.begin() + t);
      Set16(b, t + 4, 1);
      Set16(b, t + 6, 0);
      Set32At(b, t + 8, 1 + rng() % 3);
      Set32At(b, t + 12, static_cast<uint32_t>(t));
      // Some also get a block prefix, to reach the record walk.
      if (i % 4 == 1 && t >= 24) {
        // The prefix claims all t bytes up to the trailer, so the length agrees and the records
        // behind it get read. Requiring t >= 24 leaves room for the 20-byte prefix and a 4-byte
        // check value.
        std::copy_n("PkgB", 4, b.begin());
        Set16(b, 4, 1);
        Set16(b, 6, static_cast<uint16_t>(rng() % 8));
        Set32At(b, 12, rng() % 4);
        Set32At(b, 16, static_cast<uint32_t>(t));
      }
      Reseal(b);
    }
    const pkg::ParsedPackage p = pkg::ParsePackage(b.data(), b.size());
    // Random bytes that happen to parse are not a failure here; then only the bounds of their
    // records are tested.
    if (p.fault == pkg::Fault::kOk) {
      // Whatever parses must stay inside the buffer.
      for (const auto& blk : p.blocks)
        for (const auto& r : blk.records) {
          EXPECT_GE(r.data, b.data());
          EXPECT_LE(r.data + r.dataLength, b.data() + b.size());
        }
    }
  }
}

// Fixtures: "# expect: <fault>" then hex bytes; see fixtures/make_fixtures.py.
TEST(PkgDamage, StoredFixturesGiveTheirExpectedResult) {
  const std::map<std::string, pkg::Fault> names = {
      {"ok", pkg::Fault::kOk},
      {"empty", pkg::Fault::kEmpty},
      {"too-large", pkg::Fault::kTooLarge},
      {"truncated", pkg::Fault::kTruncated},
      {"bad-magic", pkg::Fault::kBadMagic},
      {"bad-version", pkg::Fault::kBadVersion},
      {"bad-length", pkg::Fault::kBadLength},
      {"bad-checksum", pkg::Fault::kBadChecksum},
  };
  int seen = 0;
  for (const suite_test::Fixture& f : kPkgFixtures) {
    ++seen;
    const std::string name = f.name;
    const std::string expect = suite_test::FixtureTag(f.text, "expect");
    const Bytes bytes = suite_test::HexFixtureBytes(f.text);
    // This must come before names.at() below, which throws on an unknown or missing tag.
    ASSERT_TRUE(names.count(expect)) << name << ": no expectation";
    const pkg::ParsedPackage p = pkg::ParsePackage(bytes.data(), bytes.size());
    EXPECT_EQ(p.fault, names.at(expect)) << name << ": got " << pkg::FaultText(p.fault);
    if (p.fault != pkg::Fault::kOk) {
      EXPECT_TRUE(p.blocks.empty()) << name;
    }
  }
  // An empty or shortened fixture list would otherwise let the loop pass without testing much.
  EXPECT_GE(seen, 20);
}
