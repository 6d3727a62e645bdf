// ksv.dll's rule-set and file calls against a fresh demo store in a temporary directory (run
// under Wine): new-file and directory rule sets, labels, rights, export and import, unprotect
// and the label of a new file; secure variables; the kernel's audit records.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "audit_record.h"
#include "config_records.h"
#include "file_policy.h"
#include "ksv.h"
#include "label_log.h"
#include "rule_set.h"
#include "temp_store.h"
#include "text_tools.h"

using namespace ksvlayout;

namespace {

using Bytes = std::vector<std::uint8_t>;

using suite_test::ExeDir;
using suite_test::RemoveTree;
using suite_test::RunWait;
DWORD Ksvctl(const std::string& args) { return static_cast<DWORD>(suite_test::Ksvctl(args)); }

// The standard output of a ksvctl command.
std::string KsvctlOutput(const std::string& args) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return "";
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string cmd = "\"" + ExeDir() + "\\ksvctl.exe\" " + args;
  std::vector<char> cl(cmd.begin(), cmd.end());
  cl.push_back(0);
  BOOL ok =
      CreateProcessA(nullptr, cl.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(wr);
  std::string out;
  if (ok) {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(rd, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(rd);
  std::string text;
  for (char c : out)
    if (c != '\r') text += c;
  return text;
}

Bytes RuleSetOf(std::initializer_list<RuleEntry> entries) {
  RuleSet s;
  s.entries = entries;
  Bytes b;
  EXPECT_EQ(WriteRuleSet(s, b), LayoutResult::kOk);
  return b;
}

Bytes LabelOf(std::vector<LabelRecord> recs, std::vector<CapabilityEntry> caps = {}) {
  Label l = EmptyLabel();
  if (!caps.empty()) l.capabilities = MakeCapabilities(caps);
  l.records = std::move(recs);
  Bytes b;
  EXPECT_EQ(WriteLabel(l, b), LayoutResult::kOk);
  return b;
}

// A buffer of size bytes with word 0 preset to the size, as the programs pass it.
Bytes Buffer(std::size_t size = 8192) {
  Bytes b(size, 0xEE);
  Put16(b.data(), static_cast<std::uint16_t>(size));
  return b;
}

// The bytes in use of a rule set or label read back (its word 0 is the length).
Bytes InUse(const Bytes& b) { return Bytes(b.begin(), b.begin() + Get16(b.data())); }

using ksvlayout::text::Upper;

constexpr std::uint32_t kAlice = 200, kBob = 201, kSysadm = 100, kStaff = 0x4000000A;

// A demo store (SYSADM logged on) and a data directory with two files, per test.
class Files : public ::testing::Test {
 protected:
  std::string root, data, fileA, fileB;
  void SetUp() override {
    static int n = 0;
    char name[64];
    snprintf(name, sizeof name, "C:\\ksvf%lx_%d", GetCurrentProcessId(), ++n);
    root = name;
    SetEnvironmentVariableA("KSVROOT", root.c_str());
    ASSERT_EQ(Ksvctl("create --demo"), 0u);
    data = root + "\\DATA";
    ASSERT_TRUE(CreateDirectoryA(data.c_str(), nullptr));
    fileA = data + "\\A.TXT";
    fileB = data + "\\B.DOC";
    for (const std::string& f : {fileA, fileB}) {
      HANDLE h = CreateFileA(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
  }
  void TearDown() override {
    KsvClose();
    RemoveTree(root);
  }
  void LogOn(const char* pid) { ASSERT_EQ(Ksvctl(std::string("logon ") + pid), 0u); }
  std::uint16_t Word(const std::string& path) {
    uint16_t w = 0xEEEE;
    EXPECT_EQ(KSV_STATUS(GetFileLabel(path.c_str(), &w)), 0) << path;
    return w;
  }
  std::uint32_t Rights(const std::string& path) {
    Bytes b(512, 0xEE);
    Put16(b.data(), 512);
    EXPECT_EQ(KSV_STATUS(KsvFileQuery(path.c_str(), b.data())), 0) << path;
    return Get32(b.data());
  }
};

}  // namespace

TEST_F(Files, ActiveRuleSetsByOwner) {
  Bytes b = Buffer();
  // A missing set reads as the empty set.
  ASSERT_EQ(KSV_STATUS(KsvGetActiveUserRules(b.data(), kAlice)), 0);
  EXPECT_EQ(InUse(b), (Bytes{4, 0, 0, 0}));

  Bytes mine = RuleSetOf({{"*.TXT", {{kBob, 0x0001}, {kAlice, 0x0003}}}});
  Bytes priv = RuleSetOf({{"*.*", {{kUuidAll, 0x0001}}}});
  ASSERT_EQ(KSV_STATUS(KsvSetActiveUserRules(mine.data(), kAlice)), 0);  // SYSADM: administrator
  ASSERT_EQ(KSV_STATUS(KsvSetActivePrivRules(priv.data(), kStaff)), 0);
  b = Buffer();
  ASSERT_EQ(KSV_STATUS(KsvGetActiveUserRules(b.data(), kAlice)), 0);
  EXPECT_EQ(InUse(b), mine);
  b = Buffer();
  ASSERT_EQ(KSV_STATUS(KsvGetActivePrivRules(b.data(), kStaff)), 0);
  EXPECT_EQ(InUse(b), priv);
  b = Buffer();
  ASSERT_EQ(KSV_STATUS(KsvGetActiveUserRules(b.data(), kStaff)), 0);  // classes apart
  EXPECT_EQ(InUse(b), (Bytes{4, 0, 0, 0}));

  Bytes damaged = mine;
  damaged[2] = 3;  // three entries announced
  Bytes tooLong(4100, 0);
  Put16(tooLong.data(), 4100);
  Bytes small = Buffer(mine.size() - 1);
  struct Case {
    const char* what;
    KSVRESULT got;
    std::uint8_t want;
  } cases[] = {
      {"damaged set", KsvSetActiveUserRules(damaged.data(), kAlice), 3},
      {"longer than the kernel's maximum", KsvSetActivePrivRules(tooLong.data(), kAlice), 60},
      {"buffer too short", KsvGetActiveUserRules(small.data(), kAlice), 8},
      {"null buffer", KsvGetActiveUserRules(nullptr, kAlice), 3},
      {"user rules of a group", KsvSetActiveUserRules(mine.data(), kStaff), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(KSV_STATUS(c.got), c.want) << c.what;
  uint16_t limits[3] = {};
  ASSERT_EQ(KsvGetLimits(19, limits), 0);
  EXPECT_EQ(limits[1], 4096);

  // ALICE may write her own user rules only; privileged rules need the administrator class.
  LogOn("ALICE");
  EXPECT_EQ(KSV_STATUS(KsvSetActiveUserRules(mine.data(), kAlice)), 0);
  EXPECT_EQ(KSV_STATUS(KsvSetActiveUserRules(mine.data(), kBob)), 4);
  EXPECT_EQ(KSV_STATUS(KsvSetActivePrivRules(priv.data(), kAlice)), 4);
  EXPECT_EQ(KSV_STATUS(KsvClearActivePrivRules(kStaff)), 4);
  EXPECT_EQ(KSV_STATUS(KsvClearActiveUserRules(kAlice)), 0);
  b = Buffer();
  ASSERT_EQ(KSV_STATUS(KsvGetActiveUserRules(b.data(), kAlice)), 0);
  EXPECT_EQ(InUse(b), (Bytes{4, 0, 0, 0}));
  // Kept in the store, across KsvClose and KsvOpen.
  KsvClose();
  ASSERT_EQ(KsvOpen(), 0);
  b = Buffer();
  ASSERT_EQ(KSV_STATUS(KsvGetActivePrivRules(b.data(), kStaff)), 0);
  EXPECT_EQ(InUse(b), priv);
}

TEST_F(Files, DirectoryRuleSets) {
  std::string pattern = data + "\\*.*";
  std::string lower = root + "\\data\\*.*";
  Bytes set = RuleSetOf({{"*.DOC", {{kAlice, 0x0009}}}});
  Bytes b = Buffer();
  EXPECT_EQ(KSV_STATUS(KsvGetDirUserRules(b.data(), pattern.c_str())), 40);  // none yet
  ASSERT_EQ(KSV_STATUS(KsvSetDirUserRules(set.data(), pattern.c_str())), 0);
  b = Buffer();
  ASSERT_EQ(KSV_STATUS(KsvGetDirUserRules(b.data(), lower.c_str())), 0);  // case does not matter
  EXPECT_EQ(InUse(b), set);
  EXPECT_EQ(KSV_STATUS(KsvGetDirPrivRules(b.data(), pattern.c_str())), 40);

  std::string missing = root + "\\NOWHERE\\*.*";
  struct Case {
    const char* what;
    KSVRESULT got;
    std::uint8_t want;
  } cases[] = {
      {"missing directory", KsvGetDirUserRules(b.data(), missing.c_str()), 11},
      {"set in a missing directory", KsvSetDirUserRules(set.data(), missing.c_str()), 11},
      {"no *.*", KsvGetDirUserRules(b.data(), data.c_str()), 59},
      {"null pattern", KsvClearDirUserRules(nullptr), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(KSV_STATUS(c.got), c.want) << c.what;

  LogOn("ALICE");
  EXPECT_EQ(KSV_STATUS(KsvSetDirPrivRules(set.data(), pattern.c_str())), 4);
  EXPECT_EQ(KSV_STATUS(KsvClearDirUserRules(pattern.c_str())), 0);
  EXPECT_EQ(KSV_STATUS(KsvClearDirUserRules(pattern.c_str())), 40);
  EXPECT_EQ(KSV_STATUS(KsvGetDirUserRules(b.data(), pattern.c_str())), 40);
}

TEST_F(Files, LabelsOwnerRightsAndModes) {
  Bytes b = Buffer(2048);
  std::string gone = data + "\\GONE.TXT";
  EXPECT_EQ(KSV_STATUS(KsvGetAppliedRules(b.data(), gone.c_str())), 11);
  EXPECT_EQ(KSV_STATUS(KsvGetAppliedRules(b.data(), fileA.c_str())), 30);
  EXPECT_EQ(Word(fileA), 0);
  EXPECT_EQ(Rights(fileA), 0x7Fu);  // unprotected: every right

  // ALICE labels her file: she becomes its owner.
  LogOn("ALICE");
  Bytes label = LabelOf({{kBob, 0, 0x0001}, {kAlice, 0, 0x0003}});
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(label.data(), fileA.c_str())), 0);
  b = Buffer(2048);
  ASSERT_EQ(KSV_STATUS(KsvGetAppliedRules(b.data(), fileA.c_str())), 0);
  Label got;
  ASSERT_EQ(ReadLabel(InUse(b), got), LayoutResult::kOk);
  ASSERT_TRUE(LabelOwner(got));
  EXPECT_EQ(*LabelOwner(got), kAlice);
  EXPECT_EQ(Get16(b.data() + 2), 8);  // word 1: one 6-byte owner entry and 2 trailing bytes
  EXPECT_EQ(got.records, (std::vector<LabelRecord>{{kBob, 0, 1}, {kAlice, 0, 3}}));
  EXPECT_EQ(Word(fileA), 0x00B5);  // labelled, user rights, local, current
  EXPECT_EQ(Rights(fileA), 0x20000003u);
  // Privileged rights are not hers to give.
  Bytes priv = LabelOf({{kAlice, 0x000B, 0x0003}}, {{kAlice, 0}});
  EXPECT_EQ(KSV_STATUS(KsvSetAppliedRules(priv.data(), fileA.c_str())), 4);
  Bytes badCheck = label;
  badCheck.back() ^= 0x40;
  EXPECT_EQ(KSV_STATUS(KsvSetAppliedRules(badCheck.data(), fileB.c_str())), 39);

  // Export and import by the owner.
  ASSERT_EQ(KSV_STATUS(KsvSetFileMode(fileA.c_str(), 0)), 0);
  EXPECT_EQ(Word(fileA) & 0x0090, 0x0080);
  EXPECT_EQ(Rights(fileA), 0x30000003u);
  ASSERT_EQ(KSV_STATUS(KsvSetFileMode(fileA.c_str(), 1)), 0);
  EXPECT_EQ(Word(fileA) & 0x0090, 0x0090);
  EXPECT_EQ(KSV_STATUS(KsvSetFileMode(fileA.c_str(), 2)), 3);
  EXPECT_EQ(KSV_STATUS(KsvSetFileMode(fileB.c_str(), 0)), 30);

  // BOB reads by his record and may not change the protection.
  LogOn("BOB");
  EXPECT_EQ(Rights(fileA), 0x00000001u);
  EXPECT_EQ(KSV_STATUS(KsvSetFileMode(fileA.c_str(), 0)), 4);
  EXPECT_EQ(KSV_STATUS(KsvSetFileLabel(fileA.c_str(), 0x0080)), 4);
  EXPECT_EQ(KSV_STATUS(KsvUnprotect(fileA.c_str())), 4);
  EXPECT_EQ(KSV_STATUS(KsvSetAppliedRules(label.data(), fileA.c_str())), 4);
  // CAROL has no record: no access.
  LogOn("CAROL");
  EXPECT_EQ(Rights(fileA), 0x00000200u);

  // The administrator class may; an unprotected file reads as having no label again.
  LogOn("SYSADM");
  ASSERT_EQ(KSV_STATUS(KsvSetFileLabel(fileA.c_str(), 0x0080)), 0);  // bit 0x10 clear: export
  EXPECT_EQ(Word(fileA) & 0x0010, 0);
  ASSERT_EQ(KSV_STATUS(KsvUnprotect(fileA.c_str())), 0);
  EXPECT_EQ(KSV_STATUS(KsvGetAppliedRules(b.data(), fileA.c_str())), 30);
  EXPECT_EQ(KSV_STATUS(KsvUnprotect(fileA.c_str())), 30);
  EXPECT_EQ(Word(fileA), 0);

  // An administrator's label without owner entry: the file is the administration's.
  Bytes adminLabel = LabelOf({{kUuidAll, 0x0001, 0}});
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(adminLabel.data(), fileB.c_str())), 0);
  EXPECT_EQ(Word(fileB), 0x00F3);
  // Deleting the file through the kernel needs write access, and takes its label with it.
  LogOn("ALICE");
  EXPECT_EQ(KSV_STATUS(KsvQuery(3, 0, const_cast<char*>(fileB.c_str()))), 4);
  EXPECT_NE(GetFileAttributesA(fileB.c_str()), INVALID_FILE_ATTRIBUTES);
  LogOn("SYSADM");
  ASSERT_EQ(KSV_STATUS(KsvQuery(3, 0, const_cast<char*>(fileB.c_str()))), 0);
  CloseHandle(CreateFileA(fileB.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_EQ(KSV_STATUS(KsvGetAppliedRules(b.data(), fileB.c_str())), 30);
}

// A store of the time before the label log kept one bucket file per label: the first call takes
// them into the log. The log is written anew as replaced records pile up, and a log damaged
// behind the kernel's back is said to be damaged until the store is made again.
TEST_F(Files, LabelLogTakesInOldBucketsIsWrittenAnewAndReportsDamage) {
  std::string buckets = root + "\\labels", log = root + "\\labels.ksv";
  ASSERT_TRUE(CreateDirectoryA(buckets.c_str(), nullptr));
  Bytes la = LabelOf({{kAlice, 0, 0x0003}}, {{kAlice, 0}}), lb = LabelOf({{kUuidAll, 0x0001, 0}});
  for (const auto& [file, label] : {std::pair{fileA, la}, std::pair{fileB, lb}}) {
    kstore::LabelEntry e;
    e.key = Upper(file);
    e.label = label;
    Bytes bytes = kstore::PlanCommit(kstore::CopyLayout{}, kstore::EncodeLabels({e}))
                      .bytes;  // as that kernel wrote them
    FILE* f = std::fopen((buckets + "\\" + kstore::LabelBucketName(e.key)).c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(Word(fileA), 0x00B5);
  EXPECT_EQ(Word(fileB), 0x00F3);
  EXPECT_EQ(GetFileAttributesA(buckets.c_str()), INVALID_FILE_ATTRIBUTES)
      << "the buckets are taken in";
  auto sizeOf = [](const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)
               ? static_cast<long>(a.nFileSizeLow)
               : -1L;
  };
  ASSERT_GT(sizeOf(log), 24);

  // 2,000 changes of one label (some 120 KB of records): the log never holds much more than
  // 64 KiB of replaced ones, and another process reads the last change.
  LogOn("SYSADM");
  long largest = 0;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(KSV_STATUS(KsvSetFileMode(fileA.c_str(), (i + 1) % 2)), 0) << i;
    largest = std::max(largest, sizeOf(log));
  }
  EXPECT_LT(largest, 70 * 1024);
  EXPECT_EQ(Word(fileA) & 0x0010, 0);  // the last change: export
  EXPECT_EQ(KsvctlOutput("dump label " + fileA),
            "label " + Upper(fileA) +
                ": word 0x00A5 owner 0x000000C8 export\n  0x000000C8 priv 0x0000 user 0x0003\n");

  // A byte of a record changed behind the kernel's back: a new process finds the log damaged
  // and says so ("labels damaged (kernel status 16)", exit code 1); a store made again starts
  // without labels.
  HANDLE h =
      CreateFileA(log.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::uint8_t byte = 0;
  DWORD n = 0;
  SetFilePointer(h, 40, nullptr, FILE_BEGIN);
  ReadFile(h, &byte, 1, &n, nullptr);
  byte ^= 0x20;
  SetFilePointer(h, 40, nullptr, FILE_BEGIN);
  WriteFile(h, &byte, 1, &n, nullptr);
  CloseHandle(h);
  EXPECT_EQ(Ksvctl("dump label " + fileB), 1u);
  ASSERT_EQ(Ksvctl("create --demo --replace"), 0u);
  EXPECT_EQ(GetFileAttributesA(log.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Word(fileA), 0);
  EXPECT_EQ(Word(fileB), 0);
}

// Every spelling of a file reaches its one label: "\\?\" and "\\.\" prefixes, a short (8.3)
// name, "/" for "\", another case, "." and "..", doubled separators, relative and drive-relative
// names. A label set through any spelling is read through every other.
TEST_F(Files, EverySpellingOfAFileReachesItsLabel) {
  std::string dir = data + "\\Long Directory Name";
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  std::string file = dir + "\\Quarterly Report.Document";
  CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  char shortName[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameA(file.c_str(), shortName, sizeof shortName), 0u);
  ASSERT_NE(std::string(shortName), file);  // a real 8.3 name
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  auto slashes = [](std::string t) {
    for (char& c : t)
      if (c == '\\') c = '/';
    return t;
  };
  std::string tail = file.substr(3);  // without "C:\"
  struct Spelling {
    const char* what;
    std::string path;
  } spellings[] = {
      {"as created", file},
      {"\\\\?\\ prefix", "\\\\?\\" + file},
      {"\\\\.\\ prefix", "\\\\.\\" + file},
      {"short name", shortName},
      {"short name, \\\\?\\", std::string("\\\\?\\") + shortName},
      {"forward slashes", slashes(file)},
      {"\\\\?\\ and forward slashes", slashes("\\\\?\\" + file)},
      {"lower case", ksvlayout::text::Lower(file)},
      {"upper case", kstore::UpperKey(file)},
      {". and ..", dir + "\\.\\..\\Long Directory Name\\.\\Quarterly Report.Document"},
      {"doubled separators", data + "\\\\Long Directory Name\\\\Quarterly Report.Document"},
      {"relative", "Quarterly Report.Document"},
      {"relative with ..", "..\\Long Directory Name\\Quarterly Report.Document"},
      {"drive-relative", "C:Quarterly Report.Document"},
      {"from the root", "\\" + tail},
  };
  SetCurrentDirectoryA(cwd);
  for (const Spelling& set : {spellings[1], spellings[3], spellings[5], spellings[9]}) {
    SCOPED_TRACE(std::string("labelled as ") + set.what);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    std::uint16_t alice = static_cast<std::uint16_t>(0x0001 | (set.what[0] == 's' ? 0x0002 : 0));
    EXPECT_EQ(
        KSV_STATUS(KsvSetAppliedRules(LabelOf({{kAlice, 0, alice}}).data(), set.path.c_str())), 0);
    for (const Spelling& get : spellings) {
      EXPECT_EQ(Word(get.path) & 0x0001, 0x0001) << get.what << ": " << get.path;
      Bytes b = Buffer();
      ASSERT_EQ(KSV_STATUS(KsvGetAppliedRules(b.data(), get.path.c_str())), 0) << get.what;
      Label l;
      ASSERT_EQ(ReadLabel(InUse(b), l), LayoutResult::kOk) << get.what;
      ASSERT_EQ(l.records.size(), 1u) << get.what;
      EXPECT_EQ(l.records[0].userMask, alice) << get.what << ": " << get.path;
    }
    // One label, under one key.
    EXPECT_EQ(KSV_STATUS(KsvUnprotect(set.path.c_str())), 0);
    for (const Spelling& get : spellings)
      EXPECT_EQ(Word(get.path), 0) << get.what << ": " << get.path;
    SetCurrentDirectoryA(cwd);
  }
}

TEST_F(Files, OverrideStateAndFileQueryStatuses) {
  uint16_t w = 0xEEEE;
  ASSERT_EQ(KSV_STATUS(GetFileLabel(nullptr, &w)), 0);
  EXPECT_EQ(w, 0);
  std::uint16_t on = 1;
  ASSERT_EQ(KSV_STATUS(KsvQuery(34, 0, &on)), 0);
  ASSERT_EQ(KSV_STATUS(GetFileLabel(nullptr, &w)), 0);
  EXPECT_EQ(w, 0x8000);
  std::uint8_t block[4];
  std::string gone = data + "\\GONE.TXT";
  EXPECT_EQ(KSV_STATUS(KsvFileQuery(gone.c_str(), block)), 11);
  EXPECT_EQ(KSV_STATUS(GetFileLabel(gone.c_str(), &w)), 11);
  EXPECT_EQ(KSV_STATUS(KsvFileQuery(fileA.c_str(), nullptr)), 3);
  EXPECT_EQ(KSV_STATUS(GetFileLabel(fileA.c_str(), nullptr)), 3);
  // With override on, the administrator class has every right on a file without a record.
  Bytes label = LabelOf({{kBob, 0, 0x0200}}, {{kBob, 0}});
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(label.data(), fileA.c_str())), 0);
  EXPECT_EQ(Rights(fileA), 0x7Fu);
}

// The two look-ups of a file ask the file system once between them, yet never answer for a
// file that was not there when the first asked: a missing file stays missing for the second,
// a file deleted after a look-up is missing once any other look-up or a write came between,
// and a file created after a failed look-up is found.
TEST_F(Files, LookUpPairsAskForTheFileOnce) {
  std::uint16_t w = 0;
  std::uint8_t block[4];
  std::string late = data + "\\LATE.TXT", other = data + "\\OTHER.TXT";
  auto make = [](const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  };
  struct Case {
    const char* what;
    bool between;  // another look-up between the deletion and the second call
    bool write;    // a write through the kernel between them
  };
  for (const Case& c :
       {Case{"another look-up between", true, false}, Case{"a write between", false, true}}) {
    make(late);
    make(other);
    ASSERT_EQ(KSV_STATUS(GetFileLabel(late.c_str(), &w)), 0) << c.what;
    ASSERT_TRUE(DeleteFileA(late.c_str()));
    if (c.between) {
      EXPECT_EQ(KSV_STATUS(GetFileLabel(other.c_str(), &w)), 0) << c.what;
    }
    if (c.write) {
      Bytes label = LabelOf({{kBob, 0, 0x0001}}, {{kBob, 0}});
      EXPECT_EQ(KSV_STATUS(KsvSetAppliedRules(label.data(), other.c_str())), 0) << c.what;
    }
    EXPECT_EQ(KSV_STATUS(KsvFileQuery(late.c_str(), block)), 11) << c.what;
    EXPECT_EQ(KSV_STATUS(GetFileLabel(late.c_str(), &w)), 11) << c.what;
    // Missing for the first call, there for the second: found.
    make(late);
    EXPECT_EQ(KSV_STATUS(KsvFileQuery(late.c_str(), block)), 0) << c.what;
    EXPECT_EQ(KSV_STATUS(GetFileLabel(late.c_str(), &w)), 0) << c.what;
    // The second answered without asking; a third call asks again.
    ASSERT_TRUE(DeleteFileA(late.c_str()));
    EXPECT_EQ(KSV_STATUS(KsvFileQuery(late.c_str(), block)), 11) << c.what;
    // The same look-up twice asks twice (a file replaced between them is the new one).
    make(late);
    EXPECT_EQ(KSV_STATUS(GetFileLabel(late.c_str(), &w)), 0) << c.what;
    ASSERT_TRUE(DeleteFileA(late.c_str()));
    EXPECT_EQ(KSV_STATUS(GetFileLabel(late.c_str(), &w)), 11) << c.what;
    ASSERT_TRUE(DeleteFileA(other.c_str()));
  }
}

TEST_F(Files, TryDacLabelAndLabellingFromTheRules) {
  Bytes dirSet = RuleSetOf({{"*.TXT", {{kBob, 0x0001}}}});
  Bytes own = RuleSetOf({{"*.TXT", {{kBob, 0x0003}, {kSysadm, 0x007F}}}});
  Bytes group = RuleSetOf({{"*.*", {{kStaff, 0x0009}}}});
  std::string pattern = data + "\\*.*";
  ASSERT_EQ(KSV_STATUS(KsvSetDirUserRules(dirSet.data(), pattern.c_str())), 0);
  ASSERT_EQ(KSV_STATUS(KsvSetActiveUserRules(own.data(), kSysadm)), 0);
  ASSERT_EQ(KSV_STATUS(KsvSetActivePrivRules(group.data(), kStaff)), 0);

  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  ASSERT_TRUE(SetCurrentDirectoryA(data.c_str()));
  Bytes b = Buffer(2048);
  KSVRESULT st = KsvTryDacLabel(b.data(), "notes.txt");
  Bytes small = Buffer(10);
  KSVRESULT stSmall = KsvTryDacLabel(small.data(), "NOTES.TXT");
  KSVRESULT stWild = KsvTryDacLabel(b.data(), "*.TXT");
  SetCurrentDirectoryA(cwd);
  ASSERT_EQ(KSV_STATUS(st), 0);
  EXPECT_EQ(KSV_STATUS(stSmall), 8);
  EXPECT_EQ(KSV_STATUS(stWild), 3);
  Label l;
  ASSERT_EQ(ReadLabel(InUse(b), l), LayoutResult::kOk);
  // The directory's rule for BOB comes before SYSADM's own; SYSADM owns the new file.
  EXPECT_EQ(l.records, (std::vector<LabelRecord>{
                           {kStaff, 0x0009, 0}, {kBob, 0, 0x0001}, {kSysadm, 0, 0x007F}}));
  ASSERT_TRUE(LabelOwner(l));
  EXPECT_EQ(*LabelOwner(l), kSysadm);
  EXPECT_TRUE(CheckWordsMatch(l));

  // Elsewhere only the group rule applies; a user without rules gets status 30.
  std::string other = root + "\\X.BIN";
  b = Buffer(2048);
  ASSERT_EQ(KSV_STATUS(KsvTryDacLabel(b.data(), other.c_str())), 0);
  ASSERT_EQ(ReadLabel(InUse(b), l), LayoutResult::kOk);
  EXPECT_EQ(l.records, (std::vector<LabelRecord>{{kStaff, 0x0009, 0}}));
  LogOn("OPERATOR");
  EXPECT_EQ(KSV_STATUS(KsvTryDacLabel(b.data(), other.c_str())), 30);

  // An unlabelled file given a label word gets the label the rules give a new file.
  LogOn("SYSADM");
  ASSERT_EQ(KSV_STATUS(KsvSetFileLabel(fileA.c_str(), 0x0080)), 0);
  EXPECT_EQ(Word(fileA) & 0x00D0, 0x0080);  // labelled under this version, export mode, owned
  b = Buffer(2048);
  ASSERT_EQ(KSV_STATUS(KsvGetAppliedRules(b.data(), fileA.c_str())), 0);
  ASSERT_EQ(ReadLabel(InUse(b), l), LayoutResult::kOk);
  EXPECT_EQ(l.records.size(), 3u);
  LogOn("OPERATOR");
  EXPECT_EQ(KSV_STATUS(KsvSetFileLabel(fileB.c_str(), 0x0090)), 30);  // no rule for him
}

// ---- secure variables ----

namespace {

// Creates a variable in the set of handle and writes its value, as ucf does.
void AddVar(std::uint8_t set, const char* name, std::uint8_t perm, const std::string& value) {
  ASSERT_EQ(KSV_STATUS(KsvVarCreate(set, name, perm, 0x88, static_cast<uint16_t>(value.size()))), 0)
      << name;
  std::uint8_t h = 0, attr = 0, p = 0;
  ASSERT_EQ(KSV_STATUS(KsvVarOpen(set, name, &h, &attr, &p, nullptr)), 0) << name;
  EXPECT_EQ(p, perm);
  EXPECT_EQ(attr, 0x88);
  uint16_t n = 0;
  ASSERT_EQ(KSV_STATUS(KsvVarWrite(h, value.data(), static_cast<uint16_t>(value.size()), 0, &n)), 0)
      << name;
  EXPECT_EQ(n, value.size());
  EXPECT_EQ(KSV_STATUS(KsvVarWrite(h, "x", 1, static_cast<uint16_t>(value.size()), &n)), 8)
      << "past its length";
  EXPECT_EQ(KSV_STATUS(KsvVarClose(h)), 0);
}

// Reads a variable by name in mode 0x10; status of the find (the value when 0).
std::uint8_t ReadVar(std::uint8_t set, const char* name, std::string& value) {
  std::uint8_t h = 0xEE, perm = 0, attr = 0;
  std::uint8_t st = KSV_STATUS(KsvVarFind(0x1000 | set, name, &h, &perm, &attr, nullptr));
  if (st) {
    EXPECT_EQ(h, 0) << "no handle for a refused read";
    return st;
  }
  char buf[2048];
  uint16_t n = 0;
  EXPECT_EQ(KSV_STATUS(KsvVarRead(h, buf, sizeof buf, 0, &n)), 0);
  value.assign(buf, n);
  EXPECT_EQ(KSV_STATUS(KsvVarClose(h)), 0);
  return 0;
}

}  // namespace

TEST_F(Files, SecureVariablesOfAUserAndAManager) {
  std::uint8_t set = 0, attr = 0xEE, perm = 0xEE;
  std::uint8_t h = 0;
  char name[16];
  // ALICE keeps a variable for herself.
  LogOn("ALICE");
  ASSERT_EQ(KSV_STATUS(KsvVarOpen(0, ":#U003", &set, &attr, &perm, nullptr)), 0);
  EXPECT_EQ(KSV_STATUS(KsvVarFind(set, "*", &h, nullptr, nullptr, name)), 17);
  AddVar(set, "SECRET", 0x22, "alice only");
  KsvVarClose(set);

  // SYSADM manages ALICE's set.
  LogOn("SYSADM");
  ASSERT_EQ(KSV_STATUS(KsvVarOpen(0, ":#U003", &set, &attr, &perm, nullptr)), 0);
  AddVar(set, "logon", 0x66, "hello");  // stored in capitals
  EXPECT_EQ(KSV_STATUS(KsvVarOpen(set, "SECRET", &h, &attr, &perm, nullptr)),
            4);  // no manager write
  EXPECT_EQ(KSV_STATUS(KsvVarCreate(set, "LOGON", 0x66, 0x88, 3)), 22);
  EXPECT_EQ(KSV_STATUS(KsvVarCreate(set, "A*", 0x66, 0x88, 3)), 20);
  EXPECT_EQ(KSV_STATUS(KsvVarCreate(set, "BIG", 0x66, 0x88, 2049)), 8);

  std::string v;
  ASSERT_EQ(ReadVar(set, "LOGON", v), 0);
  EXPECT_EQ(v, "hello");
  EXPECT_EQ(ReadVar(set, "SECRET", v), 4);  // user read only

  // The listing goes on past a variable the manager may not touch.
  std::string seen;
  std::uint8_t st = KSV_STATUS(KsvVarFind(set, "*", &h, nullptr, nullptr, name));
  while (st == 0 || st == 4) {
    seen += std::string(name) + (st == 4 ? "(4) " : " ");
    st = KSV_STATUS(KsvVarFindNext("*", &h, name));
  }
  EXPECT_EQ(st, 17);
  EXPECT_EQ(seen, "LOGON SECRET(4) ");
  EXPECT_EQ(KSV_STATUS(KsvVarClose(h)), 0);
  ASSERT_EQ(KSV_STATUS(KsvVarFind(set, "SECRET", &h, nullptr, nullptr, name)), 4);
  EXPECT_EQ(KSV_STATUS(KsvVarDelete(h)), 4);
  KsvVarClose(h);
  KsvVarClose(set);

  // ALICE reads and removes her own; BOB's set is not hers.
  LogOn("ALICE");
  ASSERT_EQ(KSV_STATUS(KsvVarOpen(0, ":#U003", &set, &attr, &perm, nullptr)), 0);
  ASSERT_EQ(ReadVar(set, "SECRET", v), 0);
  EXPECT_EQ(v, "alice only");
  ASSERT_EQ(KSV_STATUS(KsvVarFind(set, "SECRET", &h, nullptr, nullptr, name)), 0);
  EXPECT_EQ(KSV_STATUS(KsvVarDelete(h)), 0);
  EXPECT_EQ(KSV_STATUS(KsvVarFindNext("*", &h, name)), 17);
  KsvVarClose(h);
  EXPECT_EQ(ReadVar(set, "SECRET", v), 17);
  std::uint8_t other = 0;
  EXPECT_EQ(KSV_STATUS(KsvVarOpen(0, ":#U004", &other, &attr, &perm, nullptr)), 4);
  EXPECT_EQ(KSV_STATUS(KsvVarOpen(0, ":#U065", &other, &attr, &perm, nullptr)), 3);  // not loggable
  EXPECT_EQ(KSV_STATUS(KsvVarOpen(0, "U003", &other, &attr, &perm, nullptr)), 3);
  EXPECT_EQ(KSV_STATUS(KsvVarClose(0)), 3);
  uint16_t n = 0;
  EXPECT_EQ(KSV_STATUS(KsvVarRead(set, name, 16, 0, &n)), 3);  // a set handle is no variable
}

TEST_F(Files, SecureVariableHandlesRunOutAndKsvCloseFreesThem) {
  std::vector<std::uint8_t> hs;
  std::uint8_t h = 0, a, p;
  std::uint8_t st = 0;
  while ((st = KSV_STATUS(KsvVarOpen(0, ":#U001", &h, &a, &p, nullptr))) == 0 && hs.size() < 300)
    hs.push_back(h);
  EXPECT_EQ(st, 62);
  EXPECT_EQ(hs.size(), 32u);
  KsvClose();
  EXPECT_EQ(KSV_STATUS(KsvVarOpen(0, ":#U001", &h, &a, &p, nullptr)), 0);
}

// ---- audit log ----

TEST_F(Files, AuditLogOfLogonsLocksAndLogoffs) {
  std::string log = root + "\\AUDIT.LOG";
  EXPECT_NE(GetFileAttributesA(log.c_str()), INVALID_FILE_ATTRIBUTES);  // the demo session's LOGON
  LogOn("ALICE");                                                       // ends SYSADM's session
  ASSERT_EQ(KSV_STATUS(KsvLockNow()), 0);
  EXPECT_NE(Ksvctl("logon ARCHIVE"), 0u);  // not loggable: a failed logon
  ASSERT_EQ(Ksvctl("logoff"), 0u);

  AuditFileSource* src = AuditFileSource::Open(log.c_str());
  ASSERT_TRUE(src) << log;
  AuditReader reader(*src);
  AuditRecord r;
  std::string seen;
  while (reader.ReadAuditRecord(r)) {
    seen += std::to_string(r.type) + (reader.failed() ? "!" : "");
    for (unsigned i = 1; i <= r.lineCount; ++i) seen += std::string(i == 1 ? ":" : ",") + r.Line(i);
    seen += " ";
  }
  delete src;
  // The demo store's log begins with SYSADM's session, which ALICE's logon ends.
  EXPECT_EQ(seen,
            "42 0:SYSADM,System Administr,100,DEMO-CONFIG,QSP-00001 1:SYSADM "
            "0:ALICE,Alice Archer,200,DEMO-CONFIG,QSP-00001 8 4!:ARCHIVE 1:ALICE ");
}

// ---- ksvctl dumps ----

TEST_F(Files, KsvctlDumpsRulesLabelsAndMaskedVariables) {
  Bytes set = RuleSetOf({{"*.TXT", {{kBob, 0x0001}}}});
  ASSERT_EQ(KSV_STATUS(KsvSetActivePrivRules(set.data(), kUuidAll)), 0);
  Bytes label = LabelOf({{kBob, 0x0001, 0}});
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(label.data(), fileA.c_str())), 0);
  std::uint8_t vs = 0, a, p;
  ASSERT_EQ(KSV_STATUS(KsvVarOpen(0, ":#U001", &vs, &a, &p, nullptr)), 0);
  AddVar(vs, "PIN", 0x66, "4711");
  KsvVarClose(vs);

  EXPECT_EQ(KsvctlOutput("dump rules"), "active priv 0x7FFFFFFF: *.TXT 0x000000C9=0x0001\n");
  EXPECT_EQ(KsvctlOutput("dump label " + fileA),
            "label " + Upper(fileA) +
                ": word 0x00F3 owner ADMIN local\n  0x000000C9 priv 0x0001 user 0x0000\n");
  std::string vars = KsvctlOutput("dump vars 1");
  EXPECT_EQ(vars, "var PIN permission 0x66 attribute 0x88 length 4 of 4 (value masked)\n");
  EXPECT_EQ(vars.find("4711"), std::string::npos);
}

namespace {

// The Unix name of a Windows path (Wine's own call; empty when there is none).
std::string UnixName(const std::string& path) {
  using ToUnix = char*(CDECL*)(const WCHAR*);
  static ToUnix toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return "";
  std::wstring w(path.begin(), path.end());
  char* u = toUnix(w.c_str());
  if (!u) return "";
  std::string out = u;
  HeapFree(GetProcessHeap(), 0, u);
  return out;
}

// A symbolic link at link to target, as any user makes one on the machine (ln -s), then waited
// for until the file system shows it.
bool SymbolicLink(const std::string& target, const std::string& link) {
  std::string t = UnixName(target), l = UnixName(link);
  if (t.empty() || l.empty()) return false;
  suite_test::RunWait("Z:\\bin\\ln -s \"" + t + "\" \"" + l + "\"");
  for (int i = 0; i < 2000 && GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(5);
  return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes a symbolic link made by SymbolicLink (the store's removal does not follow it), when
// it goes out of scope.
struct LinkRemover {
  std::vector<std::string> links;
  ~LinkRemover() {
    for (const std::string& l : links) {
      std::string u = UnixName(l);
      if (u.empty()) continue;
      suite_test::RunWait("Z:\\bin\\rm -f \"" + u + "\"");
      for (int i = 0; i < 2000 && GetFileAttributesA(l.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(5);
    }
  }
};

void MakeFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  CloseHandle(h);
}

Bytes FileBytes(const std::string& path) {
  Bytes b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
  }
  return b;
}

// Writes a label log by hand: a header of the format version, then a set record per entry.
void WriteLabelLog(const std::string& path, std::uint16_t version,
                   const std::vector<kstore::LabelEntry>& entries) {
  Bytes file = kstore::LabelLogHeader(5, version);
  for (const kstore::LabelEntry& e : entries) {
    Bytes r = kstore::LabelSetRecord(e, version);
    file.insert(file.end(), r.begin(), r.end());
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

bool Holds(const Bytes& b, const std::string& text) {
  return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

}  // namespace

// Another name of a labelled file reaches its one label: a hard link, a symbolic link to it and
// a path through a symbolic link to its directory. A user denied the file is denied through
// every name; a change made through one name is read through the others; the dump names the
// file as it was labelled. Deleting one of two names through the kernel leaves the file and its
// label; deleting the last one takes the label with it.
TEST_F(Files, EveryNameOfAFileReachesItsOneLabel) {
  std::string hard = data + "\\HARD.TXT", sym = data + "\\SYM.TXT", dirLink = root + "\\VIA";
  ASSERT_TRUE(CreateHardLinkA(hard.c_str(), fileA.c_str(), nullptr));
  LinkRemover remover{{sym, dirLink}};
  ASSERT_TRUE(SymbolicLink(fileA, sym));
  ASSERT_TRUE(SymbolicLink(data, dirLink));
  struct Name {
    const char* what;
    std::string path;
  } names[] = {
      {"the file", fileA},
      {"a hard link", hard},
      {"a symbolic link", sym},
      {"a path through a directory link", dirLink + "\\A.TXT"},
      {"a directory link, lower case", dirLink + "\\a.txt"},
  };
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(LabelOf({{kBob, 0, 0x0003}}).data(), fileA.c_str())), 0);
  LogOn("ALICE");
  for (const Name& n : names) {
    SCOPED_TRACE(n.what);
    EXPECT_EQ(Word(n.path) & 0x0001, 0x0001) << n.path;
    EXPECT_EQ(Rights(n.path), 0x00000200u) << n.path;  // ALICE: no access
    std::string full(MAX_PATH, '\0');
    full.resize(GetFullPathNameA(n.path.c_str(), MAX_PATH, &full[0], nullptr));
    EXPECT_EQ(KsvctlOutput("dump label " + n.path).substr(0, 7 + full.size()),
              "label " + Upper(full) + ":");
  }
  LogOn("SYSADM");
  ASSERT_EQ(KSV_STATUS(KsvSetFileMode(hard.c_str(), 0)), 0);  // export, through the link
  for (const Name& n : names) EXPECT_EQ(Word(n.path) & 0x0010, 0) << n.what;
  // The last change was made through HARD.TXT: the log names the file so now.
  EXPECT_TRUE(Holds(FileBytes(root + "\\labels.ksv"), Upper(hard)));

  ASSERT_EQ(KSV_STATUS(KsvQuery(3, 0, const_cast<char*>(hard.c_str()))), 0);
  EXPECT_EQ(GetFileAttributesA(hard.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Word(fileA) & 0x0001, 0x0001) << "the file keeps its other name and its label";
  ASSERT_EQ(KSV_STATUS(KsvQuery(3, 0, const_cast<char*>(fileA.c_str()))), 0);
  MakeFile(fileA);
  EXPECT_EQ(Word(fileA), 0);
}

// A label stays with its file: renamed, the file keeps it, and the file that then takes the old
// name has none.
TEST_F(Files, ALabelStaysWithItsFileWhenRenamedAndNeverPassesToTheFileThatTakesItsName) {
  std::string renamed = data + "\\RENAMED.TXT";
  Bytes label = LabelOf({{kAlice, 0, 0x0003}}, {{kAlice, 0}});
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(label.data(), fileA.c_str())), 0);
  ASSERT_TRUE(MoveFileA(fileA.c_str(), renamed.c_str()));
  EXPECT_EQ(Word(renamed) & 0x0001, 0x0001);
  // Its last-write time set back years (Wine then gives that as its creation time too).
  HANDLE h =
      CreateFileA(renamed.c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME old{0x05F14E00, 0x01B8CDBA};  // 1994
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);
  EXPECT_EQ(Word(renamed) & 0x0001, 0x0001) << "the last-write time set back";
  EXPECT_EQ(KsvctlOutput("dump label " + renamed).substr(0, 6), "label ");
  MakeFile(fileA);
  EXPECT_EQ(Word(fileA), 0) << "a new file under the old name";
  Bytes b = Buffer();
  EXPECT_EQ(KSV_STATUS(KsvGetAppliedRules(b.data(), fileA.c_str())), 30);
  // Deleted behind the kernel's back and made again: another file (another creation time).
  ASSERT_TRUE(DeleteFileA(renamed.c_str()));
  MakeFile(renamed);
  EXPECT_EQ(Word(renamed), 0);
}

// A label whose file is gone while a later file got its file index (Linux hands a freed inode
// number out again at once) never reaches that file, and the log written anew leaves it out. A
// label whose name reaches no file keeps its place (the file may have been renamed). The log is
// written by hand: the index of B.DOC with another creation time, as that deleted file had.
TEST_F(Files, ALabelWhoseIndexWentToALaterFileIsLeftOutOfTheLogWrittenAnew) {
  SetEnvironmentVariableA("KSV_TEST_LOG_SLACK", "0");  // the log is written anew soon
  HANDLE h =
      CreateFileA(fileB.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION bi{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &bi));
  CloseHandle(h);
  std::uint64_t index = static_cast<std::uint64_t>(bi.nFileIndexHigh) << 32 | bi.nFileIndexLow;
  std::uint64_t created = static_cast<std::uint64_t>(bi.ftCreationTime.dwHighDateTime) << 32 |
                          bi.ftCreationTime.dwLowDateTime;
  Bytes label = LabelOf({{kAlice, 0, 0x0003}}, {{kAlice, 0}});
  kstore::LabelEntry stale, moved;
  stale.key = kstore::FileIdentityKey(bi.dwVolumeSerialNumber, index, created - 10000000);
  stale.name = Upper(fileB);
  stale.label = label;
  moved.key = kstore::FileIdentityKey(bi.dwVolumeSerialNumber, index + 0x1000000, created);
  moved.name = Upper(data + "\\ELSEWHERE.TXT");
  moved.label = label;
  std::string log = root + "\\labels.ksv";
  WriteLabelLog(log, kstore::kLabelLogVersion, {stale, moved});
  const Bytes file = FileBytes(log);

  EXPECT_EQ(Word(fileB), 0) << "the same index, another file";
  // Label writes on A.TXT until the log is written anew.
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(label.data(), fileA.c_str())), 0);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(KSV_STATUS(KsvSetFileMode(fileA.c_str(), i % 2)), 0) << i;
  Bytes now = FileBytes(log);
  EXPECT_NE(std::vector<std::uint8_t>(now.begin() + 8, now.begin() + 16),
            std::vector<std::uint8_t>(file.begin() + 8, file.begin() + 16))
      << "written anew under another id";
  EXPECT_FALSE(Holds(now, Upper(fileB))) << "the stale label is gone";
  EXPECT_TRUE(Holds(now, moved.name)) << "a label whose name reaches nothing stays";
  EXPECT_TRUE(Holds(now, Upper(fileA)));
  EXPECT_EQ(Word(fileB), 0);
}

// A label log of the time when labels were kept by path (format version 3) is taken in at the
// first call: each label goes to the file its path reaches, a label whose file is gone is
// dropped, and the log is of the current format from then on.
TEST_F(Files, ALogKeptByPathIsTakenInByFileIdentity) {
  Bytes la = LabelOf({{kAlice, 0, 0x0003}}, {{kAlice, 0}}), lb = LabelOf({{kUuidAll, 0x0001, 0}});
  std::vector<kstore::LabelEntry> byPath;
  for (const auto& [path, l] :
       {std::pair{fileA, la}, std::pair{fileB, lb}, std::pair{data + "\\GONE.TXT", la}}) {
    kstore::LabelEntry e;
    e.key = Upper(path);
    e.label = l;
    byPath.push_back(e);
  }
  std::string log = root + "\\labels.ksv";
  WriteLabelLog(log, kstore::kLabelLogPathVersion, byPath);
  std::string hard = data + "\\HARD.TXT";
  ASSERT_TRUE(CreateHardLinkA(hard.c_str(), fileA.c_str(), nullptr));

  EXPECT_EQ(Word(hard), 0x00B5) << "reached through another name at once";
  EXPECT_EQ(Word(fileB), 0x00F3);
  Bytes now = FileBytes(log);
  ASSERT_GE(now.size(), 24u);
  EXPECT_EQ(Get16(now.data() + 4), kstore::kLabelLogVersion);
  EXPECT_FALSE(Holds(now, "GONE.TXT"));
  EXPECT_EQ(KsvctlOutput("dump label " + hard),
            "label " + Upper(hard) +
                ": word 0x00B5 owner 0x000000C8 local\n  0x000000C8 priv 0x0000 user 0x0003\n");
}

namespace {

std::uint64_t Time(const FILETIME& t) {
  return static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// One entry as a line: its find data, then a label word and rights with their statuses.
std::string EntryLine(const WIN32_FIND_DATAA& d, unsigned labelStatus, unsigned word,
                      unsigned rightsStatus, std::uint32_t rights) {
  char line[512];
  std::snprintf(line, sizeof line, "%s [%s] %08lX %lu/%lu %llu %llu | %u %04X | %u %08lX",
                d.cFileName, d.cAlternateFileName, d.dwFileAttributes, d.nFileSizeHigh,
                d.nFileSizeLow, static_cast<unsigned long long>(Time(d.ftCreationTime)),
                static_cast<unsigned long long>(Time(d.ftLastWriteTime)), labelStatus, word,
                rightsStatus, static_cast<unsigned long>(rights));
  return line;
}

// The entries of pattern as a directory read and the pair (GetFileLabel, KsvFileQuery) of each
// name found give them, in the order read.
std::vector<std::string> ByThePair(const std::string& pattern, const std::string& dir) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  std::vector<WIN32_FIND_DATAA> found;
  do found.push_back(d);
  while (FindNextFileA(h, &d));
  FindClose(h);
  for (const WIN32_FIND_DATAA& f : found) {
    std::string path = dir + f.cFileName;
    std::uint16_t w = 0;
    std::uint8_t block[4] = {};
    unsigned ls = KSV_STATUS(GetFileLabel(path.c_str(), &w));
    unsigned rs = KSV_STATUS(KsvFileQuery(path.c_str(), block));
    out.push_back(EntryLine(f, ls, ls ? 0 : w, rs, rs ? 0 : Get32(block)));
  }
  return out;
}

// The same through one search of the kernel.
std::vector<std::string> ByASearch(const std::string& pattern) {
  std::vector<std::string> out;
  KSV_FOUND_FILE f;
  std::uint16_t search = 0;
  unsigned st = KSV_STATUS(KsvFindFile(pattern.c_str(), &f, &search));
  if (st == 11) return out;
  EXPECT_EQ(st, 0u) << pattern;
  if (st) return out;
  do {
    EXPECT_EQ(f.reserved, 0);
    out.push_back(EntryLine(f.data, f.labelStatus, f.labelWord, f.rightsStatus, f.rights));
  } while (KSV_STATUS(KsvFindNextFile(search, &f)) == 0);
  EXPECT_EQ(KSV_STATUS(KsvFindNextFile(search, &f)), 11);
  EXPECT_EQ(KSV_STATUS(KsvFindClose(search)), 0);
  return out;
}

}  // namespace

// A search gives every entry a directory read gives, each with the label word and rights the
// pair gives for its name: labelled and unlabelled files, a hard link and a symbolic link to a
// labelled file, a file whose last write was set back, a directory, names the full path would
// change (a trailing dot or blank) or that Wine cannot spell in ANSI; for a labelling user and a
// denied one, with wildcards, relative names, an absent kernel. A file deleted before the
// search is not answered for.
TEST_F(Files, ASearchAnswersEveryEntryAsThePairDoesForItsName) {
  std::string hard = data + "\\HARD.TXT", sym = data + "\\SYM.TXT", sub = data + "\\SUB";
  std::string old = data + "\\OLD.TXT", gone = data + "\\GONE.TXT";
  ASSERT_TRUE(CreateHardLinkA(hard.c_str(), fileA.c_str(), nullptr));
  LinkRemover remover{{sym}};
  ASSERT_TRUE(SymbolicLink(fileA, sym));
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  MakeFile(old);
  MakeFile(gone);
  MakeFile(data + "\\C.TXT");
  std::string unixData = UnixName(data);
  ASSERT_FALSE(unixData.empty());
  // Made and removed by their Unix names: Win32 cannot name some of them.
  struct OddNames {
    std::string dir;
    std::vector<std::string> names{"trail.", "blank ", "wild*.txt", "colon:.txt"};
    ~OddNames() {
      for (const std::string& n : names) RunWait("Z:\\bin\\rm -f \"" + dir + "/" + n + "\"");
    }
  } odd{unixData};
  for (const std::string& n : odd.names) RunWait("Z:\\bin\\touch \"" + unixData + "/" + n + "\"");
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(LabelOf({{kBob, 0, 0x0003}}).data(), fileA.c_str())), 0);
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(LabelOf({{kUuidAll, 0x0001, 0}}).data(), fileB.c_str())),
            0);
  ASSERT_EQ(KSV_STATUS(KsvSetAppliedRules(LabelOf({{kBob, 0, 0x0001}}).data(), old.c_str())), 0);
  FILETIME past{0x2A000000, 0x01A00000};  // 1990: before the file was made
  HANDLE h = CreateFileA(old.c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &past));
  CloseHandle(h);
  ASSERT_TRUE(DeleteFileA(gone.c_str()));

