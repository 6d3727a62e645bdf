// The kernel's audit log under Wine, against a fresh demo store: records of locks and of the end
// of a session, a torn tail cut off before the next record, the audit switches, and activity
// scripts reported through ksvctl, converted by logview's auditact.exe when it is built.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audit_record.h"
#include "auditact_run.h"
#include "byte_io.h"
#include "config_records.h"
#include "kernel_test_files.h"
#include "ksv.h"
#include "temp_store.h"

using namespace ksvlayout;

namespace {

using suite_test::RemoveTree;
DWORD Ksvctl(const std::string& args) { return static_cast<DWORD>(suite_test::Ksvctl(args)); }

using kstore::testing::AuditactPath;
using kstore::testing::AuditactRows;
using kstore::testing::ReadFileBytes;
using kstore::testing::WriteFileBytes;

class Audit : public ::testing::Test {
 protected:
  std::string root, log;
  void SetUp() override {
    static int n = 0;
    char name[64];
    snprintf(name, sizeof name, "C:\\ksva%lx_%d", GetCurrentProcessId(), ++n);
    root = name;
    log = root + "\\AUDIT.LOG";
    SetEnvironmentVariableA("KSVROOT", root.c_str());
    ASSERT_EQ(Ksvctl("create --demo"), 0u);
    // The demo session's LOGON record (DemoSessionBeginsWithItsLogon) aside, these tests
    // start from an empty log.
    ASSERT_TRUE(DeleteFileA(log.c_str()));
    DeleteFileA((root + "\\audit.end").c_str());
  }
  void TearDown() override {
    KsvClose();
    RemoveTree(root);
  }
  // "type[!]:line,line" for each record of the log, blank-separated.
  std::string Records(const std::string& path = "") {
    return kstore::testing::AuditRecordsText(path.empty() ? log : path);
  }
  std::string Script(const std::string& text) {
    std::string path = root + "\\script.txt";
    WriteFileBytes(path, text);
    return path;
  }
};

TEST_F(Audit, LocksAndUnlocksLeaveTheirRecords) {
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  ASSERT_EQ(Ksvctl("unlock failed MALLORY"), 0u);
  ASSERT_EQ(Ksvctl("unlock"), 0u);
  ASSERT_EQ(Ksvctl("lock"), 0u);
  EXPECT_EQ(Records(), "42 8 10!:MALLORY 9 8");
}

TEST_F(Audit, EndOfSessionWritesLogoffAndAnAbandonedEndALogon) {
  ASSERT_EQ(KSV_STATUS(KsvQuery(0, 1, nullptr)), 0);
  ASSERT_EQ(KSV_STATUS(KsvQuery(0, 1, nullptr)), 0);  // asked again: one logoff
  ASSERT_EQ(KSV_STATUS(KsvQuery(0, 2, nullptr)), 0);
  ASSERT_EQ(KSV_STATUS(KsvQuery(0, 2, nullptr)), 0);  // nothing pending any more
  EXPECT_EQ(Records(), "42 1:SYSADM 0:SYSADM,System Administr,100,DEMO-CONFIG,QSP-00001");
  ASSERT_EQ(KSV_STATUS(KsvQuery(8, 0, nullptr)), 0);  // flushes, writes nothing
  EXPECT_EQ(Records(), "42 1:SYSADM 0:SYSADM,System Administr,100,DEMO-CONFIG,QSP-00001");
}

TEST_F(Audit, ActivatingAConfigurationIsARecordedReconfiguration) {
  ASSERT_EQ(Ksvctl("configured no"), 0u);
  std::vector<std::uint8_t> lp(kLogonParamsSize);
  ASSERT_EQ(KSV_STATUS(KsvQuery(25, 0, lp.data())), 0);
  PutText(lp.data(), 17, "NEW-CONFIG");
  ASSERT_EQ(KSV_STATUS(KsvQuery(12, 0, lp.data())), 0);
  ASSERT_EQ(KSV_STATUS(KsvQuery(0, 1, nullptr)), 0);
  std::string got = Records();
  // No log while nothing was active; then the reconfiguration at its time.
  ASSERT_EQ(got.rfind("42 40:", 0), 0u) << got;
  EXPECT_NE(got.find(",NEW-CONFIG"), std::string::npos) << got;
}

TEST_F(Audit, ATornTailIsCutBeforeTheNextRecord) {
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  std::string before = ReadFileBytes(log);
  // A writer killed in the middle of a LOGON record: header and part of a line.
  std::string torn =
      EncodeAuditRecord(MakeKernelTime(1, 2, 3), 0, {"ALICE", "Alice Archer"}).substr(0, 12);
  WriteFileBytes(log, torn, true);
  EXPECT_EQ(Records(), "42 8");  // the reader stops before it
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  EXPECT_EQ(Records(), "42 8 8");
  std::string after = ReadFileBytes(log);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(after.size(),
            2 * before.size() - 9);  // one more LOCKED record of 9 bytes, no torn bytes

  // Also when the kernel's note of the log's end is gone and the whole log is scanned.
  WriteFileBytes(log, torn, true);
  DeleteFileA((root + "\\audit.end").c_str());
  ASSERT_EQ(Ksvctl("lock"), 0u);
  EXPECT_EQ(Records(), "42 8 8 8");

  // A log name that points at a file the kernel did not write: its bytes stay.
  std::string other = "some text without a line end";
  WriteFileBytes(log, other);
  DeleteFileA((root + "\\audit.end").c_str());
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  EXPECT_EQ(ReadFileBytes(log).substr(0, other.size()), other);
  EXPECT_EQ(ReadFileBytes(log).size(), other.size() + 9);
}

// The note of where the kernel left the log is a hint: whatever offset it names (inside a record,
// past the end, with the checksum of the bytes before it right or not, or in an earlier kernel's
// form), no complete record loses a byte and the next record follows the last one.
TEST_F(Audit, AGarbledEndNoteCostsNoRecord) {
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  ASSERT_EQ(Ksvctl("unlock failed MALLORY"), 0u);
  ASSERT_EQ(Ksvctl("logoff"), 0u);
  const std::string good = ReadFileBytes(log), records = Records();
  ASSERT_EQ(records, "42 8 10!:MALLORY 1:SYSADM");
  const std::string note = root + "\\audit.end";
  int cases = 0;
  for (std::size_t k = 0; k <= good.size() + 2; ++k) {
    std::size_t n = std::min<std::size_t>(k, 64);
    std::uint32_t crc = k <= good.size()
                            ? Crc32(reinterpret_cast<const std::uint8_t*>(good.data()) + (k - n), n)
                            : 0;
    char hex[16];
    snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(crc));
    for (const std::string& text :
         {std::to_string(k) + " " + hex + " " + log + "\n",  // checksum right
          std::to_string(k) + " 00000000 " + log + "\n",     // checksum wrong
          std::to_string(k) + " " + log + "\n"}) {           // earlier form
      WriteFileBytes(log, good);
      WriteFileBytes(note, text);
      ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0) << text;
      std::string after = ReadFileBytes(log);
      ASSERT_EQ(after.substr(0, good.size()), good) << "note " << text;
      ASSERT_EQ(Records(), records + " 8") << "note " << text;
      ++cases;
    }
  }
  EXPECT_GT(cases, 100);
}

