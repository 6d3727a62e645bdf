#include "kernel_files.h"

#include <cstdlib>

#include "data_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace ksvfile {

namespace {

#ifdef _WIN32
constexpr bool kFoldCase = true;
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string FullPath(const std::string& name) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return std::string();
  return std::string(full, n);
}
#else
constexpr bool kFoldCase = false;
bool IsSeparator(char c) { return c == '/'; }

std::string FullPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return std::string();
  return std::string(cwd) + "/" + name;
}
#endif

// The directory holding a full name ("X:\" and "/" for names in a root), and the name in it.
bool Split(const std::string& full, std::string& directory, std::string& base) {
  std::size_t end = full.size();
  while (end > 1 && IsSeparator(full[end - 1])) --end;
  std::size_t s = end;
  while (s > 0 && !IsSeparator(full[s - 1])) --s;
  if (s == 0 || s == end) return false;
  base = full.substr(s, end - s);
  std::size_t d = s - 1;
  while (d > 0 && IsSeparator(full[d - 1])) --d;
  directory = full.substr(0, d);
  if (directory.empty() || directory.back() == ':') directory += full[s - 1];
  return true;
}

bool EqualNames(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (kFoldCase) {
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    }
    if (x != y) return false;
  }
  return true;
}

// NAME is the file LOG names, or would take its place: the same file, or the same name in the
// same directory.
bool SameEntry(const std::string& full, const std::string& log) {
  if (log.empty()) return false;
  if (SameFile(full.c_str(), log.c_str())) return true;
  std::string logFull = FullPath(DiskName(log.c_str()));
  std::string dir, base, logDir, logBase;
  if (!Split(full, dir, base) || !Split(logFull, logDir, logBase)) return false;
  return EqualNames(base, logBase) && SameFile(dir.c_str(), logDir.c_str());
}

// NAME lies in the directory DIR or below it (each directory on its path compared as a file).
bool Within(const std::string& full, const std::string& dir) {
  if (dir.empty()) return false;
  std::string rest = full, up, base;
  if (SameFile(rest.c_str(), dir.c_str())) return true;
  while (Split(rest, up, base)) {
    if (SameFile(up.c_str(), dir.c_str())) return true;
    if (up == rest) break;
    rest = up;
  }
  return false;
}

}  // namespace

std::string KernelStoreDirectory() {
#ifdef _WIN32
  // The process's own environment (a test sets KSVROOT at run time), as the kernel reads it.
  char buf[1024];
  DWORD n = GetEnvironmentVariableA("KSVROOT", buf, sizeof buf);
  std::string root = n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
  if (root.empty()) {
    root = "C:\\KSV";
  } else if (root[0] == '/') {
    for (char& c : root)
      if (c == '/') c = '\\';
    root = "Z:" + root;
  }
#else
  const char* value = std::getenv("KSVROOT");
  std::string root = value ? value : "";
#endif
  while (root.size() > 3 && IsSeparator(root.back())) root.pop_back();
  return root;
}

bool IsKernelFile(const char* name, const KernelFiles& files) {
  if (!name || !*name) return false;
  std::string full = FullPath(DiskName(name));
  if (full.empty()) return false;
  return SameEntry(full, files.activeLog) || SameEntry(full, files.cascadeLog) ||
         Within(full, files.storeDirectory);
}

}  // namespace ksvfile
