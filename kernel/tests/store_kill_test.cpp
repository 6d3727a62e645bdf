// Writers killed at the points of their commits, while a reader in another process runs calls
// in a loop (under Wine). Each writer stops at the point its test hook names (KSV_TEST_STOP_AT:
// it reports the point through an event and waits) and is killed there; no timing is involved.
// After every kill the store opens, holds every committed update and at most the one the writer
// was making; the reader sees every update committed before its call, and never a damaged store
// or a value going back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_io.h"
#include "ksv.h"
#include "rule_set.h"
#include "temp_store.h"

using namespace ksvlayout;

namespace {

// Shared between the test and its children (named in KSV_TEST_SHARED).
struct Shared {
  volatile LONG committed;   // calls the writer has seen succeed
  volatile LONG stop;        // the reader ends its loop
  volatile LONG reads;       // rounds the reader made
  volatile LONG violations;  // what the reader saw wrong
  char first[256];           // the first of them
};

// The writer's calls: call c sets part c % 4 to the value c / 4 + 1. Parts: the SID of slot 3
// (slots.ksv and store.ksv), ALICE's rule set (rules.ksv), the label of a file (labels.ksv: the
// writers rewrite the label log whenever it holds any garbage, so kills fall in rewrites too),
// the hot-key block (store.ksv).
constexpr int kParts = 4;
constexpr std::uint32_t kBase = 1000000;  // UUIDs that carry a value
const char* kFile = "VALUE.DAT";
constexpr std::uint8_t kKeyMark = 0xA5;  // hot-key blocks that carry a value

// Value of part p after the first c calls.
long Expected(int p, long c) { return (c + 3 - p) / 4; }

std::vector<std::uint8_t> RulesOf(long v) {
  RuleSet rs;
  rs.entries.push_back({"*.W", {{kBase + static_cast<std::uint32_t>(v), 0x0001}}});
  std::vector<std::uint8_t> b;
  WriteRuleSet(rs, b);
  return b;
}

std::vector<std::uint8_t> LabelOf(long v) {
  Label l = EmptyLabel();
  l.records = {{kBase + static_cast<std::uint32_t>(v), 0, 0x0001}};
  std::vector<std::uint8_t> b;
  WriteLabel(l, b);
  return b;
}

std::string Root() {
  char buf[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("KSVROOT", buf, sizeof buf);
  return std::string(buf, n);
}

// Reads the four parts; false (and what failed in why) when a call fails.
bool ReadParts(long v[kParts], std::string& why) {
  std::uint8_t rec[36] = {};
  if (std::uint8_t st = KSV_STATUS(KsvGetUser(3, rec)))
    return why = "KsvGetUser status " + std::to_string(st), false;
  std::string sid = GetText(rec + 9, 17);
  v[0] = sid.size() > 1 && sid[0] == 'W' ? std::atol(sid.c_str() + 1) : 0;
  std::vector<std::uint8_t> buf(4096, 0);
  Put16(buf.data(), 4096);
  if (std::uint8_t st = KSV_STATUS(KsvGetActiveUserRules(buf.data(), 200)))
    return why = "KsvGetActiveUserRules status " + std::to_string(st), false;
  RuleSet rs;
  if (ReadRuleSet(buf, rs) != LayoutResult::kOk) return why = "a damaged rule set", false;
  v[1] = rs.entries.empty() ? 0 : static_cast<long>(rs.entries[0].users[0].uuid - kBase);
  std::fill(buf.begin(), buf.end(), 0);
  Put16(buf.data(), 2048);
  std::string file = Root() + "\\" + kFile;
  std::uint8_t st = KSV_STATUS(KsvGetAppliedRules(buf.data(), file.c_str()));
  if (st == KSV_E_NO_LABEL) {
    v[2] = 0;
  } else if (st) {
    return why = "KsvGetAppliedRules status " + std::to_string(st), false;
  } else {
    Label l;
    if (ReadLabel(buf, l) != LayoutResult::kOk || l.records.empty())
      return why = "a damaged label", false;
    v[2] = static_cast<long>(l.records[0].uuid - kBase);
  }
  std::uint8_t keys[5] = {};
  if ((st = KSV_STATUS(KsvQuery(40, 0, keys))))
    return why = "KsvQuery 40 status " + std::to_string(st), false;
  v[3] = keys[2] == kKeyMark ? Get16(keys) : 0;
  return true;
}

Shared* OpenShared() {
  char name[128];
  if (!GetEnvironmentVariableA("KSV_TEST_SHARED", name, sizeof name)) return nullptr;
  HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  return m ? static_cast<Shared*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)))
           : nullptr;
}

