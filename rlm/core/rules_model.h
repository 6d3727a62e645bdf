// The rules-in-effect editors' model: the rule sets or the label read from the kernel, held as
// name patterns with their users and both rights masks, edited in the two editor dialogs and
// built back into the kernel's layouts on OK. Pure code: the shell reads and writes the kernel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "roster.h"
#include "rule_set.h"

namespace rlm {

// What one opening of an editor holds.
enum class ModelKind : std::uint8_t {
  kNewFile = 1,    // the new-file rules of an owner (4516)
  kLabel = 2,      // the label of a file, a directory's files or a list of files (4517, 4519, 4520)
  kDirectory = 3,  // the rules of a directory (4518)
};

// Which column of a user entry.
enum class RightsColumn : std::uint8_t { kPrivileged, kUser };

// One user entry of a pattern: at most one per user and pattern.
struct UserRights {
  std::uint32_t uuid = 0;
  std::uint16_t privMask = 0;
  std::uint16_t userMask = 0;
  std::uint16_t Mask(RightsColumn c) const {
    return c == RightsColumn::kPrivileged ? privMask : userMask;
  }
  void SetMask(RightsColumn c, std::uint16_t m) {
    (c == RightsColumn::kPrivileged ? privMask : userMask) = m;
  }
  bool operator==(const UserRights& o) const {
    return uuid == o.uuid && privMask == o.privMask && userMask == o.userMask;
  }
};

struct PatternRecord {
  std::string pattern;  // the name pattern, or the file path of a label
  std::vector<UserRights> users;
  UserRights* Find(std::uint32_t uuid);
  // The entry of uuid, added with both masks 0 when missing.
  UserRights& Entry(std::uint32_t uuid);
};

// Result of adding a typed pattern in the pattern list dialog.
struct AddPatternResult {
  bool valid = false;     // false: message 5025 with `text`
  bool added = false;     // false when it was listed already
  std::size_t index = 0;  // the pattern's index in the model
  std::string text;       // trimmed (invalid) or upper-cased (valid)
};

class RulesModel {
 public:
  explicit RulesModel(ModelKind kind = ModelKind::kNewFile) : kind_(kind) {}

  ModelKind kind() const { return kind_; }
  const std::vector<PatternRecord>& patterns() const { return patterns_; }
  std::vector<PatternRecord>& patterns() { return patterns_; }

  PatternRecord* Find(const std::string& pattern);
  // The record of pattern (exact name), appended without users when missing.
  PatternRecord& Pattern(const std::string& pattern);
  // Removes the record at index; false when there is none.
  bool RemovePattern(std::size_t index);

  // "&Add" of the pattern list: trim, check as a plain name, upper-case, add when new.
  AddPatternResult AddTyped(const std::string& typed);

  // Loading: every entry of a new-file or directory set becomes a pattern record; each user
  // record sets that column of the user's entry.
  void MergeRuleSet(const ksvlayout::RuleSet& set, RightsColumn column);
  // Loading a label: its rights records become the users of the one pattern, the path.
  void LoadLabel(const std::string& path, const ksvlayout::Label& label);

  // The set of one column: an entry per pattern holding the users with a nonzero mask in that
  // column, in descending UUID order; patterns left without such users are left out.
  ksvlayout::RuleSet BuildRuleSet(RightsColumn column) const;

 private:
  ModelKind kind_;
  std::vector<PatternRecord> patterns_;
};

// The label of a pattern's users: the capabilities area of `base` kept byte for byte, the
// rights records in descending UUID order, records whose two masks are 0 dropped.
ksvlayout::Label BuildLabel(const ksvlayout::Label& base, const std::vector<UserRights>& users);

// Encodes a rule set for the kernel. Fails (empty `out`) when it is longer than maxLength or
// cannot be encoded. `clear` is set when the set is empty (4 bytes): the clear call is used.
struct EncodedSet {
  bool ok = false;
  bool clear = false;
  std::vector<std::uint8_t> bytes;
};
EncodedSet EncodeForKernel(const ksvlayout::RuleSet& set, std::size_t maxLength);

// ---- the rights editor (dialog "Rules") ----

// The eight rights buttons, in control order (1671 to 1678).
enum class RightsButton : std::uint8_t {
  kNoRule,
  kNone,
  kAll,
  kRead,
  kReadWrite,
  kExecute,
  kReadExecute,
  kReadWriteExecute,
};
constexpr int kRightsButtonCount = 8;

// The button a mask shows: all of 0x007F "A&ll", else 0x000B, 0x0009, 0x0008, 0x0003, 0x0001,
// 0x0200, otherwise "N&o Rule".
RightsButton ButtonOfMask(std::uint16_t mask);
// The mask the buttons give: the level's bits, plus 0x8000 (machine lock), 0x4000 (config lock).
std::uint16_t MaskOfButtons(RightsButton level, bool machineLock, bool configLock);
constexpr std::uint16_t kMachineLock = 0x8000;
constexpr std::uint16_t kConfigLock = 0x4000;

// Which editor the rights dialog serves (its caption, help and writing differ).
enum class RightsTarget : std::uint8_t {
  kPattern,         // a pattern of new-file rules (4516) or of directory rules (4518)
  kFile,            // an existing file (4517)
  kDirectoryFiles,  // the files of a directory (4519)
  kMultipleFiles,   // the multiple file selection (4520)
};

// The facts that decide which column may be changed.
struct EditorFacts {
  bool administrator = false;
  bool ownerIsCurrentUser = false;  // new-file and directory rules
  bool fileOwner = false;           // a file: KsvFileQuery said the caller owns it
  bool fileQueryFailed = false;     // a file: KsvFileQuery failed
};
// The privileged column only by administrator class; the user column when the owner is the
// current user (patterns) or, for files, when the caller owns the file, the query failed, or
// the caller is of administrator class.
bool ColumnEditable(RightsTarget target, RightsColumn column, const EditorFacts& facts);
// The class button chosen on opening.
inline RightsColumn InitialColumn(const EditorFacts& f) {
  return f.administrator ? RightsColumn::kPrivileged : RightsColumn::kUser;
}

// A line of the users list: the name, a tab, the user rights text, a tab, the privileged
// rights text.
std::string UserLine(const Roster& roster, const UserRights& u);
// The caption of the rights dialog for the pattern or path.
std::string RightsCaption(RightsTarget target, const std::string& patternOrPath);

// The second list of the rights dialog: the users with entries, in the order shown.
class RightsList {
 public:
  RightsList() = default;
  explicit RightsList(std::vector<UserRights> users) : users_(std::move(users)) {}
  const std::vector<UserRights>& users() const { return users_; }
  std::size_t size() const { return users_.size(); }
  // "&Add ->": appends uuid with both masks 0; false when it is listed already.
  bool Add(std::uint32_t uuid);
  // "<-Re&move": drops the entry at index; false when there is none.
  bool Remove(std::size_t index);
  // Stores one column's mask of the entry at index; false when there is none.
  bool SetMask(std::size_t index, RightsColumn column, std::uint16_t mask);
  const UserRights* At(std::size_t index) const {
    return index < users_.size() ? &users_[index] : nullptr;
  }

 private:
  std::vector<UserRights> users_;
};

// Files of the multiple selection: a directory entry stands for its "\*.*", a bare drive
// ("C:") for "C:\*.*", anything else (a file or a pattern) for itself.
std::string SelectionSpec(const std::string& entry, bool isDirectory);

}  // namespace rlm
