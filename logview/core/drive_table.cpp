#include "drive_table.h"

#include <cstring>

namespace logview {

namespace {
std::string Root(char drive) {
    if (drive == 0) return std::string();
    return std::string{drive, ':', '\\'};
}
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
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

std::string &DriveTable::DirectoryOf(char drive) {
    for (Drive &d : drives_)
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

std::string DriveTable::ResolveDirectory(const char *text, char &drive) {
    std::size_t n = std::strlen(text);
    drive = currentDrive_;
    if (n == 0 || n >= 80) return currentDirectory_;
    std::string s(text, n);
    for (char &c : s) c = c == '/' ? '\\' : Upper(c);
    std::size_t i = 0;
    if (n >= 2 && IsLetter(s[0]) && s[1] == ':') {
        drive = s[0];
        i = 2;
    }
    std::string path = i < n && s[i] == '\\' ? Root(drive) : DirectoryOf(drive);
    while (i <= n) {
        std::size_t j = s.find('\\', i);
        if (j == std::string::npos) j = n;
        std::string part = s.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            std::size_t k = path.rfind('\\');
            if (k != std::string::npos) path.resize(k);
            if (path.size() == 2 && path[1] == ':') path += '\\';
            continue;
        }
        if (path.empty() || path.back() != '\\') path += '\\';
        path += part;
    }
    while (!path.empty() && path.back() == ' ') path.pop_back();
    return path;
}

std::string DriveTable::ChangeDirectory(const char *text) {
    char drive;
    std::string result = ResolveDirectory(text, drive);
    DirectoryOf(drive) = Cut(result, kDirectoryMax);
    if (currentDrive_ != 0 && drive == currentDrive_) currentDirectory_ = Cut(result, kDirectoryMax);
    return result;
}

std::string DriveTable::FullPath(const char *name) {
    const char *sep = nullptr;
    for (const char *p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') sep = p;
    std::string dir;
    const char *base = name;
    if (sep) {
        std::string part(name, static_cast<std::size_t>(sep - name) + 1);
        char drive;
        dir = ResolveDirectory(part.c_str(), drive);
        base = sep + 1;
    } else {
        dir = currentDirectory_;
    }
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    dir += base;
    return dir;
}

}  // namespace logview
