// The rules engine against ksv.dll and a fresh demo kernel store (run under Wine): rule text
// stored as rule sets and labels, read back as text, stored again to the same bytes, and
// written to a remote rules file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_records.h"
#include "ksv.h"
#include "pkg.h"
#include "rlm_ksv_ports.h"
#include "rule_set.h"
#include "rules_engine.h"
#include "temp_store.h"

using namespace rlm;

namespace {

// Runs the rules engine over the real kernel and file ports, then checks the outcome through the
// kernel and package calls rather than through the engine's own report. SetUp reads the kernel's
// limits and roster into the settings, which each Run uses. Run collects what the engine reports
// in messages and returns the response text. A test therefore checks messages after a Run before
// it looks at the stored bytes, label or remote file.
class EngineOnKernel : public ::testing::Test {
 protected:
  suite_test::TempStore store;
  EngineSettings settings;
  // Run adds to this and does not clear it, so a check for empty also covers the earlier runs of
  // the same test.
  std::vector<std::string> messages;
  // The first limit is the number of roster entries, at 32 bytes each; the second bounds a rule
  // set, whose buffers get twice that many bytes; the third bounds a label.
  std::uint16_t limits[3] = {};

  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs without a store and a
    // roster.
    ASSERT_TRUE(store.ok());
    ASSERT_EQ(KSV_STATUS(KsvGetLimits(19, limits)), 0);
    std::vector<std::uint8_t> raw(std::size_t(limits[0]) * 32);
    ASSERT_EQ(KSV_STATUS(KsvReadRoster(std::uint16_t(raw.size()), raw.data())), 0);
    std::vector<RosterEntry> entries;
    for (std::size_t off = 0; off + 32 <= raw.size(); off += 32) {
      ksvlayout::RosterEntry k = ksvlayout::DecodeRosterEntry(raw.data() + off);
      // Slots with an empty name are unused and stay out of the roster.
      if (!k.pid.empty()) entries.push_back(RosterEntry{k.pid, k.flags, k.uuid});
    }
    settings.roster = Roster(entries);
    settings.currentPid = "SYSADM";
    settings.administrator = true;
    settings.maxRuleSetLength = limits[1];
    settings.maxLabelLength = limits[2];
  }

  // Gives 0 for a name that is not in the roster.
  std::uint32_t Uuid(const char* name) {
    const RosterEntry* e = settings.roster.FindByName(name);
    return e ? e->uuid : 0;
  }

  // Runs the engine over the real kernel; returns the response file's text.
  std::string Run(std::uint16_t action, std::uint16_t command, const std::string& text,
                  TextLayout layout, RemoteRulesSink* remote = nullptr) {
    KsvKernel kernel(2u * limits[1], limits[2]);
    Win32Files files;
    EnginePorts ports;
    ports.kernel = &kernel;
    ports.files = &files;
    ports.remote = remote;
    // Answers Yes to questions so that a run goes through to the end. The question is still
    // recorded, so a test that expects no messages fails on it.
    ports.report = [this](const Report& r) {
      messages.push_back(RenderReport(r));
      return r.buttons == Buttons::kYesNo ? Answer::kYes : Answer::kOk;
    };
    EngineRun run;
    run.action = action;
    run.command = command;
    run.text = text;
    run.layout = layout;
    RulesEngine(settings, ports, run);
    auto response = files.ReadText("c:\\DacResp.$$$", 1 << 20);
    // The response path is fixed; without the delete, a run that writes no response could return
    // the text of the one before.
    DeleteFileA("c:\\DacResp.$$$");
    return response.value_or("");
  }

  std::vector<std::uint8_t> PrivRules(std::uint32_t owner) {
    std::vector<std::uint8_t> b(2u * limits[1] + 4, 0);
    // The first word carries the buffer's size into the call and the set's length out of it.
    // Cutting the buffer to that length lets two results be compared byte for byte, without the
    // unused tail.
    ksvlayout::Put16(b.data(), std::uint16_t(b.size()));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(KSV_STATUS(KsvGetActivePrivRules(b.data(), owner)), 0);
    b.resize(ksvlayout::Get16(b.data()));
    return b;
  }
};

