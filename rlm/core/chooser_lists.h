// The roster lists of the choosers ("User List Selection", "Rule Owner List Selection",
// "Owners of Rule Set"), the names they give back, and user-list files (".sdl"). Pure code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "roster.h"

namespace rlm {

constexpr std::uint16_t kMsgCannotInsertList = 4087;
constexpr std::uint16_t kMsgSelectionTruncated = 5117;
constexpr std::uint16_t kMsgSdlListTruncated = 5127;

// Longest text a chooser gives back, and longest list of names a user-list file holds.
constexpr std::size_t kSelectionMax = 243;
constexpr std::size_t kSdlNamesMax = 256;
constexpr std::size_t kSdlLineMax = 99;

enum class ListMode {
  kUsers,          // "User List Selection": every entry, with Y/N
  kOwners,         // "Rule Owner List Selection": owners, with Y/N, then "ALLOWNRS"
  kOneOwner,       // "Owners of Rule Set", one owner
  kSeveralOwners,  // "Owners of Rule Set", several: owners and "ALLOWNRS"
};

// The items of a chooser's list, in roster order. `groups`: "ALL" and the groups are listed in
// kSeveralOwners mode (the privileged new-file retrieval only).
std::vector<std::string> RosterListItems(const std::vector<RosterEntry>& roster, ListMode mode,
                                         bool groups = false);

// The name of a list item: the text up to a tab, trimmed of blanks.
std::string ItemName(const std::string& item);

// Names written in a text, separated by ",", "(", ")" or blanks; a quoted name is kept whole
// (without its quotes).
std::vector<std::string> NamesInText(const std::string& text);

struct Selection {
  std::string text;        // "(" names ")"
  bool truncated = false;  // names left out to stay within kSelectionMax (message 5117)
};
// The chooser's answer: the names of the selected items, quoted when they hold a blank,
// joined by ",", in parentheses. With no names and a user-list file loaded, the file's name
// without path and extension in parentheses.
Selection SelectionText(const std::vector<std::string>& selectedItems, const std::string& listFile);

// "Owners of Rule Set", one owner: a leading quote and anything from a tab or closing quote
// on removed; at most 8 characters.
std::string SingleOwnerOfItem(const std::string& item);

// The lines of a user-list file: CR LF or LF ends a line, each kept to kSdlLineMax
// characters, empty lines skipped.
std::vector<std::string> SdlFileLines(const std::string& bytes);

struct SdlText {
  std::string bytes;       // one name a line, CR LF after each
  bool truncated = false;  // stopped before kSdlNamesMax characters of names (message 5127)
};
SdlText SdlFileText(const std::vector<std::string>& items);

}  // namespace rlm
