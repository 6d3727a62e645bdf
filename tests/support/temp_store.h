// Shared pieces of the Windows tests: a fresh kernel store per test (a short directory on C:
// named in KSVROOT before the first kernel call, filled by ksvctl beside the test executable),
// temporary directories, and running programs.
#pragma once
#include <string>

namespace suite_test {

// The directory of the running executable.
std::string ExeDir();
// Starts a process with CreateProcessA. Under heavy load Wine now and then refuses to create a
// process at all; such a refusal is said on stderr and tried again a few times before it counts.
bool StartProcess(char* commandLine, bool inheritHandles, struct _STARTUPINFOA* si,
                  struct _PROCESS_INFORMATION* pi);
// Runs a command line and waits; its exit code (0xFFFFFFFF when it could not start). With
// output, the program's standard output and error are collected there; with input, the program
// reads those bytes as its standard input (an empty one at once reaches its end).
unsigned long RunWait(const std::string& commandLine, std::string* output = nullptr,
                      const std::string* input = nullptr);
// Removes a directory with everything in it.
void RemoveTree(const std::string& dir);
// Runs ksvctl (beside the test executable) on the store named in KSVROOT; its exit code.
unsigned long Ksvctl(const std::string& args);

// A fresh, empty store directory named in KSVROOT (nothing in it until ksvctl creates a store:
// the kernel is absent until then); removed with its files at the end.
class StoreDir {
 public:
  explicit StoreDir(const char* prefix = "kst");
  ~StoreDir();
  StoreDir(const StoreDir&) = delete;
  StoreDir& operator=(const StoreDir&) = delete;
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// A store made by ksvctl: the demo configuration (SYSADM logged on) or an empty store.
class TempStore : public StoreDir {
 public:
  explicit TempStore(bool demo = true);
  bool ok() const { return ok_; }
  unsigned long Ksvctl(const std::string& args) const { return suite_test::Ksvctl(args); }

 private:
  bool ok_ = false;
};

// A new empty directory under the temporary directory, removed with its files at the end.
class TempDir {
 public:
  explicit TempDir(const char* prefix = "tmp");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// A scratch directory beside the store directory ("<root>-<name>", removed with the store): no
// program writes into the store directory itself.
std::string ScratchDir(const StoreDir& store, const std::string& name);

}  // namespace suite_test
