// ksvctl against hostile input, under Wine on a fresh demo store each: one table of inputs with
// the exit code and message expected and the state afterwards (the audit log's records, the
// store). Later readers of the same inputs add their rows here.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "audit_record.h"
#include "auditact_run.h"
#include "kernel_test_files.h"
#include "ksv.h"
#include "temp_store.h"

using namespace ksvlayout;

namespace {

using suite_test::ExeDir;
using suite_test::RunWait;

using kstore::testing::AuditactPath;
using kstore::testing::AuditactRows;
using kstore::testing::WriteFileBytes;
std::string Records(const std::string& path) { return kstore::testing::AuditRecordsText(path); }

// Two records, not one: type 42 without lines, then type 0 with five lines, the second of which
// has a blank of its own. Most expected logs below are this text with more records appended.
const std::string kDemoLog = "42 0:SYSADM,System Administr,100,DEMO-CONFIG,QSP-00001";

class Ksvctl : public ::testing::Test {
 public:  // the table's lambdas read the store's names
  std::unique_ptr<suite_test::TempStore> store;
  std::string root, log, cascade;
  void SetUp() override {
    store = std::make_unique<suite_test::TempStore>(true);
    ASSERT_TRUE(store->ok());
    root = store->root();
    log = root + "\\AUDIT.LOG";
    cascade = root + "\\CASCADE.LOG";
  }
  void TearDown() override { store.reset(); }
  // Runs ksvctl with a command line (arguments as written, quoted where needed).
  DWORD Run(const std::string& args, std::string* output) {
    return static_cast<DWORD>(RunWait("\"" + ExeDir() + "\\ksvctl.exe\" " + args, output));
  }
  std::string Script(const std::string& text) {
    std::string path = root + "\\script.txt";
    WriteFileBytes(path, text);
    return path;
  }
};

// The demo store begins its log with the session it starts in, so activity converts at once.
TEST_F(Ksvctl, DemoStoreBeginsWithItsLogon) {
  EXPECT_EQ(Records(log), kDemoLog);
  std::string out;
  EXPECT_EQ(Run("activity " +
                    Script("01/15/2099 08:00:00 lock\n08:05:00 unlock\n09:00:00 logoff SYSADM\n"),
                &out),
            0u);
  EXPECT_EQ(out, "3 of 3 events audited to " + log + "\r\n");
  if (AuditactPath().empty()) GTEST_SKIP() << "auditact.exe not built";
  std::string rows = AuditactRows();
  EXPECT_NE(rows.find("\"SYSADM\",\"System Administr\""), std::string::npos) << rows;
  EXPECT_NE(rows.find("\"16\",\"SESSION\""), std::string::npos) << rows;
}

// Every command that changes the state says in one line what it did.
TEST_F(Ksvctl, EveryChangeSaysWhatItDid) {
  struct Case {
    const char* args;
    std::string line;
  } cases[] = {
      {"lock", "workstation lock (audited to LOG)"},
      {"unlock", "workstation unlock (audited to LOG)"},
      {"unlock failed MALLORY", "refused unlock of MALLORY (audited to LOG)"},
      {"logon ALICE", "ALICE logged on (audited to LOG)"},
      {"logoff", "ALICE logged off (audited to LOG)"},
      {"logoff", "nobody was logged on"},
      {"audit-switch files on", "audit switch files on"},
      {"configured no", "no configuration is active"},
      {"configured yes", "a configuration is active"},
      {"product-type 5", "product type 5"},
      {"privilege 2", "privilege class 2"},
      {"privilege auto", "privilege class from the logged-on user"},
      {"audit-level 1", "audit level 1"},
      {"token-port 3", "token port 3"},
      {"token insert ALICE", "token inserted"},
      {"token insert NINECHARS", "token inserted"},
      {"token remove", "token removed"},
      {"override on", "override mode on"},
      {"absent", "kernel marked absent"},
      {"present", "kernel marked present"},
      {"create --demo --replace",
       "replaced the store with a new demo store in ROOT; SYSADM logged on (audited to LOG)"},
  };
  for (const Case& c : cases) {
    std::string want = c.line, out;
    for (auto [from, to] : {std::pair<std::string, std::string>{"LOG", log}, {"ROOT", root}})
      if (want.find(from) != std::string::npos) want.replace(want.find(from), from.size(), to);
    EXPECT_EQ(Run(c.args, &out), 0u) << c.args;
    EXPECT_EQ(out, want + "\r\n") << c.args;
  }
}

// The hostile inputs: what ksvctl says, its exit code, and what the log holds afterwards.
TEST_F(Ksvctl, HostileInputsTable) {
  struct Case {
    const char* name;
    std::function<std::string(Ksvctl&)> args;  // may prepare files; gives the arguments
    DWORD exit;
    std::function<std::string(Ksvctl&)> message;  // the whole output
    std::function<std::string(Ksvctl&)> records;  // the log afterwards
  };
  auto text = [](std::string s) { return [s](Ksvctl&) { return s; }; };
  auto demoOnly = text(kDemoLog);
  const std::string badDate = "bad date 06/06/2159 (mm/dd/yyyy, 01/01/1980 to 06/05/2159)";
  const Case cases[] = {
      {"a device as the script", text("activity AUX"), 1,
       text("ksvctl: cannot read AUX: a device, not a disk file (kernel status 11)\r\n"), demoOnly},
      {"NUL as the script", text("activity NUL"), 1,
       text("ksvctl: cannot read NUL: a device, not a disk file (kernel status 11)\r\n"), demoOnly},
      {"a device in a directory", [](Ksvctl& k) { return "activity " + k.root + "\\com1.txt"; }, 1,
       [](Ksvctl& k) {
         return "ksvctl: cannot read " + k.root +
                "\\com1.txt: a device, not a disk file (kernel status 11)\r\n";
       },
       demoOnly},
      {"a directory as the script", [](Ksvctl& k) { return "activity " + k.root; }, 1,
       [](Ksvctl& k) {
         return "ksvctl: cannot read " + k.root +
                ": a directory, not a file (kernel status 11)\r\n";
       },
       demoOnly},
      {"a missing script", [](Ksvctl& k) { return "activity " + k.root + "\\none.txt"; }, 1,
       [](Ksvctl& k) {
         return "ksvctl: cannot read " + k.root + "\\none.txt: no such file (kernel status 11)\r\n";
       },
       demoOnly},
      {"a script over 64 MB",
       [](Ksvctl& k) {
         std::string path = k.root + "\\big.txt";
         HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
         LARGE_INTEGER at;
         at.QuadPart = 70LL << 20;
         SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
         SetEndOfFile(h);
         CloseHandle(h);
         return "activity " + path;
       },
       1,
       [](Ksvctl& k) {
         return "ksvctl: cannot read " + k.root +
                "\\big.txt: it has 73400320 bytes, more than the 64 MB (67108864 bytes) a script "
                "may have "
                "(kernel status 8)\r\n";
       },
       demoOnly},
      {"a NUL in an event word",
       [](Ksvctl& k) {
         return "activity " + k.Script(std::string("03/15/2024 10:00:00 lo\0ck\n", 26));
       },
       1,
       [](Ksvctl& k) {
         return "ksvctl: " + k.root + "\\script.txt line 1: unknown event 'lo\\x00ck'\r\n";
       },
       demoOnly},
      {"a carriage return and an escape in a word",
       [](Ksvctl& k) {
         return "activity " + k.Script("03/15/2024 10:00:00 lock\n10:00:01 \x1b[2Jun\rlock\n");
       },
       1,
       [](Ksvctl& k) {
         return "ksvctl: " + k.root +
                "\\script.txt line 2: unknown event '\\x1B[2Jun\\x0Dlock'\r\n";
       },
       demoOnly},
      {"a byte-order mark",
       [](Ksvctl& k) {
         return "activity " + k.Script(
                                  "\xEF\xBB\xBF"
                                  "03/15/2024 10:00:00 lock\n");
       },
       1,
       [](Ksvctl& k) {
         return "ksvctl: " + k.root +
                "\\script.txt line 1: time expected (hh:mm:ss), not "
                "'\\xEF\\xBB\\xBF03/15/2024'\r\n";
       },
       demoOnly},
      {"the day after the last",
       [](Ksvctl& k) { return "activity " + k.Script("06/06/2159 10:00:00 lock\n"); }, 1,
       [badDate](Ksvctl& k) {
         return "ksvctl: " + k.root + "\\script.txt line 1: " + badDate + "\r\n";
       },
       demoOnly},
      {"reconfig with ten fields",
       [](Ksvctl& k) {
         return "activity " + k.Script("01/01/2024 08:00:00 reconfig A B C D E F G H I J\n");
       },
       1,
       [](Ksvctl& k) {
         return "ksvctl: " + k.root +
                "\\script.txt line 1: reconfig takes at most 9 fields (10 given): an audit record "
                "holds at most 10 "
                "lines\r\n";
       },
       demoOnly},
      {"reconfig with nine fields",
       [](Ksvctl& k) {
         return "activity " + k.Script("01/01/2024 08:00:00 reconfig A B C D E F G H I\n");
       },
       0, [](Ksvctl& k) { return "1 of 1 events audited to " + k.log + "\r\n"; },
       text(kDemoLog + " 40:3ec7 1e0 0,A,B,C,D,E,F,G,H,I")},
      {"a log that is a directory: the cascade log is named",
       [](Ksvctl& k) {
         DeleteFileA(k.log.c_str());
         CreateDirectoryA(k.log.c_str(), nullptr);
         return "activity " + k.Script("01/01/2024 08:00:00 lock\n");
       },
       0, [](Ksvctl& k) { return "1 of 1 events audited to " + k.cascade + "\r\n"; }, text("")},
      {"a failed logon with line ends and a control byte",
       text("logon \"EVIL\n\n\x01"
            "FAKE\""),
       1, text("ksvctl: no loggable user EVIL\\x0A\\x0A\\x01FAKE\r\n"),
       text(kDemoLog + " 4!:EVIL\\x0A")},
      {"a failed logon with a 10,000-character PID", text("logon " + std::string(10000, 'P')), 1,
       text("ksvctl: no loggable user " + std::string(77, 'P') + "...\r\n"),
       text(kDemoLog + " 4!:PPPPPPPP")},
      {"a refused unlock with a carriage return and an escape", text("unlock failed \"X\rY\x1bZ\""),
       0,
       [](Ksvctl& k) { return "refused unlock of X\\x0DY\\x1BZ (audited to " + k.log + ")\r\n"; },
       text(kDemoLog + " 10!:X\\x0DY")},
      {"dump label with a path of 300 characters", text("dump label C:\\" + std::string(300, 'A')),
       1,
       text("ksvctl: dump label: the full path of C:\\" + std::string(74, 'A') +
            "... is longer than 259 characters (kernel status 59)\r\n"),
       demoOnly},
      // A token's PID field holds 9 characters and its NUL.
      {"a token PID of 50 characters", text("token insert " + std::string(50, 'T')), 1,
       text("ksvctl: token insert: the PID " + std::string(50, 'T') +
            " has 50 characters; a token holds at most 9 (kernel status 3)\r\n"),
       demoOnly},
      {"a token PID of 10 characters", text("token insert ABCDEFGHIJ"), 1,
       text("ksvctl: token insert: the PID ABCDEFGHIJ has 10 characters; a token holds at most 9 "
            "(kernel status 3)\r\n"),
       demoOnly},
      {"a token PID with a bell and an escape",
       text("token insert \"A\x07"
            "B\x1b\""),
       1,
       text("ksvctl: token insert: the PID A\\x07B\\x1B holds a control character (kernel status "
            "3)\r\n"),
       demoOnly},
      {"an empty token PID", text("token insert \"\""), 1,
       text("ksvctl: token insert: the PID is empty (kernel status 3)\r\n"), demoOnly},
      {"create over an existing store", text("create"), 1,
       [](Ksvctl& k) {
         return "ksvctl: a kernel store exists in " + k.root +
                "; ksvctl create --replace replaces it (kernel status 22)\r\n";
       },
       demoOnly},
      {"a damaged store",
       [](Ksvctl& k) {
         WriteFileBytes(k.root + "\\store.ksv", "KSVS damaged");
         return std::string("lock");
       },
       1,
       [](Ksvctl& k) {
         return "ksvctl: the kernel store in " + k.root +
                " is damaged (store.ksv); ksvctl create --replace makes a new one in its place "
                "(kernel status 16)\r\n";
       },
       demoOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string out, args = c.args(*this);
    EXPECT_EQ(Run(args, &out), c.exit);
    EXPECT_EQ(out, c.message(*this));
    EXPECT_EQ(Records(log), c.records(*this));
  }
}

// A refused token PID puts no token into the reader.
TEST_F(Ksvctl, ARefusedTokenPidInsertsNoToken) {
  std::string out;
  for (const std::string& pid :
       {std::string(50, 'T'), std::string("\"A\x07\""), std::string("\"\"")}) {
    EXPECT_EQ(Run("token insert " + pid, &out), 1u) << pid;
    EXPECT_EQ(Run("dump query 47", &out), 1u) << pid;
    EXPECT_EQ(out, "ksvctl: query failed (kernel status 33)\r\n") << pid;
  }
}

// A failed logon with hostile text is written in the record format, so the conversion keeps it:
// it always shows in the report.
TEST_F(Ksvctl, HostileFailedLogonShowsInTheReport) {
  std::string out;
  ASSERT_EQ(Run("logon \"EVIL\n\n\x01"
                "FAKE\"",
                &out),
            1u);
  ASSERT_EQ(Run("logon " + std::string(10000, 'P'), &out), 1u);
  ASSERT_EQ(Run("logoff", &out), 0u);
  ASSERT_EQ(Run("logon SYSADM", &out), 0u);  // the conversion needs an administrator logged on
  if (AuditactPath().empty()) GTEST_SKIP() << "auditact.exe not built";
  std::string rows = AuditactRows();
  EXPECT_NE(rows.find("\"4\",\"FLOGON\",\"FLOGONEVIL\\x0A:\""), std::string::npos) << rows;
  EXPECT_NE(rows.find("\"4\",\"FLOGON\",\"FLOGONPPPPPPPP:\""), std::string::npos) << rows;
}

// An audit log named after a device is neither opened nor written: the records go to the cascade
// log, and ksvctl names it.
TEST_F(Ksvctl, ALogNamedAfterADeviceIsNotWritten) {
  for (const char* device : {"AUX", "COM1", "NUL"}) {
    SCOPED_TRACE(device);
    TearDown();
    SetUp();
    ASSERT_EQ(KSV_STATUS(KsvOpen()), 0);
    std::uint8_t control[44] = {};
    ASSERT_EQ(KSV_STATUS(KsvQuery(KSVQ_GET_AUDIT_INFO, 0, control)), 0);
    std::memset(control + 2, 0, 42);
    std::memcpy(control + 2, device, std::strlen(device));
    ASSERT_EQ(KSV_STATUS(KsvQuery(KSVQ_SET_AUDIT_INFO, 0, control)), 0);
    KsvClose();
    std::string out;
    EXPECT_EQ(Run("lock", &out), 0u);
    EXPECT_EQ(out, "workstation lock (audited to " + cascade + ")\r\n");
    EXPECT_EQ(Records(cascade), "42 8");
    EXPECT_EQ(Records(log), kDemoLog);
  }
}

// A damaged store is not replaced by accident, and is replaced when asked.
TEST_F(Ksvctl, DamagedStoreIsReplacedOnlyWhenAsked) {
  WriteFileBytes(root + "\\slots.ksv", "junk");
  std::string out;
  EXPECT_EQ(Run("dump state", &out), 1u);
  EXPECT_EQ(out, "ksvctl: the kernel store in " + root +
                     " is damaged (slots.ksv); ksvctl create --replace makes a new one in its "
                     "place (kernel status 16)\r\n");
  EXPECT_EQ(Run("create --demo", &out), 1u);
  EXPECT_EQ(Run("create --replace --demo", &out), 0u) << out;
  EXPECT_EQ(Run("dump roster", &out), 0u) << out;
  EXPECT_NE(out.find("SYSADM"), std::string::npos);
  EXPECT_EQ(Run("create --demo --force", &out), 1u);
  EXPECT_EQ(out, "ksvctl: create takes --demo and --replace, not --force (kernel status 3)\r\n");
}

}  // namespace