  std::vector<std::string> all = ByThePair(data + "\\*.*", data + "\\");
  ASSERT_GE(all.size(), 12u) << "., .., six files, SUB and at least three odd names";
  for (const std::string& e : all) EXPECT_EQ(e.find("GONE"), std::string::npos) << e;
  char here[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, here);
  struct Case {
    const char* user;
    std::string pattern, dir;  // dir: where the pair finds the names
    bool relative;
  } cases[] = {
      {"SYSADM", data + "\\*.*", data + "\\", false}, {"ALICE", data + "\\*.*", data + "\\", false},
      {"BOB", data + "\\*.TXT", data + "\\", false},  {"BOB", "*.*", "", true},
      {"BOB", "..\\DATA\\?.*", data + "\\", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.pattern);
    LogOn(c.user);
    if (c.relative) {
      ASSERT_TRUE(SetCurrentDirectoryA(data.c_str()));
    }
    EXPECT_EQ(ByASearch(c.pattern), ByThePair(c.pattern, c.dir));
    SetCurrentDirectoryA(here);
  }
  // Rights differ by user: the comparison saw labels in force.
  LogOn("BOB");
  EXPECT_NE(ByASearch(data + "\\*.*"), all);

  ASSERT_EQ(Ksvctl("absent"), 0u);
  std::vector<std::string> absent = ByASearch(data + "\\*.TXT");
  EXPECT_EQ(absent, ByThePair(data + "\\*.TXT", data + "\\"));
  ASSERT_FALSE(absent.empty());
  EXPECT_NE(absent[0].find("| 2 0000 | 2 00000000"), std::string::npos) << absent[0];
  ASSERT_EQ(Ksvctl("present"), 0u);
}

