// The kernel's own files: a table of names a hostile user may give for either audit log or the
// store directory (other spellings, links, logs not yet made), and names that stay writable.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const char kSep = '\\';
#else
const char kSep = '/';
#endif

// A directory with the active log AUDIT.LOG (the cascade log CASCADE.LOG is not there yet), a
// store directory STORE with store.ksv and a subdirectory, a sibling STORE2, and SUB.
class Tree {
 public:
  Tree() {
#ifdef _WIN32
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    root_ = std::string(base) + "kft" + std::to_string(GetCurrentProcessId());
#else
    char tmpl[] = "/tmp/kftXXXXXX";
    root_ = mkdtemp(tmpl);
#endif
    for (const char* d : {"", "STORE", "STORE/LOCKS", "STORE2", "SUB"}) MakeDir(d);
    Write("AUDIT.LOG");
    Write("STORE/store.ksv");
  }
  ~Tree() {
    for (const char* f : {"AUDIT.LOG", "HARD.LOG", "LINK.LOG", "STORE/store.ksv", "LINKDIR"})
      std::remove(Path(f).c_str());
#ifdef _WIN32
    for (const char* d : {"SUB", "STORE2", "STORE/LOCKS", "STORE", ""})
      RemoveDirectoryA(Path(d).c_str());
#else
    for (const char* d : {"SUB", "STORE2", "STORE/LOCKS", "STORE", ""}) rmdir(Path(d).c_str());
#endif
  }
  // A name under the tree, written with '/' and given with the platform's separator.
  std::string Path(const std::string& rel) const {
    std::string p = root_;
    if (!rel.empty()) p += kSep + rel;
    for (char& c : p)
      if (c == '/') c = kSep;
    return p;
  }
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
  void Write(const std::string& rel) const {
    std::FILE* f = std::fopen(Path(rel).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("kernel", f);
    std::fclose(f);
  }
  std::string root_;
};

[[maybe_unused]] std::string Forward(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

[[maybe_unused]] std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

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
  ASSERT_EQ(symlink(t.Path("STORE").c_str(), t.Path("LINKDIR").c_str()), 0);
  refused.push_back(t.Path("HARD.LOG"));
  refused.push_back(t.Path("LINK.LOG"));
  refused.push_back(t.Path("LINKDIR/store.ksv"));
  refused.push_back(t.Path("LINKDIR/anything"));
  refused.push_back(t.Path("SUB//..//AUDIT.LOG"));
#endif
  const ksvfile::KernelFiles files = t.Files();
  for (const std::string& name : refused)
    EXPECT_TRUE(ksvfile::IsKernelFile(name.c_str(), files)) << name;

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
