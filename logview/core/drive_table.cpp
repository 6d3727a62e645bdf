#include "drive_table.h"

#include <cstring>

#include "text_tools.h"

namespace logview {

namespace {
std::string Root(char drive) {
  if (drive == 0) return std::string();
  return std::string{drive, ':', '\\'};
}
using ksvlayout::text::UpperChar;
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}
}  // namespace

void DriveTable::Reset(bool forgetDrives) {
  currentDrive_ = 'C';
  currentDirectory_.clear();
  if (forgetDrives) drives_.clear();
}

std::string& DriveTable::DirectoryOf(char drive) {
  for (Drive& d : drives_)
    if (d.letter == drive) return d.directory;
  if (drives_.size() < kMaxDrives) {
    drives_.push_back({drive, Root(drive)});
    return drives_.back().directory;
  }
  spare_ = Root(drive);
  return spare_;
}

std::string DriveTable::MakeCurrent(char drive) {
  std::string dir = DirectoryOf(drive);
  currentDrive_ = drive;
  currentDirectory_ = dir;
  return dir;
}

std::string DriveTable::ResolveDirectory(const char* text, char& drive) {
  char out[kPathMax];
  std::size_t n = ResolveDirectory(text, std::strlen(text), drive, out);
  return std::string(out, n);
}

std::size_t DriveTable::ResolveDirectory(const char* text, std::size_t n, char& drive, char* out) {
  drive = currentDrive_;
  if (n == 0 || n >= 80) {
    std::size_t m =
        currentDirectory_.size() < kPathMax - 1 ? currentDirectory_.size() : kPathMax - 1;
    std::memcpy(out, currentDirectory_.data(), m);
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
    const std::string& dir = DirectoryOf(drive);
    len = dir.size() < 80 ? dir.size() : 80;
    std::memcpy(out, dir.data(), len);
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

std::string DriveTable::ChangeDirectory(const char* text) {
  char drive;
  std::string result = ResolveDirectory(text, drive);
  DirectoryOf(drive) = Cut(result, kDirectoryMax);
  if (currentDrive_ != 0 && drive == currentDrive_) currentDirectory_ = Cut(result, kDirectoryMax);
  return result;
}

std::string DriveTable::FullPath(const char* name) {
  char out[kPathMax];
  std::size_t n = FullPath(name, out);
  return std::string(out, n);
}

std::size_t DriveTable::FullPath(const char* name, char* out) {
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
    len = currentDirectory_.size() < 256 ? currentDirectory_.size() : 256;
    std::memcpy(out, currentDirectory_.data(), len);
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
