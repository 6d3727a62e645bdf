#include "hot_keys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lock {
namespace {

TEST(KeyNames, TableHasEightyFiveNamesInScanCodeOrder) {
  struct Case {
    unsigned scan;
    const char* name;
  };
  const Case cases[] = {
      {0, ""},          {1, "Escape"},      {2, "1"},         {11, "0"},         {12, "-"},
      {13, "="},        {14, "BackSpace"},  {15, "Tab"},      {16, "Q"},         {25, "P"},
      {26, "["},        {27, "]"},          {28, "Enter"},    {29, "Ctrl"},      {30, "A"},
      {38, "L"},        {39, ";"},          {40, "'"},        {41, "`"},         {42, "LeftShift"},
      {43, "\\"},       {44, "Z"},          {50, "M"},        {51, ","},         {52, "."},
      {53, "/"},        {54, "RightShift"}, {55, "PrtScr"},   {56, "Alt"},       {57, "Spacebar"},
      {58, "CapsLock"}, {59, "F1"},         {68, "F10"},      {69, "NumLock"},   {70, "ScrollLock"},
      {71, "Home"},     {72, "UpArrow"},    {73, "PgUp"},     {74, "GrayMinus"}, {75, "LeftArrow"},
      {76, "NumPad 5"}, {77, "RightArrow"}, {78, "GrayPlus"}, {79, "End"},       {80, "DownArrow"},
      {81, "PgDn"},     {82, "Insert"},     {83, "Delete"},   {84, "SysReq"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(KeyName(c.scan), nullptr) << c.scan;
    EXPECT_STREQ(KeyName(c.scan), c.name) << "scan code " << c.scan;
  }
  // Every name from 1 to 84 is present and none repeats.
  for (unsigned a = 1; a < kKeyNameCount; ++a) {
    ASSERT_NE(KeyName(a), nullptr);
    EXPECT_GT(std::strlen(KeyName(a)), 0u) << a;
    for (unsigned b = a + 1; b < kKeyNameCount; ++b)
      EXPECT_STRNE(KeyName(a), KeyName(b)) << a << " and " << b;
  }
  EXPECT_EQ(KeyName(85), nullptr);
  EXPECT_EQ(KeyName(255), nullptr);
}

TEST(HotKeyLines, FormatAndReadBack) {
  struct Case {
    unsigned scan;
    const char* line;
  };
  const Case cases[] = {
      {29, "Key #29\t - (Ctrl)"},   {30, "Key #30\t - (A)"}, {0, "Key #0\t - ()"},
      {84, "Key #84\t - (SysReq)"}, {85, "Key #85\t"},  // no name past the table
      {200, "Key #200\t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HotKeyLine(c.scan), c.line);
    EXPECT_EQ(ScanCodeOfLine(c.line), int(c.scan)) << c.line;
  }
  // Key 2 is named "1": the name's digits must not be read as the scan code.
  EXPECT_EQ(ScanCodeOfLine(HotKeyLine(2)), 2);
  EXPECT_EQ(ScanCodeOfLine(HotKeyLine(11)), 11);
}

TEST(HotKeyLines, MalformedLines) {
  EXPECT_EQ(ScanCodeOfLine(""), -1);
  EXPECT_EQ(ScanCodeOfLine("Key #"), -1);
  EXPECT_EQ(ScanCodeOfLine("Key #\t - (Ctrl)"), -1);
  EXPECT_EQ(ScanCodeOfLine("Key #99999999999999999999"), -1);
  EXPECT_EQ(ScanCodeOfLine("xx 42"), 42);  // no prefix: any non-digits are skipped
}

TEST(HotKeyBlock, EncodesFieldByField) {
  HotKeyBlock block = BlockOfKeys({29, 30});
  auto bytes = EncodeHotKeyBlock(block);
  const std::array<std::uint8_t, 5> expected = {29, 30, 0, 0, 3};
  EXPECT_EQ(bytes, expected);

  bytes = EncodeHotKeyBlock(BlockOfKeys({56, 42, 31}));
  const std::array<std::uint8_t, 5> three = {56, 42, 31, 0, 7};
  EXPECT_EQ(bytes, three);
}

TEST(HotKeyBlock, DefinedKeysNeedScanCodeAndMaskBit) {
  struct Case {
    std::array<std::uint8_t, 5> bytes;
    std::vector<std::uint8_t> keys;
  };
  const Case cases[] = {
      {{29, 30, 0, 0, 3}, {29, 30}},
      {{29, 30, 31, 0, 7}, {29, 30, 31}},
      {{29, 30, 31, 0, 5}, {29, 31}},  // key 2 without its mask bit
      {{0, 30, 31, 0, 7}, {30, 31}},   // key 1 is zero
      {{29, 30, 31, 0, 0}, {}},
      {{0, 0, 0, 0, 0}, {}},
      {{29, 30, 31, 9, 0xFF}, {29, 30, 31}},  // other bits are ignored
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefinedKeys(DecodeHotKeyBlock(c.bytes.data(), c.bytes.size())), c.keys);
  // A short buffer gives an empty block, never a read past its end.
  const std::uint8_t shortBlock[4] = {29, 30, 31, 0};
  EXPECT_TRUE(DefinedKeys(DecodeHotKeyBlock(shortBlock, sizeof shortBlock)).empty());
  EXPECT_TRUE(DefinedKeys(DecodeHotKeyBlock(nullptr, 5)).empty());
}

TEST(HotKeyRules, Combinations) {
  using V = HotKeyVerdict;
  struct Case {
    std::vector<std::uint8_t> keys;
    V verdict;
  };
  const Case cases[] = {
      {{29, 30}, V::kAccepted},        // Ctrl A
      {{30, 29}, V::kAccepted},        // A Ctrl
      {{30, 48}, V::kNoModifier},      // A B
      {{30, 48, 46}, V::kNoModifier},  // A B C
      {{42, 30}, V::kAccepted},        // LeftShift A
      {{30, 54}, V::kAccepted},        // A RightShift
      {{56, 30, 48}, V::kAccepted},    // Alt A B
      {{29, 56}, V::kAccepted},        // Ctrl Alt
      {{29, 83}, V::kAccepted},        // Ctrl Delete: two keys only
      {{29, 56, 83}, V::kCtrlAltDel},
      {{56, 29, 83}, V::kCtrlAltDel},
      {{83, 56, 29}, V::kCtrlAltDel},
      {{83, 29, 56}, V::kCtrlAltDel},
      {{29, 83, 56}, V::kCtrlAltDel},
      {{56, 83, 29}, V::kCtrlAltDel},
      {{29, 56, 30}, V::kAccepted},  // Ctrl Alt A
      {{29, 56, 42}, V::kAccepted},  // Ctrl Alt LeftShift
      {{}, V::kWrongCount},
      {{29}, V::kWrongCount},
      {{29, 30, 31, 32}, V::kWrongCount},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (auto k : c.keys) keys += std::to_string(k) + " ";
    EXPECT_EQ(CheckHotKeys(c.keys), c.verdict) << "keys " << keys;
  }
}

TEST(NewHotKeyList, AddRemoveAndSelection) {
  NewHotKeyList list;
  EXPECT_FALSE(list.RemoveSelected());  // nothing selected: kernel message 899
  EXPECT_EQ(list.Add(29), NewHotKeyList::AddResult::kAdded);
  EXPECT_EQ(list.selected(), 0);  // the first line is selected when none was
  EXPECT_EQ(list.Add(29), NewHotKeyList::AddResult::kDuplicate);  // kernel message 901
  EXPECT_EQ(list.Add(30), NewHotKeyList::AddResult::kAdded);
  EXPECT_EQ(list.selected(), 0);  // an existing selection stays
  EXPECT_FALSE(list.full());
  EXPECT_EQ(list.Add(31), NewHotKeyList::AddResult::kAdded);
  EXPECT_TRUE(list.full());
  EXPECT_EQ(list.Add(29), NewHotKeyList::AddResult::kDuplicate);
  EXPECT_EQ(list.Add(32), NewHotKeyList::AddResult::kFull);
  EXPECT_EQ(list.keys(), (std::vector<std::uint8_t>{29, 30, 31}));

  list.Select(1);
  EXPECT_TRUE(list.RemoveSelected());  // the same position stays selected
  EXPECT_EQ(list.keys(), (std::vector<std::uint8_t>{29, 31}));
  EXPECT_EQ(list.selected(), 1);
  EXPECT_TRUE(list.RemoveSelected());  // the last line went: the new last one is selected
  EXPECT_EQ(list.keys(), (std::vector<std::uint8_t>{29}));
  EXPECT_EQ(list.selected(), 0);
  EXPECT_TRUE(list.RemoveSelected());
  EXPECT_TRUE(list.keys().empty());
  EXPECT_EQ(list.selected(), -1);
  EXPECT_FALSE(list.RemoveSelected());

  list.Add(30);
  list.Select(5);  // out of range: no selection
  EXPECT_EQ(list.selected(), -1);
  EXPECT_FALSE(list.RemoveSelected());
}

}  // namespace
}  // namespace lock
