// Workstation activity scripts: every event's record read back with the audit log reader, and
// the script errors from a table.
#include <gtest/gtest.h>

#include <cstdio>

#include "activity_script.h"
#include "audit_record.h"
#include "fixture.h"

#include "kActivityFixtures.inc"

using namespace kstore;
using namespace ksvlayout;

namespace {

// The demo store with one switch changed, so that the script's "event 21" reaches the log;
// SwitchedOffEventsAreLeftOut uses MakeDemo alone, where user-defined events are dropped.
struct Demo {
  KernelState s;
  SlotTable t;
  Demo() {
    MakeDemo(s, t, "C:\\KSV");
    Put16(s.records[25].data() + 24, 0x4001);  // user-defined events audited too
  }
};

// One record in a form that compares with == and prints readably when a check fails; the member
// order matters, as the tables below fill it by position.
struct Got {
  std::uint16_t type;
  bool failed, alternate;
  std::string time;  // "day minutes seconds" in decimal
  std::vector<std::string> lines;
};

// Decodes a whole log in file order. The source is given a pointer into log, so log must outlive
// the loop; a temporary passed by the caller lasts until the call's full expression ends.
std::vector<Got> ReadAll(const std::string& log) {
  AuditMemorySource src(log.data(), log.size());
  AuditReader reader(src);
  AuditRecord r;
  std::vector<Got> out;
  // The loop ends at the first read that fails, so a record the reader cannot take shows up as a
  // short list, which the callers' size checks catch.
  while (reader.ReadAuditRecord(r)) {
    KernelTime t = DecodeKernelTime(r.Time().data());
    // The failed and alternate marks belong to the reader, not to the record, so they are copied
    // here, before the next read.
    Got g{r.type,
          reader.failed(),
          reader.alternate(),
          std::to_string(t.day) + " " + std::to_string(t.minutes) + " " + std::to_string(t.seconds),
          {}};
    // Lines are numbered from 1 and lineCount is included; starting at 0 or stopping one short
    // would shift or lose a field.
    for (unsigned i = 1; i <= r.lineCount; ++i) g.lines.push_back(r.Line(i));
    out.push_back(g);
  }
  return out;
}

}  // namespace