// A search's handle: no entry gives 11 and no handle; the end gives 11 until closed; a handle
// not open (never, or closed) gives 3; null arguments 3; 64 open searches are the most.
TEST_F(Files, SearchHandlesEndAndRunOut) {
  KSV_FOUND_FILE f;
  std::uint16_t s = 7;
  EXPECT_EQ(KSV_STATUS(KsvFindFile((data + "\\*.NONE").c_str(), &f, &s)), 11);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(KSV_STATUS(KsvFindFile((root + "\\NOWHERE\\*.*").c_str(), &f, &s)), 11);
  EXPECT_EQ(KSV_STATUS(KsvFindFile(nullptr, &f, &s)), 3);
  EXPECT_EQ(KSV_STATUS(KsvFindFile("", &f, &s)), 3);
  EXPECT_EQ(KSV_STATUS(KsvFindFile(fileA.c_str(), nullptr, &s)), 3);
  EXPECT_EQ(KSV_STATUS(KsvFindFile(fileA.c_str(), &f, nullptr)), 3);
  ASSERT_EQ(KSV_STATUS(KsvFindFile(fileA.c_str(), &f, &s)), 0);
  EXPECT_STREQ(f.data.cFileName, "A.TXT");
  EXPECT_EQ(KSV_STATUS(KsvFindNextFile(s, &f)), 11);
  EXPECT_EQ(KSV_STATUS(KsvFindNextFile(s, nullptr)), 3);
  EXPECT_EQ(KSV_STATUS(KsvFindClose(s)), 0);
  EXPECT_EQ(KSV_STATUS(KsvFindClose(s)), 3);
  EXPECT_EQ(KSV_STATUS(KsvFindNextFile(s, &f)), 3);
  EXPECT_EQ(KSV_STATUS(KsvFindClose(0)), 3);

  std::vector<std::uint16_t> open;
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(KSV_STATUS(KsvFindFile((data + "\\*.*").c_str(), &f, &s)), 0) << i;
    open.push_back(s);
  }
  std::sort(open.begin(), open.end());
  EXPECT_EQ(std::unique(open.begin(), open.end()), open.end()) << "every handle its own";
  EXPECT_EQ(KSV_STATUS(KsvFindFile((data + "\\*.*").c_str(), &f, &s)), 62);
  EXPECT_EQ(s, 0);
  ASSERT_EQ(KSV_STATUS(KsvFindClose(open.back())), 0);
  ASSERT_EQ(KSV_STATUS(KsvFindFile((data + "\\*.*").c_str(), &f, &s)), 0);
  open.back() = s;
  for (std::uint16_t h : open) EXPECT_EQ(KSV_STATUS(KsvFindClose(h)), 0);
}