// Audit records tell only what was committed: a change the store could not take leaves no
// record, and a script's records are written once, whether or not the store can be written.
TEST_F(Audit, NoRecordOfAChangeThatWasNotCommitted) {
  ASSERT_EQ(Ksvctl("lock"), 0u);
  // The state file held open by another program that lets others read it but not write it.
  const std::string state = root + "\\store.ksv";
  HANDLE hold =
      CreateFileA(state.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Ksvctl("logoff"), 1u);
  EXPECT_EQ(KSV_STATUS(KsvQuery(0, 1, nullptr)), KSV_E_WRITE);
  std::string script = Script("01/02/2024 10:00:00 logon ALICE\n10:00:05 logoff\n");
  EXPECT_EQ(Ksvctl("activity " + script), 0u);  // changes no state: its records are all it writes
  CloseHandle(hold);
  std::vector<std::uint8_t> se(kSessionSize);
  ASSERT_EQ(KSV_STATUS(KsvQuery(28, 0, se.data())), 0);
  EXPECT_EQ(se[17], 1);  // SYSADM still logged on
  std::string got = Records();
  EXPECT_EQ(got.rfind("42 8 0:ALICE", 0), 0u) << got;
  EXPECT_EQ(got.find("1:SYSADM"), std::string::npos) << got;

  // A script whose log cannot be written writes nothing and fails; run again, once.
  const std::string before = ReadFileBytes(log);
  for (const std::string& l : {log, root + "\\CASCADE.LOG"}) {
    DeleteFileA(l.c_str());
    ASSERT_TRUE(CreateDirectoryA(l.c_str(), nullptr));
  }
  EXPECT_EQ(Ksvctl("activity " + script), 1u);
  for (const std::string& l : {log, root + "\\CASCADE.LOG"}) RemoveDirectoryA(l.c_str());
  WriteFileBytes(log, before);
  EXPECT_EQ(Ksvctl("activity " + script), 0u);
  std::string twice = Records();
  EXPECT_EQ(twice, got + " 0:ALICE,Alice Archer,200,DEMO-CONFIG,QSP-00001 1:ALICE") << twice;
}

TEST_F(Audit, AWriterKilledInItsWriteHidesNoLaterRecord) {
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  std::string script = Script(
      "01/02/2024 10:00:00 logon ALICE\n10:00:01 lock\n10:00:02 unlock\n"
      "10:00:03 violation one\n10:00:04 violation two\n10:00:05 logoff\n");
  SetEnvironmentVariableA("KSV_TEST_CRASH_MIDAUDIT", "1");
  DWORD code = Ksvctl("activity " + script);
  SetEnvironmentVariableA("KSV_TEST_CRASH_MIDAUDIT", nullptr);
  ASSERT_EQ(code, 99u);
  std::string torn = Records();  // the complete records of the first half, then nothing
  ASSERT_EQ(torn.rfind("42 8 0:ALICE", 0), 0u) << torn;
  ASSERT_EQ(torn.find("1:ALICE"), std::string::npos) << torn;
  ASSERT_EQ(Ksvctl("lock"), 0u);
  EXPECT_EQ(Records(), torn + " 8");
}

