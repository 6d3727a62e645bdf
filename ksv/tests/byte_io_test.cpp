// The byte toolkit: fields, text fields, CRC-32, the reader whose error sticks, the writer.
#include "byte_io.h"

#include <gtest/gtest.h>

namespace {

using ksvlayout::ByteReader;
using ksvlayout::Bytes;
using ksvlayout::ByteWriter;

TEST(ByteIo, FieldsAreLittleEndian) {
  std::uint8_t b[4] = {};
  ksvlayout::Put16(b, 0x1234);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  // Stored as EF CD AB 89, so the 16-bit read at the same address below sees the low half, 0xCDEF.
  ksvlayout::Put32(b, 0x89ABCDEFu);
  EXPECT_EQ(ksvlayout::Get32(b), 0x89ABCDEFu);
  EXPECT_EQ(ksvlayout::Get16(b), 0xCDEF);
  Bytes v;
  ksvlayout::Append16(v, 0xBEEF);
  ksvlayout::Append32(v, 0x01020304u);
  EXPECT_EQ(v, (Bytes{0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01}));
}

TEST(ByteIo, TextFields) {
  struct Case {
    const char* name;
    Bytes field;
    std::size_t maxChars;
    std::string want;
  };
  const Case cases[] = {
      {"up to the NUL", {'A', 'B', 0, 'C'}, SIZE_MAX, "AB"},
      {"no NUL: the whole field", {'A', 'B', 'C', 'D'}, SIZE_MAX, "ABCD"},
      {"no NUL, at most maxChars", {'A', 'B', 'C', 'D'}, 2, "AB"},
      {"empty", {0, 'X'}, SIZE_MAX, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ksvlayout::GetText(c.field.data(), c.field.size(), c.maxChars), c.want) << c.name;

  std::uint8_t f[5];
  // The nonzero fill makes any byte that PutText leaves unwritten visible. A field of 5 keeps its
  // last byte for the NUL, so four characters fit, and a shorter text must clear what the longer
  // one left behind.
  std::memset(f, 0xAA, sizeof f);
  ksvlayout::PutText(f, sizeof f, "ABCDEFG");
  EXPECT_EQ(Bytes(f, f + 5), (Bytes{'A', 'B', 'C', 'D', 0}));
  ksvlayout::PutText(f, sizeof f, "A");
  EXPECT_EQ(Bytes(f, f + 5), (Bytes{'A', 0, 0, 0, 0}));
}

TEST(ByteIo, Crc32CheckValueAndContinuation) {
  const std::uint8_t s[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(ksvlayout::Crc32(s, 9), 0xCBF43926u);
  // The result of the first part is passed in as the start value for the second, so 4 + 5 bytes
  // give the same sum as all nine at once.
  EXPECT_EQ(ksvlayout::Crc32(ksvlayout::Crc32(0, s, 4), s + 4, 5), 0xCBF43926u);
  EXPECT_EQ(ksvlayout::Crc32(s, 0), 0u);
}

TEST(ByteIo, ReaderReadsEveryField) {
  ByteWriter w;
  w.U8(7);
  w.U16(0x1234);
  w.U32(0xDEADBEEFu);
  w.Text("ALICE");
  // Text carries its own 16-bit length, but FixedText writes just the padded field, so the reader
  // has to know the width and take 5 bytes.
  w.FixedText("BOB", 5);
  w.Raw(Bytes{1, 2, 3});
  ByteReader r(w.bytes());
  EXPECT_EQ(r.U8(), 7);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.U32(), 0xDEADBEEFu);
  EXPECT_EQ(r.Text(), "ALICE");
  const std::uint8_t* fixed = r.Take(5);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(ksvlayout::GetText(fixed, 5), "BOB");
  EXPECT_EQ(r.left(), 3u);
  EXPECT_EQ(r.Raw(3), (Bytes{1, 2, 3}));
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.left(), 0u);
}

TEST(ByteIo, ReaderErrorSticks) {
  const Bytes data = {1, 2, 3};
  ByteReader r(data);
  EXPECT_EQ(r.U16(), 0x0201);
  // A failed read uses up the rest: afterwards nothing is left, numbers read as 0, and even a
  // request for zero bytes gives nullptr.
  EXPECT_EQ(r.U16(), 0);  // one byte left: fails
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.U8(), 0);  // the byte that is there is not given any more
  EXPECT_EQ(r.left(), 0u);
  EXPECT_EQ(r.Take(0), nullptr);
  // Filled with 9 to prove that a failed Raw zeroes the caller's buffer rather than leaving old
  // contents in it.
  std::uint8_t out[2] = {9, 9};
  r.Raw(out, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

TEST(ByteIo, ReaderRefusesCountsPastTheEnd) {
  // The first two bytes are the text length, low byte first: 5, 0 announces five characters where
  // two follow.
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {
      {"text length past the end", {5, 0, 'A', 'B'}},
      {"text length huge", {0xFF, 0xFF, 'A'}},
      {"no length at all", {5}},
  };
  for (const Case& c : cases) {
    ByteReader r(c.data);
    EXPECT_EQ(r.Text(), "") << c.name;
    EXPECT_FALSE(r.ok()) << c.name;
  }
  ByteReader r(Bytes{1, 2});
  EXPECT_EQ(r.Raw(SIZE_MAX), Bytes());
  EXPECT_FALSE(r.ok());
}

TEST(ByteIo, WriterCutsLongTexts) {
  ByteWriter w;
  // The length field is 16 bits, so 70000 characters are cut to 65535. The length written must
  // match the cut text, or bytes would be left over.
  w.Text(std::string(70000, 'x'));
  ByteReader r(w.bytes());
  EXPECT_EQ(r.Text().size(), 65535u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.left(), 0u);
}

}  // namespace
