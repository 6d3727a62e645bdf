// Accounting rows with their types for the fleet database: CDF lines read and written back byte
// for byte, dates and times checked, criteria and connection strings from tables of good and
// hostile values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet_rows.h"

using namespace fleet;

namespace {

// The sample runs over midnight, from 23:00:00 on one day to 01:00:00 on the next, so its elapsed
// field is 02:00:00, or 7200 seconds. The command field ends in a blank, which must survive the
// round trip. There is no line end here, so the tests add CR LF themselves.
const char kLine[] =
    "\"SYSADM\",\"System Admin\",\"\",\"CFG1\",\"MACH-A\",\"PAYROLL\",\"6\",\"EDIT\","
    "\"C:\\DOS\\EDIT.COM PAYROLL.XLS \",\"03/01/92\",\"03/02/92\",\"23:00:00\",\"01:00:00\","
    "\"02:00:00\"";

// Checks both directions: dates become ISO text, while the code and the elapsed time become
// numbers. Formatting must turn them back into the short forms and add CR LF.
TEST(FleetRows, CdfLineReadsWithTypesAndWritesBackTheSameBytes) {
  FleetRow row;
  ASSERT_TRUE(ParseCdfLine(kLine, row));
  EXPECT_EQ(row.primaryName, "SYSADM");
  EXPECT_EQ(row.machineId, "MACH-A");
  EXPECT_EQ(row.activityCode, 6);
  EXPECT_EQ(row.dateIn, "1992-03-01");
  EXPECT_EQ(row.dateOut, "1992-03-02");
  EXPECT_EQ(row.elapsedSeconds, 7200);
  EXPECT_EQ(FormatCdfLine(row), std::string(kLine) + "\r\n");
}

TEST(FleetRows, ElapsedOfTheConversionRoundTrips) {
  for (const char* elapsed : {"**:**:**", "100:00:00", "50:00:00", "00:00:00"}) {
    // Cuts the terminating NUL and the ten characters of the last quoted field, leaving the line
    // ending in its comma, so that each elapsed text can take that place. The field need not be
    // eight characters wide: 100:00:00 has nine.
    std::string line = std::string(kLine, sizeof kLine - 1 - 10) + "\"" + elapsed + "\"";
    FleetRow row;
    ASSERT_TRUE(ParseCdfLine(line, row)) << elapsed;
    EXPECT_EQ(FormatCdfLine(row), line + "\r\n");
  }
}

TEST(FleetRows, HostileCdfLinesAreRefused) {
  std::string base = kLine;
  // Each case spoils one thing in a line that otherwise parses, so a refusal points to that one
  // check. Skipping eight characters drops "SYSADM" with its quotes. Searching for EDIT with its
  // closing quote finds the name field, not EDIT.COM, and the NUL case needs an explicit length
  // because the literal would otherwise stop at the NUL.
  const std::string cases[] = {
      "",
      "\"a\"",
      base + ",\"x\"",                                                   // fifteen fields
      base.substr(0, base.size() - 1),                                   // unclosed quote
      std::string("\"SYSADMXXX\"") + base.substr(8),                     // primary name too long
      std::string(kLine).replace(base.find("\"6\""), 3, "\"x\""),        // code not a number
      std::string(kLine).replace(base.find("03/01/92"), 8, "02/30/92"),  // no such day
      std::string(kLine).replace(base.find("23:00:00"), 8, "24:00:00"),  // no such time
      std::string(kLine).replace(base.find("EDIT\""), 4, std::string("ED\0T", 4)),  // NUL
      std::string(kLine).replace(base.find("EDIT\""), 4, "ED\x01T"),                // control byte
  };
  for (const std::string& line : cases) {
    FleetRow row;
    EXPECT_FALSE(ParseCdfLine(line, row)) << line;
  }
}

TEST(FleetRows, WholeCdfNamesItsFirstBadLine) {
  std::vector<FleetRow> rows;
  std::size_t bad = 0;
  EXPECT_TRUE(ParseCdf(std::string(kLine) + "\r\n" + kLine + "\r\n", rows, &bad));
  EXPECT_EQ(rows.size(), 2u);
  rows.clear();
  EXPECT_FALSE(ParseCdf(std::string(kLine) + "\r\nbroken\r\n", rows, &bad));
  // Lines are counted from one, so the broken second line gives 2.
  EXPECT_EQ(bad, 2u);
}

// The year 80 reads as 1980 and 24 as 2024. The century decides leap days too: 02/29/24 exists,
// 02/29/23 does not.
TEST(FleetRows, ShortDatesMapToTheKernelsCenturies) {
  std::string iso, back;
  ASSERT_TRUE(ShortDateToIso("01/01/80", iso));
  EXPECT_EQ(iso, "1980-01-01");
  ASSERT_TRUE(ShortDateToIso("02/29/24", iso));
  EXPECT_EQ(iso, "2024-02-29");
  ASSERT_TRUE(IsoToShortDate(iso, back));
  EXPECT_EQ(back, "02/29/24");
  EXPECT_FALSE(ShortDateToIso("02/29/23", iso));
  EXPECT_FALSE(ShortDateToIso("13/01/23", iso));
}

TEST(FleetCriteria, GoodCriteriaAreRead) {
  // One object collects all the criteria, so each call must leave the fields set by earlier ones
  // alone. The upper-case MACHINE shows that keywords match in either case.
  Criteria c;
  std::string error;
  for (const char* arg :
       {"user=SYSADM", "MACHINE=MACH-A", "from=03/01/92", "to=03/31/92", "timefrom=08:00:00",
        "timeto=17:30:00", "code=15", "text=PAYROLL.XLS", "out=C:\\fleet.cdf"})
    EXPECT_TRUE(ParseCriterion(arg, c, &error)) << arg << ": " << error;
  EXPECT_EQ(c.user, "SYSADM");
  EXPECT_EQ(c.machine, "MACH-A");
  EXPECT_EQ(c.dateFrom, "1992-03-01");
  EXPECT_EQ(c.dateTo, "1992-03-31");
  EXPECT_EQ(c.code, 15);
  EXPECT_EQ(c.textContains, "PAYROLL.XLS");
}

TEST(FleetCriteria, HostileAndOutOfRangeCriteriaAreRefusedWithAMessage) {
  // The user value of nine characters is one that is too long, and code=1000 is a number out of
  // range. The length 8 given for the NUL case keeps the b after the NUL in the argument.
  const std::string cases[] = {
      "user",
      "nosuch=1",
      "user=123456789",
      "user=a\x01",
      std::string("user=a\0b", 8),
      "from=13/45/92",
      "from=1992-03-01",
      "timeto=25:00:00",
      "code=1000",
      "code=-1",
      "code=6; DROP TABLE fleet_activity",
      "text=" + std::string(10000, 'x'),
      "out=",
  };
  for (const std::string& arg : cases) {
    Criteria c;
    std::string error;
    EXPECT_FALSE(ParseCriterion(arg, c, &error)) << arg.substr(0, 40);
    EXPECT_FALSE(error.empty()) << arg.substr(0, 40);
    // Holds even for the value of 10000 characters, so a message cannot repeat its input whole.
    EXPECT_LT(error.size(), 100u);
  }
}

TEST(FleetCriteria, QuotesAndSqlInATextAreOnlyText) {
  // They are bound as a value; the LIKE pattern escapes its own wildcards.
  Criteria c;
  std::string error;
  EXPECT_TRUE(ParseCriterion("user=';DROP", c, &error));
  EXPECT_EQ(c.user, "';DROP");
  // The exclamation mark is the escape character, so it is doubled itself: 50%_off! becomes
  // 50!%!_off!!, and the outer percent signs then match text on either side.
  EXPECT_EQ(ContainsPattern("50%_off!"), "%50!%!_off!!%");
}

TEST(FleetConnection, StringsOfPairsAreReadAndHostileOnesRefused) {
  std::vector<ConnectionPair> pairs;
  std::string error;
  ASSERT_TRUE(ParseConnectionString("DRIVER=SQLite3;Database=C:\\KSV\\FLEET.DB;", pairs, &error));
  // The closing semicolon does not start a third, empty pair, and joining writes it back.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].value, "C:\\KSV\\FLEET.DB");
  EXPECT_EQ(JoinConnectionString(pairs), "DRIVER=SQLite3;Database=C:\\KSV\\FLEET.DB;");
  // Covers strings with no pair at all, a missing key or value, braces, control characters and
  // excessive length. The count 26 takes in the NUL and the eleven characters after it.
  const std::string cases[] = {
      "",
      ";;",
      "DRIVER",
      "=SQLite3",
      "DRIVER={SQLite3}",
      std::string("DRIVER=SQLite3\0;Database=x", 26),
      "DRIVER=SQLite3\n;Database=x",
      "DRIVER=SQLite3;Database=" + std::string(10000, 'x'),
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(ParseConnectionString(text, pairs, &error)) << text.substr(0, 40);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
