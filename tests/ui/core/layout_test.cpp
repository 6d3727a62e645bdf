#include "layout.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace uidrive;

namespace {

TEST(LayoutKind, FromClassAndStyle) {
  struct Case {
    const char* cls;
    uint32_t style;
    LayoutKind kind;
  } cases[] = {
      {"Button", 0x0, LayoutKind::kPush},         {"BUTTON", 0x1, LayoutKind::kPush},
      {"Button", 0x2000, LayoutKind::kMultiline}, {"Button", 0x3, LayoutKind::kCheck},
      {"Button", 0x9, LayoutKind::kCheck},        {"Button", 0x7, LayoutKind::kGroup},
      {"Button", 0xB, LayoutKind::kNone},         {"Button", 0x80, LayoutKind::kNone},
      {"Static", 0x0, LayoutKind::kStaticWrap},   {"Static", 0x2, LayoutKind::kStaticWrap},
      {"Static", 0xC, LayoutKind::kStaticLine},   {"Static", 0x3, LayoutKind::kNone},
      {"Static", 0x8000, LayoutKind::kNone},      {"ListBox", 0x80, LayoutKind::kList},
      {"Edit", 0x0, LayoutKind::kNone},           {"ComboBox", 0x3, LayoutKind::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(LayoutKindOf(c.cls, c.style)), static_cast<int>(c.kind))
        << c.cls << " " << c.style;
  EXPECT_EQ(LayoutHorizontalMargin(LayoutKind::kCheck, 7), 16);
  EXPECT_EQ(LayoutHorizontalMargin(LayoutKind::kStaticWrap, 7), 0);
  EXPECT_FALSE(LayoutUsesPrefix("Static", 0x80));
  EXPECT_TRUE(LayoutUsesPrefix("Button", 0x80));
}

// Keep this dialog free of problems and its order fixed: the tests reach the button as
// controls[0], the list as lists[0] and its item as items[0].
LayoutDump Sample() {
  LayoutDump d;
  d.clientWidth = 300;
  d.clientHeight = 200;
  LayoutControl ok;
  ok.id = 1;
  ok.cls = "Button";
  ok.text = "OK";
  ok.kind = LayoutKind::kPush;
  // The button is 75 x 23 px; 2 px off each side leave the room of 71 x 19 given below.
  ok.left = 10, ok.top = 170, ok.right = 85, ok.bottom = 193;
  ok.needWidth = 15, ok.needHeight = 13, ok.roomWidth = 71, ok.roomHeight = 19;
  d.controls.push_back(ok);
  LayoutControl list;
  // The id 1500 ties together the control, the list entry and the item below.
  list.id = 1500;
  list.cls = "ListBox";
  list.kind = LayoutKind::kList;
  list.left = 10, list.top = 10, list.right = 250, list.bottom = 150;
  d.controls.push_back(list);
  d.lists.push_back({1500, 236, {60, 120}, false});
  d.items.push_back({1500, 0, 180, "C:\\A\tJOHN\tRead"});
  return d;
}

TEST(Layout, RoundTripsThroughTheDump) {
  LayoutDump d = Sample();
  // Tab, backslash and line end are the characters that would break the dump's fields and lines if
  // they were written unescaped.
  d.controls[0].text = "tab\there\\ and\nline";
  LayoutDump back = ParseLayout(SerializeLayout(d));
  ASSERT_TRUE(back.ok) << back.error;
  // The structs have no operator==, so the two dumps are compared in their written form. The
  // checks below look at single fields, because a field that is never written would go unnoticed
  // here.
  EXPECT_EQ(SerializeLayout(back), SerializeLayout(d));
  ASSERT_EQ(back.controls.size(), 2u);
  EXPECT_EQ(back.controls[0].text, "tab\there\\ and\nline");
  EXPECT_EQ(back.lists[0].tabStops, (std::vector<int>{60, 120}));
  EXPECT_EQ(back.items[0].text, "C:\\A\tJOHN\tRead");
}

TEST(Layout, RefusesBadDumps) {
  // Spoiled in turn: the line letter, the number of fields (twice), a tab stop, a width and the
  // control kind, where 99 is outside LayoutKind.
  for (const char* bad : {"X\t1", "W\t1", "C\t1\t2", "L\t1\t2\t0\ta", "I\t1\t2\tx\tt",
                          "C\t1\t99\t0\t0\t0\t0\t0\t0\t0\t0\tButton\tx"}) {
    LayoutDump d = ParseLayout(bad);
    EXPECT_FALSE(d.ok) << bad;
    EXPECT_NE(d.error.find("layout dump line 1"), std::string::npos) << d.error;
  }
}

TEST(Layout, AGoodDialogHasNoProblems) {
  EXPECT_EQ(CheckLayout(Sample()), std::vector<std::string>{});
}

TEST(Layout, NamesEveryProblem) {
  struct Case {
    const char* what;
    void (*spoil)(LayoutDump*);
    const char* message;
  } cases[] = {
      {"cut at the bottom", [](LayoutDump* d) { d->controls[0].bottom = 210; },
       "control 1 (Button \"OK\") lies outside the client area: it spans 10,170 to 85,210, "
       "the client area is 300x200"},
      {"left of the client", [](LayoutDump* d) { d->controls[0].left = -3; },
       "control 1 (Button \"OK\") lies outside the client area"},
      {"text too wide", [](LayoutDump* d) { d->controls[0].needWidth = 80; },
       "control 1 (Button \"OK\") cuts its text: it needs 80 px wide, the control gives it 71"},
      {"text too high", [](LayoutDump* d) { d->controls[0].needHeight = 26; },
       "control 1 (Button \"OK\") cuts its text: it needs 26 px high, the control gives it 19"},
      {"tab stop beyond the list", [](LayoutDump* d) { d->lists[0].tabStops.push_back(240); },
       "list 1500 (ListBox): tab stop 3 at 240 px lies beyond the list's width of 236 px"},
      {"tabbed item cut", [](LayoutDump* d) { d->items[0].width = 237; },
       "list 1500 (ListBox) cuts the last column of item 0 \"C:\\\\A\\tJOHN\\tRead\": it needs 237 "
       "px, the list shows 236"},
  };
  for (const Case& c : cases) {
    LayoutDump d = Sample();
    c.spoil(&d);
    std::vector<std::string> p = CheckLayout(d);
    ASSERT_EQ(p.size(), 1u) << c.what;
    EXPECT_EQ(p[0].compare(0, strlen(c.message), c.message), 0) << c.what << ": " << p[0];
  }
}

// Each value here would be too large if it were checked: 500 px against a room of 71, a tab stop
// at 400 and an item of 900 against a list width of 236.
TEST(Layout, WhatIsNotMeasuredPasses) {
  LayoutDump d = Sample();
  d.controls[0].kind = LayoutKind::kNone;  // an edit box scrolls its text
  d.controls[0].needWidth = 500;
  d.lists[0].repeating = true;  // one tab stop repeats across the list
  d.lists[0].tabStops = {400};
  d.items.push_back({1500, 1, 900, "a long name without tabs"});
  EXPECT_EQ(CheckLayout(d), std::vector<std::string>{});
}

}  // namespace
