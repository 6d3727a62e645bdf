// The listing's texts and rules, from tables of label words and rights values.
#include "listing.h"

#include <gtest/gtest.h>

namespace filekit {
namespace {

// One row of the table. text is the whole returned string, so its tabs count: in protected rows
// three tabs delimit the EXP, EMB and O columns, and the fourth column holds the rights. An empty
// column still keeps its tab.
struct RightsCase {
  std::uint16_t label;
  std::uint32_t rights;
  const char* text;
};

TEST(FormatRightsText, EveryBranch) {
  // The flags add up independently: 0x38000003 is 0x10000000 (EXP) + 0x08000000 (EMB) + 0x20000000
  // (O) + 3 (GRW). Some rights bits override others, though: 0x0209 contains the bits of 0x0009
  // but yields GN because of 0x0200. Label 0x00B0 differs from 0x00B1 only in bit 0x0001, and
  // without it the text is empty.
  const RightsCase cases[] = {
      {0xFFFF, 0x00000003, "\t\t\t\tLabel Error"},
      {0x00A1, 0xFFFFFFFF, "\t\t\t\tLabel Error"},
      // A file the caller owns and may read and write: empty, empty, O, GRW.
      {0x00B1, 0x20000003, "\t\tO\tGRW"},
      {0x00B1, 0x0000007F, "\t\t\tGA"},
      {0x00B1, 0x00000000, "\t\t\tGN"},
      {0x00B1, 0x0000000B, "\t\t\tGRWX"},
      {0x00B1, 0x0000004B, "\t\t\tGRWX"},
      {0x00B1, 0x00000209, "\t\t\tGN"},
      {0x00B1, 0x00000008, "\t\t\tGX"},
      // Rights bit 0x0004 without label bit 0x0020 means no access; with it, a right.
      {0x0091, 0x00000005, "\t\t\tGN"},
      {0x00B1, 0x00000005, "\t\t\tGR"},
      {0x00B1, 0x10000001, "EXP\t\t\tGR"},
      {0x00B1, 0x08000001, "\tEMB\t\tGR"},
      {0x00B1, 0x38000003, "EXP\tEMB\tO\tGRW"},
      {0x00B1, 0x00008001, "\t\t\tGR,LM"},
      {0x00B1, 0x00004001, "\t\t\tGR,LC"},
      {0x00B1, 0xC000C07F, "\t\t\tGA,LMC"},
      // Administrator-owned: "  ADMIN" after the rights, once.
      {0x00F1, 0x00000001, "\t\t\tGR  ADMIN"},
      {0x0040, 0x00000000, "  ADMIN"},
      // Not protected: no text at all.
      {0x0000, 0x0000007F, ""},
      {0x00B0, 0x0000007F, ""},
  };
  for (const RightsCase& c : cases)
    EXPECT_EQ(FormatRightsText(c.label, c.rights), c.text)
        << std::hex << "label " << c.label << " rights " << c.rights;
}

// One row: label, rights and the look-up's answer go in, owner and state are expected back. The
// look-up's answer reaches owner only where the label calls for a name; elsewhere owner is fixed
// text or empty, although found is BOB.
struct StateCase {
  std::uint16_t label;
  std::uint32_t rights;
  const char* found;  // nullptr: the look-up fails
  const char* owner;
  const char* state;
};

TEST(FormatProtectionState, EveryRowInOrder) {
  // Several rows satisfy more than one rule, so they pin down precedence. 0x00F1 has the protected
  // bits of 0x00B1 plus 0x0040, and the administrator result wins with an empty state. 0x0021
  // lacks 0x0080, which marks the earlier version; 0x00A1 has it but lacks 0x0010, which gives
  // export mode. A lock needs its bit twice: 0x8000 with 0x80000000, or 0x4000 with 0x40000000.
  const StateCase cases[] = {
      {0xFFFF, 0, "BOB", "<unknown>", "Unaccessible"},
      {0x0000, 0x7F, "BOB", "", "not protected"},
      {0x0080, 0x7F, "BOB", "", "not protected"},
      {0x00F1, 0x7F, "BOB", "  ADMIN", ""},
      {0x0040, 0x7F, "BOB", "  ADMIN", ""},
      {0x00B1, 0xFFFFFFFF, "BOB", "<unknown>", "Unaccessible"},
      // An earlier version's label, whatever its export bit.
      {0x0021, 0x03, "BOB", "BOB", "protected under earlier version"},
      {0x0031, 0x03, "BOB", "BOB", "protected under earlier version"},
      {0x00A1, 0x03, "BOB", "BOB", "export mode"},
      {0x00B1, 0x80008003, "BOB", "BOB", "locked to this machine"},
      {0x00B1, 0x40004003, "BOB", "BOB", "locked to this configuration"},
      {0x00B1, 0xC000C003, "BOB", "BOB", "locked to this machine & configuration"},
      // Lock bits not repeated by bits 31..30: not in force.
      {0x00B1, 0x00008003, "BOB", "BOB", "protected"},
      {0x00B1, 0x40008003, "BOB", "BOB", "protected"},
      {0x00B1, 0x80004003, "BOB", "BOB", "protected"},
      {0x00B1, 0x20000003, "ALICE", "ALICE", "protected"},
      {0x00B1, 0x03, nullptr, "<unknown>", "protected"},
  };
  for (const StateCase& c : cases) {
    int calls = 0;
    ProtectionState s =
        FormatProtectionState(c.label, c.rights, [&]() -> std::optional<std::string> {
          ++calls;
          // A failed look-up changes only the owner, to "<unknown>"; the state is still worked out
          // from label and rights.
          if (!c.found) return std::nullopt;
          return std::string(c.found);
        });
    EXPECT_EQ(s.owner, c.owner) << std::hex << c.label << " " << c.rights;
    EXPECT_EQ(s.state, c.state) << std::hex << c.label << " " << c.rights;
  }
}

TEST(FormatProtectionState, LooksUpTheOwnerOnlyForOwnedProtectedFiles) {
  int calls = 0;
  auto lookUp = [&]() -> std::optional<std::string> {
    ++calls;
    return std::string("X");
  };
  // The results are dropped because only the side effect on calls matters. The unreadable,
  // unprotected and administrator-owned labels run first, so the count must still be 0 before the
  // one label that needs a name.
  FormatProtectionState(0xFFFF, 0, lookUp);
  FormatProtectionState(0x0000, 0, lookUp);
  FormatProtectionState(0x00F1, 0, lookUp);
  EXPECT_EQ(calls, 0);
  FormatProtectionState(0x00B1, 3, lookUp);
  EXPECT_EQ(calls, 1);
}

TEST(SizeText, RightAlignedGroupedLeadingBlanksAsTabs) {
  // The field is 11 characters wide with one tab for each missing character: 1,000 has five
  // characters and gets six tabs. Zero shows no digit, just 11 tabs. 4,294,967,295 has 13
  // characters and is returned whole, without tabs.
  EXPECT_EQ(SizeText(0), std::string(11, '\t'));
  EXPECT_EQ(SizeText(1234567), "\t\t1,234,567");
  EXPECT_EQ(SizeText(5), std::string(10, '\t') + "5");
  EXPECT_EQ(SizeText(999), std::string(8, '\t') + "999");
  EXPECT_EQ(SizeText(1000), std::string(6, '\t') + "1,000");
  EXPECT_EQ(SizeText(4294967295u), "4,294,967,295");
  EXPECT_EQ(GroupedDecimal(0), "0");
  EXPECT_EQ(GroupedDecimal(123456), "123,456");
  EXPECT_EQ(GroupedDecimal(1234567890123ull), "1,234,567,890,123");
}

// Packs a date as the DOS 16-bit form: years since 1980 from bit 9, month in bits 5 to 8, day in
// bits 0 to 4. 7 March 1994 gives 14 * 512 + 3 * 32 + 7 = 7271. Nothing is range-checked, which
// lets the tests pass months 0 and 13; both still fit the four month bits.
std::uint16_t DosDate(int year, int month, int day) {
  return std::uint16_t(((year - 1980) << 9) | (month << 5) | day);
}
// Hour from bit 11, minute from bit 5; the seconds bits below stay 0. 13:01 gives 13 * 2048 + 32 =
// 26656.
std::uint16_t DosTime(int hour, int minute) { return std::uint16_t((hour << 11) | (minute << 5)); }

TEST(DateText, DayMonthTwoDigitYear) {
  EXPECT_EQ(DateText(DosDate(1994, 3, 7)), "07-Mar-94");
  EXPECT_EQ(DateText(DosDate(2026, 12, 25)), "25-Dec-26");
  EXPECT_EQ(DateText(DosDate(2000, 1, 1)), "01-Jan-00");
  EXPECT_EQ(DateText(DosDate(1980, 0, 9)), "09-Sep-80");   // month field 0
  EXPECT_EQ(DateText(DosDate(1980, 13, 9)), "09-Sep-80");  // month field 13
}

// A tab stands in for the missing tens digit of a one-digit hour. Hours 0 and 12 both show as 12,
// told apart by the a or p.
TEST(TimeText, TwelveHourClock) {
  EXPECT_EQ(TimeText(DosTime(0, 5)), "12:05a");
  EXPECT_EQ(TimeText(DosTime(12, 30)), "12:30p");
  EXPECT_EQ(TimeText(DosTime(23, 59)), "11:59p");
  EXPECT_EQ(TimeText(DosTime(1, 0)), "\t1:00a");
  EXPECT_EQ(TimeText(DosTime(11, 9)), "11:09a");
  EXPECT_EQ(TimeText(DosTime(13, 1)), "\t1:01p");
}

TEST(Lines, AccessRightsView) {
  EntryInfo f;
  f.name = "REPORT.DOC";
  f.size = 1234567;
  f.dosDate = DosDate(1994, 3, 7);
  f.dosTime = DosTime(13, 1);
  // The line joins the other formatters' output with tabs, so a change in SizeText, TimeText or
  // FormatRightsText shows up here too. The three tabs before O are one separator plus the two
  // empty columns of the rights text.
  EXPECT_EQ(RightsFileLine(f, 0x00B1, 0x20000003),
            "report.doc\t\t\t1,234,567\t07-Mar-94\t\t1:01p\t\t\tO\tGRW");
  f.hidden = true;
  f.system = true;
  EXPECT_EQ(RightsFileLine(f, 0x0000, 0x7F),
            "report.doc\t\t\t1,234,567\t07-Mar-94\t\t1:01p\t Hidden  System ");
  EntryInfo d;
  d.name = "WORK";
  d.directory = true;
  d.dosDate = DosDate(2001, 2, 3);
  d.dosTime = DosTime(10, 0);
  EXPECT_EQ(RightsDirectoryLine(d), "work\t<DIR>\t\t\t\t\t\t03-Feb-01\t10:00a\t");
  EntryInfo parent;
  parent.name = "..";
  parent.directory = true;
  // Without a time the line ends right after <DIR>, with no trailing tabs.
  parent.hasTime = false;
  EXPECT_EQ(RightsDirectoryLine(parent), "..\t<DIR>");
}

TEST(Lines, OwnerView) {
  EntryInfo f;
  f.name = "A.TXT";
  EXPECT_EQ(OwnerFileLine(f, {"ALICE", "protected"}), "a.txt\t\tALICE\tprotected");
  EXPECT_EQ(OwnerFileLine(f, {"", "not protected"}), "a.txt\t\t\tnot protected");
  f.hidden = true;
  EXPECT_EQ(OwnerFileLine(f, {"  ADMIN", ""}), "a.txt\t\t  ADMIN\t Hidden ");
  EntryInfo d;
  d.name = "Sub";
  d.directory = true;
  EXPECT_EQ(OwnerDirectoryLine(d), "sub\t<DIR>");
}

TEST(SortLines, CaseInsensitiveByName) {
  // The mixed case matters: in plain byte order "A.txt" and "C" would come before every lower-case
  // name. Sorting leaves the spelling of each line as it was.
  std::vector<std::string> lines = {"b.txt\tx", "A.txt\ty", "a.doc\tz", "C\tw"};
  SortLines(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a.doc\tz", "A.txt\ty", "b.txt\tx", "C\tw"}));
}

TEST(InitialSelection, RootOrSingleEntryFirstElseAfterParent) {
  EXPECT_EQ(InitialSelection(3, 10), 0);
  EXPECT_EQ(InitialSelection(3, 1), 0);
  EXPECT_EQ(InitialSelection(12, 1), 0);
  EXPECT_EQ(InitialSelection(12, 5), 1);
  EXPECT_EQ(InitialSelection(12, 0), -1);
}

TEST(StoredView, FallsBackToTheNameView) {
  // A number selects a view only if it is one of the three known ones, and 3221 also needs the
  // second argument to be true. Unknown, non-numeric, oversized and negative texts all end in the
  // name view.
  EXPECT_EQ(StoredView("3219", true), kViewName);
  EXPECT_EQ(StoredView("3220", false), kViewRights);
  EXPECT_EQ(StoredView("3221", true), kViewOwner);
  EXPECT_EQ(StoredView("3221", false), kViewName);
  EXPECT_EQ(StoredView("", true), kViewName);
  EXPECT_EQ(StoredView("3222", true), kViewName);
  EXPECT_EQ(StoredView("abc", true), kViewName);
  EXPECT_EQ(StoredView("99999999999999", true), kViewName);
  EXPECT_EQ(StoredView("-3220", true), kViewName);
}

TEST(AbbreviatePath, HeadDotsTail) {
  EXPECT_EQ(AbbreviatePath("C:\\SHORT", 25), "C:\\SHORT");
  // The limit of 25 leaves 24 characters: the tail "\FILE.TXT" takes 9 and the dots 3, so the head
  // gets 12, "C:\ONE\TWO\T". In the next case the 26-character tail leaves no room, so the minimum
  // head makes the result longer than the limit.
  EXPECT_EQ(AbbreviatePath("C:\\ONE\\TWO\\THREE\\FOUR\\FILE.TXT", 25),
            "C:\\ONE\\TWO\\T...\\FILE.TXT");
  // The head keeps at least 4 characters.
  EXPECT_EQ(AbbreviatePath("C:\\A\\B\\A-VERY-LONG-FILE-NAME.TXT", 25),
            "C:\\A...\\A-VERY-LONG-FILE-NAME.TXT");
  EXPECT_EQ(AbbreviatePath(std::string(24, 'x'), 25), std::string(24, 'x'));
}

TEST(StatusLines, VolumeDirectoryCount) {
  EXPECT_EQ(VolumeLine('c', std::string("DISK.01")), "Volume in drive C is DISK01");
  EXPECT_EQ(VolumeLine('D', std::nullopt), "Volume in drive D has no label");
  EXPECT_EQ(DirectoryLine("C:\\WORK"), "Directory of C:\\WORK");
  EXPECT_EQ(CountLine(12, 1234567890), " 12 File(s)  1,234,567,890 bytes free");
}

TEST(FirstField, NamesForTheDialogs) {
  // The name ends at the first tab or comma and is cut to 14 characters.
  EXPECT_EQ(FirstField("report.doc\t\t\t1,234"), "report.doc");
  EXPECT_EQ(FirstField("[work]"), "work");
  EXPECT_EQ(FirstField("[..]"), "..");
  // Names beginning with "[" are files unless the whole Name view entry is bracketed.
  EXPECT_EQ(FirstField("[x].doc"), "[x].doc");
  EXPECT_EQ(FirstField("[x].doc\t\t\t1,234"), "[x].doc");
  EXPECT_EQ(FirstField(".dot.doc"), ".dot.doc");
  EXPECT_EQ(FirstField("a,b"), "a");
  EXPECT_EQ(FirstField("abcdefghijklmnopqrst"), "abcdefghijklmn");
  EXPECT_EQ(JoinSelected({"a.txt\tx", "[sub]", "b.doc\t\tBOB"}), "a.txt sub b.doc");
  EXPECT_EQ(JoinSelected({}), "");
}

TEST(TypeAhead, TheNextEntryWhoseNameBeginsWithTheLetter) {
  const std::vector<std::string> entries = {
      "[..]", "[bin]", "[tmp]", "apple.doc", "tally.doc", "Tea.txt\t\t1,234", "zed.doc"};
  // TypeAheadIndex gets the entries through this callback, by index, and needs the count
  // separately. The search starts after the given index and comes back to it last, which is why a
  // sole match at 3 finds itself.
  auto at = [&](int i) { return entries[std::size_t(i)]; };
  const int n = int(entries.size());
  EXPECT_EQ(TypeAheadIndex(1, n, 't', at), 2);   // [tmp]: the name inside the brackets
  EXPECT_EQ(TypeAheadIndex(2, n, 't', at), 4);   // then tally.doc
  EXPECT_EQ(TypeAheadIndex(4, n, 'T', at), 5);   // any case
  EXPECT_EQ(TypeAheadIndex(5, n, 't', at), 2);   // wraps around
  EXPECT_EQ(TypeAheadIndex(-1, n, 'a', at), 3);  // no caret: from the top
  EXPECT_EQ(TypeAheadIndex(3, n, 'a', at), 3);   // the only match stays
  EXPECT_EQ(TypeAheadIndex(0, n, 'q', at), -1);
  EXPECT_EQ(TypeAheadIndex(0, 0, 't', at), -1);
  EXPECT_FALSE(TypeAheadMatches("", 't'));
  EXPECT_FALSE(TypeAheadMatches("[", 't'));
}

TEST(OwnerEntry, FirstEntryWithKindBitsClear) {
  // length 22, C = 14: two entries and two trailing bytes.
  std::uint8_t b[22] = {22,   0, 14, 0, 0x64, 0, 0, 0, 0x01, 0,  // kind 1: not the owner
                        0xC8, 0, 0,  0, 0x08, 0,                 // kind bits 0: owner 200
                        0,    0, 0,  0, 0,    0};
  EXPECT_EQ(OwnerEntry(b, sizeof b), 200u);
  // Byte 14 is the low kind byte of the second entry: 4 header bytes, 6 for the first entry, 4 for
  // the second's id. With 0x02 set no entry qualifies, whereas the earlier 0x08 did not rule it
  // out.
  b[14] = 0x02;
  EXPECT_EQ(OwnerEntry(b, sizeof b), std::nullopt);
  // A capabilities length past the buffer is not read.
  std::uint8_t shortBuffer[6] = {6, 0, 0xFF, 0x7F, 0, 0};
  EXPECT_EQ(OwnerEntry(shortBuffer, sizeof shortBuffer), std::nullopt);
  EXPECT_EQ(OwnerEntry(nullptr, 0), std::nullopt);
}

TEST(DriveBar, RowsAndButtons) {
  DriveBarLayout l = LayOutDriveBar(400, 26);
  // 26 buttons at 7 a row need 4 rows, the last one partly filled. At width 30 a row still holds
  // one button.
  EXPECT_EQ(l.perRow, 7);
  EXPECT_EQ(l.rows, 4);
  EXPECT_EQ(l.height, 100);
  EXPECT_EQ(LayOutDriveBar(30, 3).perRow, 1);
  EXPECT_EQ(LayOutDriveBar(30, 3).rows, 3);
  WindowLayout w = LayOutWindow(50, 20, l);
  EXPECT_EQ(w.listHeight, 0);  // never negative
  // The parts stack up: bar at 20, directory line at 20 + 100 = 120, list at 140, and the list
  // ends 20 above the bottom, 400 - 20 = 380. For a height of 50 the same sum is negative and is
  // held at 0.
  WindowLayout ok = LayOutWindow(400, 20, l);
  EXPECT_EQ(ok.barTop, 20);
  EXPECT_EQ(ok.directoryTop, 120);
  EXPECT_EQ(ok.listTop, 140);
  EXPECT_EQ(ok.listHeight, 240);
  EXPECT_EQ(ok.countTop, 380);
}

TEST(DriveBar, KeyboardMoves) {
  // Left and right wrap around the ends; up and down do not. Down from 20 would be 27, past the
  // last button 25, so the focus stays.
  EXPECT_EQ(MoveDriveFocus(25, 26, 7, DriveKey::kRight), 0);
  EXPECT_EQ(MoveDriveFocus(0, 26, 7, DriveKey::kLeft), 25);
  EXPECT_EQ(MoveDriveFocus(3, 26, 7, DriveKey::kDown), 10);
  EXPECT_EQ(MoveDriveFocus(20, 26, 7, DriveKey::kDown), 20);  // no button below
  EXPECT_EQ(MoveDriveFocus(3, 26, 7, DriveKey::kUp), 3);      // first row
  EXPECT_EQ(MoveDriveFocus(10, 26, 7, DriveKey::kUp), 3);
}

TEST(TabStops, EighteenAndThree) {
  std::vector<int> stops = RightsTabStops(4, 6);
  // ASSERT ends the test here on a wrong size, since the indexing below would otherwise read past
  // the end.
  ASSERT_EQ(stops.size(), 18u);
  EXPECT_EQ(stops[0], 60);
  // Stops 0 to 10 cover 40 units, ten steps of the first argument, 4. They are as many as the 11
  // characters of SizeText, whose leading tabs each need a stop.
  EXPECT_EQ(stops[10], 100);
  EXPECT_EQ(stops[11], 112);
  EXPECT_EQ(stops[14], 196);
  EXPECT_EQ(stops[17], 256);
  EXPECT_EQ(RightsTabStops(4, 4)[17], 236);
  EXPECT_EQ(OwnerTabStops(4), (std::vector<int>{68, 108, 160}));
}

}  // namespace
}  // namespace filekit
