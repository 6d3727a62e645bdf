/*
 * Holds file rules as name patterns, each with a list of users and their two masks, and converts
 * them from and to the kernel's rule sets and labels. Rule sets are merged in one column at a
 * time, and BuildRuleSet takes one column out again for EncodeForKernel to check and encode.
 * Labels carry both columns at once and go through LoadLabel and BuildLabel. The remaining
 * functions serve the rights dialog: masks to buttons and back, editable columns, list lines and
 * captions. A mask of 0 means the user has no rule in that column.
 */
#include "rules_model.h"

#include <algorithm>
#include <cctype>

#include "rule_grammar.h"
#include "rule_text.h"
#include "text_tools.h"

namespace rlm {

using ksvlayout::Label;
using ksvlayout::LabelRecord;
using ksvlayout::RuleEntry;
using ksvlayout::RuleSet;
using ksvlayout::RuleUser;

UserRights* PatternRecord::Find(std::uint32_t uuid) {
  for (UserRights& u : users)
    if (u.uuid == uuid) return &u;
  return nullptr;
}

// The reference points into the vector, so it holds only until another user is added to or removed
// from this pattern.
UserRights& PatternRecord::Entry(std::uint32_t uuid) {
  if (UserRights* u = Find(uuid)) return *u;
  users.push_back(UserRights{uuid, 0, 0});
  return users.back();
}

PatternRecord* RulesModel::Find(const std::string& pattern) {
  for (PatternRecord& p : patterns_)
    if (p.pattern == pattern) return &p;
  return nullptr;
}

// As with Entry, adding or removing a pattern can invalidate the reference. Names are compared
// exactly, including case.
PatternRecord& RulesModel::Pattern(const std::string& pattern) {
  if (PatternRecord* p = Find(pattern)) return *p;
  patterns_.push_back(PatternRecord{pattern, {}});
  return patterns_.back();
}

bool RulesModel::RemovePattern(std::size_t index) {
  if (index >= patterns_.size()) return false;
  patterns_.erase(patterns_.begin() + std::ptrdiff_t(index));
  return true;
}

AddPatternResult RulesModel::AddTyped(const std::string& typed) {
  AddPatternResult r;
  r.text = ksvlayout::text::Trim(typed);
  // A pattern of new-file or directory rules is a plain name: no drive, no directory.
  if (r.text.empty() || CheckObjectName(r.text) != 1) return r;
  r.valid = true;
  // Upper-casing has to come before the search, or a*.txt would be listed beside an existing
  // A*.TXT. A duplicate returns valid with added false and the index of the existing record.
  r.text = ksvlayout::text::Upper(r.text);
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (patterns_[i].pattern == r.text) {
      r.index = i;
      return r;
    }
  }
  patterns_.push_back(PatternRecord{r.text, {}});
  r.added = true;
  r.index = patterns_.size() - 1;
  return r;
}

void RulesModel::MergeRuleSet(const RuleSet& set, RightsColumn column) {
  for (const RuleEntry& e : set.entries) {
    PatternRecord& p = Pattern(e.name);
    // Replaces the mask of this column and leaves the other alone, so merging a privileged set and
    // then a user set gives one entry per user with both masks. Users missing from the set keep
    // what they had.
    for (const RuleUser& u : e.users) p.Entry(u.uuid).SetMask(column, u.mask);
  }
}

void RulesModel::LoadLabel(const std::string& path, const Label& label) {
  PatternRecord& p = Pattern(path);
  for (const LabelRecord& r : label.records) {
    UserRights& u = p.Entry(r.uuid);
    u.privMask = r.privMask;
    u.userMask = r.userMask;
  }
}

RuleSet RulesModel::BuildRuleSet(RightsColumn column) const {
  RuleSet set;
  for (const PatternRecord& p : patterns_) {
    RuleEntry e;
    e.name = p.pattern;
    for (const UserRights& u : p.users)
      if (u.Mask(column)) e.users.push_back(RuleUser{u.uuid, u.Mask(column)});
    // An entry without users would be encoded for nothing, so a pattern whose masks in this column
    // are all 0 vanishes from the set.
    if (e.users.empty()) continue;
    std::stable_sort(e.users.begin(), e.users.end(),
                     [](const RuleUser& a, const RuleUser& b) { return a.uuid > b.uuid; });
    set.entries.push_back(std::move(e));
  }
  return set;
}

Label BuildLabel(const Label& base, const std::vector<UserRights>& users) {
  Label label;
  label.capabilities = base.capabilities;
  // A capabilities area under two bytes, as in a default-constructed label, is replaced by that of
  // an empty label.
  if (label.capabilities.size() < 2) label.capabilities = ksvlayout::EmptyLabel().capabilities;
  for (const UserRights& u : users)
    label.records.push_back(LabelRecord{u.uuid, u.privMask, u.userMask});
  ksvlayout::RebuildLabel(label);
  return label;
}