void Note(Shared* sh, const std::string& what) {
  if (InterlockedIncrement(&sh->violations) == 1)
    lstrcpynA(sh->first, what.c_str(), sizeof sh->first);
}

// The writer's call c; its kernel status.
std::uint8_t Call(long c) {
  std::string file = Root() + "\\" + kFile;
  long v = c / 4 + 1;
  switch (c % 4) {
    case 0: {
      std::uint8_t rec[36];
      if (std::uint8_t st = KSV_STATUS(KsvGetUser(3, rec))) return st;
      PutText(rec + 9, 17, "W" + std::to_string(v));
      return KSV_STATUS(KsvSetUser(3, rec));
    }
    case 1:
      return KSV_STATUS(KsvSetActiveUserRules(RulesOf(v).data(), 200));
    case 2:
      return KSV_STATUS(KsvSetAppliedRules(LabelOf(v).data(), file.c_str()));
    default: {
      std::uint8_t keys[5] = {0, 0, kKeyMark, 0, 3};
      Put16(keys, static_cast<std::uint16_t>(v));
      return KSV_STATUS(KsvQuery(41, 0, keys));
    }
  }
}

// Child modes (KSV_TEST_CHILD): "writer C" makes calls C, C+1, ... until it is stopped, "once C"
// makes call C; "reader" checks what it reads against the writer's count until told to stop.
struct ChildMode {
  ChildMode() {
    char buf[64];
    if (!GetEnvironmentVariableA("KSV_TEST_CHILD", buf, sizeof buf)) return;
    Shared* sh = OpenShared();
    if (!sh) ExitProcess(2);
    long c = 0;
    if (std::sscanf(buf, "once %ld", &c) == 1) ExitProcess(Call(c));
    if (std::sscanf(buf, "expect %ld", &c) == 1) {
      // The four parts as the first c calls left them, read by a process of its own.
      long v[kParts];
      std::string why;
      if (!ReadParts(v, why)) Note(sh, "expect: " + why);
      for (int p = 0; why.empty() && p < kParts; ++p)
        if (v[p] != Expected(p, c))
          Note(sh, "part " + std::to_string(p) + " is " + std::to_string(v[p]) + " after " +
                       std::to_string(c) + " calls");
      ExitProcess(sh->violations ? 1 : 0);
    }
    if (std::sscanf(buf, "writer %ld", &c) == 1) {
      for (;; ++c) {
        if (std::uint8_t st = Call(c)) ExitProcess(10 + st);
        InterlockedExchange(&sh->committed, c + 1);
      }
    }
    if (std::strcmp(buf, "reader") == 0) {
      long last[kParts] = {0, 0, 0, 0};
      while (!sh->stop) {
        long before = sh->committed;
        long v[kParts];
        std::string why;
        bool ok = ReadParts(v, why);
        long after = sh->committed;
        if (!ok) Note(sh, "reader after " + std::to_string(before) + " calls: " + why);
        for (int p = 0; ok && p < kParts; ++p) {
          // Every update committed before the call, and at most the one under way after it.
          if (v[p] < Expected(p, before) || v[p] > Expected(p, after + 1) || v[p] < last[p])
            Note(sh, "reader: part " + std::to_string(p) + " is " + std::to_string(v[p]) +
                         " between " + std::to_string(before) + " and " + std::to_string(after) +
                         " calls, before " + std::to_string(last[p]));
          last[p] = v[p];
        }
        InterlockedIncrement(&sh->reads);
      }
      ExitProcess(0);
    }
    ExitProcess(3);
  }
} g_childMode;

