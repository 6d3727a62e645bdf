// Shared pieces of the Windows tests: a fresh kernel store per test (KSVROOT in a temporary
// directory, made with ksvctl), a temporary directory for files, and notice recorders.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_kernel.h"
#include "temp_store.h"
#include "ucf_files.h"

namespace ucf {

using suite_test::Ksvctl;
using suite_test::TempDir;

// Each test gets its own store directory in KSVROOT; nothing is in it until Create().
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Demo() { ASSERT_EQ(Ksvctl("create --demo"), 0u); }
  std::string root;

 private:
  std::unique_ptr<suite_test::StoreDir> store_;
};

class RecordingFileNotices : public FileNotices {
 public:
  std::vector<std::pair<Msg, std::string>> shown;
  void Show(Msg msg, const std::string& text) override { shown.emplace_back(msg, text); }
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace ucf
