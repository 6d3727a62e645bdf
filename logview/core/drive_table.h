// Drive and directory tracking of a conversion: the current directory of each drive seen, the
// current drive and the current directory.
//
// Resolving a directory text: texts that are empty or 80 characters or longer give the current
// directory. Otherwise the text is upper-cased and '/' counts as '\'; a leading letter and colon
// name the drive (else the current drive); the walk starts from that drive's directory, or from
// its root ("X:\") when the text then begins with '\'; each '\'-separated part is applied in
// turn: an empty part and "." do nothing, ".." removes the last part (a drive left without its
// root backslash gets it back), any other part is appended after a '\'. Trailing blanks are
// removed from the result.
#pragma once

#include <cstddef>
#include <string>

namespace logview {

class DriveTable {
 public:
  static constexpr std::size_t kMaxDrives = 50;
  static constexpr std::size_t kDirectoryMax = 59;  // characters kept of a stored directory
  // Room for any result: a directory (at most 59, or the current one) grown by a text of under
  // 80 characters, then a file name of at most 159.
  static constexpr std::size_t kPathMax = 512;
  // Full paths of recent file names are kept while the table does not change, up to this many
  // names, each of a path shorter than kCachedPathMax (a longer one is built every time).
  static constexpr std::size_t kCachedPaths = 8;
  static constexpr std::size_t kCachedPathMax = 128;
  static constexpr std::size_t kCachedNameMax = 160;

  // Back to the start of a session: current drive C, current directory empty; with
  // forgetDrives the table is emptied too.
  void Reset(bool forgetDrives);

  char currentDrive() const { return currentDrive_; }
  std::string currentDirectory() const {
    return std::string(currentDirectory_.text, currentDirectory_.length);
  }

  // Makes the drive current (its directory becomes the current directory) and gives that
  // directory. An unknown drive is added with its root directory.
  std::string MakeCurrent(char drive);
  // The same into out (kPathMax bytes, NUL-terminated); gives the length.
  std::size_t MakeCurrent(char drive, char* out);

  // Resolves a directory text; drive gets the drive it names.
  std::string ResolveDirectory(const char* text, char& drive);
  // The same into out (kPathMax bytes, NUL-terminated); gives the length.
  std::size_t ResolveDirectory(const char* text, std::size_t length, char& drive, char* out);

  // A change of directory: resolves text, stores the result as its drive's directory and, when
  // that drive is the current one, as the current directory. Gives the result.
  std::string ChangeDirectory(const char* text);
  // The same into out (kPathMax bytes, NUL-terminated); gives the length.
  std::size_t ChangeDirectory(const char* text, char* out);

  // The full path of a file name: its directory part resolved (the current directory when it
  // has none) and the name appended after a '\'.
  std::string FullPath(const char* name);
  // The same into out (kPathMax bytes, NUL-terminated); gives the length.
  std::size_t FullPath(const char* name, char* out);

 private:
  // A stored directory: at most kDirectoryMax characters.
  struct Directory {
    char text[kDirectoryMax + 1] = {};
    std::size_t length = 0;
    void Assign(const char* s, std::size_t n);
  };
  struct Drive {
    char letter;
    Directory directory;
  };
  struct CachedPath {
    unsigned generation = 0;  // the table's generation it was built in; 0 for none
    std::size_t nameLength = 0, pathLength = 0;
    char name[kCachedNameMax];
    char path[kCachedPathMax];
  };

  Directory& DirectoryOf(char drive);
  static void SetRoot(Directory& d, char drive);
  std::size_t BuildFullPath(const char* name, char* out);
  // Every change of the table starts a new generation, which drops the cached paths.
  void Changed() { ++generation_; }

  Drive drives_[kMaxDrives];
  std::size_t driveCount_ = 0;
  Directory spare_;  // stands for a drive the full table cannot take
  char currentDrive_ = 'C';
  Directory currentDirectory_;
  unsigned generation_ = 1;
  CachedPath cache_[kCachedPaths];
  std::size_t nextCached_ = 0;
};

}  // namespace logview
