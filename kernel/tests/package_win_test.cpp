// Packages imported with ksvctl under Wine: a package signed with CNG goes into a second
// machine's store (another installation ID) whole, with its users and rules, audited; refused
// packages change nothing and are audited too; the trust commands; a table of hostile inputs to
// import and trust; and the import killed at every point of its commit.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cng.h"
#include "kernel_test_files.h"
#include "package_test_util.h"
#include "temp_store.h"

using namespace package_test;
using kstore::testing::ReadFileBytes;
using kstore::testing::WriteFileBytes;

namespace {

using suite_test::ExeDir;
using suite_test::RunWait;

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The package's users: the security officer and SYSADM stay (the session goes on), ALICE and
// the demo's others give way to PKGANNA and PKGBEN. Its audit log is the store's.
Bytes PackageConfig(const std::string& log) {
  std::vector<std::string> pids(128);
  std::vector<std::uint8_t> classes(128, 2);
  pids[0] = "SECOFF", classes[0] = 4;
  pids[1] = "SYSADM", classes[1] = 3;
  pids[2] = "PKGANNA";
  pids[3] = "PKGBEN";
  Bytes audit(44, 0);
  audit[0] = 0x01;
  std::memcpy(audit.data() + 2, log.data(), std::min<std::size_t>(log.size(), 41));
  return ConfigBlock(pids, classes, {{32, audit}});
}

class Packages : public ::testing::Test {
 public:
  std::unique_ptr<suite_test::TempStore> store;
  std::unique_ptr<suite_test::TempDir> dir;
  PublicKey pub{};
  std::array<std::uint8_t, 32> d{};
  Crypto crypto = kstore::cng::Crypto();
  std::string keyFile, package;

