#include "drive_table.h"

#include <cstring>

#include "text_tools.h"

namespace logview {

namespace {
using ksvlayout::text::UpperChar;
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

void DriveTable::Directory::Assign(const char* s, std::size_t n) {
  if (n > kDirectoryMax) n = kDirectoryMax;
  std::memmove(text, s, n);
  text[n] = 0;
  length = n;
}

void DriveTable::SetRoot(Directory& d, char drive) {
  if (drive == 0) {
    d.Assign("", 0);
    return;
  }
  const char root[3] = {drive, ':', '\\'};
  d.Assign(root, 3);
}

void DriveTable::Reset(bool forgetDrives) {
  currentDrive_ = 'C';
  currentDirectory_.Assign("", 0);
  if (forgetDrives) driveCount_ = 0;
  Changed();
}

DriveTable::Directory& DriveTable::DirectoryOf(char drive) {
  for (std::size_t i = 0; i < driveCount_; ++i)
    if (drives_[i].letter == drive) return drives_[i].directory;
  Changed();
  if (driveCount_ < kMaxDrives) {
    Drive& d = drives_[driveCount_++];
    d.letter = drive;
    SetRoot(d.directory, drive);
    return d.directory;
  }
  SetRoot(spare_, drive);
  return spare_;
}

std::size_t DriveTable::MakeCurrent(char drive, char* out) {
  const Directory& dir = DirectoryOf(drive);
  std::memcpy(out, dir.text, dir.length + 1);
  currentDrive_ = drive;
  currentDirectory_.Assign(dir.text, dir.length);
  Changed();
  return dir.length;
}

std::string DriveTable::MakeCurrent(char drive) {
  char out[kPathMax];
  std::size_t n = MakeCurrent(drive, out);
  return std::string(out, n);
}

std::string DriveTable::ResolveDirectory(const char* text, char& drive) {
  char out[kPathMax];
  std::size_t n = ResolveDirectory(text, std::strlen(text), drive, out);
  return std::string(out, n);
}

std::size_t DriveTable::ResolveDirectory(const char* text, std::size_t n, char& drive, char* out) {
  drive = currentDrive_;
  if (n == 0 || n >= 80) {
    std::size_t m = currentDirectory_.length;
    std::memcpy(out, currentDirectory_.text, m);
    out[m] = 0;
    return m;
  }
  char s[80];
  for (std::size_t k = 0; k < n; ++k) s[k] = text[k] == '/' ? '\\' : UpperChar(text[k]);
  std::size_t i = 0;
  if (n >= 2 && IsLetter(s[0]) && s[1] == ':') {
    drive = s[0];
    i = 2;
  }
  // The walk starts from the drive's root or its directory (at most 59 characters); each part
  // adds at most its own length and a backslash, so the path stays under 60 + 2 * 80.
  std::size_t len = 0;
  if (i < n && s[i] == '\\') {
    if (drive) {
      out[0] = drive;
      out[1] = ':';
      out[2] = '\\';
      len = 3;
    }
  } else {
    const Directory& dir = DirectoryOf(drive);
    len = dir.length;
    std::memcpy(out, dir.text, len);
  }
  while (i <= n) {
    std::size_t j = i;
    while (j < n && s[j] != '\\') ++j;
    const char* part = s + i;
    std::size_t partLength = j - i;
    i = j + 1;
    if (partLength == 0 || (partLength == 1 && part[0] == '.')) continue;
    if (partLength == 2 && part[0] == '.' && part[1] == '.') {
      std::size_t k = len;
      while (k > 0 && out[k - 1] != '\\') --k;
      if (k > 0) len = k - 1;
      if (len == 2 && out[1] == ':') out[len++] = '\\';
      continue;
    }
    if (len == 0 || out[len - 1] != '\\') out[len++] = '\\';
    std::memcpy(out + len, part, partLength);
    len += partLength;
  }
  while (len > 0 && out[len - 1] == ' ') --len;
  out[len] = 0;
  return len;
}

std::size_t DriveTable::ChangeDirectory(const char* text, char* out) {
  char drive;
  std::size_t n = ResolveDirectory(text, std::strlen(text), drive, out);
  DirectoryOf(drive).Assign(out, n);
  if (currentDrive_ != 0 && drive == currentDrive_) currentDirectory_.Assign(out, n);
  Changed();
  return n;
}

std::string DriveTable::ChangeDirectory(const char* text) {
  char out[kPathMax];
  std::size_t n = ChangeDirectory(text, out);
  return std::string(out, n);
}

std::string DriveTable::FullPath(const char* name) {
  char out[kPathMax];
  std::size_t n = FullPath(name, out);
  return std::string(out, n);
}

std::size_t DriveTable::FullPath(const char* name, char* out) {
  const std::size_t nameLength = std::strlen(name);
  for (const CachedPath& c : cache_) {
    if (c.generation == generation_ && c.nameLength == nameLength &&
        std::memcmp(c.name, name, nameLength) == 0) {
      std::memcpy(out, c.path, c.pathLength + 1);
      return c.pathLength;
    }
  }
  std::size_t n = BuildFullPath(name, out);
  if (nameLength < kCachedNameMax && n < kCachedPathMax) {
    CachedPath& c = cache_[nextCached_];
    nextCached_ = (nextCached_ + 1) % kCachedPaths;
    c.generation = generation_;  // after the build, which may have added a drive
    c.nameLength = nameLength;
    c.pathLength = n;
    std::memcpy(c.name, name, nameLength);
    std::memcpy(c.path, out, n + 1);
  }
  return n;
}

std::size_t DriveTable::BuildFullPath(const char* name, char* out) {
  const char* sep = nullptr;
  const char* end = name;
  for (; *end; ++end)
    if (*end == '\\' || *end == '/' || *end == ':') sep = end;
  const char* base = name;
  std::size_t len;
  if (sep) {
    char drive;
    len = ResolveDirectory(name, static_cast<std::size_t>(sep - name) + 1, drive, out);
    base = sep + 1;
  } else {
    len = currentDirectory_.length;
    std::memcpy(out, currentDirectory_.text, len);
  }
  if (len == 0 || out[len - 1] != '\\') out[len++] = '\\';
  std::size_t baseLength = static_cast<std::size_t>(end - base);
  if (baseLength > kPathMax - 1 - len) baseLength = kPathMax - 1 - len;
  std::memcpy(out + len, base, baseLength);
  len += baseLength;
  out[len] = 0;
  return len;
}

}  // namespace logview
