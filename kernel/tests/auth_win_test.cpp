// Who logs on and what a session and a configuration write leave in the kernel, under Wine on a
// fresh store each: passwords checked at logon (read from standard input, PBKDF2 hashes with
// their iteration count, old hashes made anew), the session's project, the configuration group
// as one transaction (a refusal or a kill at any step leaves the store as it was), activation
// over an active configuration, and a damaged store reported as present and named.
#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel_model.h"
#include "kernel_test_files.h"
#include "ksv.h"
#include "temp_store.h"

using namespace ksvlayout;

namespace {

using suite_test::ExeDir;
using suite_test::RunWait;

std::string ReadBytes(const std::string& path) { return kstore::testing::ReadFileBytes(path); }
void WriteBytes(const std::string& path, const std::string& bytes) {
  kstore::testing::WriteFileBytes(path, bytes);
}
std::string Records(const std::string& path) { return kstore::testing::AuditRecordsText(path); }

// The store's files, for "nothing changed" checks.
std::string StoreFiles(const std::string& root) {
  return ReadBytes(root + "\\store.ksv") + "|" + ReadBytes(root + "\\slots.ksv");
}

class Auth : public ::testing::Test {
 protected:
  std::unique_ptr<suite_test::StoreDir> dir;
  std::string root, log;
  std::string pwFile;

