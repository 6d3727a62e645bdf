// The kernel's Windows tests that check a log through logview's converter: auditact.exe beside
// the test converts the active store's log into an accounting file of its own directory.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "kernel_test_files.h"
#include "temp_store.h"

namespace kstore {
namespace testing {

// auditact.exe beside the test, or "" when it is not built (the test then skips its check).
inline std::string AuditactPath() {
  std::string path = suite_test::ExeDir() + "\\auditact.exe";
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? "" : path;
}

// The accounting file auditact /C makes of the active log, written outside the store directory
// (no program writes there); a failed run fails the test.
inline std::string AuditactRows() {
  suite_test::TempDir outDir("kao");
  std::string cdf = outDir / "OUT.CDF";
  std::string output;
  unsigned long status = suite_test::RunWait("\"" + AuditactPath() + "\" /C" + cdf, &output);
  if (status != 0) ADD_FAILURE() << "auditact ended with " << status << ": " << output;
  return ReadFileBytes(cdf);
}

}  // namespace testing
}  // namespace kstore
