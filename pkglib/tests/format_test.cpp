// Round trips of the package framing, the reader's cursor and the append planner.
#include <gtest/gtest.h>

#include "pkg_format.h"
#include "pkg_reader.h"
#include "pkg_test_util.h"

using namespace pkg::testing;

namespace {

// Compares a parsed package with the blocks it was built from, down to each record's header and
// data. The size checks are ASSERTs because the loops index both sides together and would run past
// the shorter one.
void ExpectSame(const std::vector<Blk>& want, const pkg::ParsedPackage& got) {
  ASSERT_EQ(got.fault, pkg::Fault::kOk);
  ASSERT_EQ(got.blocks.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const pkg::BlockView& b = got.blocks[i];
    SCOPED_TRACE("block " + std::to_string(i));
    EXPECT_EQ(b.tag, pkg::MakeTag(want[i].tag.c_str()));
    EXPECT_EQ(Bytes(b.header, b.header + b.headerLength), want[i].header);
    ASSERT_EQ(b.records.size(), want[i].records.size());
    for (size_t k = 0; k < b.records.size(); ++k) {
      const pkg::RecordView& r = b.records[k];
      // A record without header has length 0 and compares as an empty vector.
      EXPECT_EQ(Bytes(r.header, r.header + r.headerLength), want[i].records[k].header);
      EXPECT_EQ(Bytes(r.data, r.data + r.dataLength), want[i].records[k].data);
    }
  }
}

}  // namespace

TEST(PkgFormat, BlocksAndRecordsComeBackExactlyAsWritten) {
  const auto blocks = SampleBlocks();
  const Bytes file = BuildPackage(blocks);
  ExpectSame(blocks, pkg::ParsePackage(file.data(), file.size()));
}

TEST(PkgFormat, PackageWithoutBlocksIsValidAndEmptyFileIsNot) {
  // This file is nothing but a trailer with a block count of 0. That count is valid only because
  // no block precedes it.
  const Bytes none = pkg::MakePackage({});
  EXPECT_EQ(none.size(), pkg::kTrailerSize);
  const auto p = pkg::ParsePackage(none.data(), none.size());
  EXPECT_EQ(p.fault, pkg::Fault::kOk);
  EXPECT_TRUE(p.blocks.empty());
  EXPECT_EQ(pkg::ParsePackage(nullptr, 0).fault, pkg::Fault::kEmpty);
}