EncodedSet EncodeForKernel(const RuleSet& set, std::size_t maxLength) {
  EncodedSet r;
  // On either failure ok stays false and bytes is empty, so callers must test ok before looking at
  // clear.
  if (ksvlayout::RuleSetSize(set) > maxLength) return r;
  if (ksvlayout::WriteRuleSet(set, r.bytes) != ksvlayout::LayoutResult::kOk) {
    r.bytes.clear();
    return r;
  }
  r.ok = true;
  // Nothing beyond the header means no entries. This is still a success, but the caller has to
  // clear the rules instead of storing the bytes.
  r.clear = r.bytes.size() <= ksvlayout::kRuleSetHeaderSize;
  return r;
}

// Wider levels are tested before the narrower ones they contain: 0x000B also holds 0x0009 and
// 0x0008. Lock bits play no part, so 0x8009 shows read-execute. Bits that fit no level exactly are
// lost on the way back: 0x000A shows execute, for which MaskOfButtons gives 0x0008.
RightsButton ButtonOfMask(std::uint16_t mask) {
  // The first level whose bits the mask holds, in the order of the rights text.
  if ((mask & 0x007F) == 0x007F) return RightsButton::kAll;
  if ((mask & 0x000B) == 0x000B) return RightsButton::kReadWriteExecute;
  if ((mask & 0x0009) == 0x0009) return RightsButton::kReadExecute;
  if (mask & 0x0008) return RightsButton::kExecute;
  if ((mask & 0x0003) == 0x0003) return RightsButton::kReadWrite;
  if (mask & 0x0001) return RightsButton::kRead;
  if (mask & 0x0200) return RightsButton::kNone;
  return RightsButton::kNoRule;
}

std::uint16_t MaskOfButtons(RightsButton level, bool machineLock, bool configLock) {
  // Indexed by RightsButton, so the order must follow that enum: kReadExecute is 6 and gives
  // 0x0009, or 0x8009 with the machine lock.
  static constexpr std::uint16_t kLevels[kRightsButtonCount] = {0x0000, 0x0200, 0x007F, 0x0001,
                                                                0x0003, 0x0008, 0x0009, 0x000B};
  std::uint16_t m = kLevels[static_cast<int>(level)];
  if (machineLock) m |= kMachineLock;
  if (configLock) m |= kConfigLock;
  return m;
}

bool ColumnEditable(RightsTarget target, RightsColumn column, const EditorFacts& f) {
  if (column == RightsColumn::kPrivileged) return f.administrator;
  // Administrator class does not open the user column of a pattern, unlike that of a file.
  if (target == RightsTarget::kPattern) return f.ownerIsCurrentUser;
  return f.fileOwner || f.fileQueryFailed || f.administrator;
}

std::string UserLine(const Roster& roster, const UserRights& u) {
  const RosterEntry* e = roster.FindByUuid(u.uuid);
  // A UUID the roster does not know still gets a line, with dots for the name, so the entry can be
  // seen and removed.
  std::string name = e ? e->name : std::string("........");
  return name + "\t" + RightsToText(u.userMask) + "\t" + RightsToText(u.privMask);
}

std::string RightsCaption(RightsTarget target, const std::string& text) {
  switch (target) {
    case RightsTarget::kPattern:
      return "Rules for Files to be Created Matching " + text;
    case RightsTarget::kFile:
    case RightsTarget::kDirectoryFiles:
      return "Access rights to the File " + text;
    case RightsTarget::kMultipleFiles:
      return "Set Rules to Protect Multiple Files List.";
  }
  return {};
}

bool RightsList::Add(std::uint32_t uuid) {
  for (const UserRights& u : users_)
    if (u.uuid == uuid) return false;
  users_.push_back(UserRights{uuid, 0, 0});
  return true;
}

bool RightsList::Remove(std::size_t index) {
  if (index >= users_.size()) return false;
  users_.erase(users_.begin() + std::ptrdiff_t(index));
  return true;
}

bool RightsList::SetMask(std::size_t index, RightsColumn column, std::uint16_t mask) {
  if (index >= users_.size()) return false;
  users_[index].SetMask(column, mask);
  return true;
}

std::string SelectionSpec(const std::string& entry, bool isDirectory) {
  // The drive test comes first and ignores isDirectory, so D: gives D:\*.* either way. The cast is
  // needed because isalpha is undefined for negative char values.
  if (entry.size() == 2 && entry[1] == ':' && std::isalpha(static_cast<unsigned char>(entry[0])))
    return entry + "\\*.*";
  if (isDirectory) {
    if (!entry.empty() && entry.back() == '\\') return entry + "*.*";
    return entry + "\\*.*";
  }
  return entry;
}

}  // namespace rlm
