// The package builder over the real pkg.dll and ksv.dll, against a fresh demo kernel store:
// a built package read back block by block and byte for byte, its label in export mode as
// ksvctl shows it, and every failure the real libraries can give leaving no package behind.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <sstream>

#include "byte_io.h"
#include "cng.h"
#include "hub_messages.h"
#include "ksv.h"
#include "package_import.h"
#include "pkg.h"
#include "rule_set.h"
#include "system_ports.h"
#include "temp_store.h"

namespace hub {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The system with a person's answers scripted: Yes and OK to everything, prompts from a queue.
class ScriptedPorts : public SystemPorts {
 public:
  void Report(std::uint16_t message, int number) override {
    shown.push_back(std::to_string(message) + ":" + std::to_string(number));
  }
  std::string Prompt(PromptKind, std::uint16_t) override {
    if (answers.empty()) return std::string();
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
  bool Message(std::uint16_t message, std::uint8_t, const std::string&, bool) override {
    shown.push_back(std::to_string(message));
    return true;
  }
  void KernelStatus(std::uint8_t status) override {
    shown.push_back("status " + std::to_string(status));
  }
  bool ConfirmPackage(const ConfirmView& v) override {
    view = v;
    return true;
  }
  std::vector<std::string> shown;
  std::deque<std::string> answers;
  ConfirmView view;
};

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

// The blocks of a package file without its trailer (block length at offset 16).
std::vector<Bytes> Blocks(const Bytes& file) {
  std::vector<Bytes> out;
  std::size_t pos = 0;
  while (pos + 20 <= file.size() && std::memcmp(&file[pos], "PkgB", 4) == 0) {
    std::uint32_t length = ksvlayout::Get32(&file[pos + 16]);
    if (length < 20 || pos + length > file.size()) break;
    out.emplace_back(file.begin() + long(pos), file.begin() + long(pos + length));
    pos += length;
  }
  return out;
}

// The start-up checks over the kernel, their messages unseen.
StartupResult SilentStartup() {
  struct Silent : KernelStartupPorts {
    void Message(std::uint16_t, std::uint8_t) override {}
    void KernelStatus(std::uint8_t) override {}
  } startup;
  return RunStartupChecks(startup);
}

class PackageWin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.ok());
    KsvOpen();
    config_ = work_ / "Bulwark.Dft";
    ASSERT_TRUE(CopyFileA((suite_test::ExeDir() + "\\Bulwark.Dft").c_str(), config_.c_str(), FALSE))
        << "Bulwark.Dft is built beside the tests";
    rules_ = work_ / "site.rcr";
    WriteRuleFile(rules_);
    package_ = work_ / "OUT.PKG";
    StartupResult r = SilentStartup();
    ASSERT_TRUE(r.run);
    EXPECT_TRUE(r.buildAllowed);
    facts_ = r.facts;
  }
  void TearDown() override { KsvClose(); }

  // A binary rule set file: one "RULE" block made through pkg.dll.
  static void WriteRuleFile(const std::string& path) {
    PkgWorkArea area{};
    std::uint8_t header[14] = {0x07, 0x0A};
    std::uint8_t set[4] = {4, 0, 0, 0};
    ASSERT_EQ(PkgCreateBlock(&area, "c:\\hubtest.$$$", "rules", 5, PKG_TAG_RULE), 1);
    ASSERT_EQ(PkgWriteRecord(&area, header, 14, set, 4), 1);
    ASSERT_EQ(PkgCloseBlock(&area), 1);
    ASSERT_EQ(PkgAppendBlock(1, path.c_str(), "c:\\hubtest.$$$", 1), 1);
  }

  // Privileged new-file rules of SYSADM that label "*.PKG" files, so that a package can be
  // labelled and put into export mode.
  void RulesForPackages() {
    std::uint8_t user[36] = {};
    ASSERT_EQ(KSV_STATUS(KsvGetUser(1, user)), 0);
    std::uint32_t uuid = ksvlayout::Get32(user + 32);
    ksvlayout::RuleSet set;
    set.entries.push_back(ksvlayout::RuleEntry{"*.PKG", {ksvlayout::RuleUser{uuid, 0x000B}}});
    Bytes bytes;
    ASSERT_EQ(ksvlayout::WriteRuleSet(set, bytes), ksvlayout::LayoutResult::kOk);
    ASSERT_EQ(KSV_STATUS(KsvSetActivePrivRules(bytes.data(), uuid)), 0);
  }

  bool Build(const std::string& text) {
    return BuildPackage(SplitEditLines(text), facts_, ports_, request_);
  }

  std::string Directives(const std::string& extra = std::string()) {
    return "Comment Site package\r\nConfigfile " + config_ + "\r\nRulefile " + rules_ +
           "\r\nPackagefile " + work_ / "out" + "\r\n" + extra;
  }

  suite_test::TempStore store_;
  suite_test::TempDir work_{"hub"};
  std::string config_, rules_, package_;
  StartupFacts facts_;
  ScriptedPorts ports_;
  PackageRequest request_;
};

