/*
 * Checks wildcard matching, path splitting and line reading with fixed inputs. ReadOne wraps
 * ReadTextLine for the line tests: it owns the output buffer and returns the text, the bytes used
 * and the terminator. Each call starts at the first byte of its input, so the consumed count is
 * what shows where a next read would begin.
 */
#include "path_utils.h"
#include "wildcard.h"

#include <gtest/gtest.h>

#include <string>

using namespace frame;

TEST(MatchPattern, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "*.*" needs a real dot, so "A" fails while "A." matches. In "XABYABCD" the second star has to
  // take "YAB" before "CD" can match.
  const Case cases[] = {
      {"*.DOC", "REPORT.DOC", true},
      {"*.DOC", "REPORT.DOCX", false},
      {"*.*", "A", false},
      {"*.*", "A.", true},
      {"*", "", true},
      {"?", "", false},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"*AB*CD", "XABYABCD", true},
      {"*AB*CD", "XABYABC", false},
      {"REPORT.DOC", "REPORT.DOC", true},
      {"report.doc", "REPORT.DOC", false},
      {"**.?", "X.Y", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(PathParts, NameAndDirectory) {
  EXPECT_EQ(NameOfPath("C:\\RULES\\SITE.RUL"), "SITE.RUL");
  EXPECT_EQ(NameOfPath("C:SITE.RUL"), "SITE.RUL");
  EXPECT_EQ(NameOfPath("SITE.RUL"), "SITE.RUL");
  EXPECT_EQ(DirectoryOfPath("C:\\RULES\\SITE.RUL"), "C:\\RULES\\");
  EXPECT_EQ(DirectoryOfPath("SITE.RUL"), "");
}

TEST(PathParts, DefaultExtension) {
  EXPECT_EQ(WithDefaultExtension("C:\\WORK\\site1", ".DRT"), "C:\\WORK\\site1.DRT");
  EXPECT_EQ(WithDefaultExtension("C:\\WORK\\site1.drt", ".DRT"), "C:\\WORK\\site1.drt");
  // A final dot already counts as an extension, so nothing is added.
  EXPECT_EQ(WithDefaultExtension("C:\\WORK\\site1.", ".DRT"), "C:\\WORK\\site1.");
  EXPECT_EQ(WithDefaultExtension("C:\\A.DIR\\site1", ".DRT"), "C:\\A.DIR\\site1.DRT");
  EXPECT_EQ(WithDefaultExtension("C:site1", ".DRT"), "C:site1.DRT");
}

namespace {
struct Read {
  std::string text;
  std::size_t consumed;
  int terminator;
};
Read ReadOne(const std::string& bytes, std::size_t outSize, int tab = 8) {
  // Filled with 'X' so that a NUL that was not written shows up in the check below.
  std::string out(outSize, 'X');
  TextLine l = ReadTextLine(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            out.data(), outSize, tab);
  EXPECT_EQ(out[l.length], '\0');
  return {out.substr(0, l.length), l.consumed, l.terminator};
}
}  // namespace

TEST(ReadTextLine, Terminators) {
  Read r = ReadOne("ab\r\ncd", 100);
  EXPECT_EQ(r.text, "ab");
  // The carriage return is missing from the text but still counts as used: 2 characters and 2 line
  // end bytes make 4.
  EXPECT_EQ(r.consumed, 4u);
  EXPECT_EQ(r.terminator, '\n');
  r = ReadOne("page\fnext", 100);
  EXPECT_EQ(r.text, "page");
  EXPECT_EQ(r.terminator, '\f');
  // 0x1A ends a line; the bytes after it are still there for the next read.
  r = ReadOne(std::string("x\x1Ay", 3), 100);
  EXPECT_EQ(r.text, "x");
  EXPECT_EQ(r.consumed, 2u);
  EXPECT_EQ(r.terminator, 0x1A);
  r = ReadOne("last", 100);
  EXPECT_EQ(r.text, "last");
  EXPECT_EQ(r.terminator, '\n');
  r = ReadOne("", 100);
  EXPECT_EQ(r.terminator, 0);
}

TEST(ReadTextLine, TabsAndLimits) {
  EXPECT_EQ(ReadOne("a\tb\n", 100).text, "a       b");
  EXPECT_EQ(ReadOne("abcd\te\n", 100, 4).text, "abcd    e");
  // Cut by the size: the rest stays for the next read, a line feed is reported.
  Read r = ReadOne("abcdefgh\n", 5);
  EXPECT_EQ(r.text, "abcd");
  EXPECT_EQ(r.consumed, 4u);
  EXPECT_EQ(r.terminator, '\n');
  // A tab that would not fit is left for the next read, never written past the buffer.
  r = ReadOne("ab\tc\n", 6, 8);
  EXPECT_EQ(r.text, "ab");
  EXPECT_EQ(r.consumed, 2u);
  // Never more than 511 bytes at once.
  std::string longLine(600, 'z');
  // A buffer of 1000 has room for all 600 characters, so only the 511 limit can cut this line.
  r = ReadOne(longLine + "\n", 1000);
  EXPECT_EQ(r.consumed, 511u);
  EXPECT_EQ(r.text.size(), 511u);
}
