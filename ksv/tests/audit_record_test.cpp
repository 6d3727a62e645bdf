// The audit record reader and writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit_record.h"

using namespace ksvlayout;

namespace {

// Builds the eight bytes that precede a record's lines, the count going low byte first. The filler
// 0x55 must come back as the reserved field; 0x77 is not checked by these tests.
std::string Header(std::uint8_t typeByte, std::uint32_t count = 0x12345678, std::uint8_t ext = 9) {
  std::string h;
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(count >> (8 * i)));
  h.push_back(static_cast<char>(ext));
  h.push_back(0x55);
  h.push_back(static_cast<char>(typeByte));
  h.push_back(0x77);
  return h;
}

struct Read {
  std::vector<AuditRecord> records;
  std::vector<std::pair<bool, bool>> flags;  // failed, alternate
};

// The two flags are state of the reader, not of the record, so they are copied right after each
// successful read, before the next one can change them. An incomplete record simply adds nothing
// to either list.
Read ReadAll(const std::string& data, bool commaDelimited = false) {
  AuditMemorySource src(data.data(), data.size());
  AuditReader reader(src);
  reader.SetCommaDelimited(commaDelimited);
  Read r;
  AuditRecord rec;
  while (reader.ReadAuditRecord(rec)) {
    r.records.push_back(rec);
    r.flags.emplace_back(reader.failed(), reader.alternate());
  }
  return r;
}

// Lines are numbered from 1. Collecting them also checks that the stored length agrees with the
// text up to its NUL.
std::vector<std::string> Lines(const AuditRecord& r) {
  std::vector<std::string> v;
  for (unsigned i = 1; i <= r.lineCount; ++i) {
    v.push_back(r.Line(i));
    EXPECT_EQ(r.LineLength(i), v.back().size()) << "line " << i;
  }
  return v;
}

TEST(AuditReader, HeaderFieldsAndFlags) {
  // The type byte packs three values: 0x80 is failed, 0x40 is alternate and the low six bits are
  // the type. So 0xCF is 0x80 + 0x40 + 15, and 0x7F is alternate with type 63.
  struct Case {
    std::uint8_t typeByte;
    unsigned type;
    bool failed, alternate;
  } cases[] = {{0xCF, 15, true, true},
               {0x2A, 42, false, false},
               {0x80, 0, true, false},
               {0x7F, 63, false, true}};
  for (const Case& c : cases) {
    // The lone line-feed is an empty line, which ends the record at once, so a record without
    // lines is complete.
    Read r = ReadAll(Header(c.typeByte) + "\n");
    ASSERT_EQ(r.records.size(), 1u) << int(c.typeByte);
    EXPECT_EQ(r.records[0].type, c.type);
    EXPECT_EQ(r.flags[0].first, c.failed);
    EXPECT_EQ(r.flags[0].second, c.alternate);
    EXPECT_EQ(r.records[0].timeCount, 0x12345678u);
    EXPECT_EQ(r.records[0].timeExtension, 9);
    EXPECT_EQ(r.records[0].reserved, 0x55);
    KernelTimeBytes t = r.records[0].Time();
    EXPECT_EQ(t, (KernelTimeBytes{0x78, 0x56, 0x34, 0x12, 9}));
  }
}

TEST(AuditReader, IncompleteRecordsAreNotReturned) {
  const std::string whole = Header(1) + "a\nb\n\n";
  // A record counts only once its closing empty line has been read; each case stops at an earlier
  // point, and nothing partial may be returned.
  const std::string cases[] = {
      "",                      // empty log
      Header(1).substr(0, 7),  // short header
      Header(1),               // header only
      Header(1) + "a\nb\n",    // no terminator
      Header(1) + "a\nb",      // last line without its line-feed
      Header(1) + "x",         // a single character, no line-feed
  };
  for (const std::string& c : cases) EXPECT_TRUE(ReadAll(c).records.empty()) << c.size();
  // A complete record before an incomplete one is still given.
  Read r = ReadAll(whole + Header(2) + "c\n");
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(Lines(r.records[0]), (std::vector<std::string>{"a", "b"}));
}