// Takes one script through parser, encoder and reader. It mixes CRLF and LF ends, blank lines and
// indented comments, and gives a date only where the day changes: the events after it carry it on.
TEST(ActivityScript, EveryEventBecomesItsRecord) {
  Demo d;
  const char* script =
      "# a morning at the workstation\r\n"
      "03/15/2024 08:00:00 logon ALICE\r\n"
      "08:00:05 project APOLLO\n"
      "\n"
      "   # indented comment\n"
      "08:01:00 run C:\\DOS\\EDIT.COM C:\\WORK\\NOTES.TXT  /b  \n"
      "08:01:10 open C:\\WORK\\NOTES.TXT 5 2\n"
      "08:01:11 create alternate C:\\WORK\\NEW.TXT 6\n"
      "08:01:12 open failed \"C:\\WORK\\NO SUCH.TXT\"\n"
      "08:02:00 close 5\n"
      "08:02:01 close alternate 6\n"
      "08:03:00 end failed\n"
      "08:04:00 drive d\n"
      "08:04:01 cd failed \\NOPE\n"
      "08:04:02 cd \\DATA\n"
      "08:05:00 delete C:\\WORK\\OLD.TXT\n"
      "08:05:01 rename failed C:\\A.TXT C:\\B.TXT\n"
      "08:06:00 violation write to the boot sector\n"
      "08:06:01 file-violation C:\\SECRET.DOC read refused\n"
      "08:07:00 lock\n"
      "08:07:30 unlock failed BOB\n"
      "08:08:00 unlock\n"
      "08:09:00 event 21 BACKUP nightly set 3\n"
      "08:10:00 reconfig HUB-PKG \"second field\"\n"
      "03/16/2024 09:00:00 idle 03/15/2024 17:00:00\n"
      "09:00:01 idle\n"
      "09:30:00 flogon MALLORY\n"
      "09:31:00 logon BOB \"Bob B\" OTHER-CFG MID-2\n"
      "09:40:00 logoff\n"
      "09:41:00 logoff CAROL\n"
      "09:42:00 end\n";
  std::vector<AuditEntry> entries;
  ActivityError err;
  ASSERT_TRUE(ParseActivityScript(script, KernelUserLookup(d.s, d.t), entries, err))
      << "line " << err.line << ": " << err.message;
  // The last argument, true, puts a record of type 42 ahead of the events, so 28 script events
  // give 29 records; LastDayAndTheLongestReconfigAreTaken passes false and gets its one event
  // alone.
  std::string log = EncodeAuditEntries(d.s, entries, true);
  // Days count from 01/01/1980 as day 0: 44 years with 11 leap days give 16071 for 01/01/2024, and
  // 74 days more give 16145 for 03/15/2024. The trailing blank joins the day to the minutes, so
  // 08:01:10 reads "16145 481 10".
  const std::string day15 = "16145 ", day16 = "16146 ";
  // Several fields differ from the script's words. "logon ALICE" gets its other four lines from
  // the user lookup, "drive d" becomes "D:", and file-violation puts its text before the path. A
  // plain logoff names the last successful logon, BOB, not the failed MALLORY. Idle and reconfig
  // hold a time in hexadecimal: 3f11 3fc 0 is day 16145, minute 1020, the 17:00:00 given; an idle
  // without a time holds its own, 3f12 21c 1 for 09:00:01.
  std::vector<Got> want = {
      {42, false, false, day15 + "480 0", {}},
      {0,
       false,
       false,
       day15 + "480 0",
       {"ALICE", "Alice Archer", "200", "DEMO-CONFIG", "QSP-00001"}},
      {5, false, false, day15 + "480 5", {"APOLLO"}},
      {6, false, false, day15 + "481 0", {"C:\\DOS\\EDIT.COM", "C:\\WORK\\NOTES.TXT  /b"}},
      {15, false, false, day15 + "481 10", {"C:\\WORK\\NOTES.TXT", "5", "2"}},
      {19, false, true, day15 + "481 11", {"C:\\WORK\\NEW.TXT", "6", "0"}},
      {15, true, false, day15 + "481 12", {"C:\\WORK\\NO SUCH.TXT"}},
      {16, false, false, day15 + "482 0", {"5"}},
      {16, false, true, day15 + "482 1", {"6"}},
      {7, true, false, day15 + "483 0", {}},
      {13, false, false, day15 + "484 0", {"D:"}},
      {14, true, false, day15 + "484 1", {"\\NOPE"}},
      {14, false, false, day15 + "484 2", {"\\DATA"}},
      {17, false, false, day15 + "485 0", {"C:\\WORK\\OLD.TXT"}},
      {18, true, false, day15 + "485 1", {"C:\\A.TXT", "C:\\B.TXT"}},
      {11, false, false, day15 + "486 0", {"write to the boot sector"}},
      {12, false, false, day15 + "486 1", {"read refused", "C:\\SECRET.DOC"}},
      {8, false, false, day15 + "487 0", {}},
      {10, true, false, day15 + "487 30", {"BOB"}},
      {9, false, false, day15 + "488 0", {}},
      {21, false, false, day15 + "489 0", {"BACKUP", "nightly set 3"}},
      {40, false, false, day15 + "490 0", {"3f11 1ea 0", "HUB-PKG", "second field"}},
      {2, false, false, day16 + "540 0", {"3f11 3fc 0"}},
      {2, false, false, day16 + "540 1", {"3f12 21c 1"}},
      {4, true, false, day16 + "570 0", {"MALLORY"}},
      {0, false, false, day16 + "571 0", {"BOB", "Bob B", "201", "OTHER-CFG", "MID-2"}},
      {1, false, false, day16 + "580 0", {"BOB"}},
      {1, false, false, day16 + "581 0", {"CAROL"}},
      {7, false, false, day16 + "582 0", {}},
  };
  std::vector<Got> got = ReadAll(log);
  // Fatal on purpose: the loop below indexes both lists by the same i, so a shorter log must stop
  // the test here.
  ASSERT_EQ(got.size(), want.size());
  // Each member is checked on its own, so a failure names both the record and the member that
  // differs.
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << "record " << i;
    EXPECT_EQ(got[i].failed, want[i].failed) << "record " << i;
    EXPECT_EQ(got[i].alternate, want[i].alternate) << "record " << i;
    EXPECT_EQ(got[i].time, want[i].time) << "record " << i;
    EXPECT_EQ(got[i].lines, want[i].lines) << "record " << i;
  }
}