TEST_F(EngineOnKernel, NewFileRulesStoreReadBackAndStoreAgain) {
  Run(2, 2470, "(ALICE)\r\n+ *.DOC (BOB, CAROL) GRW\r\n+ *.TXT (BOB) GR\r\n", TextLayout::kReport);
  ASSERT_TRUE(messages.empty()) << messages.front();
  std::vector<std::uint8_t> stored = PrivRules(Uuid("ALICE"));
  ksvlayout::RuleSet set;
  ASSERT_EQ(ksvlayout::ReadRuleSet(stored, set), ksvlayout::LayoutResult::kOk);
  // One entry for each object, not for each user: BOB and CAROL share the one for *.DOC.
  ASSERT_EQ(set.entries.size(), 2u);

  std::string text = Run(2, 2440, "(ALICE)", TextLayout::kRuleText);
  ASSERT_TRUE(messages.empty()) << messages.front();
  EXPECT_NE(text.find("*.DOC"), std::string::npos) << text;
  EXPECT_NE(text.find("GRW"), std::string::npos) << text;

  // The retrieved text replaces the set when stored again: the same bytes come back.
  Run(2, 2470, text, TextLayout::kReport);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(PrivRules(Uuid("ALICE")), stored);
}

TEST_F(EngineOnKernel, ExistingFileGetsALabel) {
  std::string dir = suite_test::ScratchDir(store, "files");
  std::string path = dir + "\\REPORT.DOC";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file was opened with share mode 0, so it must be closed before the engine can open it.
  CloseHandle(h);
  Run(4, 2520, "+ " + path + " (BOB) GR\r\n", TextLayout::kReport);
  ASSERT_TRUE(messages.empty()) << messages.front();
  std::vector<std::uint8_t> label(limits[2] ? limits[2] : 1024, 0);
  ksvlayout::Put16(label.data(), std::uint16_t(label.size()));
  ASSERT_EQ(KSV_STATUS(KsvGetAppliedRules(label.data(), path.c_str())), 0);
  ksvlayout::Label read;
  ASSERT_EQ(ksvlayout::ReadLabel(label.data(), ksvlayout::Get16(label.data()), read),
            ksvlayout::LayoutResult::kOk);
  // GR alone is mask 0x0001. Finding a record for BOB is not enough; its privMask must be exactly
  // that.
  bool found = false;
  for (const auto& r : read.records)
    if (r.uuid == Uuid("BOB")) found = r.privMask == 0x0001;
  EXPECT_TRUE(found);
}

TEST_F(EngineOnKernel, RemoteRulesFileHoldsOneBlockPerOwner) {
  std::string dir = suite_test::ScratchDir(store, "remote");
  std::string target = dir + "\\SITE.RCR";
  RemoteFileSink sink(target, dir + "\\ap.$$$", "File Rules built rules block.");
  Run(9, 2620, "(ALICE, BOB)\r\n+ *.DOC (CAROL) GR\r\n", TextLayout::kReport, &sink);
  ASSERT_TRUE(messages.empty()) << messages.front();
  PkgWorkArea area;
  ASSERT_TRUE(PkgOpen(&area, target.c_str()));
  std::uint8_t header[PKG_BLOCK_HEADER_MAX];
  int blocks = 0;
  // Only the first search fills header, so the checks after the loop look at the first block.
  for (bool found = PkgFindBlock(&area, PKG_TAG_RULE, header); found;
       found = PkgFindNextBlock(&area, PKG_TAG_RULE)) {
    std::uint8_t record[14];
    std::vector<std::uint8_t> data(4096);
    DWORD length = 0;
    // Each owner's block must hold a record of type 0xA507, read here with its 14-byte record
    // header.
    ASSERT_TRUE(
        PkgReadNextRecord(&area, record, data.data(), 0xA507, 0, DWORD(data.size()), &length));
    EXPECT_EQ(ksvlayout::Get16(record), 0xA507);
    ++blocks;
  }
  PkgClose(&area);
  EXPECT_EQ(blocks, 2);
  // The suite's block header: five words, then the description at offset 14.
  const std::uint16_t lead[5] = {3333, 128, 921, 272, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ksvlayout::Get16(header + 2 * i), lead[i]) << "word " << i;
  // The five lead words end at byte 10, so these two zero words fill the space up to the
  // description.
  EXPECT_EQ(ksvlayout::Get16(header + 10), 0);
  EXPECT_EQ(ksvlayout::Get16(header + 12), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 14)),
            "File Rules built rules block.");
}

}  // namespace