TEST_F(Audit, SwitchesAndTheCascadeLog) {
  ASSERT_EQ(Ksvctl("audit-switch enabled off"), 0u);
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  EXPECT_EQ(GetFileAttributesA(log.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(Ksvctl("audit-switch enabled on"), 0u);
  // A primary log that cannot be written: the cascade log takes the records.
  ASSERT_TRUE(CreateDirectoryA(log.c_str(), nullptr));
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  EXPECT_EQ(Records(root + "\\CASCADE.LOG"), "42 8");
  RemoveDirectoryA(log.c_str());
  ASSERT_EQ(Ksvctl("audit-switch files off"), 0u);
  std::string script = Script(
      "01/02/2024 10:00:00 open C:\\A.TXT 5\n10:00:01 close 5\n10:00:02 event 20 X Y\n"
      "10:00:03 lock\n");
  ASSERT_EQ(Ksvctl("activity " + script), 0u);
  ASSERT_EQ(Ksvctl("audit-switch files on"), 0u);
  ASSERT_EQ(Ksvctl("audit-switch user-events on"), 0u);
  ASSERT_EQ(Ksvctl("activity " + script), 0u);
  EXPECT_EQ(Records(), "42 8 15:C:\\A.TXT,5,0 16:5 20:X,Y 8");
}

TEST_F(Audit, AScriptWithAnErrorWritesNothing) {
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  std::string before = ReadFileBytes(log);
  EXPECT_EQ(Ksvctl("activity " + Script("01/02/2024 10:00:00 lock\n10:00:01 logon NOBODY\n")), 1u);
  EXPECT_EQ(Ksvctl("activity " + root + "\\missing.txt"), 1u);
  EXPECT_EQ(ReadFileBytes(log), before);
}

TEST_F(Audit, AnActivityScriptBecomesALogThatAuditactConverts) {
  std::string script = Script(
      "03/15/2024 08:00:00 logon ALICE\n"
      "08:00:05 project APOLLO\n"
      "08:01:00 run C:\\DOS\\EDIT.COM NOTES.TXT\n"
      "08:01:30 open C:\\WORK\\NOTES.TXT 5\n"
      "08:02:30 close 5\n"
      "08:03:00 end\n"
      "08:04:00 lock\n"
      "08:05:00 unlock\n"
      "08:06:00 violation boot sector write\n"
      "09:00:00 logoff\n");
  ASSERT_EQ(Ksvctl("activity " + script), 0u);
  EXPECT_EQ(
      Records(),
      "42 0:ALICE,Alice Archer,200,DEMO-CONFIG,QSP-00001 5:APOLLO 6:C:\\DOS\\EDIT.COM,NOTES.TXT "
      "15:C:\\WORK\\NOTES.TXT,5,0 16:5 7 8 9 11:boot sector write 1:ALICE");

  if (AuditactPath().empty()) GTEST_SKIP() << "auditact.exe not built";
  std::string rows = AuditactRows();
  const char* want[] = {
      "\"ALICE\",\"Alice Archer\",\"\",\"DEMO-CONFIG\",\"QSP-0000\",\"\",\"0\",\"LOGON\",\"LOGON\","
      "\"03/15/24\",\"03/15/24\",\"08:00:00\",\"08:00:00\",\"00:00:00\"",
      "\"APOLLO\",\"15\",\"FILEOPEN\",\"C:\\WORK\\NOTES.TXT\",\"03/15/24\",\"03/15/"
      "24\",\"08:01:30\",\"08:02:30\","
      "\"00:01:00\"",
      "\"APOLLO\",\"6\",\"EDIT\",\"C:\\DOS\\EDIT.COM "
      "NOTES.TXT\",\"03/15/24\",\"03/15/24\",\"08:01:00\","
      "\"08:03:00\",\"00:02:00\"",
      // A lock period starts at the record before the LOCKED one (the conversion's rule).
      "\"8\",\"LOCKED\",\"LOCKED\",\"03/15/24\",\"03/15/"
      "24\",\"08:03:00\",\"08:05:00\",\"00:02:00\"",
      "\"11\",\"ACCVIOL\",\"boot sector write|VIOLATION\"",
      "\"16\",\"SESSION\",\"\",\"03/15/24\",\"03/15/24\",\"08:00:00\",\"09:00:00\",\"01:00:00\"",
      "\"1\",\"LOGOFF\",\"LOGOFFALICE:\"",
  };
  std::size_t at = 0;
  for (const char* w : want) {
    std::size_t found = rows.find(w, at);
    EXPECT_NE(found, std::string::npos) << "row not found in order: " << w << "\n" << rows;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
