// Roster lists of the choosers, the text they give back, and user-list files.
#include "chooser_lists.h"

#include "rlm_messages.h"
#include "rule_text.h"
#include "text_tools.h"

namespace rlm {
namespace {

using ksvlayout::text::IsBlank;
using ksvlayout::text::Trim;

// A name as it goes into a list text: quoted when it holds a blank (and is not quoted yet).
std::string ListName(const std::string& name) {
  // The size test keeps a lone quote, whose front and back are the same character, from passing as
  // a quoted name.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name;
  return QuoteName(name);
}

// Applies the same tests as Engine::OwnerAllowed, so the owner lists offer no entry that check
// would refuse; change the two together.
bool OwnerCandidate(const RosterEntry& e) {
  if (e.name == kTextAdmin || e.name == kTextOwner) return false;
  return e.Loggable() || e.Group() || e.All();
}

}  // namespace

std::vector<std::string> RosterListItems(const std::vector<RosterEntry>& roster, ListMode mode,
                                         bool groups) {
  std::vector<std::string> items;
  for (const RosterEntry& e : roster) {
    if (mode != ListMode::kUsers && !OwnerCandidate(e)) continue;
    if (mode == ListMode::kSeveralOwners && !groups && (e.Group() || e.All())) continue;
    // The tab lets ItemName cut the Y/N column off again when the item comes back as a selection.
    if (mode == ListMode::kUsers || mode == ListMode::kOwners)
      items.push_back(e.name + "\t" + (e.Loggable() ? "Y" : "N"));
    else
      items.push_back(e.name);
  }
  // Added after the loop, so it comes last, has no Y/N column and is present even for an empty
  // roster.
  if (mode == ListMode::kOwners || mode == ListMode::kSeveralOwners)
    items.push_back(kTextAllOwners);
  return items;
}

std::string ItemName(const std::string& item) { return Trim(item.substr(0, item.find('\t'))); }

// Collects characters until a separator and flushes the name: (ANN,"BOB LEE" C) gives ANN, BOB LEE
// and C. Duplicates are kept.
std::vector<std::string> NamesInText(const std::string& text) {
  std::vector<std::string> names;
  std::string name;
  auto flush = [&] {
    if (!name.empty()) names.push_back(name);
    name.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      flush();
      std::size_t end = text.find('"', i + 1);
      std::string quoted =
          text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      if (!Trim(quoted).empty()) names.push_back(Trim(quoted));
      // An unclosed quote has already taken the rest of the text as one name, so nothing is left
      // to scan.
      if (end == std::string::npos) break;
      i = end;
    } else if (c == ',' || c == '(' || c == ')' || IsBlank(c)) {
      flush();
    } else {
      name += c;
    }
  }
  flush();
  return names;
}

Selection SelectionText(const std::vector<std::string>& selectedItems,
                        const std::string& listFile) {
  Selection s;
  std::string names;
  for (const std::string& item : selectedItems) {
    std::string name = ItemName(item);
    if (name.empty()) continue;
    std::string piece = (names.empty() ? "" : ",") + ListName(name);
    // The 2 stands for the parentheses: with 200 characters so far, a piece of 41 including its
    // comma just fits 243, one of 42 does not. The first name that does not fit ends the list,
    // even if a later one is shorter.
    if (names.size() + piece.size() + 2 > kSelectionMax) {
      s.truncated = true;
      break;
    }
    names += piece;
  }
  if (names.empty() && !listFile.empty()) {
    std::size_t cut = listFile.find_last_of(":\\/");
    std::string base = cut == std::string::npos ? listFile : listFile.substr(cut + 1);
    // Cuts at the first dot, so C:\LISTS\TEAM.OLD.SDL gives (TEAM).
    std::size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot);
    names = base;
  }
  s.text = "(" + names + ")";
  return s;
}

std::string SingleOwnerOfItem(const std::string& item) {
  std::string name = item;
  // The leading quote must go first, or the search below would stop at it and leave an empty name.
  if (!name.empty() && name[0] == '"') name.erase(0, 1);
  std::size_t end = name.find_first_of("\t\"");
  if (end != std::string::npos) name.erase(end);
  return name.substr(0, 8);
}

std::vector<std::string> SdlFileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    std::string line =
        bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Carriage returns and the other control bytes (a NUL would cut the name in the list box)
    // are dropped; the line ends stay, so no two lines are joined.
    std::string kept;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // dropped.
    for (char c : line)
      if ((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\t') kept += c;
    kept = Trim(kept.substr(0, kSdlLineMax));
    if (!kept.empty()) lines.push_back(kept);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

SdlText SdlFileText(const std::vector<std::string>& items) {
  SdlText t;
  std::size_t total = 0;
  for (const std::string& item : items) {
    std::string name = ItemName(item);
    if (name.empty()) continue;
    // Only the names count, not their line ends: 250 + 6 characters fit, 250 + 7 stop the list.
    if (total + name.size() > kSdlNamesMax) {
      t.truncated = true;
      break;
    }
    total += name.size();
    t.bytes += name + "\r\n";
  }
  return t;
}

}  // namespace rlm
