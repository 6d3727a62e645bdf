// The model of the group editor and of the membership dialog: their list lines, the moves
// between two lists, and what OK does to the group and to the users' Group Id Records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive.h"
#include "config_image.h"
#include "identifiers.h"
#include "ucf_messages.h"

namespace ucf {

// Group editor lines: "%s\t- %s\t%d" with a user's PID, SID and slot index.
std::string GroupEditorLine(const ConfigImage& image, int slot);
// Membership dialog lines: the group's ID (9 digits, class bit removed), "\t- ", its name, a tab
// and its slot index.
std::string MembershipLine(const ConfigImage& image, int slot);
// The UUID a membership line names: its leading digits with bit 30; 0 when there are none.
uint32_t UuidOfMembershipLine(const std::string& line);

// The users of the group editor's two lists: members (when editing an existing group and the
// user holds the group's UUID) and the others; every user slot in use except the guest.
void GroupEditorLists(const ConfigImage& image, uint32_t groupUuid, bool editing,
                      std::vector<int>& users, std::vector<int>& members);
// The groups of the membership dialog's lists, by what the user's working copy holds.
void MembershipLists(const ConfigImage& image, const Slot& user, std::vector<int>& groups,
                     std::vector<int>& members);

// A move between two lists: which of the selected lines (slot indices, in list order) move.
struct MovePlan {
  std::vector<int> moved;
  bool notAll = false;
  Msg refusal = Msg::None;  // "No Users/Groups selected to Add/Remove." when nothing selected
};
// `limit` < 0: none (removals, the group editor); else the destination holds at most `limit`
// lines (`destCount` now). `checkFull`: users whose Group Id Record is full do not move.
MovePlan PlanMove(const ConfigImage& image, const std::vector<int>& selected, int destCount,
                  int limit, bool checkFull);
bool GroupRecordFull(const Slot& slot, int g);

// The group editor's OK: the group's name and ID from the fields and their rules (for a new
// group, or when the name, the ID or the member lists changed). `uuid` gets the stored UUID.
RuleResult CheckGroupEdit(const ConfigImage& image, const std::string& name,
                          const std::string& idText, const Slot& unedited, int selected,
                          bool listsTouched, Archive* archive,
                          const std::function<bool()>& askReplace, Slot& working);
// After the group is stored: members get its UUID (unless held or full); when editing, every
// other user loses it. Slots whose record changed become modified.
void UpdateGroupMembers(ConfigImage& image, uint32_t groupUuid, const std::vector<int>& members,
                        bool editing);
// The membership dialog's OK: the record holds exactly the member groups.
void ApplyMembership(Slot& user, const std::vector<uint32_t>& groups,
                     const std::vector<uint32_t>& members, int g);

}  // namespace ucf
