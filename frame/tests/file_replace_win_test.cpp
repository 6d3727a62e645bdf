// The Win32 replace (run under Wine): a package built by name in its temporary, a streamed write
// given up, and the kernel's own files, named as the kernel reports them, refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "file_commit.h"
#include "file_replace.h"
#include "ksv.h"
#include "stdio_replace.h"
#include "temp_store.h"

namespace {

using frame::WriteResult;

std::string Read(const std::string& path) {
  std::string s;
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) s.append(buf, got);
  CloseHandle(h);
  return s;
}

void Put(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

TEST(FileReplace, AFileBuiltByNameTakesTheTargetsPlaceOnlyWhenCommitted) {
  suite_test::TempDir dir("frw");
  const std::string target = dir / "SITE.CFG";
  Put(target, "old package");
  Put(ksvfile::TemporaryName(target), "left by a killed write");
  {
    frame::FileReplace out;
    ASSERT_EQ(out.BeginNamed(target.c_str()), WriteResult::kOk);
    EXPECT_EQ(Read(out.temporary()), "<missing>");  // the stale temporary is gone
    Put(out.temporary(), "block 1");
    EXPECT_EQ(Read(target), "old package");
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(Read(target), "block 1");
  EXPECT_EQ(Read(ksvfile::TemporaryName(target)), "<missing>");
  // Nothing built: nothing replaced.
  frame::FileReplace empty;
  ASSERT_EQ(empty.BeginNamed(target.c_str()), WriteResult::kOk);
  EXPECT_FALSE(empty.Commit());
  EXPECT_EQ(Read(target), "block 1");
  // A streamed write given up leaves the old file and no temporary.
  {
    frame::FileReplace out;
    ASSERT_EQ(out.Begin(target.c_str()), WriteResult::kOk);
    ASSERT_TRUE(out.Write("half of it", 10));
  }
  EXPECT_EQ(Read(target), "block 1");
  EXPECT_EQ(Read(ksvfile::TemporaryName(target)), "<missing>");
  // The device-namespace spelling of a disk file writes that file.
  EXPECT_EQ(frame::ReplaceFileWhole(("\\\\.\\" + target).c_str(), "via \\\\.\\"), WriteResult::kOk);
  EXPECT_EQ(Read(target), "via \\\\.\\");
}

// The names come from the kernel's audit settings and its store directory.
// A temporary another writer still holds (a write killed before its handles were closed, or one
// still going on) cannot be removed; a new write then fails rather than write into it too.
TEST(FileReplace, ATemporaryStillHeldByAnotherWriterIsNeverSharedByANewWrite) {
  suite_test::TempDir dir("frh");
  const std::string target = dir / "ACCOUNT.CDF";
  const std::string temp = ksvfile::TemporaryName(target);
  Put(target, "old rows");
  Put(temp, "the other writer's rows");
  HANDLE other =
      CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  {
    frame::FileReplace out;
    EXPECT_EQ(out.Begin(target.c_str()), WriteResult::kCannotCreate);
  }
  {
    frame::StdioReplace out;
    EXPECT_EQ(out.Begin(target, ksvfile::KernelFiles()), WriteResult::kCannotCreate);
  }
  CloseHandle(other);
  EXPECT_EQ(Read(temp), "the other writer's rows");
  EXPECT_EQ(Read(target), "old rows");
  // Once it is closed the next write goes ahead.
  frame::FileReplace out;
  ASSERT_EQ(out.Begin(target.c_str()), WriteResult::kOk);
  ASSERT_TRUE(out.Write("new rows", 8));
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Read(target), "new rows");
}

TEST(FileReplace, TheKernelsLogsAndStoreAreRefusedInEverySpelling) {
  suite_test::TempStore store(true);
  ASSERT_TRUE(store.ok());
  ASSERT_EQ(KSV_STATUS(KsvOpen()), 0);
  const std::string root = store.root();
  const std::string log = Read(root + "\\AUDIT.LOG");
  const char* refused[] = {"\\AUDIT.LOG",          "\\audit.log", "\\CASCADE.LOG",
                           "\\X\\..\\cascade.log", "\\store.ksv", "\\NEW.TXT"};
  for (const char* rel : refused) {
    for (const std::string& name : {root + rel, "\\\\.\\" + root + rel, "//./" + root + rel}) {
      EXPECT_TRUE(frame::IsKernelFileTarget(name.c_str())) << name;
      EXPECT_EQ(frame::ReplaceFileWhole(name.c_str(), "rows"), WriteResult::kRefused) << name;
    }
  }
  EXPECT_EQ(Read(root + "\\AUDIT.LOG"), log);
  EXPECT_EQ(Read(root + "\\CASCADE.LOG"), "<missing>");
  EXPECT_EQ(Read(root + "\\NEW.TXT"), "<missing>");
  suite_test::TempDir other("frk");
  EXPECT_FALSE(frame::IsKernelFileTarget((other / "AUDIT.LOG").c_str()));
  EXPECT_EQ(frame::ReplaceFileWhole((other / "AUDIT.LOG").c_str(), "rows"), WriteResult::kOk);
  KsvClose();
}

}  // namespace
