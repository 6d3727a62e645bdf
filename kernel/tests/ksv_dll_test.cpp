// ksv.dll against a fresh kernel store in a temporary directory (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config_records.h"
#include "kernel_time.h"
#include "ksv.h"
#include "temp_store.h"

using namespace ksvlayout;

namespace {

// Child mode of this test program (KSV_TEST_CHILD="write FIRST LAST ROUNDS"): sets the SID of
// slots FIRST..LAST, ROUNDS times, through ksv.dll, then exits before the tests run.
struct ChildMode {
  // g_childMode is a global, so this constructor runs before main and a child process ends here
  // without starting any test. Without the variable it returns at once and the program is the test
  // run itself. Exit codes tell the parent what failed: 2 for a malformed command, 3 for a read, 4
  // for a write.
  ChildMode() {
    char buf[64];
    if (!GetEnvironmentVariableA("KSV_TEST_CHILD", buf, sizeof buf)) return;
    unsigned first = 0, last = 0, rounds = 0;
    if (sscanf(buf, "write %u %u %u", &first, &last, &rounds) != 3) ExitProcess(2);
    for (unsigned r = 0; r < rounds; ++r) {
      for (unsigned s = first; s <= last; ++s) {
        std::uint8_t rec[36];
        // The record is read, changed and written back whole, so its other fields survive. The
        // text names round and slot, for example R2S15, which lets the parent tell a last write
        // from an earlier one.
        if (KSV_STATUS(KsvGetUser(static_cast<uint16_t>(s), rec))) ExitProcess(3);
        rec[27] = 0x08;  // in use
        PutText(rec + 9, 17, "R" + std::to_string(r) + "S" + std::to_string(s));
        if (KSV_STATUS(KsvSetUser(static_cast<uint16_t>(s), rec))) ExitProcess(4);
      }
    }
    ExitProcess(0);
  }
} g_childMode;

// Runs a program and waits; returns its exit code.

HANDLE Start(const std::string& cmdline, const char* childEnv) {
  // The child inherits this process's environment, so the variable is set just for the creation
  // and removed right after; a later child would otherwise see it too. The process is returned
  // still running: the caller must wait for it and close the handle, and gets null when creation
  // failed.
  SetEnvironmentVariableA("KSV_TEST_CHILD", childEnv);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<char> cl(cmdline.begin(), cmdline.end());
  cl.push_back(0);
  BOOL ok =
      CreateProcessA(nullptr, cl.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("KSV_TEST_CHILD", nullptr);
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

DWORD Finish(HANDLE h) {
  WaitForSingleObject(h, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(h, &code);
  CloseHandle(h);
  return code;
}

std::string Self() {
  char buf[MAX_PATH];
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  return std::string("\"") + buf + "\"";
}

std::string Sid(uint16_t slot) {
  std::uint8_t rec[36] = {};
  EXPECT_EQ(KSV_STATUS(KsvGetUser(slot, rec)), 0);
  return GetText(rec + 9, 17);
}

using suite_test::ExeDir;
using suite_test::RemoveTree;
using suite_test::RunWait;
DWORD Ksvctl(const std::string& args) { return static_cast<DWORD>(suite_test::Ksvctl(args)); }

// A fresh store directory per test, named in KSVROOT before the first kernel call.
class Store : public ::testing::Test {
 protected:
  std::string root;
  void SetUp() override {
    // Short, so that the demo's audit log names fit their 41-character field.
    static int n = 0;
    char name[64];
    // The process id keeps parallel runs apart and the counter keeps the tests of one run apart:
    // process 0x1a4 gives C:\ksvt1a4_1 first. Only the name is set here; the store itself comes
    // from Demo, so a test that skips Demo starts without a kernel.
    snprintf(name, sizeof name, "C:\\ksvt%lx_%d", GetCurrentProcessId(), ++n);
    root = name;
    SetEnvironmentVariableA("KSVROOT", root.c_str());
  }
  void TearDown() override {
    // Closed first, since Windows refuses to delete files that are open without delete sharing,
    // and so that the next test opens its own root. RemoveDirectoryA removes an empty directory
    // only, so a file left in the root but not in this list keeps the directory in place.
    KsvClose();
    for (const char* f : {"store.ksv", "slots.ksv", "store.lck", "store.ksv.new", "slots.ksv.new",
                          "AUDIT.LOG", "audit.end", "audit.end.new"})
      DeleteFileA((root + "\\" + f).c_str());
    RemoveDirectoryA(root.c_str());
  }
  void Demo() { ASSERT_EQ(Ksvctl("create --demo"), 0u); }
  std::vector<std::uint8_t> Query(std::uint16_t code, std::uint8_t want = 0) {
    // 0xEE marks bytes the call did not write, so a test can check where a record ends.
    std::vector<std::uint8_t> b(128, 0xEE);
    EXPECT_EQ(KSV_STATUS(KsvQuery(code, 0, b.data())), want) << "code " << code;
    return b;
  }
};

}  // namespace

TEST_F(Store, MissingStoreIsAbsentKernel) {
  EXPECT_EQ(KsvPresent(), 0);
  EXPECT_EQ(KSV_STATUS(KsvOpen()), KSV_E_ABSENT);
  Query(26, KSV_E_ABSENT);
}

TEST_F(Store, DemoStartUpRecords) {
  Demo();
  EXPECT_NE(KsvPresent(), 0);
  EXPECT_EQ(KsvOpen(), 0);
  auto ci = Query(26);
  EXPECT_NE(ci[17], 0);
  EXPECT_EQ(ci[18], 0xEE);  // exactly 18 bytes written
  auto se = Query(28);
  EXPECT_EQ(se[17], 1);                   // SYSADM's slot
  EXPECT_EQ(GetText(se.data(), 17), "");  // the session's project: none
  EXPECT_EQ(se[19] & 0xF0, 0x30);
  EXPECT_EQ(se[25], 0xEE);
  auto pi = Query(19);
  EXPECT_EQ(Get16(pi.data()), 4);
  EXPECT_EQ(pi[73], 0xEE);
}

TEST_F(Store, EveryQueryRecordHasItsSize) {
  Demo();
  struct Case {
    std::uint16_t code;
    std::size_t size;
  } cases[] = {
      {26, 18}, {28, 25}, {19, 73}, {31, 32}, {25, 28}, {23, 85}, {27, 44},
      {52, 62}, {62, 66}, {54, 32}, {58, 4},  {48, 2},  {40, 5},
  };
  // Together the two checks pin the size: for code 26, byte 18 must be untouched and byte 17 must
  // have changed. The check of the last byte relies on no record ending in 0xEE itself.
  for (const Case& c : cases) {
    auto b = Query(c.code);
    EXPECT_EQ(b[c.size], 0xEE) << "code " << c.code << " wrote past its record";
    EXPECT_NE(b[c.size - 1], 0xEE) << "code " << c.code << " left its last byte";
  }
  auto ac = Query(27);
  EXPECT_EQ(GetText(ac.data() + 2, 42), root + "\\AUDIT.LOG");
  auto cas = Query(62);
  EXPECT_EQ(GetText(cas.data(), 66), root + "\\CASCADE.LOG");
  auto tp = Query(48);
  EXPECT_EQ(static_cast<std::int16_t>(Get16(tp.data())), -3);
  auto hk = Query(40);
  EXPECT_EQ(hk[4], 7);
  Query(47, KSV_E_NO_TOKEN);
  Query(99, KSV_E_UNKNOWN_FUNCTION);
  std::uint8_t b[32];
  EXPECT_EQ(KSV_STATUS(KsvQuery(26, 5, b)), KSV_E_MINOR);
}

TEST_F(Store, StartUpFactsFromKsvctl) {
  Demo();
  // ksvctl runs as its own process, and nothing is closed or reopened here, so the queries must
  // show what another process has just stored.
  ASSERT_EQ(Ksvctl("product-type 3"), 0u);
  EXPECT_EQ(Get16(Query(19).data()), 3);
  ASSERT_EQ(Ksvctl("privilege 2"), 0u);
  EXPECT_EQ(Query(28)[19] & 0xF0, 0x20);
  ASSERT_EQ(Ksvctl("audit-level 0"), 0u);
  EXPECT_EQ(Query(28)[19] & 0x30, 0);
  ASSERT_EQ(Ksvctl("configured no"), 0u);
  EXPECT_EQ(Query(26)[17], 0);
  ASSERT_EQ(Ksvctl("configured yes"), 0u);
  ASSERT_EQ(Ksvctl("logon ALICE"), 0u);
  EXPECT_EQ(Query(28)[17], 3);  // ALICE's slot
  ASSERT_EQ(Ksvctl("logon ALICE APOLLO"), 0u);
  EXPECT_EQ(GetText(Query(28).data(), 17), "APOLLO");
  ASSERT_EQ(Ksvctl("logoff"), 0u);
  EXPECT_EQ(Query(28)[17], 64);  // nobody: the guest's slot
  EXPECT_EQ(GetText(Query(28).data(), 17), "");
  ASSERT_EQ(Ksvctl("absent"), 0u);
  EXPECT_EQ(KsvPresent(), 0);
  Query(26, KSV_E_ABSENT);
  EXPECT_EQ(KSV_STATUS(KsvOpen()), KSV_E_ABSENT);
  ASSERT_EQ(Ksvctl("present"), 0u);
  EXPECT_NE(KsvPresent(), 0);
  EXPECT_NE(Ksvctl("logon NOBODY"), 0u);
}

TEST_F(Store, RosterAndUsers) {
  Demo();
  uint16_t limits[3] = {};
  ASSERT_EQ(KsvGetLimits(19, limits), 0);
  EXPECT_EQ(limits[0], 129);
  // 129 entries of 32 bytes make 4128. Entry 9, at offset 288, is the last in use, so the one at
  // 320 must start with zero.
  std::vector<std::uint8_t> roster(limits[0] * 32u, 0xEE);
  ASSERT_EQ(KsvReadRoster(static_cast<uint16_t>(roster.size()), roster.data()), 0);
  RosterEntry first = DecodeRosterEntry(roster.data());
  EXPECT_EQ(first.pid, "SECOFF");
  EXPECT_EQ(DecodeRosterEntry(roster.data() + 9 * 32).pid, "ALL");
  EXPECT_EQ(roster[10 * 32], 0);  // unused entries are zero
  std::uint8_t params[18];
  ASSERT_EQ(KsvGetUserParameters(params, 18), 0);
  EXPECT_EQ(params[10], 128);
  EXPECT_EQ(Get16(params + 12), 128);
  std::uint8_t user[36], groups[128];
  ASSERT_EQ(KsvGetUser(5, user), 0);
  EXPECT_EQ(GetText(user, 9), "CAROL");
  ASSERT_EQ(KsvGetUserGroupRecord(5, groups), 0);
  EXPECT_EQ(Get32(groups), 0x4000000Bu);
  EXPECT_EQ(Get32(groups + 4), 0x4000000Au);
  uint16_t slot = 0;
  ASSERT_EQ(KsvFindUserSlot(user, &slot), 0);
  EXPECT_EQ(slot, 5);
}

TEST_F(Store, ChangesPersistAcrossCloseAndOpen) {
  Demo();
  ASSERT_EQ(KsvOpen(), 0);
  std::uint8_t keys[5] = {29, 30, 0, 0, 3};
  ASSERT_EQ(KsvQuery(41, 0, keys), 0);
  std::uint8_t user[36];
  ASSERT_EQ(KsvGetUser(4, user), 0);
  PutText(user + 9, 17, "Changed");
  ASSERT_EQ(KsvSetUser(4, user), 0);
  KsvClose();
  ASSERT_EQ(KsvOpen(), 0);
  auto hk = Query(40);
  EXPECT_EQ(std::vector<std::uint8_t>(keys, keys + 5),
            std::vector<std::uint8_t>(hk.begin(), hk.begin() + 5));
  EXPECT_EQ(Sid(4), "Changed");
}

TEST_F(Store, ConcurrentWritersLoseNoUpdate) {
  Demo();
  // Both writers are started before either is waited for, so their 60 updates each can overlap.
  // Their slots are disjoint but lie in one store, so a writer that saved a stale copy of the
  // whole would put back an older round; R2 in every slot shows that none was lost.
  HANDLE a = Start(Self(), "write 10 29 3");
  HANDLE b = Start(Self(), "write 30 49 3");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Finish(a), 0u);
  EXPECT_EQ(Finish(b), 0u);
  for (uint16_t s = 10; s <= 49; ++s) EXPECT_EQ(Sid(s), "R2S" + std::to_string(s)) << "slot " << s;
}

TEST_F(Store, WriterKilledMidUpdateLeavesOldState) {
  Demo();
  // Set around the start alone, so the child inherits it but this process's own KsvSetUser below
  // does not see it. Exit code 99 is none of ChildMode's own, so it shows that the writer stopped
  // inside the update.
  SetEnvironmentVariableA("KSV_TEST_CRASH_MIDWRITE", "1");
  HANDLE h = Start(Self(), "write 3 3 1");
  SetEnvironmentVariableA("KSV_TEST_CRASH_MIDWRITE", nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(Finish(h), 99u);
  EXPECT_NE(KsvPresent(), 0);
  EXPECT_EQ(Sid(3), "Alice Archer");
  std::uint8_t user[36];
  ASSERT_EQ(KsvGetUser(3, user), 0);
  PutText(user + 9, 17, "After");
  ASSERT_EQ(KsvSetUser(3, user), 0);
  EXPECT_EQ(Sid(3), "After");
}

// Writers killed from outside at the points of their commits (the writer's test hook reports
// each point and waits there): after each kill the store opens and holds either the old or a
// newer value, never a damaged one.
TEST_F(Store, WritersKilledAtAnyPointNeverDamageTheStore) {
  Demo();
  char name[64];
  snprintf(name, sizeof name, "Local\\KsvDllKill-%lx", GetCurrentProcessId());
  // An auto-reset event: the wait that sees it clears it, so each round waits for a signal from
  // its own child.
  HANDLE atPoint = CreateEventA(nullptr, FALSE, FALSE, name);
  ASSERT_TRUE(atPoint);
  std::string last = "Alice Archer";
  for (int round = 0; round < 20; ++round) {
    // The rounds stop at points 1, 6, 11 and so on up to 96, so they reach different stages of a
    // commit, and writers that have already completed some calls.
    std::string stopAt = std::to_string(1 + round * 5);  // a call makes about ten points
    SetEnvironmentVariableA("KSV_TEST_STOP_AT", stopAt.c_str());
    SetEnvironmentVariableA("KSV_TEST_STOP_EVENT", name);
    HANDLE h = Start(Self(), "write 3 3 100000");
    SetEnvironmentVariableA("KSV_TEST_STOP_AT", nullptr);
    SetEnvironmentVariableA("KSV_TEST_STOP_EVENT", nullptr);
    ASSERT_TRUE(h);
    HANDLE both[2] = {atPoint, h};
    // Waiting for the child as well keeps a writer that exits early from hanging the test; the
    // result is then WAIT_OBJECT_0 + 1 and the assertion fails.
    ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0) << "round " << round;
    TerminateProcess(h, 77);
    // TerminateProcess can return before the process is gone; the wait makes sure its files and
    // locks are released before the store is read.
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    ASSERT_NE(KsvPresent(), 0) << "round " << round;
    std::string sid = Sid(3);
    // Each child begins again at R0, so a killed round leaves the previous text or a new one such
    // as R0S3. Slot 4 is not written by these children, so its check below shows damage to a
    // neighbouring record.
    bool written = sid.size() > 3 && sid[0] == 'R' && sid.substr(sid.size() - 2) == "S3";
    EXPECT_TRUE(sid == last || written) << "round " << round << ": " << sid;
    last = sid;
    std::uint8_t user[36];
    ASSERT_EQ(KSV_STATUS(KsvGetUser(4, user)), 0) << "round " << round;
    EXPECT_EQ(GetText(user + 9, 17), "Bob Baker") << "round " << round;
  }
  CloseHandle(atPoint);
  EXPECT_NE(last, "Alice Archer") << "no writer got to write before it was killed";
}

TEST_F(Store, BadArgumentsGiveStatus3Or8) {
  Demo();
  std::uint8_t b[256] = {};
  uint16_t w = 0;
  // The calls run while the table is initialised, in the order listed, and the loop below only
  // compares their results. They share b and w, so a call that wrote to them would affect later
  // ones. Short record sizes give 8, but a text buffer of size 0 gives 3.
  struct Case {
    const char* call;
    KSVRESULT got;
    std::uint8_t want;
  } cases[] = {
      {"KsvQuery null", KsvQuery(26, 0, nullptr), 3},
      {"KsvQuery delete null", KsvQuery(3, 0, nullptr), 3},
      {"KsvSetMark null", KsvSetMark(nullptr), 3},
      {"KsvEndService low byte", KsvEndService(0xA302), 3},
      {"KsvGetLimits null", KsvGetLimits(19, nullptr), 3},
      {"KsvReadRoster null", KsvReadRoster(64, nullptr), 3},
      {"KsvReadRoster short", KsvReadRoster(32, b), 8},
      {"KsvGetUserParameters null", KsvGetUserParameters(nullptr, 18), 3},
      {"KsvGetUserParameters size", KsvGetUserParameters(b, 17), 8},
      {"KsvGetUser null", KsvGetUser(1, nullptr), 3},
      {"KsvGetUser slot", KsvGetUser(128, b), 3},
      {"KsvGetUserGroupRecord slot", KsvGetUserGroupRecord(500, b), 3},
      {"KsvGetUserAccessRecord null", KsvGetUserAccessRecord(1, nullptr), 3},
      {"KsvSetUser null", KsvSetUser(1, nullptr), 3},
      {"KsvSetUser slot", KsvSetUser(128, b), 3},
      {"KsvSetUserGroupRecord null", KsvSetUserGroupRecord(1, nullptr), 3},
      {"KsvSetUserAccess null", KsvSetUserAccess(1, nullptr), 3},
      {"KsvFindUserSlot null", KsvFindUserSlot(nullptr, &w), 3},
      {"KsvFindUserSlot out null", KsvFindUserSlot(b, nullptr), 3},
      {"KsvGetTime null", KsvGetTime(nullptr), 3},
      {"KsvFormatDate null", KsvFormatDate(nullptr, reinterpret_cast<char*>(b)), 3},
      {"KsvFormatTime null", KsvFormatTime(b, nullptr), 3},
      {"KsvDayToDate null", KsvDayToDate(0, nullptr, &w, &w), 3},
      {"KsvDayToDate no day", KsvDayToDate(0xFFFF, &w, &w, &w), 3},
      {"KsvStatusText null", KsvStatusText(0, 4, nullptr, 255), 3},
      {"KsvStatusText size", KsvStatusText(0, 4, reinterpret_cast<char*>(b), 0), 3},
      {"KsvTrace null", KsvTrace(nullptr, 1), 3},
      {"KsvTraceUse bad handle", KsvTraceUse(77), 3},
      {"KsvTraceMenu no window", KsvTraceMenu(nullptr, &w, 5), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(KSV_STATUS(c.got), c.want) << c.call;
}

TEST_F(Store, TimeCallsAgree) {
  std::uint8_t t[5];
  ASSERT_EQ(KsvGetTime(t), 0);
  char date[11], time[9];
  ASSERT_EQ(KsvFormatDate(t, date), 0);
  ASSERT_EQ(KsvFormatTime(t, time), 0);
  SYSTEMTIME st;
  GetLocalTime(&st);
  uint16_t y, m, d;
  // Bytes 2 and 3 are the day number, counted from 1 January 1980 as 0, and converting the date
  // back must give the same number.
  ASSERT_EQ(KsvDayToDate(Get16(t + 2), &y, &m, &d), 0);
  EXPECT_EQ(y, st.wYear);
  EXPECT_EQ(KsvDayNumber(y, m, d), Get16(t + 2));
  EXPECT_EQ(KsvDayNumber(1980, 1, 1), 0);
  EXPECT_EQ(KsvDayNumber(2023, 2, 29), 0xFFFF);
  // Word 0 counts minutes since midnight, 0x3C being 60, and byte 4 holds the seconds.
  std::uint8_t fixed[5] = {0x3C, 0x00, 0x00, 0x00, 0x09};  // 01:00:09 on 1 January 1980
  ASSERT_EQ(KsvFormatDate(fixed, date), 0);
  EXPECT_STREQ(date, "01/01/1980");
  ASSERT_EQ(KsvFormatTime(fixed, time), 0);
  EXPECT_STREQ(time, "01:00:09");
}

TEST_F(Store, StatusTexts) {
  char buf[256];
  struct Case {
    uint16_t status;
    const char* text;
  } cases[] = {{0, "Function Completed OK"},
               {11, "No File Found By That Name"},
               {63, "Function not available."},
               {132, "The Security Kernel is not available."}};
  for (const Case& c : cases) {
    ASSERT_EQ(KsvStatusText(0, c.status, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, c.text);
  }
  // Room for six bytes holds five characters and the terminating zero.
  ASSERT_EQ(KsvStatusText(0, 4, buf, 6), 0);
  EXPECT_STREQ(buf, "Insuf");
  EXPECT_EQ(KsvStatusText(0, 100, buf, sizeof buf), 3);
}

TEST_F(Store, TraceFileAndMenu) {
  char path[128] = {};
  uint16_t h = KsvTraceOpen(0, "KsvTestBug", path);
  ASSERT_NE(h, 0);
  EXPECT_STREQ(path, "C:\\KsvTestBug.txt");
  // An earlier run's file is replaced by an empty one, so text found below comes from this run.
  // The handle is closed at once because it shares nothing and would block other opens.
  DeleteFileA(path);
  CloseHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_EQ(KsvTraceUse(h), 0);
  ASSERT_EQ(KsvTrace("hello trace", 1), 0);
  const std::uint8_t bytes[3] = {1, 0xAB, 'z'};
  ASSERT_EQ(KsvTraceHex(bytes, 3, 64), 0);
  // Handle 0 switches tracing off, so the next line must not reach the file.
  KsvTraceUse(0);
  KsvTrace("not written", 1);
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  char text[512] = {};
  DWORD got = 0;
  ReadFile(f, text, sizeof text - 1, &got, nullptr);
  CloseHandle(f);
  std::string s(text, got);
  EXPECT_NE(s.find("hello trace\r\n"), std::string::npos);
  EXPECT_NE(s.find("01 AB 7A"), std::string::npos);
  EXPECT_EQ(s.find("not written"), std::string::npos);

  HWND wnd = CreateWindowA("STATIC", "menu test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_TRUE(wnd);
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 1, "&File");
  AppendMenuA(bar, MF_STRING, 2, "&Edit");
  SetMenu(wnd, bar);
  uint16_t state[2] = {0, h};
  ASSERT_EQ(KsvTraceMenu(wnd, state, 1), 0);
  ASSERT_EQ(KsvTraceMenu(wnd, state, 1), 0);
  EXPECT_EQ(GetMenuItemCount(bar), 3);  // added once only
  // Position 1 lies between File and Edit. Those are plain items without a submenu, so a popup
  // found here is the added one.
  HMENU popup = GetSubMenu(bar, 1);
  ASSERT_TRUE(popup);
  EXPECT_EQ(GetMenuItemID(popup, 0), 24012u);
  EXPECT_EQ(GetMenuItemID(popup, 1), 24013u);
  // Destroying the window also destroys the menu attached to it. The trace file lies outside the
  // store's root, so TearDown would leave it behind.
  DestroyWindow(wnd);
  DeleteFileA(path);
}
