// The yardstick of the kernel benchmark's writes: a native durable atomic commit of a file's
// bytes, as a careful program on this machine does it without the kernel or Wine: write a new
// file, flush it, rename it over the old one, flush the directory. Prints microseconds a commit.
//
//   commit_yardstick FILE COUNT     commits FILE's bytes COUNT times as FILE.yardstick
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: commit_yardstick FILE COUNT\n");
    return 2;
  }
  std::string file = argv[1];
  int count = std::atoi(argv[2]);
  std::vector<char> bytes;
  {
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) {
      std::perror(file.c_str());
      return 1;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    close(fd);
  }
  std::string dir = file.substr(0, file.find_last_of('/'));
  std::string target = file + ".yardstick", tmp = target + ".new";
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), target.c_str()) != 0) {
      std::perror(tmp.c_str());
      return 1;
    }
    int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (d < 0 || fsync(d) != 0) {
      std::perror(dir.c_str());
      return 1;
    }
    close(d);
  }
  auto t1 = std::chrono::steady_clock::now();
  unlink(target.c_str());
  double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / (count > 0 ? count : 1);
  std::printf("%.1f\n", us);
  return 0;
}