TEST_F(PackageWin, BuiltPackageReadsBackBlockByBlock) {
  RulesForPackages();
  std::uint32_t before = std::uint32_t(std::time(nullptr));
  ASSERT_TRUE(Build(Directives())) << Join(ports_.shown);
  std::uint32_t after = std::uint32_t(std::time(nullptr));
  EXPECT_EQ(Join(ports_.shown), "4220 4212");
  ASSERT_TRUE(Exists(package_));

  PkgWorkArea area{};
  ASSERT_EQ(PkgOpen(&area, package_.c_str()), 1);
  std::uint8_t h[128] = {};
  ASSERT_EQ(PkgFindBlock(&area, PKG_TAG_HDR, h), 1);
  EXPECT_EQ(ksvlayout::Get16(h), 256);
  EXPECT_EQ(ksvlayout::Get16(h + 2), request_.now.minutes);
  EXPECT_EQ(ksvlayout::Get16(h + 4), request_.now.day);
  EXPECT_EQ(h[6], request_.now.seconds);
  EXPECT_EQ(h[7], 0);
  EXPECT_EQ(ksvlayout::GetText(h + 8, 80), "Site package");
  for (int i = 8 + 12; i < 88; ++i) EXPECT_EQ(h[i], 0);
  EXPECT_EQ(ksvlayout::GetText(h + 88, 9), "SYSADM");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 97), 9), "QSP-00001");  // fills its field
  EXPECT_EQ(ksvlayout::GetText(h + 106, 18), "DEMO-CONFIG");
  std::uint32_t created = ksvlayout::Get32(h + 124);
  EXPECT_GE(created, before);
  EXPECT_LE(created, after);
  EXPECT_EQ(PkgReadNextRecord(&area, nullptr, nullptr, 0, 0, 0, nullptr), 0);  // no records

  ASSERT_EQ(PkgFindBlock(&area, PKG_TAG_QUAL, nullptr), 1);
  Bytes data(64);
  DWORD n = 0;
  ASSERT_EQ(PkgReadNextRecord(&area, nullptr, data.data(), 0, 0, DWORD(data.size()), &n), 1);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + n), Bytes(6, 0));  // never expires
  ASSERT_EQ(PkgReadNextRecord(&area, nullptr, data.data(), 0, 0, DWORD(data.size()), &n), 1);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + n), Bytes(6, 0));  // active at once
  ASSERT_EQ(PkgReadNextRecord(&area, nullptr, data.data(), 0, 0, DWORD(data.size()), &n), 1);
  Bytes any(10, 0);
  any[9] = 4;
  EXPECT_EQ(Bytes(data.begin(), data.begin() + n), any);  // the one entry: any machine
  EXPECT_EQ(PkgReadNextRecord(&area, nullptr, data.data(), 0, 0, DWORD(data.size()), &n), 0);
  EXPECT_EQ(PkgFindBlock(&area, PKG_TAG_CFG, nullptr), 1);
  EXPECT_EQ(PkgFindBlock(&area, PKG_TAG_RULE, nullptr), 1);
  PkgClose(&area);

  // The configuration and rule files' blocks follow unchanged.
  std::vector<Bytes> blocks = Blocks(ReadAll(package_));
  std::vector<Bytes> cfg = Blocks(ReadAll(config_)), rule = Blocks(ReadAll(rules_));
  ASSERT_EQ(blocks.size(), 2 + cfg.size() + rule.size());
  EXPECT_EQ(std::memcmp(&blocks[0][8], "HDR ", 4), 0);
  EXPECT_EQ(std::memcmp(&blocks[1][8], "QUAL", 4), 0);
  for (std::size_t i = 0; i < cfg.size(); ++i) EXPECT_EQ(blocks[2 + i], cfg[i]) << "block " << i;
  for (std::size_t i = 0; i < rule.size(); ++i)
    EXPECT_EQ(blocks[2 + cfg.size() + i], rule[i]) << "rule block " << i;

  // Export mode: the label word and ksvctl's dump.
  std::uint16_t word = 0;
  ASSERT_EQ(KSV_STATUS(GetFileLabel(package_.c_str(), &word)), 0);
  EXPECT_EQ(word & 0x0010, 0);
  EXPECT_NE(word & 0x0080, 0);
  std::string dump;
  suite_test::RunWait("\"" + suite_test::ExeDir() + "\\ksvctl.exe\" dump label " + package_, &dump);
  EXPECT_NE(dump.find(" export"), std::string::npos) << dump;
  EXPECT_EQ(dump.find(" local"), std::string::npos) << dump;
}

