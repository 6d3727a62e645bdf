// Secure print: header justification, the header lines, the printer entry and paging.
#include "print_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace filekit {
namespace {

TEST(JustifyParts, SpreadsTheSpareWidth) {
  EXPECT_EQ(JustifyParts({"ab", "cd"}, 8), "ab    cd");
  EXPECT_EQ(JustifyParts({"a", "b", "c"}, 8), "a   b  c");  // first gap one blank more
  EXPECT_EQ(JustifyParts({"abc"}, 5), "abc  ");
  EXPECT_EQ(JustifyParts({"ab", "cd"}, 4), "abcd");
  EXPECT_EQ(JustifyParts({"ab", "cd"}, 3), "");  // too wide: an empty line
  EXPECT_EQ(JustifyParts({"", ""}, 10), "");
  EXPECT_EQ(JustifyParts({}, 10), "");
}

TEST(PageHeader, ThreeLinesOfTheWidth) {
  std::vector<std::string> h = PageHeader("A.TXT", 3, "SYSADM", "APOLLO", 80);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].size(), 80u);
  EXPECT_EQ(h[0].substr(0, 11), "File: A.TXT");
  EXPECT_EQ(h[0].substr(69), "Page:     3");
  EXPECT_EQ(h[1].substr(0, 14), "User: SYSADM  ");
  EXPECT_EQ(h[1].substr(58), "Proj: APOLLO          ");
  EXPECT_EQ(h[2], std::string(80, '-'));
  // Narrower than its parts: the text lines are empty, the rule stays.
  std::vector<std::string> narrow = PageHeader("A.TXT", 1, "U", "P", 30);
  EXPECT_EQ(narrow[0], "");
  EXPECT_EQ(narrow[1], "");
  EXPECT_EQ(narrow[2], std::string(30, '-'));
}

TEST(HeaderWidth, FromThePrinter) {
  EXPECT_EQ(HeaderWidth(2550, 75, 25), 95);
  EXPECT_EQ(HeaderWidth(100000, 0, 1), 255);
  EXPECT_EQ(HeaderWidth(10, 20, 5), 0);
  EXPECT_EQ(HeaderWidth(100, 0, 0), 0);
}

std::vector<std::vector<PageReader::Line>> Pages(const std::string& text, int chars, int lines) {
  PageReader r(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), chars, lines);
  std::vector<std::vector<PageReader::Line>> pages;
  std::vector<PageReader::Line> page;
  while (r.NextPage(page)) pages.push_back(page);
  return pages;
}

TEST(PageReader, BlankLinesTakeNoPositionAndFormFeedsEndPages) {
  auto pages = Pages("one\n\n\ntwo\fthree\n", 80, 60);
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].size(), 2u);
  EXPECT_EQ(pages[0][0].position, 5);
  EXPECT_EQ(pages[0][0].text, "one");
  EXPECT_EQ(pages[0][1].position, 6);
  EXPECT_EQ(pages[0][1].text, "two");
  ASSERT_EQ(pages[1].size(), 1u);
  EXPECT_EQ(pages[1][0].position, 5);
  EXPECT_EQ(pages[1][0].text, "three");
}

TEST(PageReader, PageEndsAtLinesPerPageMinusSix) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "line " + std::to_string(i) + "\n";
  auto pages = Pages(text, 80, 16);  // body positions 5..9: five lines a page
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0].back().position, 9);
  EXPECT_EQ(pages[4].back().text, "line 24");
}

TEST(PageReader, LongLinesTabsAndControlBytes) {
  auto pages = Pages("abcdefghij\ta\tb\x01\r\n", 4, 60);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> texts;
  for (auto& l : pages[0]) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"abcd", "efgh", "ij", "a", "b."}));
}

TEST(PageReader, EmptyFileHasOnePageAndTinyPagesStillProgress) {
  auto empty = Pages("", 80, 60);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].empty());
  auto tiny = Pages("a\nb\nc\n", 80, 2);  // fewer lines than the header: one body line a page
  EXPECT_EQ(tiny.size(), 3u);
}

TEST(PageReader, HostileInputs) {
  // Only form feeds: one page each, never a hang.
  EXPECT_EQ(Pages(std::string(5, '\f'), 80, 60).size(), 5u);
  // Bytes that fit no line (a tab wider than the line) are passed over.
  EXPECT_EQ(Pages(std::string(100, '\t'), 4, 60).size(), 1u);
  // A long run without line ends is cut into lines.
  auto pages = Pages(std::string(100000, 'x'), 80, 66);
  std::size_t lines = 0;
  for (auto& p : pages) lines += p.size();
  EXPECT_EQ(lines, 1250u);
}

}  // namespace
}  // namespace filekit