  void SetUp() override {
    store = std::make_unique<suite_test::TempStore>(true);
    ASSERT_TRUE(store->ok());
    dir = std::make_unique<suite_test::TempDir>("pkg");
    ASSERT_TRUE(kstore::cng::NewKeyPair(pub, d));
    keyFile = *dir / "STATION1.PUB";
    WriteFileBytes(keyFile, Str(kstore::package::EncodePublicKeyFile(pub)));
    ASSERT_EQ(Run("machine-id STATION2"), 0u);
    ASSERT_EQ(Run("privilege 4"), 0u);
    ASSERT_EQ(Run("trust add \"" + keyFile + "\""), 0u);
    ASSERT_EQ(Run("privilege auto"), 0u);
    package = *dir / "SITE.PKG";
    WriteFileBytes(package, Str(Build(PackageParts())));
  }
  void TearDown() override {
    store.reset();
    dir.reset();
  }
  Signer signer() const {
    return [this](const kstore::package::Digest& g, Signature& s) {
      return kstore::cng::Sign(pub, d, g, s);
    };
  }
  Bytes Build(const PackageParts& s, bool sign = true) {
    std::vector<Bytes> blocks{HeaderBlock(s), QualBlock(s)};
    if (s.config) blocks.push_back(PackageConfig(store->root() + "\\AUDIT.LOG"));
    if (s.rules) blocks.push_back(RuleBlock(0x7FFFFFFF, RuleSet(0x0003)));
    return Package(blocks, crypto, sign ? &pub : nullptr, signer());
  }
  // ksvctl's exit code; its output with its lines ended by line-feeds.
  unsigned long Run(const std::string& args, std::string* out = nullptr) {
    unsigned long code = RunWait("\"" + ExeDir() + "\\ksvctl.exe\" " + args, out);
    if (out) out->erase(std::remove(out->begin(), out->end(), '\r'), out->end());
    return code;
  }
  std::string Dump(const std::string& what) {
    std::string out;
    Run("dump " + what, &out);
    return out;
  }
  // What an import may change: the users, the rules, the trust and the replay mark.
  std::string Kernel() { return Dump("slots") + Dump("rules") + Dump("state"); }
  std::string Log() { return kstore::testing::AuditRecordsText(store->root() + "\\AUDIT.LOG"); }
};

TEST_F(Packages, ASignedPackageGoesInWholeOnTheMachineItNames) {
  std::string out;
  ASSERT_EQ(Run("import \"" + package + "\"", &out), 0u) << out;
  EXPECT_NE(out.find("imported"), std::string::npos) << out;
  std::string slots = Dump("slots"), rules = Dump("rules");
  EXPECT_NE(slots.find("PKGANNA"), std::string::npos) << slots;
  EXPECT_NE(slots.find("PKGBEN"), std::string::npos) << slots;
  EXPECT_EQ(slots.find("ALICE"), std::string::npos) << slots;
  EXPECT_EQ(slots.find("CAROL"), std::string::npos) << slots;
  EXPECT_NE(rules.find("*.DOC"), std::string::npos) << rules;
  // Audited in the log of the configuration in force: who, which package, the comment, the key.
  std::string log = Log();
  EXPECT_NE(log.find("40:"), std::string::npos) << log;
  EXPECT_NE(log.find(",SITE-CONFIG,ACCEPTED: 265 kernel writes, 1 rule sets,BY SYSADM,PACKAGE " +
                     package + ",COMMENT site rules,SIGNED BY KEY "),
            std::string::npos)
      << log;

  // The same package again: a replay, refused, nothing changed, audited with the failed flag.
  std::string before = Kernel();
  ASSERT_NE(Run("import \"" + package + "\"", &out), 0u);
  EXPECT_NE(out.find("imported before"), std::string::npos) << out;
  EXPECT_EQ(Kernel(), before);
  log = Log();
  EXPECT_NE(log.find("40!:"), std::string::npos) << log;
  EXPECT_NE(log.find("REFUSED: the package was imported before"), std::string::npos) << log;

  // The import converts into the accounting file as a row of its own.
  std::string auditact = ExeDir() + "\\auditact.exe";
  if (GetFileAttributesA(auditact.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "auditact.exe not built";
  std::string cdf = *dir / "OUT.CDF";
  ASSERT_EQ(RunWait("\"" + auditact + "\" /C" + cdf), 0u);
  std::string rows = ReadFileBytes(cdf);
  EXPECT_NE(rows.find("Reconfigured by HUB|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|SITE-CONFIG|ACCEPTED: 265 kernel writes, 1 rule sets|BY SYSADM|"),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find("|SITE-CONFIG|REFUSED: the package was imported before"), std::string::npos)
      << rows;
}

// Each refusal through ksvctl leaves the kernel as it was, says why and is audited.
TEST_F(Packages, RefusedPackagesChangeNothingFromATable) {
  struct Case {
    const char* name;
    std::function<Bytes(Packages&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"unsigned", [](Packages& t) { return t.Build(PackageParts(), false); }, "not signed"},
      {"for another machine",
       [](Packages& t) {
         PackageParts s;
         s.machines = {"STATION1"};
         return t.Build(s);
       },
       "not for this machine (STATION2)"},
      {"expired",
       [](Packages& t) {
         PackageParts s;
         s.expiration = {0, 1, 0};
         return t.Build(s);
       },
       "expired"},
      {"not yet active",
       [](Packages& t) {
         PackageParts s;
         s.activation = {0, 0xFFF0, 0};
         return t.Build(s);
       },
       "not active before"},
      {"a byte changed after signing",
       [](Packages& t) {
         Bytes p = t.Build(PackageParts());
         p[400] ^= 1;
         Reframe(p);
         return p;
       },
       "does not match"},
  };
  const std::string before = Kernel();
  for (const Case& c : cases) {
    WriteFileBytes(package, Str(c.make(*this)));
    std::string out;
    EXPECT_EQ(Run("import \"" + package + "\"", &out), 1u) << c.name;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(Kernel(), before) << c.name;
  }
  std::string log = Log();
  EXPECT_NE(log.find("REFUSED: the package is not signed"), std::string::npos) << log;
  EXPECT_NE(log.find("REFUSED: the signature of key"), std::string::npos) << log;
  // Unsigned packages go in once the security officer says so.
  WriteFileBytes(package, Str(Build(PackageParts(), false)));
  EXPECT_EQ(Run("trust unsigned on"), 1u) << "SYSADM is not the security officer";
  ASSERT_EQ(Run("privilege 4"), 0u);
  EXPECT_EQ(Run("trust unsigned on"), 0u);
  ASSERT_EQ(Run("privilege auto"), 0u);
  std::string out;
  EXPECT_EQ(Run("import \"" + package + "\"", &out), 0u) << out;
}

TEST_F(Packages, TrustCommandsAreTheSecurityOfficers) {
  std::string out;
  ASSERT_EQ(Run("trust list", &out), 0u);
  kstore::package::KeyId id;
  ASSERT_TRUE(kstore::package::MakeKeyId(pub, crypto, id));
  const std::string idText = kstore::package::KeyIdText(id);
  EXPECT_EQ(out, "key " + idText + "\nunsigned packages refused\n");
  EXPECT_EQ(Run("trust remove " + idText, &out), 1u) << "SYSADM is not the security officer";
  EXPECT_NE(out.find("only the security officer"), std::string::npos) << out;
  ASSERT_EQ(Run("privilege 4"), 0u);
  EXPECT_EQ(Run("trust add \"" + keyFile + "\"", &out), 1u);
  EXPECT_NE(out.find("trusted already"), std::string::npos) << out;
  EXPECT_EQ(Run("trust remove " + idText), 0u);
  ASSERT_EQ(Run("privilege auto"), 0u);
  ASSERT_EQ(Run("trust list", &out), 0u);
  EXPECT_EQ(out, "unsigned packages refused\n");
  // Signed by a key no longer trusted.
  EXPECT_EQ(Run("import \"" + package + "\"", &out), 1u);
  EXPECT_NE(out.find("which this kernel does not trust"), std::string::npos) << out;
}

// Hostile inputs to import and trust add: each refused with its reason, nothing changed.
TEST_F(Packages, HostileInputsFromATable) {
  std::string longName = *dir / (std::string(260, 'A') + ".PKG");
  std::string huge = *dir / "HUGE.PKG";
  {
    HANDLE h = CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 64LL * 1024 * 1024 + 1;
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
  }
  struct Case {
    std::string args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"import NUL", "a device, not a disk file"},
      {"import AUX", "a device, not a disk file"},
      {"import COM1", "a device, not a disk file"},
      {"import \"" + dir->path() + "\"", "a directory, not a file"},
      {"import \"" + *dir / "MISSING.PKG" + "\"", "no such file"},
      {"import \"" + huge + "\"", "more than the 64 MB"},
      {"import \"" + longName + "\"", "longer than 259 characters"},
      {"import \"" + keyFile + "\"", "not a valid package"},
      {"trust add NUL", "a device, not a disk file"},
      {"trust add \"" + dir->path() + "\"", "a directory, not a file"},
      {"trust add \"" + huge + "\"", "not a key file"},
      {"trust add \"" + package + "\"", "not a key file"},
      {"trust add \"" + longName + "\"", "longer than 259 characters"},
      {"trust remove 0123456789ABCDEF", "no trusted key has the ID"},
      {"machine-id \"A B\"", "at most 8 printable characters"},
      {"machine-id TOOLONGID", "at most 8 printable characters"},
  };
  ASSERT_EQ(Run("privilege 4"), 0u);  // the trust commands get as far as their input
  const std::string before = Kernel();
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Run(c.args, &out), 1u) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    EXPECT_EQ(Kernel(), before) << c.args;
  }
}