HANDLE Start(const std::string& child,
             const std::vector<std::pair<std::string, std::string>>& env) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  SetEnvironmentVariableA("KSV_TEST_CHILD", child.c_str());
  for (const auto& e : env) SetEnvironmentVariableA(e.first.c_str(), e.second.c_str());
  std::string cl = std::string("\"") + self + "\"";
  std::vector<char> buf(cl.begin(), cl.end());
  buf.push_back(0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  bool ok = suite_test::StartProcess(buf.data(), false, &si, &pi);
  SetEnvironmentVariableA("KSV_TEST_CHILD", nullptr);
  for (const auto& e : env) SetEnvironmentVariableA(e.first.c_str(), nullptr);
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// A child process ended when it goes out of scope (a failed assertion leaves no process behind).
struct Child {
  HANDLE h = nullptr;
  explicit Child(HANDLE process) : h(process) {}
  ~Child() {
    if (!h) return;
    if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) TerminateProcess(h, 70);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
};

class KilledWriters : public ::testing::TestWithParam<int> {};

// 100 kill points a case, ten cases: 1,000 kills.
TEST_P(KilledWriters, LeaveWholeStatesAndLoseNoCommittedUpdate) {
  suite_test::TempStore store;
  ASSERT_TRUE(store.ok());
  std::string file = store.root() + "\\" + kFile;
  CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

  char name[96];
  std::snprintf(name, sizeof name, "Local\\KsvKillTest-%lx-%d", GetCurrentProcessId(), GetParam());
  HANDLE map =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), name);
  ASSERT_TRUE(map);
  auto* sh = static_cast<Shared*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  ASSERT_TRUE(sh);
  std::string eventName = std::string(name) + "-stop";
  HANDLE atPoint = CreateEventA(nullptr, FALSE, FALSE, eventName.c_str());
  ASSERT_TRUE(atPoint);

  Child reader(Start("reader", {{"KSV_TEST_SHARED", name}}));
  ASSERT_TRUE(reader.h);
  int kills = 0;
  for (int i = 0; i < 100; ++i) {
    // Points 1 to 60: every point of the first calls of a writer, each kind of call.
    int stopAt = 1 + (i * 7 + GetParam() * 13) % 60;
    long committed = sh->committed;
    HANDLE writer =
        Start("writer " + std::to_string(committed), {{"KSV_TEST_SHARED", name},
                                                      {"KSV_TEST_STOP_AT", std::to_string(stopAt)},
                                                      {"KSV_TEST_STOP_EVENT", eventName},
                                                      {"KSV_TEST_LOG_SLACK", "0"}});
    ASSERT_TRUE(writer);
    HANDLE both[2] = {atPoint, writer};
    DWORD w = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    DWORD code = 0;
    if (w == WAIT_OBJECT_0) {
      TerminateProcess(writer, 77);  // at the point it reported
      ++kills;
    }
    WaitForSingleObject(writer, INFINITE);
    GetExitCodeProcess(writer, &code);
    CloseHandle(writer);
    if (w != WAIT_OBJECT_0) sh->stop = 1;
    ASSERT_EQ(w, WAIT_OBJECT_0) << "the writer ended by itself, exit code " << code << " (stop at "
                                << stopAt << ")";

    // The store opens; every committed update is there, and at most the one under way.
    long c = sh->committed;
    ASSERT_NE(KsvPresent(), 0) << "kill " << i << " at point " << stopAt;
    long v[kParts];
    std::string why;
    ASSERT_TRUE(ReadParts(v, why)) << why << " (kill " << i << " at point " << stopAt << ")";
    for (int p = 0; p < kParts; ++p) {
      EXPECT_GE(v[p], Expected(p, c)) << "a committed update of part " << p << " lost, kill " << i;
      EXPECT_LE(v[p], Expected(p, c + 1)) << "part " << p << ", kill " << i;
    }
  }
  sh->stop = 1;
  WaitForSingleObject(reader.h, INFINITE);
  EXPECT_EQ(kills, 100);
  EXPECT_GT(sh->committed, 100);  // the writers got on
  EXPECT_GT(sh->reads, 0);
  EXPECT_EQ(sh->violations, 0) << sh->first;
  KsvClose();
  UnmapViewOfFile(sh);
  CloseHandle(map);
  CloseHandle(atPoint);
}

