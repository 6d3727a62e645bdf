// Reading and committing the store's files (store_io.h): a whole file read, the atomic replace
// of a file and the commit of a two-copy store file.
#include <windows.h>

#include "store_io.h"
#include "store_writes.h"

namespace kstore {

bool ReadWholeFile(const std::string& path, Bytes& out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (64LL << 20);
  if (ok) {
    out.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    ok = out.empty() || (ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) &&
                         got == out.size());
  }
  CloseHandle(h);
  if (!ok) SetLastError(ERROR_READ_FAULT);  // there, but not readable
  return ok;
}

namespace store_internal {

// Writes all of data at offset (the current position when offset is negative); with a test
// hook active, in two halves with a point between them. The position is set first and the
// bytes written at it: under Wine a write given its offset (OVERLAPPED) costs a round trip to
// the server, a plain write at the position none.
bool WriteAll(HANDLE h, const Bytes& data, LONGLONG offset) {
  if (offset >= 0) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) return false;
  }
  auto put = [&](std::size_t from, std::size_t n) {
    if (n == 0) return true;
    DWORD done = 0;
    return WriteFile(h, data.data() + from, static_cast<DWORD>(n), &done, nullptr) && done == n;
  };
  if (!HookActive()) return put(0, data.size());
  std::size_t half = data.size() / 2;
  if (!put(0, half)) return false;
  FlushFileBuffers(h);
  if (CrashMidWrite()) TerminateProcess(GetCurrentProcess(), 99);
  TestPoint();
  return put(half, data.size() - half);
}

// Renames an open file (opened with DELETE access) over target.
static bool RenameOpenFile(HANDLE h, const std::string& target) {
  int n = MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, nullptr, 0);
  if (n <= 0) return false;
  std::vector<std::uint8_t> buf(sizeof(FILE_RENAME_INFO) +
                                sizeof(WCHAR) * static_cast<std::size_t>(n));
  auto* ri = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  ri->ReplaceIfExists = TRUE;
  ri->RootDirectory = nullptr;
  MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, ri->FileName, n);
  ri->FileNameLength = static_cast<DWORD>(sizeof(WCHAR) * static_cast<std::size_t>(n - 1));
  return SetFileInformationByHandle(h, FileRenameInfo, ri, static_cast<DWORD>(buf.size()));
}

// Flushes a directory, so that a rename or a deletion in it is on disk.
bool FlushDirectory(const std::string& dir) {
  HANDLE d = CreateFileA(dir.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (d == INVALID_HANDLE_VALUE) return false;
  bool ok = FlushFileBuffers(d);
  CloseHandle(d);
  return ok;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t s = path.find_last_of('\\');
  return s == std::string::npos ? std::string(".") : path.substr(0, s);
}

}  // namespace store_internal

using namespace store_internal;

bool WriteFileAtomic(const std::string& path, const Bytes& data) {
  std::string tmp = path + ".new";
  HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  TestPoint();
  bool ok = WriteAll(h, data, -1);
  TestPoint();
  ok = ok && FlushFileBuffers(h);
  TestPoint();
  bool renamed = ok && RenameOpenFile(h, path);
  CloseHandle(h);
  if (ok && !renamed)
    ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileA(tmp.c_str());
    return false;
  }
  TestPoint();
  FlushDirectory(DirectoryOf(path));
  TestPoint();
  return true;
}

bool CommitStoreFile(const std::string& path, const Bytes& container, CopyLayout& layout) {
  CopyCommit c = PlanCommit(layout, container);
  if (c.inPlace) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened for writing (read-only, gone) is not written.
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && static_cast<std::uint64_t>(size.QuadPart) == 2 * layout.region) {
      TestPoint();
      bool ok = WriteAll(h, c.bytes, static_cast<LONGLONG>(c.offset));
      TestPoint();
      ok = ok && FlushFileBuffers(h);
      CloseHandle(h);
      if (!ok) return false;
      TestPoint();
      layout = c.after;
      return true;
    }
    // Not the file the layout describes (changed behind the kernel's back): a new file.
    CloseHandle(h);
    c = PlanCommit(CopyLayout{}, container);
  }
  if (!WriteFileAtomic(path, c.bytes)) return false;
  layout = c.after;
  return true;
}

}  // namespace kstore
