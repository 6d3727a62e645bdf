#include "data_file.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ksvfile {

#ifdef _WIN32

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "\\.\", "//./" and their mixtures ("\\?\" too when question is true).
bool NamespacePrefix(const char* n, bool question) {
  return IsSeparator(n[0]) && IsSeparator(n[1]) && (n[2] == '.' || (question && n[2] == '?')) &&
         IsSeparator(n[3]);
}

// "\\.\X:\..." and "//./X:/..." (and the "\\?\" forms) name a file on drive X through the
// device namespace: CreateFile and fopen open the disk file, so every check reads them as the
// plain "X:\..." name. Other names are returned as given.
std::string DiskSpelling(const char* name) {
  if (!name) return std::string();
  if (!NamespacePrefix(name, true)) return name;
  const char* rest = name + 4;
  bool letter = (rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z');
  if (letter && rest[1] == ':' && IsSeparator(rest[2]) && rest[3] != '\0') return rest;
  return name;
}

// A reserved device name (AUX, CON, NUL, COM1, LPT1 ... with any extension, in any directory)
// resolves to "\\.\NAME"; so does a name given in the device namespace that is no drive path
// (a pipe, a port, a volume such as "\\.\C:"). Takes a name as DiskSpelling gives it.
bool IsDeviceName(const std::string& name) {
  if (NamespacePrefix(name.c_str(), false)) return true;
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return false;
  return NamespacePrefix(full, false);
}

// Opens without any access right (attributes only), so nothing is read from a device.
HANDLE OpenForQuery(const char* name) {
  return CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsDiskHandle(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Identity(const char* name, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = OpenForQuery(name);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok;
}

std::string FullName(const char* name) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return std::string();
  std::string s(full, n);
  for (char& c : s) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

std::string DiskName(const char* name) { return DiskSpelling(name); }

FileKind KindOf(const char* given) {
  if (!given || !*given) return FileKind::kMissing;
  const std::string spelled = DiskSpelling(given);
  const char* name = spelled.c_str();
  if (IsDeviceName(spelled)) return FileKind::kDevice;
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  HANDLE h = OpenForQuery(name);
  if (h == INVALID_HANDLE_VALUE) return FileKind::kMissing;
  FileKind kind = GetFileType(h) == FILE_TYPE_DISK ? FileKind::kDisk : FileKind::kDevice;
  CloseHandle(h);
  return kind;
}

std::FILE* OpenDataFile(const char* name, FileKind* kind) {
  FileKind k = KindOf(name);
  if (kind) *kind = k;
  if (k != FileKind::kDisk) return nullptr;
  std::FILE* f = std::fopen(DiskSpelling(name).c_str(), "rb");
  if (!f) {
    if (kind) *kind = FileKind::kMissing;
    return nullptr;
  }
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE || !IsDiskHandle(h)) {
    std::fclose(f);
    if (kind) *kind = FileKind::kDevice;
    return nullptr;
  }
  return f;
}

bool SameFile(const char* givenA, const char* givenB) {
  if (!givenA || !givenB || !*givenA || !*givenB) return false;
  const std::string spelledA = DiskSpelling(givenA), spelledB = DiskSpelling(givenB);
  if (IsDeviceName(spelledA) || IsDeviceName(spelledB)) return false;
  const char *a = spelledA.c_str(), *b = spelledB.c_str();
  BY_HANDLE_FILE_INFORMATION ia, ib;
  bool haveA = Identity(a, ia), haveB = Identity(b, ib);
  if (haveA && haveB)
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  // Without both identities (a name that does not exist, or one held open without sharing),
  // the resolved full names decide.
  if (GetFileAttributesA(a) == INVALID_FILE_ATTRIBUTES ||
      GetFileAttributesA(b) == INVALID_FILE_ATTRIBUTES)
    return false;
  std::string fa = FullName(a), fb = FullName(b);
  return !fa.empty() && fa == fb;
}

#else  // POSIX

std::string DiskName(const char* name) { return name ? name : ""; }

FileKind KindOf(const char* name) {
  if (!name || !*name) return FileKind::kMissing;
  struct stat st;
  if (stat(name, &st) != 0) return FileKind::kMissing;
  if (S_ISDIR(st.st_mode)) return FileKind::kDirectory;
  return S_ISREG(st.st_mode) ? FileKind::kDisk : FileKind::kDevice;
}

std::FILE* OpenDataFile(const char* name, FileKind* kind) {
  FileKind k = KindOf(name);
  if (kind) *kind = k;
  if (k != FileKind::kDisk) return nullptr;
  // Opened without waiting (a name replaced by a pipe in the meantime must not block), checked
  // once open, then read normally.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (kind) *kind = FileKind::kMissing;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    if (kind) *kind = FileKind::kDevice;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    if (kind) *kind = FileKind::kMissing;
  }
  return f;
}

bool SameFile(const char* a, const char* b) {
  if (!a || !b || !*a || !*b) return false;
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

#endif

const char* NotADataFileText(FileKind kind) {
  return kind == FileKind::kMissing     ? "no such file"
         : kind == FileKind::kDirectory ? "a directory, not a file"
                                        : "a device, not a disk file";
}

}  // namespace ksvfile
