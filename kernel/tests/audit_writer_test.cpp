// Audit records of the kernel's own events, read back with the audit log reader; the audit
// switches; the end of the complete records of a log with a torn tail.
#include <gtest/gtest.h>

#include "audit_record.h"
#include "audit_writer.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

struct Demo {
  KernelState s;
  SlotTable t;
  Demo() { MakeDemo(s, t, "C:\\KSV"); }
};

struct Read {
  std::uint16_t type;
  bool failed;
  std::vector<std::string> lines;
};

std::vector<Read> ReadAll(const std::string& log) {
  AuditMemorySource src(log.data(), log.size());
  AuditReader reader(src);
  AuditRecord r;
  std::vector<Read> out;
  while (reader.ReadAuditRecord(r)) {
    Read x{r.type, reader.failed(), {}};
    for (unsigned i = 1; i <= r.lineCount; ++i) x.lines.push_back(r.Line(i));
    out.push_back(x);
  }
  return out;
}

}  // namespace

TEST(AuditWriter, LogPathFollowsTheAuditSwitchAndTheCascade) {
  Demo d;
  EXPECT_EQ(AuditLogPath(d.s), "C:\\KSV\\AUDIT.LOG");
  EXPECT_EQ(AuditTargetOf(d.s).cascade, "C:\\KSV\\CASCADE.LOG");
  EXPECT_TRUE(AuditTargetOf(d.s).flush);
  d.s.records[27][0] &= ~0x01;  // auditing off
  EXPECT_EQ(AuditLogPath(d.s), "");
  d.s.records[27][0] |= 0x01;
  std::fill(d.s.records[27].begin() + 2, d.s.records[27].end(), 0);
  EXPECT_EQ(AuditLogPath(d.s),
            "C:\\KSV\\CASCADE.LOG");  // a blank primary: the cascade, as the reader does
  EXPECT_EQ(AuditTargetOf(d.s).cascade, "");
  std::fill(d.s.records[62].begin(), d.s.records[62].end(), 0);
  EXPECT_EQ(AuditLogPath(d.s), "C:\\AUDIT.LOG");
  d.s.configured = false;
  EXPECT_EQ(AuditLogPath(d.s), "");
}

TEST(AuditWriter, EventsReadBackAsTheirRecords) {
  Demo d;
  KernelTime now{615, 16000, 42};
  ASSERT_EQ(Logon(d.s, d.t, "ALICE", now), 0);
  std::string log;
  bool first = true;
  for (AuditEvent e :
       {AuditEvent::Logon, AuditEvent::Locked, AuditEvent::FailedUnlock, AuditEvent::Unlocked,
        AuditEvent::FailedLogon, AuditEvent::Reconfigured, AuditEvent::Logoff}) {
    log += AuditEventBytes(e, d.s, d.t, "MALLORY", now, first);
    first = false;
  }
  std::vector<Read> want = {
      {42, false, {}},
      {0, false, {"ALICE", "Alice Archer", "200", "DEMO-CONFIG", "QSP-00001"}},
      {8, false, {}},
      {10, true, {"MALLORY"}},
      {9, false, {}},
      {4, true, {"MALLORY"}},
      {40, false, {"3e80 267 2a", "DEMO-CONFIG"}},
      {1, false, {"ALICE"}},
  };
  std::vector<Read> got = ReadAll(log);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << i;
    EXPECT_EQ(got[i].failed, want[i].failed) << i;
    EXPECT_EQ(got[i].lines, want[i].lines) << i;
  }
  // Every record carries the event's time.
  AuditMemorySource src(log.data(), log.size());
  AuditReader reader(src);
  AuditRecord r;
  while (reader.ReadAuditRecord(r)) {
    KernelTime t = DecodeKernelTime(r.Time().data());
    EXPECT_EQ(t.day, 16000);
    EXPECT_EQ(t.minutes, 615);
    EXPECT_EQ(t.seconds, 42);
  }
}