// The import killed at every point of its commit: the store holds the old users and rules or
// the package's, never a mix, and the next call finishes a commit the journal holds.
TEST_F(Packages, AnImportKilledAtEveryPointLeavesTheOldStateOrTheNew) {
  const std::string root = store->root();
  const char* files[] = {"store.ksv", "slots.ksv", "rules.ksv", "AUDIT.LOG", "audit.end"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* f : files) {
    std::string path = root + "\\" + f;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      saved.emplace_back(path, ReadFileBytes(path));
  }
  auto restore = [&] {
    for (const char* f : files) DeleteFileA((root + "\\" + f).c_str());
    DeleteFileA((root + "\\journal.ksv").c_str());
    for (const auto& s : saved) WriteFileBytes(s.first, s.second);
  };
  const std::string oldState = Dump("slots") + Dump("rules");
  ASSERT_EQ(Run("import \"" + package + "\""), 0u);
  const std::string newState = Dump("slots") + Dump("rules");
  ASSERT_NE(oldState, newState);
  restore();
  ASSERT_EQ(Dump("slots") + Dump("rules"), oldState);
  // One run stopped at point k (0: not stopped): its exit code and the state it left.
  auto runTo = [&](int k, std::string& left) {
    if (k) SetEnvironmentVariableA("KSV_TEST_STOP_AT", std::to_string(k).c_str());
    unsigned long code = Run("import \"" + package + "\"");
    SetEnvironmentVariableA("KSV_TEST_STOP_AT", nullptr);
    left = Dump("slots") + Dump("rules");
    restore();
    return code;
  };
  // The points of a whole import: the staging of every write takes the store lock, the one
  // commit comes last. Found by halving: the first k the import runs through is one past them.
  std::string left;
  int lo = 1, hi = 4096;
  ASSERT_EQ(runTo(hi, left), 0u);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (runTo(mid, left) == 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  const int points = lo - 1;
  ASSERT_GT(points, 30);
  // A few points of the staging, then every point of the commit and the audit after it.
  std::vector<int> at = {1, 2, points / 2};
  for (int k = std::max(4, points - 40); k <= points; ++k) at.push_back(k);
  int sawOld = 0, sawNew = 0;
  for (int k : at) {
    ASSERT_EQ(runTo(k, left), 98u) << "stopped at point " << k << " of " << points;
    EXPECT_TRUE(left == oldState || left == newState)
        << "a mix after a kill at point " << k << " of " << points;
    sawOld += left == oldState;
    sawNew += left == newState;
  }
  EXPECT_GT(sawOld, 3);
  EXPECT_GT(sawNew, 0) << "a kill after the journal is finished by the next call";
}

}  // namespace