// The audit switches act when entries are encoded, not when the script is parsed: all four events
// become entries, but only the lock and the leading type 42 record reach the log.
TEST(ActivityScript, SwitchedOffEventsAreLeftOut) {
  KernelState s;
  SlotTable t;
  MakeDemo(s, t, "C:\\KSV");  // user-defined events are not audited in the demo
  s.records[52][0] = 0x5C;    // nor file opens
  std::vector<AuditEntry> entries;
  ActivityError err;
  // A null lookup is enough here, because no line is a logon that leaves its user's details to be
  // looked up.
  ASSERT_TRUE(
      ParseActivityScript("01/01/2000 10:00:00 event 20 X\n10:00:01 open A 1\n10:00:02 close 1\n"
                          "10:00:03 lock\n",
                          nullptr, entries, err));
  EXPECT_EQ(entries.size(), 4u);
  std::vector<Got> got = ReadAll(EncodeAuditEntries(s, entries, true));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 42);
  // Day 7305 is 01/01/2000 (20 years of 365 days and 5 leap days) and minute 600 is 10:00. Second
  // 3 is the lock's: the three events before it were dropped, so they do not set this time.
  EXPECT_EQ(got[0].time, "7305 600 3");  // AUDITFCR at the first record written
  EXPECT_EQ(got[1].type, 8);
}

