// The directive checker and the date and time expressions, from tables.
#include <gtest/gtest.h>

#include "directives.h"
#include "hub_fake_ports.h"

namespace hub {
namespace {

using testing::FakeDirectivePorts;

// The build's start in these tests: 25 December 2026, 10:30:15.
DateTimeStamp Now() {
  ksvlayout::KernelTime t;
  ksvlayout::MakeKernelTime(2026, 12, 25, 10, 30, 15, t);
  // 10:30 becomes 630 minutes since midnight; the seconds are held apart.
  return DateTimeStamp{t.minutes, t.day, t.seconds};
}

DateTimeStamp At(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
  ksvlayout::KernelTime t;
  // EXPECT and not ASSERT, because a fatal GoogleTest assertion cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(ksvlayout::MakeKernelTime(y, mo, d, h, mi, s, t));
  return DateTimeStamp{t.minutes, t.day, t.seconds};
}

struct Checked {
  PackageRequest request;
  std::vector<std::string> messages;
  std::vector<std::string> prompts;
};

// Runs a whole text through the splitter and the checker. Answers are used up in prompt order;
// once they run out, the fake returns an empty string, which counts as a cancelled prompt.
Checked Check(const std::string& text, std::deque<std::string> answers = {}) {
  FakeDirectivePorts ports;
  ports.answers = std::move(answers);
  Checked c;
  // Must come before CheckDirectives: Now and the parts an expression omits are resolved against
  // this stamp.
  c.request.now = Now();
  CheckDirectives(SplitEditLines(text), c.request, ports);
  c.messages = ports.messages;
  c.prompts = ports.prompts;
  return c;
}

// No blank is put at either end, so a run without messages compares equal to an empty string.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

// Activate and Expire lines: the stamp stored, the messages and the error count.
struct StampCase {
  const char* line;
  DateTimeStamp expected;  // the activation (or expiration) stored
  const char* messages;
  int errors;
};

// The expected characters are C-escaped: the text itself begins with a backslash, a double quote
// and a blank. An unknown id must give an empty string, since EXPECT_STREQ would fail on a null
// pointer.
TEST(MessageText, KnownIdsAndTheRefusedCharactersHaveTextsAMissIsEmpty) {
  EXPECT_STREQ(MessageText(kStrComment), "Comment");
  EXPECT_STREQ(MessageText(kStrNameCharacters), "\\\" /[]:|<>+=;,&");
  EXPECT_STREQ(MessageText(1), "");
}

// Omitted parts keep the value of now: 6/ means 25 June 2026 and :45 means 10:45:15. Of the
// two-digit years, 79 is 2079 but 95 is 1995. Hours carry into the day: Now+14h is 630 + 840 =
// 1470 minutes, which is 0:30 on the 26th. A refused part changes nothing, but a part applied
// before it stays, as with 12/25/27 25:00. A month or day of zero gives 6113, where the other
// impossible dates give 6116.
TEST(Directives, DateAndTimeExpressionsFromTable) {
  const DateTimeStamp now = Now();
  const StampCase cases[] = {
      {"Activate Now", now, "", 0},
      {"Activate now+0d", now, "", 0},
      {"Activate NOW+1d", At(2026, 12, 26, 10, 30, 15), "", 0},
      {"Activate Now+7d", At(2027, 1, 1, 10, 30, 15), "", 0},
      {"Activate Now+1d Now+2h", At(2026, 12, 26, 12, 30, 15), "", 0},
      {"Expire Now+24h", At(2026, 12, 26, 10, 30, 15), "", 0},
      {"Expire Now+14h", At(2026, 12, 26, 0, 30, 15), "", 0},
      {"Expire Now+5", now, "6114:1", 1},
      {"Expire Now+25h", now, "6117:1", 1},
      {"Expire Later", now, "6115:1", 1},
      {"Expire Nowadays", now, "6114:1", 1},
      {"Expire 12/31/95 18:00", At(1995, 12, 31, 18, 0, 15), "", 0},
      {"Activate 2/29/96", At(1996, 2, 29, 10, 30, 15), "", 0},
      {"Activate 2/29/00", At(2000, 2, 29, 10, 30, 15), "", 0},
      {"Activate 2/29/2000", At(2000, 2, 29, 10, 30, 15), "", 0},
      {"Activate 2/29/95", now, "6116:1", 1},
      {"Activate 2/28/1979", now, "6116:1", 1},
      {"Activate 1/1/2080", now, "6116:1", 1},
      {"Activate 1/1/79", At(2079, 1, 1, 10, 30, 15), "", 0},
      {"Activate 1/1/0", At(2000, 1, 1, 10, 30, 15), "", 0},
      {"Activate 0/1/95", now, "6113:1", 1},
      {"Activate 1/0/95", now, "6113:1", 1},
      {"Activate 4/31/95", now, "6116:1", 1},
      {"Activate 13/1/95", now, "6116:1", 1},
      {"Activate 12/25", At(2026, 12, 25, 10, 30, 15), "", 0},
      {"Activate 6/", At(2026, 6, 25, 10, 30, 15), "", 0},
      {"Activate /1/27", At(2027, 12, 1, 10, 30, 15), "", 0},
      {"Activate 14:30", At(2026, 12, 25, 14, 30, 15), "", 0},
      {"Activate 14:30:05", At(2026, 12, 25, 14, 30, 5), "", 0},
      {"Activate :45", At(2026, 12, 25, 10, 45, 15), "", 0},
      {"Activate 24:00", now, "6117:1", 1},
      {"Activate 23:60", now, "6117:1", 1},
      {"Activate 23:59:60", now, "6117:1", 1},
      {"Activate 12/25/27 25:00", At(2027, 12, 25, 10, 30, 15), "6117:1", 1},
      {"Activate Now+99999d", now, "6116:1", 1},
      {"Activate 99999999999/1/1", now, "6116:1", 1},
      {"Activate Now Now further tokens ignored", now, "", 0},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.line);
    Checked k = Check(c.line);
    // With position 0, rfind can match only at the start, so this is a prefix test.
    bool expire = std::string(c.line).rfind("Expire", 0) == 0;
    const DateTimeStamp& got = expire ? k.request.expiration : k.request.activation;
    EXPECT_EQ(got.day, c.expected.day);
    EXPECT_EQ(got.minutes, c.expected.minutes);
    EXPECT_EQ(got.seconds, c.expected.seconds);
    EXPECT_EQ(Join(k.messages), c.messages);
    EXPECT_EQ(k.request.errorCount, c.errors);
  }
}

// Arguments run month, day, year. Two-digit years are placed within 1980 to 2079, so 0 is the leap
// year 2000 and accepts 2/29; 100 is neither a two-digit year nor a full one in that range.
TEST(Directives, ValidDateAndTimeFromTable) {
  struct {
    unsigned m, d, y;
    bool ok;
  } dates[] = {
      {2, 29, 1996, true}, {2, 29, 2000, true},  {2, 29, 1900, false}, {2, 29, 2100, false},
      {2, 28, 2079, true}, {1, 1, 1980, true},   {1, 1, 1979, false},  {1, 1, 2080, false},
      {12, 31, 99, true},  {1, 1, 0, true},      {2, 29, 0, true},     {2, 29, 95, false},
      {0, 1, 1990, false}, {13, 1, 1990, false}, {4, 31, 1990, false}, {1, 1, 100, false}};
  for (auto& c : dates)
    EXPECT_EQ(ValidDate(c.m, c.d, c.y), c.ok) << c.m << "/" << c.d << "/" << c.y;
  EXPECT_TRUE(ValidTime(0, 0, 0));
  EXPECT_TRUE(ValidTime(23, 59, 59));
  EXPECT_FALSE(ValidTime(24, 0, 0));
  EXPECT_FALSE(ValidTime(0, 60, 0));
  EXPECT_FALSE(ValidTime(0, 0, 60));
}

// Whole directive texts: what the request holds and which messages came, in line order.
TEST(Directives, LinesFromTable) {
  struct Case {
    const char* text;
    const char* messages;
    int errors;
  } cases[] = {
      {"comment a\r\nCOMMENT b\r\nComment c", "6100:2 6100:3", 0},
      {"Comment: hello", "6108:1", 0},
      {"   # a comment line\r\n\r\n; another\r\nbogus", "6108:4", 0},
      {"Comment", "6109:1", 1},
      {"Comment   \t ", "6109:1", 1},
      {"MachineID", "", 0},
      {"Packagefile", "6109:1", 1},
      {"Configfile", "6109:1", 1},
      {"Rulefile", "6109:1", 1},
      {"Activate", "6109:1", 1},
      {"Expire", "6109:1", 1},
      {"TransID 1234 anything at all", "", 0},
      {"TransID", "", 0},
      {"Packagefile a.pkg\r\nPackagefile b.pkg", "6102:2", 0},
      {"Configfile a.cfg\r\nConfigfile b.cfg", "6103:2", 0},
      {"Rulefile a.rcr\r\nRulefile b.rcr", "6104:2", 0},
      {"MachineID ABCDEFGHI", "6106:1", 1},
      {"Expire Now+5\r\nbogus\r\nComment", "6114:1 6108:2 6109:3", 2},
      {"Packagefile "
       "x123456789012345678901234567890123456789012345678901234567890123456789012"
       "34567890123456789012345678901234567890123456789012345678",
       "6109:1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Checked k = Check(c.text);
    EXPECT_EQ(Join(k.messages), c.messages);
    EXPECT_EQ(k.request.errorCount, c.errors);
  }
}

// The last Comment wins, and blanks are trimmed both outside and inside its quotes. Without a
// Comment line the request holds one blank, which satisfies the check in FuzzDirectives that the
// comment is not empty.
TEST(Directives, CommentsAreStrippedCutAndReplaced) {
  EXPECT_EQ(Check("Comment \"Quarterly package\"").request.comment, "Quarterly package");
  EXPECT_EQ(Check("Comment  ' spaced '  ").request.comment, "spaced");
  EXPECT_EQ(Check("Comment a\r\nComment second").request.comment, "second");
  EXPECT_EQ(Check("Packagefile a.pkg").request.comment, " ");
  // 81 characters with the quotes: the first 80 are kept, then the quote is stripped.
  std::string body(79, 'x');
  Checked k = Check("Comment \"" + body + "\"");
  EXPECT_EQ(Join(k.messages), "6101:1");
  EXPECT_EQ(k.request.comment, body);
  std::string eighty(80, 'y');
  k = Check("Comment " + eighty);
  EXPECT_EQ(Join(k.messages), "");
  EXPECT_EQ(k.request.comment, eighty);
}

// Inner blanks and letter case survive. The directive text is thus looser than
// CheckDirectiveFileName, which refuses a path with a blank. Of two Packagefile lines the first is
// kept, unlike comments.
TEST(Directives, FileNamesAreTakenAsWritten) {
  Checked k = Check(
      "Packagefile  C:\\My Packages\\Out.pkg \r\nConfigfile Bulwark.Dft\r\n"
      "Rulefile rules");
  EXPECT_EQ(k.request.packageFile, "C:\\My Packages\\Out.pkg");
  EXPECT_EQ(k.request.configFile, "Bulwark.Dft");
  EXPECT_EQ(k.request.ruleFile, "rules");
  EXPECT_EQ(Check("Packagefile a.pkg\r\nPackagefile b.pkg").request.packageFile, "a.pkg");
  // A 127-character name fits its field.
  std::string name(127, 'n');
  EXPECT_EQ(Check("Rulefile " + name).request.ruleFile, name);
}

// A quoted ID runs to its closing quote and the rest of the line is dropped; without a closing
// quote it runs to the line's end. An unquoted ID stops at the first blank, so AB 12 gives AB.
TEST(Directives, MachineIds) {
  Checked k = Check(
      "MachineID \"AB 12\"\r\nMachineID AB 12\r\nMachineID 'X Y'rest\r\n"
      "MachineID \"open");
  ASSERT_EQ(k.request.machines.size(), 4u);
  EXPECT_EQ(k.request.machines[0].id, "AB 12");
  EXPECT_EQ(k.request.machines[1].id, "AB");
  EXPECT_EQ(k.request.machines[2].id, "X Y");
  EXPECT_EQ(k.request.machines[3].id, "open");
  // The directive names no product type; the checker supplies 4, which EncodeMachineEntry stores
  // in byte 9.
  EXPECT_EQ(k.request.machines[0].productType, 4);
  EXPECT_EQ(Join(k.messages), "");
  // Empty quotes count as a missing argument, unlike the bare keyword, which passes silently.
  k = Check("MachineID \"\"");
  EXPECT_EQ(Join(k.messages), "6109:1");
  EXPECT_TRUE(k.request.machines.empty());
  k = Check("MachineID 12345678");
  ASSERT_EQ(k.request.machines.size(), 1u);
  EXPECT_EQ(k.request.errorCount, 0);
}

TEST(Directives, TheThousandAndFirstMachineIsIgnoredWithoutError) {
  std::string text;
  for (int i = 0; i < 1001; ++i) text += "MachineID M" + std::to_string(i) + "\r\n";
  Checked k = Check(text);
  EXPECT_EQ(k.request.machines.size(), 1000u);
  EXPECT_EQ(k.request.machines.back().id, "M999");
  EXPECT_EQ(Join(k.messages), "6105:1001");
  EXPECT_EQ(k.request.errorCount, 0);
}

TEST(Directives, Prompts) {
  Checked k = Check("Comment Prompt", {"  \"typed comment\"  "});
  EXPECT_EQ(Join(k.prompts), "text:6310");
  EXPECT_EQ(k.request.comment, "typed comment");

  k = Check("Packagefile prompt\r\nConfigfile PROMPT\r\nRulefile Prompt",
            {"  out.pkg \t", "", "rules.rcr"});
  EXPECT_EQ(Join(k.prompts), "text:6290 text:6250 text:6270");
  EXPECT_EQ(k.request.packageFile, "out.pkg");
  EXPECT_EQ(k.request.configFile, "");
  EXPECT_EQ(k.request.ruleFile, "rules.rcr");

  // A second file directive is ignored before any prompt.
  k = Check("Packagefile a.pkg\r\nPackagefile Prompt");
  EXPECT_TRUE(k.prompts.empty());

  // Machine IDs are asked until an empty answer; a long one is asked again (6107 with 8).
  k = Check("MachineID Prompt", {" M1 ", "TOOLONGID", "M2", ""});
  EXPECT_EQ(Join(k.prompts), "text:6320 text:6320 text:6320 text:6320");
  ASSERT_EQ(k.request.machines.size(), 2u);
  EXPECT_EQ(k.request.machines[0].id, "M1");
  EXPECT_EQ(k.request.machines[1].id, "M2");
  // The number here is the length limit and not a line, which is why FuzzDirectives also accepts
  // kMachineIdMax as a last line.
  EXPECT_EQ(Join(k.messages), "6107:8");
  // A long ID typed at a prompt does not count as an error, while one written in the directive
  // gives 6106 and does.
  EXPECT_EQ(k.request.errorCount, 0);

  // Date and time prompts: the answer's first word is parsed.
  k = Check("Activate Prompt Prompt", {"  \n12/31/27 junk", "08:15:00"});
  EXPECT_EQ(Join(k.prompts), "date:6230 time:6230");
  EXPECT_EQ(k.request.activation, At(2027, 12, 31, 8, 15, 0));

  // A cancelled date prompt leaves the package active at once; the time part is asked but not
  // parsed.
  k = Check("Activate Prompt Prompt", {"", "08:15:00"});
  EXPECT_EQ(Join(k.prompts), "date:6230 time:6230");
  // A refused expression leaves now in the stamp; a cancelled date prompt clears it instead.
  EXPECT_FALSE(k.request.activation.IsSet());
  EXPECT_EQ(k.request.errorCount, 0);

  // A cancelled time prompt after a date part is an empty expression: 6115 refuses the build,
  // and the date part already applied stays in the stamp.
  for (const char* line : {"Expire Now+1d Prompt", "Activate Now+1d Prompt"}) {
    SCOPED_TRACE(line);
    k = Check(line, {""});
    EXPECT_EQ(Join(k.prompts), std::string(line[0] == 'E' ? "time:6240" : "time:6230"));
    EXPECT_EQ(Join(k.messages), "6115:1");
    EXPECT_EQ(k.request.errorCount, 1);
    const DateTimeStamp& stored = line[0] == 'E' ? k.request.expiration : k.request.activation;
    EXPECT_EQ(stored, At(2026, 12, 26, 10, 30, 15));
  }
  // A time prompt answered is parsed as typed.
  k = Check("Expire Now+1d Prompt", {"Now+2h"});
  EXPECT_EQ(k.request.errorCount, 0);
  EXPECT_EQ(k.request.expiration, At(2026, 12, 26, 12, 30, 15));
}

TEST(Directives, LinesAreCutAt511Characters) {
  std::string longLine = "Comment " + std::string(600, 'c');
  std::vector<std::string> lines = SplitEditLines(longLine + "\r\nbogus");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 511u);
  Checked k = Check(longLine + "\r\nbogus");
  EXPECT_EQ(Join(k.messages), "6101:1 6108:2");
}

TEST(Directives, HostileTextNeverStopsTheChecker) {
  const char raw[] = "Comment \x01\x02\x7f\r\nActivate \x00/\x00\r\n";
  // The length is passed because the text holds NULs, at which the plain constructor would stop;
  // the 1 taken off is the literal's own terminator.
  std::string text(raw, sizeof raw - 1);
  text += std::string(5000, '\n') + "\r\nbogus\r\n\r\n";
  Checked k = Check(text);
  EXPECT_EQ(k.messages.back(), "6108:4");  // the run of line feeds is one line
  EXPECT_EQ(Check("").messages.size(), 0u);
  EXPECT_EQ(Check("\r\n\r\n\r\nbogus").messages.back(), "6108:4");
}

}  // namespace
}  // namespace hub
