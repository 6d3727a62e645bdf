// The checks of the directive dialogs, from tables.
#include <gtest/gtest.h>

#include "dialog_checks.h"
#include "directives.h"
#include "hub_fake_ports.h"
#include "hub_messages.h"

namespace hub {
namespace {

// The length limits apply to what follows the last backslash, so the 19-character
// C:\SECURE\RULES.RCR passes. The character check covers the directories too: the blank in MY DIR
// is enough to refuse the path. The total length is judged before the parts: 1234567890123 gives
// kMsgNameTooLong for its 13 characters, while 123456789.12 fits in 12 and fails on its
// nine-character name part.
TEST(DialogChecks, FileNamesFromTable) {
  struct {
    const char* name;
    std::uint16_t message;
  } cases[] = {
      {"BULWARK.DFT", 0},
      {"C:\\SECURE\\RULES.RCR", 0},
      {"a", 0},
      {"12345678.123", 0},
      {"C:\\MY DIR\\A.CFG", kMsgInvalidCharacters},
      {"MY FILE.CFG", kMsgInvalidCharacters},
      {"A+B.CFG", kMsgInvalidCharacters},
      {"A\"B", kMsgInvalidCharacters},
      {"C:\\D|X\\A.CFG", kMsgInvalidCharacters},
      {"A\tB", kMsgInvalidCharacters},
      {"\xE9T\xC9.CFG", kMsgInvalidCharacters},
      {"1234567890123", kMsgNameTooLong},
      {"123456789.12", kMsgNamePart},
      {".CFG", kMsgNamePart},
      {"C:\\", kMsgNamePart},
      {"", kMsgNamePart},
      {"A.12345", kMsgExtensionPart},
  };
  for (auto& c : cases) EXPECT_EQ(CheckDirectiveFileName(c.name), c.message) << c.name;
}

// The MachineID dialog's argument, read back whole by the checker.
TEST(DialogChecks, MachineIdArgumentsReadBackWhole) {
  struct {
    const char* id;
    // Quotes are added only where the bare ID would not survive parsing: with a blank or tab in
    // it, or a quote at its start. Double quotes come first, and single quotes serve an ID that
    // holds a double quote. An ID that needs quotes but holds both kinds, such as A"B 'C, gives an
    // empty argument.
    const char* argument;
  } cases[] = {
      {"WS0001", "WS0001"}, {"LAB 7", "\"LAB 7\""}, {"A\tB", "\"A\tB\""}, {" AB", "\" AB\""},
      {"AB ", "\"AB \""},   {"'AB", "\"'AB\""},     {"\"AB", "'\"AB'"},   {"A\"B C", "'A\"B C'"},
      {"A'B", "A'B"},       {"A\"B", "A\"B"},       {"A\"B 'C", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string argument = MachineIdArgument(c.id);
    EXPECT_EQ(argument, c.argument);
    // An empty argument means the ID cannot be written as a directive, so there is nothing to read
    // back.
    if (argument.empty()) continue;
    testing::FakeDirectivePorts ports;
    PackageRequest request;
    CheckDirectives(SplitEditLines("MachineID " + argument + "\r\n"), request, ports);
    ASSERT_EQ(request.machines.size(), 1u);
    EXPECT_EQ(request.machines[0].id, c.id);
    EXPECT_EQ(request.errorCount, 0);
  }
}

// Empty month, day and year fields take today's values, with the year in four digits, while a
// typed year keeps its digits. The leap-day check still resolves a two-digit year: 00 counts as
// 2000 and accepts 2/29, 95 does not. After a day count trailing blanks are tolerated, a leading
// one is not.
TEST(DialogChecks, DatePartsFromTable) {
  CurrentDate today{12, 25, 2026};
  struct {
    DateChoice choice;
    const char *days, *mo, *day, *yr;
    const char* text;
    std::uint16_t message;
    // The dialog field at fault; a refused row has no text, an accepted one has message 0 and
    // kNone.
    Field field;
  } cases[] = {
      {DateChoice::kPrompt, "", "", "", "", "Prompt", 0, Field::kNone},
      {DateChoice::kNowPlusDays, "", "", "", "", "Now", 0, Field::kNone},
      {DateChoice::kNowPlusDays, "3", "", "", "", "Now+3d", 0, Field::kNone},
      {DateChoice::kNowPlusDays, "3  ", "", "", "", "Now+3d", 0, Field::kNone},
      {DateChoice::kNowPlusDays, "3x", "", "", "", "", kMsgInvalidDay, Field::kDays},
      {DateChoice::kNowPlusDays, " 3", "", "", "", "", kMsgInvalidDay, Field::kDays},
      {DateChoice::kDate, "", "1", "2", "27", "01/02/27", 0, Field::kNone},
      {DateChoice::kDate, "", "", "", "", "12/25/2026", 0, Field::kNone},
      {DateChoice::kDate, "", "2", "29", "00", "02/29/00", 0, Field::kNone},
      {DateChoice::kDate, "", "2", "29", "95", "", kMsgInvalidDay, Field::kDay},
      {DateChoice::kDate, "", "2", "29", "2100", "", kMsgInvalidDay, Field::kDay},
      {DateChoice::kDate, "", "13", "1", "95", "", kMsgInvalidMonth, Field::kMonth},
      {DateChoice::kDate, "", "0", "1", "95", "", kMsgInvalidMonth, Field::kMonth},
      {DateChoice::kDate, "", "4", "31", "95", "", kMsgInvalidDay, Field::kDay},
      {DateChoice::kDate, "", "4", "0", "95", "", kMsgInvalidDay, Field::kDay},
      {DateChoice::kDate, "", "4", "1", "9x", "", kMsgInvalidYear, Field::kYear},
  };
  for (auto& c : cases) {
    PartResult r = ComposeDatePart(c.choice, c.days, c.mo, c.day, c.yr, today);
    EXPECT_EQ(r.text, c.text) << c.days << c.mo << "/" << c.day << "/" << c.yr;
    EXPECT_EQ(r.message, c.message) << c.mo << "/" << c.day << "/" << c.yr;
    EXPECT_EQ(r.field, c.field);
  }
}

// The two hour limits differ: an offset may be the full 24, a clock hour stops at 23. Empty clock
// fields count as zero and not as the current time, and parts are padded to two digits, so 8 and 5
// give 08:05:00.
TEST(DialogChecks, TimePartsFromTable) {
  struct {
    TimeChoice choice;
    const char *hours, *h, *m, *s;
    const char* text;
    std::uint16_t message;
    Field field;
  } cases[] = {
      {TimeChoice::kPrompt, "", "", "", "", "Prompt", 0, Field::kNone},
      {TimeChoice::kNowPlusHours, "", "", "", "", "Now", 0, Field::kNone},
      {TimeChoice::kNowPlusHours, "24", "", "", "", "Now+24h", 0, Field::kNone},
      {TimeChoice::kNowPlusHours, "25", "", "", "", "", kMsgInvalidHour, Field::kHours},
      {TimeChoice::kTime, "", "", "", "", "00:00:00", 0, Field::kNone},
      {TimeChoice::kTime, "", "8", "5", "", "08:05:00", 0, Field::kNone},
      {TimeChoice::kTime, "", "23", "59", "59", "23:59:59", 0, Field::kNone},
      {TimeChoice::kTime, "", "24", "0", "0", "", kMsgInvalidHour, Field::kHour},
      {TimeChoice::kTime, "", "1", "60", "0", "", kMsgInvalidMinutes, Field::kMinute},
      {TimeChoice::kTime, "", "1", "0", "60", "", kMsgInvalidSeconds, Field::kSecond},
  };
  for (auto& c : cases) {
    PartResult r = ComposeTimePart(c.choice, c.hours, c.h, c.m, c.s);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.field, c.field);
  }
}

}  // namespace
}  // namespace hub
