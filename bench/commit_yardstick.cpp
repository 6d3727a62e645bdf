// The native floor of the kernel benchmark's writes: the bytes a kernel write puts on disk,
// written at the same offsets with pwrite and flushed with fsync, on a copy of the file.
// Prints microseconds a write.
//   commit_yardstick rules FILE COUNT          FILE a store file of two copy regions: its first
//                                              copy, written alternately into either region
//   commit_yardstick labels LOG RECORD COUNT   RECORD's bytes appended to a copy of LOG, one
//                                              after another
// kernel_bench.exe --yardstick does the same writes under Wine (WriteFile + FlushFileBuffers).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool ReadAll(const std::string& path, std::vector<char>& bytes) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  close(fd);
  return n == 0;
}

bool WriteCopy(const std::string& path, const std::vector<char>& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

std::uint32_t Le32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  bool rules = argc == 4 && std::strcmp(argv[1], "rules") == 0;
  bool labels = argc == 5 && std::strcmp(argv[1], "labels") == 0;
  if (!rules && !labels) {
    std::fprintf(stderr, "usage: commit_yardstick rules FILE COUNT | labels LOG RECORD COUNT\n");
    return 2;
  }
  std::string file = argv[2];
  int count = std::atoi(argv[argc - 1]);
  std::vector<char> whole, bytes;
  if (!ReadAll(file, whole) || (labels && !ReadAll(argv[3], bytes))) {
    std::perror(file.c_str());
    return 1;
  }
  off_t region = static_cast<off_t>(whole.size() / 2), at = static_cast<off_t>(whole.size());
  if (rules) {
    // The copy: a 24-byte header whose length field (offset 8) counts what follows it.
    std::size_t n = whole.size() >= 24 ? 24 + Le32(whole.data() + 8) : 0;
    if (n == 0 || n > static_cast<std::size_t>(region)) {
      std::fprintf(stderr, "commit_yardstick: %s is not a file of two copy regions\n", argv[2]);
      return 1;
    }
    bytes.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::string target = file + ".yardstick";
  if (!WriteCopy(target, whole)) {
    std::perror(target.c_str());
    return 1;
  }
  int fd = open(target.c_str(), O_WRONLY);
  if (fd < 0) {
    std::perror(target.c_str());
    return 1;
  }
  fsync(fd);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    off_t offset = rules ? (i % 2 ? 0 : region) : at + static_cast<off_t>(i * bytes.size());
    if (pwrite(fd, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd) != 0) {
      std::perror(target.c_str());
      return 1;
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  close(fd);
  unlink(target.c_str());
  double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / (count > 0 ? count : 1);
  std::printf("%.1f\n", us);
  return 0;
}
