#include "system_ops_ports.h"

#include <windows.h>

#include <set>

#include "byte_io.h"
#include "ksv.h"

namespace filekit {

std::string SystemOpsPorts::CurrentDirectory() {
  char dir[MAX_PATH] = "";
  DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  if (n == 0 || n >= sizeof dir) return std::string();
  return dir;
}

std::optional<DirectoryId> SystemOpsPorts::IdentityOf(const std::string& directory) {
  // Opened for no access, links followed: the identity of the directory itself.
  HANDLE h =
      CreateFileA(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  DirectoryId id;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return id;
}

std::vector<FoundEntry> SystemOpsPorts::Find(const std::string& pattern) {
  std::vector<FoundEntry> out;
  std::set<std::string> seen;
  std::size_t cut = pattern.find_last_of("\\/:");
  std::string namePattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  bool wildcard = namePattern.find_first_of("*?") != std::string::npos;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    // A pattern matches by the long name only; each entry is taken once.
    if (wildcard && !MatchesLongName(namePattern, d.cFileName)) continue;
    if (!seen.insert(d.cFileName).second) continue;
    FoundEntry e;
    e.name = d.cFileName;
    e.directory = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.readOnly = (d.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    e.link = e.directory && (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    out.push_back(e);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  return out;
}

std::uint8_t SystemOpsPorts::GetFileLabel(const std::string& path, std::uint16_t& label) {
  return KSV_STATUS(::GetFileLabel(path.c_str(), &label));
}

std::uint8_t SystemOpsPorts::FileQuery(const std::string& path, std::uint32_t& rights) {
  std::uint8_t block[8] = {};
  std::uint8_t st = KSV_STATUS(KsvFileQuery(path.c_str(), block));
  rights = ksvlayout::Get32(block);
  return st;
}

std::uint8_t SystemOpsPorts::SetFileMode(const std::string& path, std::uint16_t mode) {
  return KSV_STATUS(KsvSetFileMode(path.c_str(), mode));
}

std::uint8_t SystemOpsPorts::Unprotect(const std::string& path) {
  return KSV_STATUS(KsvUnprotect(path.c_str()));
}

std::string SystemOpsPorts::StatusText(std::uint8_t status) {
  char text[256] = "";
  KsvStatusText(0, status, text, 255);
  return text;
}

}  // namespace filekit
