/*
 * Builds the lists behind group editing, plans moves between them and writes the outcome into
 * users' Group Id Records. Slot indices link the steps: the list functions split slots in two, and
 * PlanMove picks which selected ones may change sides. CheckGroupEdit fills and checks a working
 * copy of the group, and UpdateGroupMembers follows once that group is stored. ApplyMembership
 * works from the other side, changing several groups in one user.
 */
#include "groups.h"

#include <algorithm>

#include "ucf_bytes.h"

namespace ucf {

std::string GroupEditorLine(const ConfigImage& image, int slot) {
  const Slot& s = image.slots[slot];
  return TrimTrailingSpaces(s.Pid()) + "\t- " + TrimTrailingSpaces(s.Sid()) + "\t" +
         std::to_string(slot);
}

std::string MembershipLine(const ConfigImage& image, int slot) {
  const Slot& s = image.slots[slot];
  return FormatUuid(s.Uuid()) + "\t- " + TrimTrailingSpaces(s.Pid()) + "\t" + std::to_string(slot);
}

uint32_t UuidOfMembershipLine(const std::string& line) {
  uint32_t v = 0;
  size_t i = 0;
  // Nine digits give at most 999999999, which is below bit 30, so the value can neither overflow
  // nor touch the group bit.
  for (; i < line.size() && i < 9 && line[i] >= '0' && line[i] <= '9'; ++i)
    v = v * 10 + static_cast<uint32_t>(line[i] - '0');
  return i == 0 ? 0 : (v | lay::kUuidGroupBit);
}

void GroupEditorLists(const ConfigImage& image, uint32_t groupUuid, bool editing,
                      std::vector<int>& users, std::vector<int>& members) {
  users.clear();
  members.clear();
  for (int i = 0; i < image.SlotCount(); ++i) {
    const Slot& s = image.slots[i];
    // This is the top byte of the little-endian UUID; 0x40 there is bit 30, so groups are left
    // out.
    if (i == kGuestSlot || !s.InUse() || s.user()[lay::kUserUuidOffset + 3] >= 0x40) continue;
    // For a new group every listed user lands in `users`, whatever its record holds.
    if (editing && HoldsGroup(s, groupUuid, image.GroupsPerUser()))
      members.push_back(i);
    else
      users.push_back(i);
  }
}

void MembershipLists(const ConfigImage& image, const Slot& user, std::vector<int>& groups,
                     std::vector<int>& members) {
  groups.clear();
  members.clear();
  for (int i = 0; i < image.SlotCount(); ++i) {
    const Slot& s = image.slots[i];
    if (!s.InUse() || !s.IsGroup()) continue;
    if (HoldsGroup(user, s.Uuid(), image.GroupsPerUser()))
      members.push_back(i);
    else
      groups.push_back(i);
  }
}

bool GroupRecordFull(const Slot& slot, int g) {
  int n = std::min(g, static_cast<int>(lay::kGroupEntriesMax));
  // Looks only at the last usable entry, which takes the record as filled from the front. With no
  // usable entries the record counts as full.
  return n <= 0 || slot.GroupEntry(n - 1) != 0;
}

MovePlan PlanMove(const ConfigImage& image, const std::vector<int>& selected, int destCount,
                  int limit, bool checkFull) {
  MovePlan plan;
  if (selected.empty()) {
    plan.refusal = Msg::NothingToMove;
    return plan;
  }
  size_t take = std::min<size_t>(selected.size(), 255);
  if (limit >= 0) {
    // With limit 16, 14 lines present and 5 selected, room is 2, so two are taken and notAll is
    // set. Testing destCount first keeps a negative difference from becoming a huge size_t.
    size_t room = destCount >= limit ? 0 : static_cast<size_t>(limit - destCount);
    if (room < take) {
      take = room;
      plan.notAll = true;
    }
  }
  for (size_t k = 0; k < take; ++k) {
    int slot = selected[k];
    if (checkFull && slot >= 0 && slot < image.SlotCount() &&
        GroupRecordFull(image.slots[slot], image.GroupsPerUser())) {
      plan.notAll = true;
      continue;
    }
    plan.moved.push_back(slot);
  }
  return plan;
}

RuleResult CheckGroupEdit(const ConfigImage& image, const std::string& name,
                          const std::string& idText, const Slot& unedited, int selected,
                          bool listsTouched, Archive* archive,
                          const std::function<bool()>& askReplace, Slot& working) {
  // `working` is filled before the rules run, so it is altered even when a rule then refuses the
  // edit.
  working.Set(lay::kFlagWordInUse, true);
  working.Set(lay::kFlagWordModified, true);
  const std::string trimmedName = TrimTrailingSpaces(name);
  working.SetPid(trimmedName.substr(0, 8));
  const std::string trimmedId = TrimTrailingSpaces(idText);
  // Starts from the stored UUID, which stays for the comparison below if the text is empty, too
  // long or not all digits. ReadUuidText gives the actual verdict on the text later.
  uint32_t uuid = unedited.Uuid();
  if (!trimmedId.empty()) {
    uint32_t v = 0;
    bool digits = trimmedId.size() <= 9;
    for (char c : trimmedId) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (digits) uuid = v | lay::kUuidGroupBit;
  }
  working.SetUuid(uuid);
  // Compares stored forms, not typed text, so leading zeros in the ID or trailing blanks in the
  // name are no change.
  const bool changed = selected < 0 || listsTouched || working.Pid() != unedited.Pid() ||
                       working.Uuid() != unedited.Uuid();
  if (!changed) return {};
  RuleResult r = CheckGroupName(image, trimmedName, selected);
  if (!r.ok()) return r;
  r = ReadUuidText(trimmedId, true, uuid);
  if (!r.ok()) return r;
  working.SetUuid(uuid);
  r = CheckUuidUnique(image, uuid, selected, Field::GroupId);
  if (!r.ok()) return r;
  // Comes after the other rules, so the archive is consulted only for an edit that passed them. A
  // new name with the same ID does not reach it.
  if (archive && (selected < 0 || uuid != unedited.Uuid())) {
    r = ApplyArchiveRules(*archive, uuid, working.Pid(), true, askReplace);
    if (!r.ok()) return r;
  }
  return {};
}

void UpdateGroupMembers(ConfigImage& image, uint32_t groupUuid, const std::vector<int>& members,
                        bool editing) {
  const int g = image.GroupsPerUser();
  for (int i = 0; i < image.SlotCount(); ++i) {
    Slot& s = image.slots[i];
    if (i == kGuestSlot || !s.InUse() || s.IsGroup()) continue;
    bool member = std::find(members.begin(), members.end(), i) != members.end();
    bool changed = false;
    if (member) {
      // Only Added counts as a change, so a user who already holds the group or has no room is not
      // marked modified.
      changed = AddGroup(s, groupUuid, g) == GroupAddResult::Added;
    } else if (editing) {
      changed = RemoveGroup(s, groupUuid, g);
    }
    if (changed) s.Set(lay::kFlagWordModified, true);
  }
}

void ApplyMembership(Slot& user, const std::vector<uint32_t>& groups,
                     const std::vector<uint32_t>& members, int g) {
  // Removals come first to make room: a full record that swaps one group for another could not
  // take the new one otherwise.
  for (uint32_t u : groups) RemoveGroup(user, u, g);
  for (uint32_t u : members) {
    if (!HoldsGroup(user, u, g)) AddGroup(user, u, g);
  }
}

}  // namespace ucf
