// Replacing a file through its temporary: the old file stays whole until the one rename, a
// failed or abandoned write leaves it as it was, a temporary left behind goes at the next write,
// and the kernel's own files and devices are never written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "file_commit.h"
#include "stdio_replace.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using frame::WriteResult;

// Gives each test a directory of its own, with OUT.TXT as the target; none_ stands for a kernel
// without files to protect.
class ReplaceDir : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    dir_ = std::string(base) + "srt" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
    // The separator goes on after the directory is made, so that tests can append a bare name to
    // dir_.
    dir_ += "\\";
#else
    char tmpl[] = "/tmp/srtXXXXXX";
    dir_ = std::string(mkdtemp(tmpl)) + "/";
#endif
    target_ = dir_ + "OUT.TXT";
  }
  void TearDown() override {
    // The directory can be removed only once it is empty, so each file a test may have left goes
    // first. Removing one that does not exist merely fails, and the result is ignored.
    for (const std::string& f : {target_, ksvfile::TemporaryName(target_), dir_ + "LOG"})
      std::remove(f.c_str());
#ifdef _WIN32
    RemoveDirectoryA(dir_.c_str());
#else
    rmdir(dir_.c_str());
#endif
  }
  static void Put(const std::string& name, const std::string& text) {
    // Binary mode keeps line ends untranslated, so the bytes compared are the bytes written.
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  static std::string Get(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    // A missing file reads as this marker, which tells it apart from an empty one; Exists relies
    // on that.
    if (!f) return "<missing>";
    std::string s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
  }
  static bool Exists(const std::string& name) { return Get(name) != "<missing>"; }

  std::string dir_, target_;
  ksvfile::KernelFiles none_;
};

TEST_F(ReplaceDir, TheOldFileStaysUntilTheCommitThenTheWholeNewOneIsThere) {
  Put(target_, "old text");
  frame::StdioReplace out;
  ASSERT_EQ(out.Begin(target_, none_), WriteResult::kOk);
  EXPECT_EQ(out.temporary(), target_ + ".~wr");
  ASSERT_TRUE(out.Write("new", 3));
  // Write and the raw stream go to the same temporary, so their output must join up in order.
  std::fputs(" text, streamed", out.stream());
  EXPECT_EQ(Get(target_), "old text");
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Get(target_), "new text, streamed");
  EXPECT_FALSE(Exists(ksvfile::TemporaryName(target_)));
}

TEST_F(ReplaceDir, TheTemporaryIsReadAndPatchedInPlaceBeforeTheCommit) {
  frame::StdioReplace out;
  ASSERT_EQ(out.Begin(target_, none_), WriteResult::kOk);
  std::fputs("0000 rows", out.stream());
  // A stream open for update needs a seek between writing and reading. The first seek returns to
  // the start, so "0042" overwrites the four zeros and leaves " rows" in place.
  std::fseek(out.stream(), 0, SEEK_SET);
  std::fputs("0042", out.stream());
  // Zero-filled and one longer than the four bytes read, so the text is terminated for the
  // comparison.
  char head[5] = {};
  std::fseek(out.stream(), 0, SEEK_SET);
  ASSERT_EQ(std::fread(head, 1, 4, out.stream()), 4u);
  EXPECT_STREQ(head, "0042");
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Get(target_), "0042 rows");
}

TEST_F(ReplaceDir, AWriteAbandonedOrFailedLeavesTheOldFileAndNoTemporary) {
  Put(target_, "old text");
  {
    // The inner scope ends the object's life without a Commit; its destructor has to remove the
    // temporary before the checks below.
    frame::StdioReplace out;
    ASSERT_EQ(out.Begin(target_, none_), WriteResult::kOk);
    out.Write("half", 4);
  }  // an error path returns without Commit
  EXPECT_EQ(Get(target_), "old text");
  EXPECT_FALSE(Exists(ksvfile::TemporaryName(target_)));
  frame::StdioReplace failed;
  ASSERT_EQ(failed.Begin(target_, none_), WriteResult::kOk);
  failed.Write(nullptr, 0);
  failed.Discard();
  // Once discarded, a write cannot be committed any more, and the target keeps its text.
  EXPECT_FALSE(failed.Commit());
  EXPECT_EQ(Get(target_), "old text");
}

TEST_F(ReplaceDir, ATemporaryLeftByAKilledWriteIsRemovedAtTheNextWrite) {
  Put(target_, "old text");
  // The leftover is longer than the new text (14 bytes against 8), so reusing it without
  // truncation would show up in the target.
  Put(ksvfile::TemporaryName(target_), "cut off mid-wr");
  EXPECT_EQ(frame::ReplaceWithBytes(target_, "new text", none_), WriteResult::kOk);
  EXPECT_EQ(Get(target_), "new text");
  EXPECT_FALSE(Exists(ksvfile::TemporaryName(target_)));
}

TEST_F(ReplaceDir, KernelFilesAndNamesThatAreNoDiskFileAreNeverWritten) {
  Put(dir_ + "LOG", "audit records");
  ksvfile::KernelFiles kernel{dir_ + "LOG", dir_ + "CASCADE", ""};
  EXPECT_EQ(frame::ReplaceWithBytes(dir_ + "LOG", "rows", kernel), WriteResult::kRefused);
  EXPECT_EQ(frame::ReplaceWithBytes(dir_ + "CASCADE", "rows", kernel), WriteResult::kRefused);
  EXPECT_EQ(Get(dir_ + "LOG"), "audit records");
  // CASCADE did not exist beforehand, so the refusal has to go by name, and it must not create the
  // file either.
  EXPECT_FALSE(Exists(dir_ + "CASCADE"));
  // dir_ ends in a separator and names a directory, which cannot be replaced by a file.
  EXPECT_EQ(frame::ReplaceWithBytes(dir_, "rows", none_), WriteResult::kCannotCreate);
#ifdef _WIN32
  EXPECT_EQ(frame::ReplaceWithBytes("NUL", "rows", none_), WriteResult::kCannotCreate);
  EXPECT_EQ(frame::ReplaceWithBytes("COM1", "rows", none_), WriteResult::kCannotCreate);
#else
  EXPECT_EQ(frame::ReplaceWithBytes("/dev/null", "rows", none_), WriteResult::kCannotCreate);
#endif
  // The parent directory is missing, so the temporary beside the target cannot be made.
  EXPECT_EQ(frame::ReplaceWithBytes(dir_ + "NO/SUCH/DIR", "rows", none_),
            WriteResult::kCannotCreate);
}

}  // namespace
