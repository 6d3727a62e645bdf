// The user list and the user editor's model: which slots each list shows, the list lines, the
// search, Add and Remove, the editor's enabling rules, its fields, its change test and the
// placement of a stored user or group in the slot array. The dialogs only move text between
// their controls and these functions.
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

// The five lists (the ids of their radio buttons).
constexpr int kListEnabled = 1001, kListDisabled = 1002, kListGroups = 1003, kListOfficer = 1004,
              kListGuest = 1005;

// The slots a list shows, in slot order.
std::vector<int> SlotsOfList(const ConfigImage& image, int list);
// "%-8s\t%-16s\t%u": PID and SID without trailing blanks, padded, then the slot index.
std::string ListLineText(const ConfigImage& image, int slot);
// The slot index after the last tab of a line; -1 when there is none.
int SlotOfLine(const std::string& line);
// The list a slot belongs to.
int ListOfSlot(const ConfigImage& image, int slot);
// The list shown after a load: Logon Enabled, or Security Officer when no ordinary logon-enabled
// user exists.
int InitialList(const ConfigImage& image);
// The column heading of a list.
const char* ListHeading(int list);

// Add: the refusal of a full list (Msg::None when a new slot may be added) and the new slot.
Msg AddRefusal(const ConfigImage& image, int list);
Slot NewSlotTemplate(int list);

// The search: the first slot from `start` (the selected line's slot, or 0) to N - 1 and then
// from 0 up to `start` whose PID (or SID) begins with `text`, exactly; -1 when none.
int SearchSlot(const ConfigImage& image, const std::string& text, bool bySid, int start);

// Which controls of the user editor are enabled when it opens.
struct EditorEnabling {
  bool logon = true;       // 913
  bool flags = true;       // 913-915 (false disables all three)
  bool admin = true;       // 4010
  bool guestOnly = false;  // only 913, OK, Cancel and Help (913 takes the focus)
  bool locked = false;     // 905-919 disabled, OK takes the focus
};
EditorEnabling EditorEnables(const ConfigImage& image, int list, const Slot& unedited,
                             int sessionSlot);

// The editor's fields as typed.
struct UserFields {
  std::string pid, sid, uuid, password;
  bool logon = false, sidRequired = false, projectRequired = false, admin = false;
};
UserFields FieldsOfSlot(const Slot& slot);
// Reads the fields into the working copy (the password into the access record; kind 1 with a
// password, 2 when the field is empty and the kind was 1). Fields are read as typed; the
// identifier rules check them afterwards.
void ReadUserFields(Slot& working, const UserFields& fields, int list);

// The change test: identity (PID, SID, class byte, flag bits 0-2 and 4-6, UUID) and any change
// (identity, default password, a token that does not hold the user, or the Group Id Record).
bool IdentityChanged(const Slot& unedited, const Slot& working);
bool EditChanged(const Slot& unedited, const Slot& working, bool tokenNotCurrent);

// The identifier rules at OK for a user (the guest excepted), with the archive rules when the
// UUID differs from the unedited one. `askReplace` answers the archive's replace question.
RuleResult CheckUserEdit(const ConfigImage& image, const Slot& working, const Slot& unedited,
                         const UserFields& fields, int selected, Archive* archive,
                         const std::function<bool()>& askReplace, uint32_t& uuid);

// The questions and refusals of StoreSlot.
class StoreNotices {
 public:
  virtual ~StoreNotices() = default;
  // "Since you have enabled Logon..." (toEnabled) or "...disabled Logon..."; true for OK.
  virtual bool ConfirmMove(bool toEnabled) = 0;
  virtual void Refuse(Msg msg) = 0;
};

enum class LineChange { None, Added, Replaced, Removed };
struct StoreOutcome {
  bool stored = false;
  int slot = -1;                       // where it was stored
  LineChange line = LineChange::None;  // what happens to the list on screen
};
// Places the working copy into the slot array (new when `selected` is -1). `unedited` takes the
// working copy when an existing slot is overwritten in place.
StoreOutcome StoreSlot(ConfigImage& image, int list, int selected, Slot& unedited, Slot working,
                       StoreNotices& notices);

// Remove: the question and the removal.
std::string RemoveQuestion(const ConfigImage& image, int slot, int list);
void RemoveSlot(ConfigImage& image, int slot);

// "L - %u, NL - %u" when the last trace-settings text was "vexmod" in any case.
bool IsCountsWord(const std::string& text);
std::string CountsText(const ConfigImage& image);

}  // namespace ucf