TEST(PkgFormat, BuilderRefusesMalformedCalls) {
  const Bytes h14(14, 1), h13(13, 1), big(129, 0), data(4, 2);
  // beginOk tells where the refusal is expected: false means Begin itself must fail, true means
  // Begin succeeds and AddRecord must refuse the record. The last case passes kMaxBlockLength with
  // a pointer to only 4 bytes, so the length has to be refused before any data is read.
  struct Case {
    const char* what;
    bool beginOk;
    const uint8_t* header;
    size_t headerLength;
    const uint8_t* recHeader;
    size_t recHeaderLength;
    const uint8_t* recData;
    size_t recDataLength;
  } cases[] = {
      {"block header over 128 bytes", false, big.data(), 129, nullptr, 0, nullptr, 0},
      {"block header length without bytes", false, nullptr, 10, nullptr, 0, nullptr, 0},
      {"record header of 13 bytes", true, nullptr, 0, h13.data(), 13, data.data(), 4},
      {"record header length without bytes", true, nullptr, 0, nullptr, 14, data.data(), 4},
      {"data length without bytes", true, nullptr, 0, h14.data(), 14, nullptr, 4},
      {"data beyond the block limit", true, nullptr, 0, nullptr, 0, data.data(),
       pkg::kMaxBlockLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pkg::BlockBuilder b;
    ASSERT_EQ(b.Begin(pkg::MakeTag("CFG "), c.header, c.headerLength), c.beginOk);
    if (!c.beginOk) {
      // A builder whose Begin failed has nothing to give, and Finish reports that as an empty
      // result.
      EXPECT_TRUE(b.Finish().empty());
      continue;
    }
    // A good record goes in first, so the empty Finish below shows that earlier records are
    // dropped as well.
    ASSERT_TRUE(b.AddRecord(h14.data(), 14, data.data(), 4));
    EXPECT_FALSE(b.AddRecord(c.recHeader, c.recHeaderLength, c.recData, c.recDataLength));
    // Once a record failed the block cannot be finished, so half a block is never written.
    EXPECT_FALSE(b.AddRecord(h14.data(), 14, data.data(), 4));
    EXPECT_TRUE(b.Finish().empty());
  }
}

TEST(PkgReader, FindsBlocksByTagInOrder) {
  auto blocks = SampleBlocks();
  // Adds a second rule set at the end with a different record type, so the test can tell which of
  // the two blocks is current.
  blocks.push_back({"RULE", {}, {{RecordHeader(0xB005, 0, 9), Fill(80, 11)}}});
  pkg::PackageReader r;
  r.Load(BuildPackage(blocks));
  EXPECT_FALSE(r.FindFirst(pkg::MakeTag("REPO")));
  ASSERT_TRUE(r.FindFirst(pkg::MakeTag("RULE")));
  EXPECT_EQ(r.Current()->records[0].type(), 0xA507);
  ASSERT_TRUE(r.FindNext(pkg::MakeTag("RULE")));
  EXPECT_EQ(r.Current()->records[0].type(), 0xB005);
  EXPECT_FALSE(r.FindNext(pkg::MakeTag("RULE")));
  EXPECT_EQ(r.Current()->records[0].type(), 0xB005) << "a failed search keeps the current block";
  // FindFirst starts again from the first block, although the current one is the last in the file.
  ASSERT_TRUE(r.FindFirst(pkg::MakeTag("CFG ")));
  EXPECT_EQ(r.Current()->headerLength, 128u);
}

TEST(PkgReader, ReadNextFiltersByTypeAndIdAndKeepsItsPlaceOnMisses) {
  pkg::PackageReader r;
  r.Load(BuildPackage(SampleBlocks()));
  ASSERT_TRUE(r.FindFirst(pkg::MakeTag("CFG ")));
  // The third argument of ReadNext lets the caller refuse a matching record, for instance one too
  // large for its buffer; this one accepts everything.
  auto any = [](const pkg::RecordView&) { return true; };

  // The configuration reader's pattern: all id-30 records, then the id-31 ones.
  const pkg::RecordView* a = r.ReadNext(0xAA03, 30, any);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->data[0], 1);
  const pkg::RecordView* b = r.ReadNext(0xAA03, 30, any);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->data[0], 2);
  EXPECT_EQ(r.ReadNext(0xAA03, 30, any), nullptr);
  // A miss must not move the position past the id-31 record.
  EXPECT_EQ(r.ReadNext(0xAA03, 56, any), nullptr);
  const pkg::RecordView* c = r.ReadNext(0xAA03, 31, any);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dataLength, 15u);

  // Find searches the whole block from its start and leaves ReadNext's place alone.
  const pkg::RecordView* port = r.Find(0x0030, 0);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->id(), 1);
  EXPECT_EQ(r.Find(0x0026, 0), nullptr);
  // This record lies behind the id-31 one and is still found after the two Find calls, so they did
  // not move the position.
  EXPECT_NE(r.ReadNext(0xB501, 0, any), nullptr);
  // With both filters 0 any record would match, so null means the block is used up.
  EXPECT_EQ(r.ReadNext(0, 0, any), nullptr);
}

TEST(PkgReader, RecordRefusedByTheCallerIsNotSkipped) {
  pkg::PackageReader r;
  r.Load(BuildPackage(SampleBlocks()));
  ASSERT_TRUE(r.FindFirst(pkg::MakeTag("QUAL")));
  // The block's records have 6, 6 and 10 bytes, so this limit accepts the first two and refuses
  // the third.
  auto small = [](const pkg::RecordView& v) { return v.dataLength <= 6; };
  EXPECT_NE(r.ReadNext(0, 0, small), nullptr);
  EXPECT_NE(r.ReadNext(0, 0, small), nullptr);
  EXPECT_EQ(r.ReadNext(0, 0, small), nullptr) << "a 10-byte record does not fit";
  // The same position is tried again with a predicate that accepts the record. Callers rely on
  // this to retry with a larger buffer.
  const pkg::RecordView* m = r.ReadNext(0, 0, [](const pkg::RecordView&) { return true; });
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->dataLength, 10u);
  EXPECT_EQ(m->type(), 0) << "a record without header has type 0";
}