TEST(AuditReader, TwelveLinesKeepTenAndStayInStep) {
  std::string data = Header(6);
  for (int i = 1; i <= 12; ++i) data += "line" + std::to_string(i) + "\n";
  data += "\n" + Header(7) + "next\n\n";
  Read r = ReadAll(data);
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].lineCount, 10);
  EXPECT_STREQ(r.records[0].Line(10), "line10");
  // Asking for a line past the stored ones gives an empty string.
  EXPECT_STREQ(r.records[0].Line(11), "");
  EXPECT_EQ(r.records[1].type, 7u);
  EXPECT_EQ(Lines(r.records[1]), (std::vector<std::string>{"next"}));
}

TEST(AuditReader, CarriageReturnLineDoesNotEndRecord) {
  // Only a line with no bytes at all ends a record. This one holds a carriage return, so it is
  // kept as text and reading goes on.
  Read r = ReadAll(Header(1) + "\r\nafter\n\n");
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(Lines(r.records[0]), (std::vector<std::string>{"\r", "after"}));
}

TEST(AuditReader, LongLinesAreStoredInPiecesWithoutLoss) {
  // One stored line holds at most 159 characters, and the rest moves on to further lines: 160
  // becomes 159 + 1 and 319 becomes 159 + 159 + 1. An exact multiple such as 318 must not leave an
  // empty extra piece.
  struct Case {
    std::size_t length;
    std::vector<std::size_t> pieces;
  } cases[] = {{158, {158}},     {159, {159}},      {160, {159, 1}},
               {200, {159, 41}}, {318, {159, 159}}, {319, {159, 159, 1}}};
  for (const Case& c : cases) {
    std::string line;
    // Cycling through the alphabet makes a character dropped or repeated at a piece boundary show
    // up in the joined text.
    for (std::size_t i = 0; i < c.length; ++i) line.push_back(static_cast<char>('a' + i % 26));
    Read r = ReadAll(Header(6) + line + "\nend\n\n" + Header(7) + "\n");
    ASSERT_EQ(r.records.size(), 2u) << c.length;
    // The extra one is the line "end", which must follow directly after the last piece.
    ASSERT_EQ(r.records[0].lineCount, c.pieces.size() + 1) << c.length;
    std::string joined;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(std::string(r.records[0].Line(i + 1)).size(), c.pieces[i]) << c.length;
      joined += r.records[0].Line(i + 1);
    }
    EXPECT_EQ(joined, line);
    EXPECT_STREQ(r.records[0].Line(c.pieces.size() + 1), "end");
    EXPECT_EQ(r.records[1].type, 7u);
  }
}

TEST(AuditReader, QuotesBecomeSingleOnlyInCommaDelimitedMode) {
  std::string data = Header(11) + "say \"hi\"\n\n";
  EXPECT_STREQ(ReadAll(data, false).records.at(0).Line(1), "say \"hi\"");
  EXPECT_STREQ(ReadAll(data, true).records.at(0).Line(1), "say 'hi'");
}

TEST(AuditReader, NulInsideLineKeepsTextBeforeIt) {
  // The explicit lengths 6 and 2 keep the embedded NULs, which would otherwise cut the literals
  // short. The second line holds just a NUL: it reads as empty text, yet it has one byte and so
  // does not end the record.
  std::string data = Header(11) + std::string("ab\0cd\n", 6) + std::string("\0\n", 2) + "z\n\n";
  Read r = ReadAll(data);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(Lines(r.records[0]), (std::vector<std::string>{"ab", "", "z"}));
}

TEST(AuditReader, RecordsAcrossReadBuffersRoundTripThroughWriter) {
  std::string data;
  const int n = 5000;  // well past one 64 KiB read buffer
  for (int i = 0; i < n; ++i)
    AppendAuditRecord(
        data,
        MakeKernelTime(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % 1440), 7),
        static_cast<std::uint8_t>(i % 64),
        {"first " + std::to_string(i), std::string(i % 50, 'x') + "!"});
  Read r = ReadAll(data);
  ASSERT_EQ(r.records.size(), static_cast<std::size_t>(n));
  // The step of 997 samples six records, from 0 to 4985, spread over the whole log; their types
  // and line lengths differ, so a reader out of step would be noticed.
  for (int i = 0; i < n; i += 997) {
    EXPECT_EQ(r.records[i].type, static_cast<unsigned>(i % 64));
    EXPECT_EQ(r.records[i].Time(), MakeKernelTime(static_cast<std::uint16_t>(i),
                                                  static_cast<std::uint16_t>(i % 1440), 7));
    EXPECT_EQ(Lines(r.records[i]), (std::vector<std::string>{"first " + std::to_string(i),
                                                             std::string(i % 50, 'x') + "!"}));
  }
}