TEST_F(PackageWin, QualificationCarriesStampsAndEveryMachineInOrder) {
  RulesForPackages();
  ASSERT_TRUE(
      Build(Directives("Activate Now+1d 03:04:05\r\nExpire 1/2/2070\r\nMachineID M1\r\n"
                       "MachineID \"AB 12\"\r\nMachineID Prompt\r\n")))
      << Join(ports_.shown);
  PkgWorkArea area{};
  ASSERT_EQ(PkgOpen(&area, package_.c_str()), 1);
  ASSERT_EQ(PkgFindBlock(&area, PKG_TAG_QUAL, nullptr), 1);
  std::vector<Bytes> records;
  Bytes data(64);
  DWORD n = 0;
  while (PkgReadNextRecord(&area, nullptr, data.data(), 0, 0, DWORD(data.size()), &n) == 1)
    records.emplace_back(data.begin(), data.begin() + n);
  PkgClose(&area);
  ASSERT_EQ(records.size(), 4u);  // the prompt was answered with nothing: two IDs
  std::uint16_t day = std::uint16_t(request_.now.day + 1);
  EXPECT_EQ(records[1], (Bytes{184, 0, std::uint8_t(day), std::uint8_t(day >> 8), 5, 0}));
  EXPECT_EQ(ksvlayout::Get16(&records[0][2]), KsvDayNumber(2070, 1, 2));
  EXPECT_EQ(ksvlayout::Get16(&records[0][0]), request_.now.minutes);
  EXPECT_EQ(records[2], (Bytes{'M', '1', 0, 0, 0, 0, 0, 0, 0, 4}));
  EXPECT_EQ(records[3], (Bytes{'A', 'B', ' ', '1', '2', 0, 0, 0, 0, 4}));
  EXPECT_EQ(ports_.view.machines, (std::vector<std::string>{"M1", "AB 12"}));
  EXPECT_EQ(ports_.view.activation.substr(10), " 03:04:05");
  EXPECT_EQ(ports_.view.expiration.substr(0, 10), "01/02/2070");
}

