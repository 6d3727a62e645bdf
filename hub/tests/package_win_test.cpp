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
#include "hub_messages.h"
#include "ksv.h"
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
    struct Silent : KernelStartupPorts {
      void Message(std::uint16_t, std::uint8_t) override {}
      void KernelStatus(std::uint8_t) override {}
    } startup;
    StartupResult r = RunStartupChecks(startup);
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
  // An old package of the same name goes too (after the overwrite question).
  ASSERT_TRUE(Build(Directives()));
  ASSERT_TRUE(Exists(package_));
  ports_.shown.clear();
  EXPECT_FALSE(Build(Directives("Activate 0/1/95\r\n")));
  EXPECT_EQ(Join(ports_.shown), "4220 6113:5 5013 4213");
  EXPECT_FALSE(Exists(package_));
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