TEST(AuditWriter, NobodyLoggedOnGivesNoLogonOrLogoff) {
  Demo d;
  Logoff(d.s);
  KernelTime now{1, 2, 3};
  EXPECT_TRUE(AuditEventEntries(AuditEvent::Logon, d.s, d.t, "", now).empty());
  EXPECT_TRUE(AuditEventEntries(AuditEvent::Logoff, d.s, d.t, "", now).empty());
  EXPECT_EQ(AuditEventBytes(AuditEvent::Logoff, d.s, d.t, "", now, true), "");  // no lone AUDITFCR
}

TEST(AuditWriter, SwitchesSelectFileAndUserDefinedEvents) {
  Demo d;
  struct Case {
    std::uint8_t type;
    bool demo;
    bool filesOff;
    bool userOn;
  } cases[] = {
      // type, wanted in the demo, with file events off, with user events on
      {15, true, false, true},  {16, true, false, true},  {19, true, false, true},
      {20, false, false, true}, {39, false, false, true}, {0x80 | 15, true, false, true},
      {6, true, true, true},    {14, true, true, true},   {40, true, true, true},
  };
  KernelState filesOff = d.s;
  filesOff.records[52][0] &= ~0x23;
  KernelState userOn = d.s;
  Put16(userOn.records[25].data() + 24, Get16(userOn.records[25].data() + 24) | 0x4000);
  for (const Case& c : cases) {
    EXPECT_EQ(AuditWants(d.s, c.type), c.demo) << int(c.type);
    EXPECT_EQ(AuditWants(filesOff, c.type), c.filesOff) << int(c.type);
    EXPECT_EQ(AuditWants(userOn, c.type), c.userOn) << int(c.type);
  }
  // A batch keeps what the switches let through, AUDITFCR in front of the first of those.
  std::vector<AuditEntry> batch = {{{1, 2, 3}, 20, {"X", "Y"}}, {{1, 2, 3}, 6, {"C:\\A.EXE"}}};
  std::vector<Read> got = ReadAll(EncodeAuditEntries(d.s, batch, true));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 42);
  EXPECT_EQ(got[1].type, 6);
}

TEST(AuditWriter, CompleteRecordsEndCutsOnlyATornTail) {
  std::string a = EncodeAuditRecord(MakeKernelTime(1, 10, 10), 0,
                                    {"ALICE", "Alice Archer"});  // header holds 0x0A
  std::string b = EncodeAuditRecord(MakeKernelTime(1, 2, 3), 8, {});
  std::string c = EncodeAuditRecord(MakeKernelTime(1, 2, 3), 6, {"C:\\DOS\\EDIT.COM", "/c x"});
  std::string whole = a + b + c;
  struct Case {
    std::string log;
    std::uint64_t want;
  } cases[] = {
      {"", 0},
      {a, a.size()},
      {whole, whole.size()},
      {a + b + c.substr(0, 5), a.size() + b.size()},             // inside the header
      {a + b + c.substr(0, 8), a.size() + b.size()},             // header only
      {a + b + c.substr(0, 12), a.size() + b.size()},            // inside a line
      {a + b + c.substr(0, c.size() - 1), a.size() + b.size()},  // all but the terminator
      {a + b.substr(0, 8), a.size()},                            // a record without lines, torn
  };
  for (const Case& k : cases) {
    auto* p = reinterpret_cast<const std::uint8_t*>(k.log.data());
    EXPECT_EQ(CompleteRecordsEnd(p, k.log.size(), 0), k.want) << k.log.size();
    // What the reader gives up to that offset is what it gives for the whole torn log.
    EXPECT_EQ(ReadAll(k.log.substr(0, k.want)).size(), ReadAll(k.log).size()) << k.log.size();
  }
  // Scanning from a known boundary counts in file offsets.
  std::string tail = c + "xx";
  EXPECT_EQ(
      CompleteRecordsEnd(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size(), 1000),
      1000 + c.size());
}