TEST_F(PackageWin, FailuresLeaveNoPackage) {
  RulesForPackages();
  std::string damaged = work_ / "damaged.cfg";
  { std::ofstream(damaged, std::ios::binary) << "not a configuration file"; }
  struct Case {
    const char* name;
    std::string text;
    const char* shown;
  } cases[] = {
      {"damaged configuration file", "Configfile " + damaged + "\r\nPackagefile " + package_,
       "4220 4233 4213"},
      {"rule file of the wrong tag", "Rulefile " + config_ + "\r\nPackagefile " + package_,
       "4220 4234 4213"},
      {"directive error", Directives("Expire Now+5\r\n"), "4220 6114:5 4213"},
      // Hostile names: devices and directories are never read or written as files.
      {"configuration is a device", "Configfile AUX\r\nPackagefile " + package_, "4220 4210"},
      {"rule file is a device", "Rulefile COM1.rcr\r\nPackagefile " + package_, "4220 4210"},
      {"package is a device", "Configfile " + config_ + "\r\nPackagefile NUL", "4220 4210"},
      {"package is a directory", "Configfile " + config_ + "\r\nPackagefile " + work_ / "dir.pkg",
       "4220 4210"},
      {"configuration is a directory",
       "Configfile " + work_ / "dir.pkg" + "\r\nPackagefile " + package_, "4220 4210"},
  };
  CreateDirectoryA((work_ / "dir.pkg").c_str(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ports_.shown.clear();
    EXPECT_FALSE(Build(c.text));
    EXPECT_EQ(Join(ports_.shown), c.shown);
    EXPECT_FALSE(Exists(package_));
  }
  // An old package of the same name stays as it was, with its label in export mode (after the
  // overwrite question); no temporary is left.
  ASSERT_TRUE(Build(Directives()));
  ASSERT_TRUE(Exists(package_));
  Bytes before = ReadAll(package_);
  ports_.shown.clear();
  EXPECT_FALSE(Build(Directives("Activate 0/1/95\r\n")));
  EXPECT_EQ(Join(ports_.shown), "4220 6113:5 5013 4213");
  EXPECT_EQ(ReadAll(package_), before);
  std::uint16_t word = 0;
  ASSERT_EQ(KSV_STATUS(GetFileLabel(package_.c_str(), &word)), 0);
  EXPECT_EQ(word & 0x0011, 0x0001) << "labelled, export mode";
  EXPECT_FALSE(Exists(package_ + ".~wr"));
}

TEST_F(PackageWin, APackageNoRuleLabelsIsDeletedThroughTheKernel) {
  // No rule labels "*.PKG" files in the demo configuration: the package gets no protection
  // label, which is what 4217 says.
  EXPECT_FALSE(Build(Directives()));
  EXPECT_EQ(Join(ports_.shown), "4220 4217 4213");
  EXPECT_FALSE(Exists(package_));
  EXPECT_FALSE(Exists("c:\\hub.$$$"));
  // With rules for "*.PKG" only, a package named with another extension (the question 5016
  // answered Yes) is not covered either.
  RulesForPackages();
  ports_.shown.clear();
  std::string other = work_ / "OUT.PAK";
  EXPECT_FALSE(Build("Configfile " + config_ + "\r\nPackagefile " + other + "\r\n"));
  EXPECT_EQ(Join(ports_.shown), "4220 5016 4217 4213");
  EXPECT_FALSE(Exists(other));
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {

// Ports that end the process at their Nth file event (HUB_TEST_KILL_AT): before each call that
// touches a file (the temporary begun, every block appended, the label read and set, a second
// name made, the rename, every deletion) and once the rename is done. As a kill would: no
// cleaning up, exit code 77.
class KillingPorts : public ScriptedPorts {
 public:
  explicit KillingPorts(long at) : at_(at) {}
  std::string BeginPackage(const std::string& t) override {
    return Event(), ScriptedPorts::BeginPackage(t);
  }
  int AppendBlock(int create, const std::string& t, const std::string& s, int w) override {
    return Event(), ScriptedPorts::AppendBlock(create, t, s, w);
  }
  std::uint8_t GetLabel(const std::string& path, std::uint16_t& label) override {
    return Event(), ScriptedPorts::GetLabel(path, label);
  }
  std::uint8_t SetLabel(const std::string& path, std::uint16_t label) override {
    return Event(), ScriptedPorts::SetLabel(path, label);
  }
  bool LinkFile(const std::string& existing, const std::string& link) override {
    return Event(), ScriptedPorts::LinkFile(existing, link);
  }
  bool CommitPackage() override {
    Event();
    bool ok = ScriptedPorts::CommitPackage();
    Event();
    return ok;
  }
  std::uint8_t DeleteThroughKernel(const std::string& path) override {
    return Event(), ScriptedPorts::DeleteThroughKernel(path);
  }
  bool RemoveFile(const std::string& path) override {
    return Event(), ScriptedPorts::RemoveFile(path);
  }

 private:
  void Event() {
    if (++events_ == at_) TerminateProcess(GetCurrentProcess(), 77);
  }
  long at_, events_ = 0;
};

std::string Env(const char* name) {
  char buf[1024];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

}  // namespace

// The child of the kill test: one build of HUB_TEST_DIRECTIVES on the store of KSVROOT, ended
// at file event HUB_TEST_KILL_AT. Run only by the kill test.
TEST(PackageKillChild, DISABLED_Build) {
  KsvOpen();
  StartupResult s = SilentStartup();
  ASSERT_TRUE(s.run);
  std::string text;
  for (char c : Env("HUB_TEST_DIRECTIVES"))
    text += c == '|' ? std::string("\r\n") : std::string(1, c);
  KillingPorts ports(std::atol(Env("HUB_TEST_KILL_AT").c_str()));
  PackageRequest request;
  EXPECT_TRUE(BuildPackage(SplitEditLines(text), s.facts, ports, request)) << Join(ports.shown);
  KsvClose();
}

// A build with the station's signing key, or without one.
struct KillCase {
  const char* name;
  bool signedBuild;
};

class PackageKillWin : public PackageWin, public ::testing::WithParamInterface<KillCase> {
 protected:
  void TearDown() override {
    SetEnvironmentVariableA("SECURE", nullptr);
    PackageWin::TearDown();
  }
  // A signing key in a secure directory of its own, named by SECURE for this process and the
  // builds it starts.
  void GiveTheStationAKey() {
    std::array<std::uint8_t, 32> d{};
    ASSERT_TRUE(kstore::cng::NewKeyPair(pub_, d));
    std::vector<std::uint8_t> file = kstore::package::EncodePrivateKeyFile(pub_, d);
    std::string secure = work_ / "secure";
    ASSERT_TRUE(CreateDirectoryA(secure.c_str(), nullptr));
    std::ofstream(secure + "\\SIGNING.KEY", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    SetEnvironmentVariableA("SECURE", secure.c_str());
  }
  // Why a package is not the whole new one (of the configuration, the rules and, signed, a
  // signature of the station's key over the bytes before it); empty when it is.
  std::string NotWhole(const Bytes& now) const {
    std::size_t blocks = Blocks(now).size(), want = GetParam().signedBuild ? 7 : 6;
    if (blocks != want || now.size() < 40000000u)
      return std::to_string(now.size()) + " bytes, " + std::to_string(blocks) + " blocks";
    if (!GetParam().signedBuild) return "";
    // The last block: the key's ID and its signature over the bytes before the block.
    namespace pk = kstore::package;
    pkg::ParsedPackage p = pkg::ParsePackage(now.data(), now.size());
    if (p.fault != pkg::Fault::kOk || p.blocks.size() != 7) return "not a valid package";
    const pkg::BlockView& sign = p.blocks.back();
    if (sign.tag != PKG_TAG_SIGN || sign.records.size() != 2 ||
        sign.records[0].dataLength != pk::kKeyIdSize ||
        sign.records[1].dataLength != pk::kSignatureSize)
      return "no signature block last";
    pk::KeyId id, station;
    pk::Signature sig;
    pk::Digest digest;
    std::copy(sign.records[0].data, sign.records[0].data + id.size(), id.begin());
    std::copy(sign.records[1].data, sign.records[1].data + sig.size(), sig.begin());
    bool holds = pk::MakeKeyId(pub_, kstore::cng::Crypto(), station) && id == station &&
                 kstore::cng::Sha256(now.data(), sign.offset, digest) &&
                 kstore::cng::Verify(pub_, digest, sig);
    return holds ? "" : "the signature is not the station key's over the blocks before it";
  }
  kstore::package::PublicKey pub_{};
};

// A build over an old package killed at its 1st, 2nd, 3rd ... file event until a build ends
// first, with a configuration of some 40 MB: after every kill the package is the old one with
// its label in export mode, or the whole new one (signed, when the station has a key), labelled
// in export mode; the next whole build clears what the killed one left (its temporary and the
// old package's second name).
TEST_P(PackageKillWin, ABuildKilledAtAnyFileEventLeavesTheOldPackageOrTheWholeNewOne) {
  RulesForPackages();
  if (GetParam().signedBuild) GiveTheStationAKey();
  // A large configuration: three "CFG " blocks of some 14 MB of records each (a block holds at
  // most 16 MiB).
  std::string big = work_ / "big.cfg";
  for (int block = 0; block < 3; ++block) {
    PkgWorkArea area{};
    ASSERT_EQ(PkgCreateBlock(&area, "c:\\hubkill.$$$", "config", 6, PKG_TAG_CFG), 1);
    std::vector<std::uint8_t> record(60000);
    std::uint8_t header[14] = {0x01};
    for (int i = 0; i < 230; ++i) {
      std::memset(record.data(), (block * 230 + i) & 0xFF, record.size());
      ASSERT_EQ(PkgWriteRecord(&area, header, 14, record.data(), DWORD(record.size())), 1);
    }
    ASSERT_EQ(PkgCloseBlock(&area), 1);
    ASSERT_EQ(PkgAppendBlock(block == 0, big.c_str(), "c:\\hubkill.$$$", 1), 1);
  }
  DeleteFileA("c:\\hubkill.$$$");
  ASSERT_EQ(PkgCheckFile(big.c_str(), PKG_TAG_CFG), 0);
  std::string text = "Comment Old\r\nConfigfile " + config_ + "\r\nRulefile " + rules_ +
                     "\r\nPackagefile " + package_ + "\r\n";
  ASSERT_TRUE(Build(text)) << Join(ports_.shown);
  const Bytes old = ReadAll(package_);
  std::string directives =
      "Comment New|Configfile " + big + "|Rulefile " + rules_ + "|Packagefile " + package_ + "|";
  SetEnvironmentVariableA("HUB_TEST_DIRECTIVES", directives.c_str());
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string child = std::string("\"") + self +
                      "\" --gtest_also_run_disabled_tests --gtest_filter=PackageKillChild.*";
  auto labelledForExport = [](const std::string& path) {
    std::uint16_t word = 0;
    return KSV_STATUS(GetFileLabel(path.c_str(), &word)) == 0 && (word & 0x0011) == 0x0001;
  };
  int kills = 0;
  bool replaced = false;
  for (long k = 1; k < 100; ++k) {
    SCOPED_TRACE("killed at file event " + std::to_string(k));
    SetEnvironmentVariableA("HUB_TEST_KILL_AT", std::to_string(k).c_str());
    KsvClose();  // the child's writes are read afresh
    unsigned long code = suite_test::RunWait(child);
    KsvOpen();
    ASSERT_TRUE(code == 77 || code == 0) << "exit code " << code;
    Bytes now = ReadAll(package_);
    std::string notWhole = NotWhole(now);
    bool whole = notWhole.empty();
    EXPECT_TRUE(now == old || whole) << notWhole;
    EXPECT_TRUE(labelledForExport(package_));
    if (whole) replaced = true;
    if (code == 0) break;
    ++kills;
  }
  EXPECT_GE(kills, 8);
  EXPECT_TRUE(replaced);
  EXPECT_FALSE(Exists(package_ + ".~wr"));
  EXPECT_FALSE(Exists(OldPackageName(package_)));
}

INSTANTIATE_TEST_SUITE_P(Builds, PackageKillWin,
                         ::testing::Values(KillCase{"Unsigned", false}, KillCase{"Signed", true}),
                         [](const ::testing::TestParamInfo<KillCase>& i) { return i.param.name; });

}  // namespace hub