// The first read takes 4096 bytes: a record placed so that this end falls at every byte of it
// keeps all its lines (those left in the buffer before the refill are copied out first), and so
// does the record after it. The record is longer than a piece, so that its first lines are
// read in place before the end comes near.
TEST(AuditReader, RecordCutByTheFirstReadKeepsItsLines) {
  const std::vector<std::string> lines{std::string(150, 'a') + "1", "beta", std::string(120, 'g'),
                                       "delta \"quoted\""};
  const std::string record = EncodeAuditRecord(MakeKernelTime(1, 2, 3), 14, lines);
  for (std::size_t pad = 1; pad <= record.size() + 1; ++pad) {
    // A first record of plain lines that ends pad bytes before 4096.
    std::size_t fill = 4096 - pad - kAuditHeaderSize - 1;  // its lines with their line-feeds
    std::string first = Header(20);
    while (fill > 0) {
      std::size_t line = fill > 101 ? 100 : fill - 1;
      if (fill - (line + 1) == 1) --line;  // no one-byte rest: a line has at least one character
      first += std::string(line, 'f') + "\n";
      fill -= line + 1;
    }
    first += "\n";
    ASSERT_EQ(first.size(), 4096 - pad);
    Read r = ReadAll(first + record + Header(7) + "last\n\n");
    ASSERT_EQ(r.records.size(), 3u) << pad;
    EXPECT_EQ(Lines(r.records[1]), lines) << pad;
    EXPECT_EQ(r.records[1].type, 14u);
    EXPECT_EQ(Lines(r.records[2]), (std::vector<std::string>{"last"})) << pad;
  }
}

TEST(AuditWriter, LayoutAndLinesThatWouldEndTheRecord) {
  std::string bytes =
      EncodeAuditRecord(MakeKernelTime(0x1234, 0x0567, 0x2A), 0xC0 | 15, {"a", "", "b\nc"});
  // The second argument is stored first, as 67 05, then the first as 34 12, then 2A; the type byte
  // 0xC0 | 15 is CF. An empty line is written as a space, and a line-feed inside a line becomes a
  // space, because either would otherwise end or split something on reading.
  EXPECT_EQ(bytes, std::string("\x67\x05\x34\x12\x2A\x00\xCF\x00", 8) + "a\n \nb c\n\n");
  Read r = ReadAll(bytes);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(Lines(r.records[0]), (std::vector<std::string>{"a", " ", "b c"}));
}

TEST(KernelTimeText, RoundTripAndRejects) {
  KernelTimeBytes t = MakeKernelTime(0x3EC3, 0x2F3, 0x3B);
  // The hex fields are lower case without leading zeros, so 0x2F3 gives 2f3.
  EXPECT_EQ(KernelTimeHexText(t), "3ec3 2f3 3b");
  KernelTimeBytes back{};
  ASSERT_TRUE(ParseKernelTimeHexText("3ec3 2f3 3b", back));
  EXPECT_EQ(back, t);
  // Leading blanks and a 0x prefix are accepted, and oversized values lose their high bits: 1ffff
  // becomes FFFF and 1ff becomes FF.
  ASSERT_TRUE(ParseKernelTimeHexText("  1ffff 0x10 1ff", back));  // cut to 16, 16 and 8 bits
  EXPECT_EQ(back, MakeKernelTime(0xFFFF, 0x10, 0xFF));
  for (const char* bad : {"", "12 34", "zz 1 2", "1 2 x"})
    EXPECT_FALSE(ParseKernelTimeHexText(bad, back)) << bad;
}

}  // namespace