TEST(AuditWriter, AuditEndTextRoundTripsAndRefusesJunk) {
  std::uint64_t end = 0;
  std::uint32_t crc = 0;
  std::string path;
  ASSERT_TRUE(
      ParseAuditEnd(FormatAuditEnd(12345, 0xDEADBEEF, "C:\\KSV\\AUDIT.LOG"), end, crc, path));
  EXPECT_EQ(end, 12345u);
  EXPECT_EQ(crc, 0xDEADBEEFu);
  EXPECT_EQ(path, "C:\\KSV\\AUDIT.LOG");
  EXPECT_EQ(FormatAuditEnd(7, 0xAB, "C:\\L"), "7 000000AB C:\\L\n");
  // Among them the note of an earlier kernel (no checksum): read as no note at all.
  for (const char* bad :
       {"", "\n", "12 \n", " C:\\A\n", "12C:\\A\n", "1x C:\\A\n", "12 C:\\A",
        "12 C:\\KSV\\AUDIT.LOG\n", "12 0000000G C:\\A\n", "12 00000000 \n", "12 00000000C:\\A\n",
        "123456789012345678901 00000000 C:\\A\n", "12 00000000 C:\\A\nB\n"})
    EXPECT_FALSE(ParseAuditEnd(bad, end, crc, path)) << bad;
  // The checksum is of the last 64 bytes before the end, of fewer in a shorter log.
  std::string log(100, 'x');
  log[99] = 'y';
  const auto* p = reinterpret_cast<const std::uint8_t*>(log.data());
  EXPECT_EQ(AuditEndCrc(p, 100), Crc32(p + 36, 64));
  EXPECT_EQ(AuditEndCrc(p, 10), Crc32(p, 10));
  EXPECT_NE(AuditEndCrc(p, 100), AuditEndCrc(p, 99));
}

TEST(AuditWriter, DumpOfTheSettingsIsStable) {
  Demo d;
  EXPECT_EQ(DumpAuditSettings(d.s),
            "configured yes\ncontrol 0x01 0x01\nprimary C:\\KSV\\AUDIT.LOG\ncascade "
            "C:\\KSV\\CASCADE.LOG\n"
            "profile 0x7F 0x21\nenabled yes\nflush yes\nfile-events yes\nuser-events no\n"
            "writes C:\\KSV\\AUDIT.LOG\nthen C:\\KSV\\CASCADE.LOG\n");
}

// Hostile text never reaches a record raw: a failed logon or unlock keeps a printable PID of at
// most 8 characters (so the attempt shows in the report), and every other line is printable and
// at most 159 characters, ten lines at most.
TEST(AuditWriter, HostileTextIsEscapedAndCutToTheFormat) {
  Demo d;
  KernelTime now{615, 16000, 42};
  struct Case {
    std::string pid;
    std::string recorded;
  } cases[] = {
      {"MALLORY", "MALLORY"},
      {"EVIL\n\n\x01"
       "FAKE",
       "EVIL\\x0A"},
      {std::string(10000, 'P'), "PPPPPPPP"},
      {"X\rY\x1bZ", "X\\x0DY"},
      {std::string("A\0B", 3), "A\\x00B"},
      {"", ""},
  };
  for (const Case& c : cases) {
    for (AuditEvent e : {AuditEvent::FailedLogon, AuditEvent::FailedUnlock}) {
      std::vector<Read> got = ReadAll(AuditEventBytes(e, d.s, d.t, c.pid, now, false));
      ASSERT_EQ(got.size(), 1u) << c.recorded;
      EXPECT_TRUE(got[0].failed);
      std::vector<std::string> want;
      if (e == AuditEvent::FailedLogon)
        want = {c.recorded.empty() ? " " : c.recorded};
      else if (!c.pid.empty())
        want = {c.recorded};
      EXPECT_EQ(got[0].lines, want) << c.recorded;
    }
  }
  std::vector<AuditEntry> entries = {
      AuditEntry{now, 11, {std::string(400, 'v')}},
      AuditEntry{now, 11, {"line\nbreak\r", std::string("nul\0inside", 10)}},
      AuditEntry{now, 40, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
  };
  std::vector<Read> got = ReadAll(EncodeAuditEntries(d.s, entries, false));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].lines, std::vector<std::string>{std::string(159, 'v')});
  EXPECT_EQ(got[1].lines, (std::vector<std::string>{"line\\x0Abreak\\x0D", "nul\\x00inside"}));
  EXPECT_EQ(got[2].lines.size(), 10u);
}