  void SetUp() override {
    dir = std::make_unique<suite_test::StoreDir>("kau");
    root = dir->root();
    log = root + "\\AUDIT.LOG";
    pwFile = root + ".pw";
  }
  void TearDown() override {
    KsvClose();
    dir.reset();
    DeleteFileA(pwFile.c_str());
  }
  // ksvctl with a command line and standard input; its exit code, output in out.
  DWORD Run(const std::string& args, const std::string& input = "", std::string* out = nullptr) {
    std::string ignored;
    return static_cast<DWORD>(
        RunWait("\"" + ExeDir() + "\\ksvctl.exe\" " + args, out ? out : &ignored, &input));
  }
  // A demo store whose users ALICE and BOB have passwords (the KSV_DEMO_PASSWORDS setting).
  void DemoWithPasswords() {
    CreateDirectoryA(root.c_str(), nullptr);
    WriteBytes(pwFile, "# demo passwords\nALICE alice-pw\r\nBOB bob\n");
    SetEnvironmentVariableA("KSV_DEMO_PASSWORDS", pwFile.c_str());
    std::string out;
    ASSERT_EQ(Run("create --demo", "", &out), 0u) << out;
    SetEnvironmentVariableA("KSV_DEMO_PASSWORDS", nullptr);
  }
  std::string Dump(const std::string& what) {
    std::string out;
    Run("dump " + what, "", &out);
    return out;
  }
  std::string SlotLine(int slot) {
    std::istringstream in(Dump("slots"));
    std::string line, head = "slot " + std::to_string(slot) + ":";
    while (std::getline(in, line))
      if (line.compare(0, head.size(), head) == 0) return line;
    return "";
  }
};

TEST_F(Auth, LogonChecksThePasswordFromStandardInput) {
  DemoWithPasswords();
  EXPECT_NE(SlotLine(3).find("password=set (pbkdf2 1000)"), std::string::npos) << SlotLine(3);
  struct Case {
    const char* name;
    const char* args;
    const char* input;
    DWORD exit;
    const char* says;
    const char* record;  // the last record of the log afterwards
  } cases[] = {
      {"right password", "logon ALICE", "alice-pw\n", 0, "ALICE logged on", "0:ALICE"},
      {"right, with a carriage return", "logon ALICE", "alice-pw\r\n", 0, "ALICE logged on",
       "0:ALICE"},
      {"right, no line end", "logon BOB", "bob", 0, "BOB logged on", "0:BOB"},
      {"wrong password", "logon ALICE", "alice\n", 1, "refused: wrong password", "4!:ALICE"},
      {"no input", "logon ALICE", "", 1, "refused: wrong password", "4!:ALICE"},
      {"empty line", "logon ALICE", "\n", 1, "refused: wrong password", "4!:ALICE"},
      {"the right one after a wrong first line", "logon ALICE", "x\nalice-pw\n", 1,
       "refused: wrong password", "4!:ALICE"},
      {"another user's password", "logon BOB", "alice-pw\n", 1, "refused: wrong password",
       "4!:BOB"},
      {"an overlong line", "logon ALICE", (std::string(300, 'a') + "\n").c_str(), 1,
       "refused: wrong password", "4!:ALICE"},
      // The command line never carries a password: a second word is the project.
      {"the password as an argument", "logon ALICE alice-pw", "", 1, "refused: wrong password",
       "4!:ALICE"},
      {"a user without password", "logon CAROL", "", 0, "CAROL logged on", "0:CAROL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run("logoff"), 0u);
    std::string before = Records(log);
    std::string out;
    EXPECT_EQ(Run(c.args, c.input, &out), c.exit);
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    std::string added = Records(log).substr(before.size());
    EXPECT_EQ(added.compare(0, std::strlen(c.record) + 1, std::string(" ") + c.record), 0) << added;
    bool on = Dump("state").find("session: none") == std::string::npos;
    EXPECT_EQ(on, c.exit == 0);
  }
}

// An old store's salted SHA-256 is checked as it is, then replaced by a PBKDF2 hash.
TEST_F(Auth, AnOldHashIsReplacedAtTheNextLogon) {
  ASSERT_EQ(Run("create --demo"), 0u);
  // The slot table as a store of the first format kept it: a flag, the salt, SHA-256(salt, pw).
  kstore::KernelState s;
  kstore::SlotTable t;
  kstore::MakeDemo(s, t, root);
  std::uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::string pw = "old-pw";
  std::uint8_t hash[32] = {};
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE h = nullptr;
  ASSERT_EQ(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0), 0);
  ASSERT_EQ(BCryptCreateHash(alg, &h, nullptr, 0, nullptr, 0, 0), 0);
  BCryptHashData(h, salt, 16, 0);
  BCryptHashData(h, reinterpret_cast<PUCHAR>(&pw[0]), static_cast<ULONG>(pw.size()), 0);
  ASSERT_EQ(BCryptFinishHash(h, hash, 32, 0), 0);
  BCryptDestroyHash(h);
  BCryptCloseAlgorithmProvider(alg, 0);
  std::vector<kstore::Item> items;
  for (std::size_t i = 0; i < t.size(); ++i) {
    kstore::Writer w;
    w.Raw(t[i].user.data(), t[i].user.size());
    w.Raw(t[i].groups.data(), t[i].groups.size());
    w.U8(i == 4 ? 1 : 0);
    w.Raw(salt, 16);
    w.Raw(hash, 32);
    items.push_back({static_cast<std::uint16_t>(i), w.take()});
  }
  kstore::Bytes file = kstore::EncodeContainer(kstore::StoreKind::Slots, items);
  KsvClose();
  WriteBytes(root + "\\slots.ksv", std::string(file.begin(), file.end()));
  EXPECT_NE(SlotLine(4).find("password=set (old hash)"), std::string::npos) << SlotLine(4);

  EXPECT_EQ(Run("logon BOB", "wrong\n"), 1u);
  EXPECT_NE(SlotLine(4).find("(old hash)"), std::string::npos)
      << "a wrong password changes nothing";
  std::string out;
  EXPECT_EQ(Run("logon BOB", "old-pw\n", &out), 0u) << out;
  EXPECT_NE(SlotLine(4).find("password=set (pbkdf2 1000)"), std::string::npos) << SlotLine(4);
  ASSERT_EQ(Run("logoff"), 0u);
  EXPECT_EQ(Run("logon BOB", "old-pw\n", &out), 0u) << out;
  EXPECT_EQ(Run("logon BOB", "wrong\n"), 1u);
}

// A hash made elsewhere with PBKDF2-HMAC-SHA256 (salt 00 01 .. 0F, 1000 iterations, the password
// "alice-pw") is the kernel's hash of that password: the derivation is the standard one.
TEST_F(Auth, TheHashIsStandardPbkdf2HmacSha256) {
  ASSERT_EQ(Run("create --demo"), 0u);
  kstore::KernelState s;
  kstore::SlotTable t;
  kstore::MakeDemo(s, t, root);
  const std::uint8_t known[32] = {0x3A, 0xEE, 0x90, 0x86, 0xC1, 0x04, 0xE0, 0xE1, 0x0E, 0xED, 0xBE,
                                  0x7E, 0x3D, 0x15, 0xE3, 0x5C, 0x03, 0x31, 0x13, 0x45, 0xDD, 0xA0,
                                  0xE0, 0xD5, 0xDA, 0x45, 0x45, 0x2B, 0x73, 0x0B, 0xBB, 0xF2};
  t[3].scheme = kstore::PasswordScheme::Pbkdf2Sha256;
  t[3].iterations = 1000;
  for (int i = 0; i < 16; ++i) t[3].salt[i] = static_cast<std::uint8_t>(i);
  std::memcpy(t[3].hash.data(), known, 32);
  kstore::Bytes file = kstore::EncodeSlots(t);
  KsvClose();
  WriteBytes(root + "\\slots.ksv", std::string(file.begin(), file.end()));
  EXPECT_EQ(Run("logon ALICE", "alice-pw\n"), 0u);
  EXPECT_NE(SlotLine(3).find("password=set (pbkdf2 1000)"), std::string::npos) << SlotLine(3);
  EXPECT_EQ(Run("logon ALICE", "alice-pW\n"), 1u);
}

// New hashes take 600,000 iterations unless the store was made with another count.
TEST_F(Auth, NewStoresHashWithSixHundredThousandIterations) {
  char saved[32] = "";
  DWORD n = GetEnvironmentVariableA("KSV_PASSWORD_ITERATIONS", saved, sizeof saved);
  SetEnvironmentVariableA("KSV_PASSWORD_ITERATIONS", nullptr);
  DemoWithPasswords();
  SetEnvironmentVariableA("KSV_PASSWORD_ITERATIONS", n ? saved : nullptr);
  EXPECT_NE(Dump("state").find("password-iterations: 600000"), std::string::npos);
  EXPECT_NE(SlotLine(4).find("password=set (pbkdf2 600000)"), std::string::npos) << SlotLine(4);
  EXPECT_EQ(Run("logon BOB", "bob\n"), 0u);
  EXPECT_EQ(Run("logon BOB", "bo\n"), 1u);

  // A password set through the kernel takes the store's count too.
  ASSERT_EQ(Run("logon SYSADM"), 0u);
  std::uint8_t access[15] = {1, 0};
  std::memcpy(access + 2, "carol-pw", 8);
  ASSERT_EQ(KSV_STATUS(KsvSetUserAccess(5, access)), 0);
  EXPECT_NE(SlotLine(5).find("password=set (pbkdf2 600000)"), std::string::npos) << SlotLine(5);
  EXPECT_EQ(Run("logon CAROL", "carol-pw\n"), 0u);

  EXPECT_EQ(Run("create --demo --replace"), 0u);
  SetEnvironmentVariableA("KSV_PASSWORD_ITERATIONS", "0");
  EXPECT_EQ(Run("create --demo --replace"), 1u);
  SetEnvironmentVariableA("KSV_PASSWORD_ITERATIONS", n ? saved : nullptr);
}

TEST_F(Auth, DemoPasswordsComeOnlyFromTheirSetting) {
  ASSERT_EQ(Run("create --demo"), 0u);
  EXPECT_NE(SlotLine(3).find("password=none"), std::string::npos);
  struct Case {
    const char* name;
    const char* text;
  } bad[] = {
      {"unknown user", "NOBODY pw\n"},
      {"a group", "STAFF pw\n"},
      {"no password", "ALICE\n"},
      {"too long", "ALICE 12345678901\n"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    WriteBytes(pwFile, c.text);
    SetEnvironmentVariableA("KSV_DEMO_PASSWORDS", pwFile.c_str());
    std::string out;
    EXPECT_EQ(Run("create --demo --replace", "", &out), 1u);
    EXPECT_NE(out.find("KSV_DEMO_PASSWORDS line 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("12345678901"), std::string::npos) << "a password is never shown";
  }
  SetEnvironmentVariableA("KSV_DEMO_PASSWORDS", (root + "\\missing.txt").c_str());
  EXPECT_EQ(Run("create --demo --replace"), 1u);
  SetEnvironmentVariableA("KSV_DEMO_PASSWORDS", nullptr);
}

// The session record's text at offset 0 is the session's project.
TEST_F(Auth, TheSessionRecordHoldsTheProject) {
  ASSERT_EQ(Run("create --demo"), 0u);
  auto project = [] {
    std::uint8_t se[kSessionSize];
    std::memset(se, 0xEE, sizeof se);
    EXPECT_EQ(KSV_STATUS(KsvQuery(28, 0, se)), 0);
    return GetText(se, 17);
  };
  EXPECT_EQ(project(), "") << "the demo session has no project";
  struct Case {
    const char* args;
    DWORD exit;
    const char* project;  // afterwards
  } cases[] = {
      {"logon ALICE APOLLO", 0, "APOLLO"},
      {"logon BOB SIXTEEN-CHARS-ID", 0, "SIXTEEN-CHARS-ID"},
      {"logon ALICE SEVENTEEN-CHARS-ID", 1, "SIXTEEN-CHARS-ID"},
      {"logon ALICE \"TWO WORDS\"", 1, "SIXTEEN-CHARS-ID"},
      {"logon ALICE \"\"", 1, "SIXTEEN-CHARS-ID"},
      {"logon CAROL", 0, ""},
      {"logon ALICE X", 0, "X"},
      {"logoff", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), c.exit);
    KsvClose();
    EXPECT_EQ(project(), c.project);
  }
  // The project is audited after the logon, as the workstation reports it.
  std::string records = Records(log);
  EXPECT_NE(records.find("0:ALICE,Alice Archer,200,DEMO-CONFIG,QSP-00001 5:APOLLO "),
            std::string::npos)
      << records;
}

// Writes a configuration group into the kernel as Save Current Configuration does; the status of
// the first write refused (0: all taken).
int WriteGroup(const std::string& configId, bool dropSysadm) {
  static const std::uint8_t begin[8] = KSV_MARK_CONFIG_BEGIN;
  KsvSetMark(begin);
  int failed = 0;
  auto step = [&](KSVRESULT r) {
    if (!failed && KSV_STATUS(r)) failed = KSV_STATUS(r);
    return failed == 0;
  };
  std::uint8_t user[36] = {}, groups[128] = {};
  for (std::uint16_t slot = 1; slot < 8 && !failed; ++slot) {
    if (!step(KsvGetUser(slot, user)) || !step(KsvGetUserGroupRecord(slot, groups))) break;
    if (slot == 1 && dropSysadm) std::memset(user, 0, sizeof user);  // no SYSADM in this one
    if (slot == 3) PutText(user + 9, 17, "Alice Renamed");
    if (!step(KsvSetUser(slot, user)) || !step(KsvSetUserGroupRecord(slot, groups))) break;
  }
  std::uint8_t access[15] = {1, 0};
  std::memcpy(access + 2, "new-pw", 6);
  step(failed ? 0 : KsvSetUserAccess(4, access));
  KsvEndService(KSV_END_SLOTS);
  std::uint8_t rec[66] = {};
  for (std::uint16_t code : {23, 27, 52, 62, 54, 58}) {
    if (failed) break;
    step(KsvQuery(code, 0, rec));
    step(KsvQuery(static_cast<std::uint16_t>(code == 23   ? 36
                                             : code == 27 ? 32
                                             : code == 52 ? 53
                                             : code == 62 ? 63
                                             : code == 54 ? 55
                                                          : 59),
                  0, rec));
  }
  std::uint8_t port[2] = {0xFD, 0xFF};
  if (!failed) step(KsvQuery(48, 1, port));
  std::uint8_t lp[28] = {};
  if (!failed) step(KsvQuery(25, 0, lp));
  PutText(lp, 17, configId);
  if (!failed) step(KsvQuery(12, 0, lp));
  KsvEndService(KSV_END_CONFIG);
  return failed;
}

TEST_F(Auth, TheConfigurationGroupIsOneTransaction) {
  ASSERT_EQ(Run("create --demo"), 0u);
  const std::string before = StoreFiles(root);

  // Written without SYSADM's slot, as SYSADM: refused at the group record of slot 1 (the
  // session has lost its rights), and nothing of it is kept.
  EXPECT_EQ(WriteGroup("SITE ONE", true), 4);
  EXPECT_TRUE(StoreFiles(root) == before);

  // A refusal at each step of the sequence leaves the store as it was.
  int steps = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("refused at write " + std::to_string(k));
    SetEnvironmentVariableA("KSV_TEST_REFUSE_AT", std::to_string(k).c_str());
    int st = WriteGroup("SITE ONE", false);
    SetEnvironmentVariableA("KSV_TEST_REFUSE_AT", nullptr);
    if (st == 0) break;
    EXPECT_EQ(st, 4);
    EXPECT_TRUE(StoreFiles(root) == before);
    steps = k;
    ASSERT_LT(k, 100);
  }
  EXPECT_GT(steps, 20);  // 14 slot writes, one password, six records, the port, SetConfig
  EXPECT_TRUE(StoreFiles(root) != before) << "taken when nothing was refused";
  KsvClose();
  ASSERT_EQ(Run("create --demo --replace"), 0u);
  const std::string fresh = StoreFiles(root);

  // Dropped by another mark, or by KsvClose, before the end of the group.
  static const std::uint8_t begin[8] = KSV_MARK_CONFIG_BEGIN;
  static const std::uint8_t plain[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t user[36] = {};
  ASSERT_EQ(KSV_STATUS(KsvGetUser(3, user)), 0);
  PutText(user + 9, 17, "Dropped");
  KsvSetMark(begin);
  EXPECT_EQ(KSV_STATUS(KsvSetUser(3, user)), 0);
  KsvSetMark(plain);
  EXPECT_EQ(KSV_STATUS(KsvEndService(KSV_END_CONFIG)), 0);
  EXPECT_TRUE(StoreFiles(root) == fresh);
  KsvSetMark(begin);
  EXPECT_EQ(KSV_STATUS(KsvSetUser(3, user)), 0);
  KsvClose();
  EXPECT_EQ(KSV_STATUS(KsvEndService(KSV_END_CONFIG)), 0);
  EXPECT_TRUE(StoreFiles(root) == fresh);

  // The whole group, taken at its end.
  EXPECT_EQ(WriteGroup("SITE ONE", false), 0);
  EXPECT_TRUE(StoreFiles(root) != fresh);
  EXPECT_NE(SlotLine(3).find("sid=\"Alice Renamed\""), std::string::npos) << SlotLine(3);
  EXPECT_NE(SlotLine(4).find("password=set"), std::string::npos) << SlotLine(4);
}

// Activation over an active configuration: the configuration information carries the new ID
// and the reconfiguration is audited.
TEST_F(Auth, ActivationOverAnActiveConfiguration) {
  ASSERT_EQ(Run("create --demo"), 0u);
  ASSERT_EQ(WriteGroup("SITE ONE", false), 0);
  std::uint8_t info[kConfigInfoSize] = {};
  ASSERT_EQ(KSV_STATUS(KsvQuery(26, 0, info)), 0);
  EXPECT_EQ(GetText(info, 17), "DEMO-CONFIG") << "not before the activation";
  EXPECT_EQ(KSV_STATUS(KsvQuery(0, 1, nullptr)), 0);
  ASSERT_EQ(KSV_STATUS(KsvQuery(26, 0, info)), 0);
  EXPECT_EQ(GetText(info, 17), "SITE ONE");
  EXPECT_EQ(info[17], 1);
  std::string records = Records(log);
  std::string tail = records.substr(records.rfind(" 1:"));
  EXPECT_EQ(tail.substr(0, 10), " 1:SYSADM ") << records;
  EXPECT_NE(tail.find(" 40:"), std::string::npos) << records;
  EXPECT_EQ(tail.substr(tail.size() - 9), ",SITE ONE") << records;
  // Windows did not end: the session goes on under the new configuration's ID.
  EXPECT_EQ(KSV_STATUS(KsvQuery(0, 2, nullptr)), 0);
  records = Records(log);
  EXPECT_NE(records.find("0:SYSADM,System Administr,100,SITE ONE"), std::string::npos) << records;
  // A second end of session without a new write activates nothing again.
  EXPECT_EQ(KSV_STATUS(KsvQuery(0, 1, nullptr)), 0);
  EXPECT_EQ(Records(log).rfind(" 40:"), records.rfind(" 40:"));
}

// A writer of both the state and the slot table (a logon that makes an old hash anew) killed at
// each point of its commit: the store opens with the old state or the new one, never a mix.
TEST_F(Auth, AKillBetweenStateAndSlotsLeavesNoMix) {
  bool finished = false;
  for (int k = 1; k < 60 && !finished; ++k) {
    SCOPED_TRACE("stopped at point " + std::to_string(k));
    ASSERT_EQ(Run("create --demo --replace"), 0u);
    // The store's count is raised, so that the logon makes BOB's hash anew.
    WriteBytes(pwFile, "BOB bob\n");
    SetEnvironmentVariableA("KSV_DEMO_PASSWORDS", pwFile.c_str());
    SetEnvironmentVariableA("KSV_PASSWORD_ITERATIONS", "900");
    ASSERT_EQ(Run("create --demo --replace"), 0u);
    SetEnvironmentVariableA("KSV_DEMO_PASSWORDS", nullptr);
    SetEnvironmentVariableA("KSV_PASSWORD_ITERATIONS", "1000");
    // The state's count for new hashes, 1000, is set by hand: more than BOB's 900.
    {
      kstore::KernelState s;
      kstore::Bytes b;
      std::string bytes = ReadBytes(root + "\\store.ksv");
      b.assign(bytes.begin(), bytes.end());
      ASSERT_EQ(kstore::DecodeState(b, s), kstore::DecodeError::None);
      s.passwordIterations = 1000;
      kstore::Bytes out = kstore::EncodeState(s);
      WriteBytes(root + "\\store.ksv", std::string(out.begin(), out.end()));
    }
    SetEnvironmentVariableA("KSV_TEST_STOP_AT", std::to_string(k).c_str());
    DWORD code = Run("logon BOB", "bob\n");
    SetEnvironmentVariableA("KSV_TEST_STOP_AT", nullptr);
    finished = code == 0;
    if (!finished) {
      EXPECT_EQ(code, 98u);
    }
    std::string state = Dump("state"), slot = SlotLine(4);
    bool on = state.find("session: BOB") != std::string::npos;
    bool anew = slot.find("(pbkdf2 1000)") != std::string::npos;
    EXPECT_EQ(on, anew) << state << slot;
    EXPECT_EQ(GetFileAttributesA((root + "\\journal.ksv").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_TRUE(finished);
}

// A damaged store is a kernel that is there: its calls give status 16 and the status text
// names the damaged file.
TEST_F(Auth, ADamagedStoreIsPresentAndNamed) {
  for (const char* file : {"slots.ksv", "store.ksv"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Run(std::string(GetFileAttributesA((root + "\\store.ksv").c_str()) ==
                                      INVALID_FILE_ATTRIBUTES
                                  ? "create --demo"
                                  : "create --demo --replace")),
              0u);
    KsvClose();
    std::string path = root + "\\" + file;
    std::string bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 64u);
    for (int i = 40; i < 44; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteBytes(path, bytes);
    EXPECT_NE(KsvPresent(), 0);
    std::uint8_t info[kConfigInfoSize] = {};
    EXPECT_EQ(KSV_STATUS(KsvQuery(26, 0, info)), 16);
    char text[512] = "";
    ASSERT_EQ(KSV_STATUS(KsvStatusText(0, 16, text, sizeof text)), 0);
    EXPECT_NE(std::string(text).find(path + " is damaged"), std::string::npos) << text;
  }
  KsvClose();
  suite_test::RemoveTree(root);
  EXPECT_EQ(KsvPresent(), 0) << "no store: no kernel";
}

}  // namespace
