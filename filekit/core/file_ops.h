// Export mode, import mode and unprotect over a list of files, directories and patterns: the
// splitting of the list, the walk over matches and directory trees, the Control-key
// interruption, the questions and findings, and the kernel calls of one file. Pure code: the
// file system, the kernel and the screen are reached through FileOpsPorts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace filekit {

enum class Operation { kExport, kImport, kUnprotect };

// The items of a dialog's list: lower-cased, trailing blanks stripped, split at blanks, tabs,
// line feeds and commas; each item at most 260 characters. lowerCase false keeps the case.
std::vector<std::string> SplitItems(const std::string& text, bool lowerCase = true);

// Whether a name found by a directory search matches the pattern by its long name, as the
// user wrote it: the search also matches the generated short names ("*d.txt" would find a file
// whose short name happens to end in "D.TXT"). "*.*" matches a name without a dot, as in DOS.
bool MatchesLongName(const std::string& pattern, const std::string& name);

// The path of an item as typed: a name or a relative path is the current directory, "\" and the
// item; an item with a drive or from the root is taken as written.
std::string ItemPath(const std::string& currentDirectory, const std::string& item);

// Whether an item names a directory by "." or ".." (or a bare drive, its current directory):
// such an item changes nothing, as the walk never enters "." or "..".
bool NamesDotEntry(const std::string& item);

// Deepest level below a named directory that the walk enters.
constexpr int kMaxTreeDepth = 64;

// A directory as the file system knows it, whatever name reached it: volume serial and file
// index.
struct DirectoryId {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const DirectoryId& o) const { return volume == o.volume && index == o.index; }
  bool operator<(const DirectoryId& o) const {
    return volume != o.volume ? volume < o.volume : index < o.index;
  }
};

struct FoundEntry {
  std::string name;  // the name as found (no directory part)
  bool directory = false;
  bool readOnly = false;
  bool link = false;  // a directory link (reparse point): entered only when named
};

// How a message is shown.
// kStopOkCancel: the stop icon with OK and Cancel (the empty-list message).
enum class Icon { kStop, kStopOkCancel, kExclamation, kInformation };

class FileOpsPorts {
 public:
  virtual ~FileOpsPorts() = default;
  // The current directory (drive and path; a backslash at the end only in a root).
  virtual std::string CurrentDirectory() = 0;
  // The identity of a directory (links followed); nullopt when it cannot be read.
  virtual std::optional<DirectoryId> IdentityOf(const std::string& directory) = 0;
  // Every entry matching the pattern (a full path, possibly with "*" and "?"), directories
  // included, in directory order; "." and ".." as the file system lists them.
  virtual std::vector<FoundEntry> Find(const std::string& pattern) = 0;
  virtual bool ControlHeld() = 0;
  // 2055 "Continue Current Operation ?" (Yes/No); fromControlKey: the question asked because
  // the Control key was held. True: go on.
  virtual bool AskContinue(bool fromControlKey) = 0;
  // The progress line ("" clears it); the shell pauses briefly after a non-empty one.
  virtual void Progress(const std::string& text) = 0;
  // A message in the program's text (OK only).
  virtual void Show(const std::string& text, Icon icon) = 0;
  // A message of the kernel library's catalogue with the path as argument (390, 391, 393).
  virtual void KernelMessage(std::uint16_t number, const std::string& path) = 0;
  // Kernel calls; each returns the kernel status (0 = success).
  virtual std::uint8_t GetFileLabel(const std::string& path, std::uint16_t& label) = 0;
  virtual std::uint8_t FileQuery(const std::string& path, std::uint32_t& rights) = 0;
  virtual std::uint8_t SetFileMode(const std::string& path, std::uint16_t mode) = 0;
  virtual std::uint8_t Unprotect(const std::string& path) = 0;
  virtual std::string StatusText(std::uint8_t status) = 0;
};

// Kernel library messages.
constexpr std::uint16_t kMsgLabelUnreadable = 390;
constexpr std::uint16_t kMsgModePrivilege = 391;
constexpr std::uint16_t kMsgExportRefused = 393;

enum class FileResult { kSuccess, kFailure, kCancel };

struct OperationResult {
  bool empty = false;      // no item: 1053 was shown, nothing processed
  bool many = false;       // more than one item or a pattern
  int modified = 0;        // files changed
  bool cancelled = false;  // ended by No to a question
};

// The whole run of one OK press. Shows 1053 for an empty list and 2057 at the end of a run of
// many files.
OperationResult ProcessFileList(Operation op, const std::string& text, FileOpsPorts& ports);

// One file (a full path), with the Control-key question, progress line and the operation.
FileResult ProcessOneFile(Operation op, const std::string& path, bool readOnly,
                          FileOpsPorts& ports);

}  // namespace filekit