// Messages are compared whole, so a change to the parser's wording, its usage texts or its
// escaping has to be made in this table too.
TEST(ActivityScript, ErrorsNameTheirLineAndCause) {
  Demo d;
  struct Case {
    // A std::string rather than a char pointer, because one script holds a null byte: its length,
    // 26, is passed explicitly, as the text would otherwise end after "lo".
    std::string script;
    int line;
    // Outside words in a message are escaped and cut to 40 characters: a word of 100 x's is shown
    // as 37 of them and three dots.
    std::string message;
  } cases[] = {
      {"10:00:00 lock\n", 1, "the first event needs a date (mm/dd/yyyy hh:mm:ss)"},
      {"03/15/2024\n", 1, "time expected (hh:mm:ss)"},
      {"lock\n", 1, "time expected (hh:mm:ss), not 'lock'"},
      {"03/15/2024 10:00:00\n", 1, "event expected after the time"},
      {"02/30/2024 10:00:00 lock\n", 1,
       "bad date 02/30/2024 (mm/dd/yyyy, 01/01/1980 to 06/05/2159)"},
      {"12/31/1979 10:00:00 lock\n", 1,
       "bad date 12/31/1979 (mm/dd/yyyy, 01/01/1980 to 06/05/2159)"},
      {"03/15/2024 24:00:00 lock\n", 1, "bad time 24:00:00 (hh:mm:ss)"},
      {"03/15/2024 10:60:00 lock\n", 1, "bad time 10:60:00 (hh:mm:ss)"},
      {"03/15/2024 1a:00:00 lock\n", 1, "bad time 1a:00:00 (hh:mm:ss)"},
      {"# c\n03/15/2024 10:00:00 dance\n", 2, "unknown event 'dance'"},
      {"03/15/2024 10:00:00 LOCK\n", 1, "unknown event 'LOCK'"},
      {"03/15/2024 10:00:00 lock now\n", 1, "usage: lock"},
      {"03/15/2024 10:00:00 logon\n", 1, "usage: logon PID [SID CONFIG MACHINE]"},
      {"03/15/2024 10:00:00 logon A B C\n", 1, "usage: logon PID [SID CONFIG MACHINE]"},
      {"03/15/2024 10:00:00 logon NOBODY\n", 1, "unknown user NOBODY (give SID CONFIG MACHINE)"},
      {"03/15/2024 10:00:00 logon STAFF\n", 1, "unknown user STAFF (give SID CONFIG MACHINE)"},
      {"03/15/2024 10:00:00 logon TOOLONGPID S C M\n", 1,
       "PID TOOLONGPID longer than 8 characters"},
      {"03/15/2024 10:00:00 logon A S C MACHINE-99\n", 1,
       "machine ID MACHINE-99 longer than 8 characters"},
      {"03/15/2024 10:00:00 logoff\n", 1, "logoff before any logon needs its PID"},
      {"03/15/2024 10:00:00 project ABCDEFGHIJKLMNOPQ\n", 1,
       "project ID ABCDEFGHIJKLMNOPQ longer than 16 characters"},
      {"03/15/2024 10:00:00 run\n", 1, "usage: run PATH [COMMAND-LINE]"},
      {"03/15/2024 10:00:00 run \"C:\\A B.EXE\n", 1, "unterminated quote"},
      {"03/15/2024 10:00:00 run \"C:\\AB.EXE\"x\n", 1, "blank expected after a quote"},
      {"03/15/2024 10:00:00 run \"\"\n", 1, "empty text in usage: run PATH [COMMAND-LINE]"},
      {"03/15/2024 10:00:00 end alternate\n", 1, "usage: end [failed]"},
      {"03/15/2024 10:00:00 lock failed\n", 1, "usage: lock"},
      {"03/15/2024 10:00:00 open C:\\A.TXT\n", 1,
       "usage: open [failed] [alternate] PATH [HANDLE [MODE]]"},
      {"03/15/2024 10:00:00 open C:\\A.TXT 5 2g\n", 1, "mode 2g is not hexadecimal"},
      {"03/15/2024 10:00:00 close\n", 1, "usage: close [alternate] HANDLE"},
      {"03/15/2024 10:00:00 drive 3\n", 1, "usage: drive X (X a drive letter)"},
      {"03/15/2024 10:00:00 drive CD\n", 1, "usage: drive X (X a drive letter)"},
      {"03/15/2024 10:00:00 event 19 X\n", 1, "event number 19 is not 20..39"},
      {"03/15/2024 10:00:00 event 40 X\n", 1, "event number 40 is not 20..39"},
      {"03/15/2024 10:00:00 event 25\n", 1, "usage: event N COMMAND [TEXT]"},
      {"03/15/2024 10:00:00 idle 10:00\n", 1, "time expected (hh:mm:ss), not '10:00'"},
      {"03/15/2024 10:00:00 idle 10:00:00 x\n", 1, "usage: idle [[mm/dd/yyyy] hh:mm:ss]"},
      {"03/15/2024 10:00:00 violation caf\xe9\n", 1,
       "text with a character that is not printable: caf\\xE9"},
      {"03/15/2024 10:00:00 violation a\tb\n", 1,
       "text with a character that is not printable: a\\x09b"},
      // Hostile input: control bytes and a byte-order mark are shown escaped, long words cut.
      {std::string("03/15/2024 10:00:00 lo\0ck\n", 26), 1, "unknown event 'lo\\x00ck'"},
      {"03/15/2024 10:00:00 lo\rck\n", 1, "unknown event 'lo\\x0Dck'"},
      {"03/15/2024 10:00:00 \x1b[2Jlock\n", 1, "unknown event '\\x1B[2Jlock'"},
      {"\xEF\xBB\xBF"
       "03/15/2024 10:00:00 lock\n",
       1, "time expected (hh:mm:ss), not '\\xEF\\xBB\\xBF03/15/2024'"},
      {"03/15/2024 10:00:00 " + std::string(100, 'x') + "\n", 1,
       "unknown event '" + std::string(37, 'x') + "...'"},
      {"03/15/2024 10:00:00 logon EVIL\x01 S C M\n", 1,
       "text with a character that is not printable: EVIL\\x01"},
      {"03/15/2024 10:00:00 flogon " + std::string(10000, 'P') + "\n", 1,
       "PID " + std::string(37, 'P') + "... longer than 8 characters"},
      {"03/15/2024 10:00:00 logon A\x7f S C M\n", 1,
       "text with a character that is not printable: A\\x7F"},
      // The true range of dates: day numbers 0 to 0xFFFE.
      {"06/06/2159 10:00:00 lock\n", 1,
       "bad date 06/06/2159 (mm/dd/yyyy, 01/01/1980 to 06/05/2159)"},
      {"12/31/2159 10:00:00 lock\n", 1,
       "bad date 12/31/2159 (mm/dd/yyyy, 01/01/1980 to 06/05/2159)"},
      // A record holds ten lines: the time and at most nine fields.
      {"01/01/2024 08:00:00 reconfig A B C D E F G H I J\n", 1,
       "reconfig takes at most 9 fields (10 given): an audit record holds at most 10 lines"},
      {"03/15/2024 10:00:00 lock\n10:00:01 unlock failed A B\n", 2, "usage: unlock [failed [PID]]"},
  };
  for (const Case& c : cases) {
    // Starts with one entry in place, so the size check at the end of the loop notices both a
    // parser that adds entries before it fails and one that clears the list.
    std::vector<AuditEntry> entries = {AuditEntry{}};
    ActivityError err;
    // Not fatal, so one wrong case does not hide the ones after it; the script is printed with
    // each failure because the cases have no names.
    EXPECT_FALSE(ParseActivityScript(c.script, KernelUserLookup(d.s, d.t), entries, err))
        << c.script;
    EXPECT_EQ(err.line, c.line) << c.script;
    EXPECT_EQ(err.message, c.message) << c.script;
    EXPECT_EQ(entries.size(), 1u) << "a failed parse leaves the output alone: " << c.script;
  }
  // A text of 160 characters is refused, one of 159 taken.
  std::vector<AuditEntry> entries;
  ActivityError err;
  // The limit applies to the text after the event word, not to the line: this head comes on top of
  // the 159 characters that are accepted.
  std::string head = "03/15/2024 10:00:00 violation ";
  EXPECT_TRUE(ParseActivityScript(head + std::string(159, 'v'), nullptr, entries, err));
  EXPECT_FALSE(ParseActivityScript(head + std::string(160, 'v'), nullptr, entries, err));
  // Checks the cause as well, since the refusal alone could come from some other rule.
  EXPECT_EQ(err.message, "text longer than 159 characters");
}

