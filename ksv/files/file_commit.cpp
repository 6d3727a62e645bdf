/*
 * Replaces a file so that its name leads to either the old content or the complete new one. A
 * writer fills the file from CreateTemporary, may call StartWriteBack along the way, then calls
 * SyncStream, closes the stream and calls RenameOver. The sync has to precede the rename, or a
 * crash could leave the target's name on data that never reached the disk.
 */
#include "file_commit.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

namespace ksvfile {

std::string TemporaryName(const std::string& target) { return target + ".~wr"; }

#ifdef _WIN32

void WriteStep() {
  char dir[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("SUITE_WRITE_HOLD", dir, sizeof dir);
  if (n == 0 || n >= sizeof dir) return;
  const std::string step = std::string(dir, n) + "\\step";
  HANDLE h = CreateFileA(step.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  // Closed before the wait: the handle shares nothing, so while it is open nobody else could
  // delete the file and end the loop.
  CloseHandle(h);
  while (GetFileAttributesA(step.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(1);
}

bool SyncStream(std::FILE* f) {
  // ferror also catches an earlier failed write, which a later successful fflush would not report.
  if (!f || std::fflush(f) != 0 || std::ferror(f)) return false;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
}

void StartWriteBack(std::FILE* f) {
  if (f) std::fflush(f);
}

bool RenameOver(const std::string& temp, const std::string& target) {
  return MoveFileExA(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& name) {
  return DeleteFileA(name.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::FILE* CreateTemporary(const std::string& temp) {
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // From here the descriptor owns the handle, so a later failure closes fd alone.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "w+b");
  if (!f) _close(fd);
  return f;
}

#else  // POSIX

void WriteStep() {
  const char* dir = std::getenv("SUITE_WRITE_HOLD");
  if (!dir || !*dir) return;
  const std::string step = std::string(dir) + "/step";
  int fd = open(step.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  close(fd);
  while (access(step.c_str(), F_OK) == 0) usleep(1000);
}

bool SyncStream(std::FILE* f) {
  if (!f || std::fflush(f) != 0 || std::ferror(f)) return false;
  return fsync(fileno(f)) == 0;
}

void StartWriteBack(std::FILE* f) {
  if (!f || std::fflush(f) != 0) return;
#ifdef __linux__
  // Offset 0 with length 0 covers the whole file.
  sync_file_range(fileno(f), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool RenameOver(const std::string& temp, const std::string& target) {
  if (std::rename(temp.c_str(), target.c_str()) != 0) return false;
  // The rename is durable once the directory holding both names is flushed.
  std::size_t s = target.find_last_of('/');
  // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
  std::string dir = s == std::string::npos ? "." : s == 0 ? "/" : target.substr(0, s);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

bool RemoveFile(const std::string& name) { return unlink(name.c_str()) == 0 || errno == ENOENT; }

std::FILE* CreateTemporary(const std::string& temp) {
  int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "w+b");
  if (!f) close(fd);
  return f;
}

#endif

}  // namespace ksvfile
