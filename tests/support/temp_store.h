// A fresh kernel store for one Windows test: a short directory on C: named in KSVROOT before
// the first kernel call, made by ksvctl (beside the test executable), removed afterwards.
#pragma once
#include <string>

namespace suite_test {

class TempStore {
 public:
  // demo: the demo configuration (SYSADM logged on); else an empty store.
  explicit TempStore(bool demo = true);
  ~TempStore();
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  bool ok() const { return ok_; }
  const std::string& root() const { return root_; }
  // Runs ksvctl with the arguments on this store; its exit code.
  unsigned long Ksvctl(const std::string& args) const;

 private:
  std::string root_;
  bool ok_ = false;
};

// The directory of the running executable.
std::string ExeDir();
// Runs a command line and waits; its exit code (0xFFFFFFFF when it could not start).
unsigned long RunWait(const std::string& commandLine);
// A scratch directory under the store's temporary area, created; removed with its files by
// the destructor of the TempStore (it lives inside the store directory).
std::string ScratchDir(const TempStore& store, const std::string& name);

}  // namespace suite_test