INSTANTIATE_TEST_SUITE_P(ThousandKillPoints, KilledWriters, ::testing::Range(0, 10));

// A process that has read the store sees another process's committed write on its next call.
// The block a test shares with its children (named in KSV_TEST_SHARED), and the file of the
// store whose label the calls write.
struct SharedBlock {
  char name[96];
  HANDLE map = nullptr;
  Shared* sh = nullptr;
  SharedBlock(const char* tag, const std::string& root) {
    std::snprintf(name, sizeof name, "Local\\%s-%lx", tag, GetCurrentProcessId());
    map =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), name);
    if (map)
      sh = static_cast<Shared*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
    std::string file = root + "\\" + kFile;
    CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  ~SharedBlock() {
    if (sh) UnmapViewOfFile(sh);
    if (map) CloseHandle(map);
  }
};

// Runs child with the shared block named name and waits for it; its exit code.
DWORD RunChild(const std::string& child, const char* name) {
  HANDLE h = Start(child, {{"KSV_TEST_SHARED", name}, {"KSV_TEST_LOG_SLACK", "0"}});
  if (!h) return 1000;
  WaitForSingleObject(h, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(h, &code);
  CloseHandle(h);
  return code;
}

// Each write of a process reaches the file at its name, and no file a process has written stays
// in another's way: this process and others take turns at four calls each (every part, the
// label log written anew by either, under the name the other wrote), then every file is
// replaced by a copy of itself behind the kernel's back before each write of this process; a
// new process reads each write.
TEST(Store, AWriteOfAProcessReachesTheFileAtItsNameWhoeverReplacedIt) {
  suite_test::TempStore store;
  ASSERT_TRUE(store.ok());
  SetEnvironmentVariableA("KSV_TEST_LOG_SLACK", "0");
  SharedBlock block("KsvTurnTest", store.root());
  ASSERT_TRUE(block.sh);
  for (const char* how : {"turns", "replaced"}) {
    bool turns = std::strcmp(how, "turns") == 0;
    for (long c = turns ? 0 : 16; c < (turns ? 16 : 24); ++c) {
      if (!turns || c % 8 < 4) {
        if (!turns)
          for (const char* f : {"store.ksv", "slots.ksv", "rules.ksv", "labels.ksv"}) {
            std::string path = store.root() + "\\" + f, copy = path + ".hand";
            ASSERT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE)) << f;
            ASSERT_TRUE(MoveFileExA(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) << f;
          }
        ASSERT_EQ(Call(c), 0) << how << " call " << c;
      } else {
        ASSERT_EQ(RunChild("once " + std::to_string(c), block.name), 0u) << how << " call " << c;
      }
      ASSERT_EQ(RunChild("expect " + std::to_string(c + 1), block.name), 0u)
          << how << " call " << c << ": " << block.sh->first;
    }
  }
  SetEnvironmentVariableA("KSV_TEST_LOG_SLACK", nullptr);
  KsvClose();
}

TEST(Store, AnotherProcessSeesACommittedWriteOnItsNextCall) {
  suite_test::TempStore store;
  ASSERT_TRUE(store.ok());
  SharedBlock block("KsvSeeTest", store.root());
  ASSERT_TRUE(block.sh);
  long v[kParts];
  std::string why;
  for (long c = 0; c < 8; ++c) {
    ASSERT_TRUE(ReadParts(v, why)) << why;  // this process's copy is current
    ASSERT_EQ(RunChild("once " + std::to_string(c), block.name), 0u) << "call " << c;
    ASSERT_TRUE(ReadParts(v, why)) << why;
    for (int p = 0; p < kParts; ++p)
      EXPECT_EQ(v[p], Expected(p, c + 1)) << "part " << p << " after call " << c;
  }
  KsvClose();
}

}  // namespace