// The edges of what a script may hold: the last day, nine reconfig fields (ten lines), and the
// fuzz-found line with ten fields kept as a fixture.
TEST(ActivityScript, LastDayAndTheLongestReconfigAreTaken) {
  // Nine fields are the most a reconfig takes, because the time it stores uses the first of the
  // record's ten lines; a tenth field, J, is refused in the error table.
  std::vector<AuditEntry> entries;
  ActivityError err;
  ASSERT_TRUE(ParseActivityScript("06/05/2159 23:59:59 reconfig A B C D E F G H I\n", nullptr,
                                  entries, err))
      << err.message;
  ASSERT_EQ(entries.size(), 1u);
  // Counted in the entry first and in the decoded record further down, so a line lost in parsing
  // can be told from one lost in encoding or reading.
  EXPECT_EQ(entries[0].lines.size(), 10u);
  KernelState s;
  SlotTable t;
  MakeDemo(s, t, "C:\\KSV");
  std::vector<Got> got = ReadAll(EncodeAuditEntries(s, entries, false));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].lines.size(), 10u);
  // The last field is the one that would go missing if the encoder or the reader stopped at nine
  // lines.
  EXPECT_EQ(got[0].lines.back(), "I");
  // Day 65534 is 0xFFFE, the highest day number accepted, and minute 1439 is 23 * 60 + 59; one day
  // later, 06/06/2159, is a bad date in the error table.
  EXPECT_EQ(got[0].time, "65534 1439 59");
}

// Fixtures: each script of tests/fixtures is refused at the line and with the message its
// comment lines "# line: N" and "# message: TEXT" name.
TEST(ActivityScript, FixturesAreRefusedAsTheirTagsSay) {
  // Counts the fixtures that were really run, so that a table without a named entry fails at the
  // end instead of passing with nothing checked.
  int seen = 0;
  for (const suite_test::Fixture& f : kActivityFixtures) {
    // An entry with an empty name is no fixture: it is passed over and not counted.
    if (!*f.name) continue;
    ++seen;
    // Adds the fixture's name to every failure in this pass of the loop, as the checks below do
    // not print it themselves.
    SCOPED_TRACE(f.name);
    // Built with the stored size, so a null byte inside a fixture reaches the parser instead of
    // ending the text.
    const std::string text(f.text, f.size);
    std::vector<AuditEntry> entries;
    ActivityError err;
    EXPECT_FALSE(ParseActivityScript(text, nullptr, entries, err));
    // The tag is text, so the number is turned into text to compare. The tag lines are part of the
    // script that is parsed, so the line number in a fixture has to count them as well.
    EXPECT_EQ(std::to_string(err.line), suite_test::FixtureTag(f.text, "line"));
    EXPECT_EQ(err.message, suite_test::FixtureTag(f.text, "message"));
    // Here the list starts empty and must stay so; the error table checks the same rule with a
    // list that already holds an entry.
    EXPECT_TRUE(entries.empty());
  }
  EXPECT_GE(seen, 1);
}