TEST(PkgReader, DamagedFileLoadsButYieldsNoBlock) {
  Bytes file = BuildPackage(SampleBlocks());
  // One flipped bit in the middle is enough, because the check covers the whole file and not just
  // the block being looked for.
  file[file.size() / 2] ^= 0x10;
  pkg::PackageReader r;
  r.Load(file);
  EXPECT_NE(r.fault(), pkg::Fault::kOk);
  EXPECT_FALSE(r.FindFirst(pkg::MakeTag("CFG ")));
  EXPECT_FALSE(r.FindNext(pkg::MakeTag("RULE")));
  EXPECT_EQ(r.Current(), nullptr);
}

TEST(PkgAppend, AppendingKeepsEveryBlockByteForByte) {
  const auto all = SampleBlocks();
  const Bytes first = BuildPackage({all[0]});
  const Bytes second = BuildPackage({all[1], all[2]});
  const Bytes third = BuildPackage({all[3]});

  // Carries out a plan as a file writer would: keep the first `keep` bytes of the target and put
  // `tail` after them. A package has a single trailer at its end, so the tail has to bring the new
  // one.
  auto apply = [](const Bytes& target, const pkg::AppendPlan& plan) {
    Bytes out(target.begin(), target.begin() + plan.keep);
    out.insert(out.end(), plan.tail.begin(), plan.tail.end());
    return out;
  };
  // An empty target is passed as null with length 0 and counts as a new file, not as a damaged
  // one.
  auto p1 = pkg::PlanAppend(nullptr, 0, first.data(), first.size(), false);
  ASSERT_TRUE(p1.ok);
  Bytes file = apply({}, p1);
  EXPECT_EQ(file, first) << "appending to an empty target gives the source itself";
  auto p2 = pkg::PlanAppend(file.data(), file.size(), second.data(), second.size(), false);
  ASSERT_TRUE(p2.ok);
  file = apply(file, p2);
  auto p3 = pkg::PlanAppend(file.data(), file.size(), third.data(), third.size(), false);
  ASSERT_TRUE(p3.ok);
  file = apply(file, p3);
  // Three appends must give the same bytes as building all four blocks at once, including the
  // trailer's count, offset and check value.
  EXPECT_EQ(file, BuildPackage(all));
  ExpectSame(all, pkg::ParsePackage(file.data(), file.size()));

  // Begin ignores whatever the target held.
  auto again = pkg::PlanAppend(file.data(), file.size(), third.data(), third.size(), true);
  ASSERT_TRUE(again.ok);
  // Nothing of the target is kept, so the tail has to be the complete source.
  EXPECT_EQ(again.keep, 0u);
  EXPECT_EQ(again.tail, third);
}

TEST(PkgAppend, RefusesDamagedOrEmptyInputs) {
  const Bytes good = BuildPackage(SampleBlocks());
  Bytes bad = good;
  // Changes a byte without resealing, so the check value no longer matches.
  bad[30] ^= 1;
  const Bytes none = pkg::MakePackage({});
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  struct Case {
    const char* what;
    const Bytes* target;
    const Bytes* source;
    // The cases with begin set show that the source is checked in that mode too, even though the
    // target is ignored.
    bool begin;
  } cases[] = {
      {"damaged source", &good, &bad, false},         {"damaged source, begin", &good, &bad, true},
      {"source without blocks", &good, &none, false}, {"source not a package", &good, &text, true},
      {"damaged target", &bad, &good, false},         {"target not a package", &text, &good, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto plan = pkg::PlanAppend(c.target->data(), c.target->size(), c.source->data(),
                                      c.source->size(), c.begin);
    EXPECT_FALSE(plan.ok);
    // A refused plan carries no bytes, so nothing could be written from it by mistake.
    EXPECT_TRUE(plan.tail.empty());
  }
  // A target that is a valid package without blocks can be appended to.
  EXPECT_TRUE(pkg::PlanAppend(none.data(), none.size(), good.data(), good.size(), false).ok);
}

TEST(PkgFormat, TagTextEscapesOddBytes) {
  EXPECT_EQ(pkg::TagText(pkg::MakeTag("HDR ")), "HDR ");
  // The first character goes into the lowest byte: H, D, R and space are 48, 44, 52 and 20 in hex,
  // which gives 0x20524448.
  EXPECT_EQ(pkg::MakeTag("HDR "), 0x20524448u);
  // Read from the low byte up, the value holds 43, 42, 41 and 00. The first three print as C, B
  // and A, and the zero is written as an escape.
  EXPECT_EQ(pkg::TagText(0x00414243u), "CBA\\x00");
}
