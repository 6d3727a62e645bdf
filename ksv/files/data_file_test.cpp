// Data files: what a name reaches, and whether two names are one file, over a table of spellings;
// the kernel's own files, which no program writes, over a table of names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data_file.h"
#include "kernel_files.h"
#include "text_tools.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using ksvfile::FileKind;

namespace {

#ifdef _WIN32
const char kSep = '\\';
#else
const char kSep = '/';
#endif

// A fresh directory holding A.LOG and B.LOG (different files) and a subdirectory SUB.
class Dir {
 public:
  // The calls below build on one another: SUB needs path_ to exist, and Write joins its names to
  // path_, so path_ is set before anything else is made.
  Dir() {
#ifdef _WIN32
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // GetTempPathA gives a path that already ends in a backslash, so "dft" is appended without a
    // separator; the process id keeps test programs running at the same time apart.
    path_ = std::string(base) + "dft" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path_.c_str(), nullptr);
    CreateDirectoryA((path_ + "\\SUB").c_str(), nullptr);
#else
    // mkdtemp writes the chosen letters over the six X's, so the template must be a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/dftXXXXXX";
    path_ = mkdtemp(tmpl);
    mkdir((path_ + "/SUB").c_str(), 0700);
#endif
    Write("A.LOG", "first");
    Write("B.LOG", "second");
  }
  // Both directories must be empty before they can be removed, so the files go first. The list
  // also names links and a pipe that just some tests make; removing a name that is not there fails
  // harmlessly.
  ~Dir() {
    for (const char* n : {"A.LOG", "B.LOG", "HARD.LOG", "LINK.LOG", "FIFO"})
      std::remove((*this / n).c_str());
#ifdef _WIN32
    RemoveDirectoryA((path_ + "\\SUB").c_str());
    RemoveDirectoryA(path_.c_str());
#else
    rmdir((path_ + "/SUB").c_str());
    rmdir(path_.c_str());
#endif
  }
  std::string operator/(const std::string& name) const { return path_ + kSep + name; }
  const std::string& path() const { return path_; }
  // The mode is binary, so the file holds exactly the bytes of the text ("first" is 5 bytes on
  // either platform). ASSERT_NE leaves by a plain return, which a constructor cannot contain; this
  // void method can.
  void Write(const std::string& name, const std::string& text) const {
    std::FILE* f = std::fopen((*this / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

 private:
  std::string path_;
};

using ksvlayout::text::Lower;

// The names in the list differ as text but reach the one file on disk, so a comparison of strings
// would fail here. SameFile is asked in both orders because its answer must not depend on which
// name comes first.
TEST(DataFile, EverySpellingOfOneFileIsTheSameFile) {
  Dir d;
  const std::string a = d / "A.LOG";
  std::vector<std::string> same = {
      a,
      d.path() + kSep + "." + kSep + "A.LOG",
      d.path() + kSep + kSep + "A.LOG",
      d.path() + kSep + "SUB" + kSep + ".." + kSep + "A.LOG",
  };
#ifdef _WIN32
  std::string slashes = a;
  for (char& c : slashes)
    if (c == '\\') c = '/';
  same.push_back(slashes);
  same.push_back(Lower(a));
  same.push_back("\\\\?\\" + a);
  char shortName[MAX_PATH];
  // A return of 0 means no short name could be had; the list then simply goes without that case.
  if (GetShortPathNameA(a.c_str(), shortName, sizeof shortName)) same.push_back(shortName);
  // Drive-relative: the drive's current directory is the file's directory.
  char saved[MAX_PATH];
  GetCurrentDirectoryA(sizeof saved, saved);
  // With SUB as the current directory, a name such as "C:..\A.LOG" climbs one level and reaches
  // A.LOG.
  ASSERT_TRUE(SetCurrentDirectoryA((d / "SUB").c_str()));
  same.push_back(a.substr(0, 2) + "..\\A.LOG");
  same.push_back("..\\a.log");
  ASSERT_TRUE(CreateHardLinkA((d / "HARD.LOG").c_str(), a.c_str(), nullptr));
  same.push_back(d / "HARD.LOG");
#else
  // A hard link is a second directory entry for the same inode, while the symbolic link is
  // followed by stat; both end at the device and inode numbers of A.LOG.
  ASSERT_EQ(link(a.c_str(), (d / "HARD.LOG").c_str()), 0);
  ASSERT_EQ(symlink(a.c_str(), (d / "LINK.LOG").c_str()), 0);
  same.push_back(d / "HARD.LOG");
  same.push_back(d / "LINK.LOG");
  // Climbs out of the fresh directory and back in by its last component: for /tmp/dftAb12Cd this
  // is /tmp/dftAb12Cd/SUB/../../dftAb12Cd/A.LOG.
  same.push_back(d.path() + "/SUB/../../" + d.path().substr(d.path().rfind('/') + 1) + "/A.LOG");
#endif
  for (const std::string& name : same) {
    EXPECT_TRUE(ksvfile::SameFile(a.c_str(), name.c_str())) << name;
    EXPECT_TRUE(ksvfile::SameFile(name.c_str(), a.c_str())) << name;
  }
  // These fail for different reasons: B.LOG and the directories exist with another identity,
  // MISSING.LOG has none, and the empty name is turned away before the disk is asked.
  const std::vector<std::string> other = {d / "B.LOG", d / "MISSING.LOG", d / "SUB", d.path(), "",
                                          "NUL"};
  for (const std::string& name : other)
    EXPECT_FALSE(ksvfile::SameFile(a.c_str(), name.c_str())) << name;
#ifdef _WIN32
  // Must come before Dir's destructor, since Windows does not remove a directory that is the
  // current directory of a process.
  SetCurrentDirectoryA(saved);
#endif
}

struct KindCase {
  std::string name;
  FileKind kind;
};

TEST(DataFile, OnlyDiskFilesAreDataFiles) {
  Dir d;
  std::vector<KindCase> cases = {
      {d / "A.LOG", FileKind::kDisk},     {d / "MISSING.LOG", FileKind::kMissing},
      {d / "SUB", FileKind::kDirectory},  {"", FileKind::kMissing},
#ifdef _WIN32
      {"NUL", FileKind::kDevice},         {"AUX", FileKind::kDevice},
      {"aux", FileKind::kDevice},         {"CON", FileKind::kDevice},
      {"COM1", FileKind::kDevice},        {"LPT1.TXT", FileKind::kDevice},
      {d / "AUX.sdl", FileKind::kDevice}, {d / "nul.rul", FileKind::kDevice},
      {"\\\\.\\NUL", FileKind::kDevice},  {"//./COM1", FileKind::kDevice},
#else
      {"/dev/null", FileKind::kDevice},  {"/dev/tty", FileKind::kDevice},
      {d / "FIFO", FileKind::kDevice},
#endif
  };
#ifndef _WIN32
  // The table above holds just the name, so the pipe can be made here, before the loop. It has no
  // writer: a plain blocking open for reading would hang the test, which shows that KindOf decides
  // without opening it.
  ASSERT_EQ(mkfifo((d / "FIFO").c_str(), 0600), 0);
#endif
  for (const KindCase& c : cases) {
    EXPECT_EQ(ksvfile::KindOf(c.name.c_str()), c.kind) << c.name;
    // Starts as kDisk so that, for a refused name, the check below passes only if OpenDataFile
    // really stored the kind.
    FileKind kind = FileKind::kDisk;
    std::FILE* f = ksvfile::OpenDataFile(c.name.c_str(), &kind);
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(f != nullptr, c.kind == FileKind::kDisk) << c.name;
    if (f) {
      // Zero-filled and longer than the content: 5 bytes are read, and the 3 zero bytes left over
      // end the string for EXPECT_STREQ.
      char buf[8] = {};
      EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
      EXPECT_STREQ(buf, "first");
      std::fclose(f);
    }
  }
}

#ifdef _WIN32
// "\\.\X:\..." and "//./X:/..." open the disk file, so every check takes them for it; only the
// device namespace's own names (ports, pipes, volumes) are devices.
struct SpellingCase {
  std::string name;
  FileKind kind;
  bool sameAsA;
};

TEST(DataFile, DeviceNamespaceSpellingsOfADiskFileAreTheDiskFile) {
  Dir d;
  const std::string a = d / "A.LOG";
  std::string fwd = a;
  for (char& c : fwd)
    if (c == '\\') c = '/';
  // The prefix is dropped only before a letter, a colon, a separator and at least one more
  // character. For a file on drive C, "\\.\C:\dir\A.LOG" becomes "C:\dir\A.LOG", but "\\.\C:" has
  // nothing after the colon, keeps its prefix and counts as a device.
  const std::vector<SpellingCase> cases = {
      {"\\\\.\\" + a, FileKind::kDisk, true},
      {"//./" + fwd, FileKind::kDisk, true},
      {"\\\\./" + fwd, FileKind::kDisk, true},
      {"//.\\" + a, FileKind::kDisk, true},
      {"\\\\.\\" + Lower(a), FileKind::kDisk, true},
      {"\\\\.\\" + d.path() + "\\SUB\\..\\A.LOG", FileKind::kDisk, true},
      {"\\\\?\\" + a, FileKind::kDisk, true},
      {"\\\\.\\" + (d / "B.LOG"), FileKind::kDisk, false},
      {"\\\\.\\" + (d / "SUB"), FileKind::kDirectory, false},
      {"\\\\.\\" + (d / "MISSING.LOG"), FileKind::kMissing, false},
      {"\\\\.\\" + a.substr(0, 2), FileKind::kDevice, false},  // the volume itself
      {"\\\\.\\PIPE\\nothing", FileKind::kDevice, false},
      {"\\\\.\\COM1", FileKind::kDevice, false},
      {"//./NUL", FileKind::kDevice, false},
  };
  for (const SpellingCase& c : cases) {
    EXPECT_EQ(ksvfile::KindOf(c.name.c_str()), c.kind) << c.name;
    EXPECT_EQ(ksvfile::SameFile(c.name.c_str(), a.c_str()), c.sameAsA) << c.name;
    EXPECT_EQ(ksvfile::SameFile(a.c_str(), c.name.c_str()), c.sameAsA) << c.name;
    std::FILE* f = ksvfile::OpenDataFile(c.name.c_str());
    EXPECT_EQ(f != nullptr, c.kind == FileKind::kDisk) << c.name;
    if (f) std::fclose(f);
  }
  // Only the four prefix characters go; the forward slashes stay, so the result equals fwd and not
  // a.
  EXPECT_EQ(ksvfile::DiskName(("//./" + fwd).c_str()), fwd);
  EXPECT_EQ(ksvfile::DiskName("\\\\.\\COM1"), "\\\\.\\COM1");
}
#endif

// ---- the kernel's own files: a table of names a hostile user may give for either audit log
// or the store directory (other spellings, links, logs not yet made), and names that stay
// writable.

// The kernel's files beside Dir's: the active log AUDIT.LOG (the cascade log CASCADE.LOG is not
// there yet), a store directory STORE with store.ksv and a subdirectory, and a sibling STORE2.
class Tree : public Dir {
 public:
  // Dir's constructor has already run, so the root and SUB exist. STORE is listed before
  // STORE/LOCKS because a directory is not made without its parent.
  Tree() {
    for (const char* d : {"STORE", "STORE/LOCKS", "STORE2"}) MakeDir(d);
    Write("AUDIT.LOG", "kernel");
    Write("STORE/store.ksv", "kernel");
  }
  // Runs before Dir's destructor, which can remove the root only once these entries are gone.
  // LOCKS goes before STORE for the same reason, and removing LINKDIR takes away the link, not the
  // directory it points to.
  ~Tree() {
    for (const char* f : {"AUDIT.LOG", "STORE/store.ksv", "LINKDIR"}) std::remove(Path(f).c_str());
#ifdef _WIN32
    for (const char* d : {"STORE2", "STORE/LOCKS", "STORE"}) RemoveDirectoryA(Path(d).c_str());
#else
    for (const char* d : {"STORE2", "STORE/LOCKS", "STORE"}) rmdir(Path(d).c_str());
#endif
  }
  // A name under the tree, written with '/' and given with the platform's separator.
  std::string Path(const std::string& rel) const {
    std::string p = path();
    if (!rel.empty()) p += kSep + rel;
    for (char& c : p)
      if (c == '/') c = kSep;
    return p;
  }
  // CASCADE.LOG is named though Tree never creates it, so a match on it cannot rest on file
  // identity and must come from its directory and name.
  ksvfile::KernelFiles Files() const {
    return {Path("AUDIT.LOG"), Path("CASCADE.LOG"), Path("STORE")};
  }

 private:
  void MakeDir(const std::string& rel) const {
#ifdef _WIN32
    CreateDirectoryA(Path(rel).c_str(), nullptr);
#else
    mkdir(Path(rel).c_str(), 0700);
#endif
  }
};

// Only the Windows branches call this, hence maybe_unused for the other build.
[[maybe_unused]] std::string Forward(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// A name is refused on one of three grounds: it reaches a log's file, it has a log's name in the
// log's directory, or a directory on its path is the store. STORE/LOCKS/x.tmp does not exist, yet
// stepping up from it meets STORE/LOCKS and then STORE, which matches.
TEST(KernelFiles, EveryNameOfAnAuditLogOrOfTheStoreIsRefused) {
  Tree t;
  std::vector<std::string> refused = {
      t.Path("AUDIT.LOG"),          t.Path("SUB/../AUDIT.LOG"),         t.Path("./AUDIT.LOG"),
      t.Path("CASCADE.LOG"),  // not made yet: still the kernel's
      t.Path("SUB/../CASCADE.LOG"), t.Path("STORE/store.ksv"),          t.Path("STORE/new.file"),
      t.Path("STORE/LOCKS/x.tmp"),  t.Path("STORE/../STORE/store.ksv"), t.Path("STORE"),
  };
#ifdef _WIN32
  for (const char* rel : {"AUDIT.LOG", "CASCADE.LOG", "STORE/store.ksv"}) {
    refused.push_back(Lower(t.Path(rel)));
    refused.push_back(Forward(t.Path(rel)));
    refused.push_back("\\\\.\\" + t.Path(rel));
    refused.push_back("//./" + Forward(t.Path(rel)));
    refused.push_back("\\\\?\\" + t.Path(rel));
    refused.push_back("\\\\./" + Forward(t.Path(rel)));
  }
  ASSERT_TRUE(CreateHardLinkA(t.Path("HARD.LOG").c_str(), t.Path("AUDIT.LOG").c_str(), nullptr));
  refused.push_back(t.Path("HARD.LOG"));
  // Relative to the current directory.
  char saved[MAX_PATH];
  GetCurrentDirectoryA(sizeof saved, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(t.Path("SUB").c_str()));
  refused.push_back("..\\AUDIT.LOG");
  refused.push_back("..\\cascade.log");
  refused.push_back("..\\STORE\\store.ksv");
#else
  ASSERT_EQ(link(t.Path("AUDIT.LOG").c_str(), t.Path("HARD.LOG").c_str()), 0);
  ASSERT_EQ(symlink(t.Path("AUDIT.LOG").c_str(), t.Path("LINK.LOG").c_str()), 0);
  // LINKDIR/anything does not exist, but its parent LINKDIR is followed to STORE and has the same
  // identity.
  ASSERT_EQ(symlink(t.Path("STORE").c_str(), t.Path("LINKDIR").c_str()), 0);
  refused.push_back(t.Path("HARD.LOG"));
  refused.push_back(t.Path("LINK.LOG"));
  refused.push_back(t.Path("LINKDIR/store.ksv"));
  refused.push_back(t.Path("LINKDIR/anything"));
  refused.push_back(t.Path("SUB//..//AUDIT.LOG"));
#endif
  // These paths are absolute, so the change of current directory above does not shift them.
  const ksvfile::KernelFiles files = t.Files();
  for (const std::string& name : refused)
    EXPECT_TRUE(ksvfile::IsKernelFile(name.c_str(), files)) << name;

  // Near misses. STORE2 and STOREX begin with the store's name, which a test on text prefixes
  // would wrongly refuse; SUB/CASCADE.LOG has a log's name but lies in another directory.
  const std::vector<std::string> allowed = {
      t.Path("OTHER.LOG"),
      t.Path("AUDIT.LOG.BAK"),
      t.Path("SUB/AUDIT.LOG"),
      t.Path("SUB/CASCADE.LOG"),
      t.Path("STORE2/store.ksv"),
      t.Path("STOREX"),
      t.Path("AUDIT"),
      "",
  };
  for (const std::string& name : allowed)
    EXPECT_FALSE(ksvfile::IsKernelFile(name.c_str(), files)) << name;
  // Nothing named protects nothing.
  EXPECT_FALSE(ksvfile::IsKernelFile(t.Path("AUDIT.LOG").c_str(), ksvfile::KernelFiles{}));
#ifdef _WIN32
  SetCurrentDirectoryA(saved);
#endif
}

}  // namespace
