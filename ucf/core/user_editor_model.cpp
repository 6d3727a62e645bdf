/*
 * Turns the slot array of a ConfigImage into the lists on screen and puts an edited user or group
 * back into it. SlotOfLine leads from a line to its slot, FieldsOfSlot fills the fields,
 * ReadUserFields moves them into a working copy, CheckUserEdit applies the rules and StoreSlot
 * places the copy. ReadUserFields has to come before CheckUserEdit, which takes the PID for the
 * archive from the working copy. The shared state is the image; StoreSlot and RemoveSlot must keep
 * loggableCount and nonLoggableCount in step with the slots, because the limit checks rely on
 * them.
 */
#include "user_editor_model.h"

#include <algorithm>
#include <cstdio>

#include "text_tools.h"
#include "ucf_bytes.h"

namespace ucf {

namespace {

bool IsOrdinary(int i) { return i != kOfficerSlot && i != kGuestSlot; }

std::string PadTo(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

uint8_t FlagByte(const Slot& s) { return s.user()[lay::kUserFlagsOffset]; }

}  // namespace

std::vector<int> SlotsOfList(const ConfigImage& image, int list) {
  std::vector<int> out;
  if (list == kListOfficer) {
    if (image.SlotCount() > kOfficerSlot) out.push_back(kOfficerSlot);
    return out;
  }
  if (list == kListGuest) {
    if (image.SlotCount() > kGuestSlot) out.push_back(kGuestSlot);
    return out;
  }
  for (int i = 1; i < image.SlotCount(); ++i) {
    // The officer and the guest have lists of their own and are passed over here, so their logon
    // flag cannot bring them into the enabled or disabled list.
    if (!IsOrdinary(i)) continue;
    const Slot& s = image.slots[i];
    if (!s.InUse()) continue;
    SlotKind kind = s.Kind();
    if (list == kListGroups && kind == SlotKind::Group) out.push_back(i);
    if (kind == SlotKind::User) {
      if (list == kListEnabled && s.LogonEnabled()) out.push_back(i);
      if (list == kListDisabled && !s.LogonEnabled()) out.push_back(i);
    }
  }
  return out;
}

std::string ListLineText(const ConfigImage& image, int slot) {
  const Slot& s = image.slots[slot];
  return PadTo(TrimTrailingSpaces(s.Pid()), 8) + "\t" + PadTo(TrimTrailingSpaces(s.Sid()), 16) +
         "\t" + std::to_string(slot);
}

int SlotOfLine(const std::string& line) {
  size_t tab = line.rfind('\t');
  if (tab == std::string::npos || tab + 1 >= line.size()) return -1;
  int v = 0;
  for (size_t i = tab + 1; i < line.size(); ++i) {
    // The guard runs before the multiplication, so v is at most 100000 there and the result at
    // most 1000009, which fits an int. A last column of 12 gives 12, and 1x gives -1.
    if (line[i] < '0' || line[i] > '9' || v > 100000) return -1;
    v = v * 10 + (line[i] - '0');
  }
  return v;
}

int ListOfSlot(const ConfigImage& image, int slot) {
  const Slot& s = image.slots[slot];
  // The top byte of the UUID is tested first, so a group is reported as a group whatever its slot
  // number or logon flag.
  if (s.user()[lay::kUserUuidOffset + 3] >= 0x40) return kListGroups;
  if (slot == kOfficerSlot) return kListOfficer;
  if (slot == kGuestSlot) return kListGuest;
  return s.LogonEnabled() ? kListEnabled : kListDisabled;
}

int InitialList(const ConfigImage& image) {
  return SlotsOfList(image, kListEnabled).empty() ? kListOfficer : kListEnabled;
}

const char* ListHeading(int list) {
  return list == kListGroups ? "Group ID" : "Primary ID              Secondary ID";
}

Msg AddRefusal(const ConfigImage& image, int list) {
  if (list == kListEnabled && image.loggableCount >= image.Loggable()) return Msg::LoggableFull;
  if ((list == kListDisabled || list == kListGroups) &&
      image.nonLoggableCount >= image.NonLoggableLimit())
    return Msg::NonLoggableFull;
  return Msg::None;
}

Slot NewSlotTemplate(int list) {
  Slot s;
  if (list == kListGroups) {
    s.user()[lay::kUserUuidOffset + 3] = 0x40;
  } else {
    s.SetClassCode(2);
    if (list == kListEnabled) s.Set(lay::kFlagWordLogon, true);
  }
  s.SetAccess(lay::kAccessKeep);
  return s;
}

int SearchSlot(const ConfigImage& image, const std::string& text, bool bySid, int start) {
  const int n = image.SlotCount();
  if (text.empty() || n == 0) return -1;
  if (start < 0 || start >= n) start = 0;
  for (int k = 0; k < n; ++k) {
    // The modulo wraps the scan: with 80 slots and start 78 the order is 78, 79, 0, 1 and so on to
    // 77, each slot once.
    int i = (start + k) % n;
    const Slot& s = image.slots[i];
    if (!s.InUse()) continue;
    std::string field = bySid ? s.Sid() : s.Pid();
    if (field.compare(0, text.size(), text) == 0 && field.size() >= text.size()) return i;
  }
  return -1;
}

EditorEnabling EditorEnables(const ConfigImage& image, int list, const Slot& unedited,
                             int sessionSlot) {
  EditorEnabling e;
  const bool lFull = image.loggableCount >= image.Loggable();
  const bool nlFull = image.nonLoggableCount >= image.NonLoggableLimit();
  // Changing the logon box moves a user between the two counted classes, so it is disabled when
  // the other class is full: an enabled user needs non-loggable room to be switched off, a
  // disabled one needs loggable room to be switched on.
  if (list == kListOfficer || (list == kListEnabled && nlFull) || (list == kListDisabled && lFull))
    e.logon = false;
  if (list != kListGuest && !unedited.LogonEnabled() && lFull) e.flags = false;
  if (list == kListOfficer || list == kListGuest) e.admin = false;
  if (list == kListGuest) e.guestOnly = true;
  if (list == kListOfficer && sessionSlot != kOfficerSlot) e.locked = true;
  return e;
}

UserFields FieldsOfSlot(const Slot& slot) {
  UserFields f;
  f.pid = TrimTrailingSpaces(slot.Pid());
  f.sid = TrimTrailingSpaces(slot.Sid());
  f.uuid = FormatUuid(slot.Uuid());
  f.password = slot.AccessKind() == lay::kAccessSet ? slot.DefaultPassword() : std::string();
  f.logon = slot.LogonEnabled();
  f.sidRequired = slot.Has(lay::kFlagWordSidRequired);
  f.projectRequired = slot.Has(lay::kFlagWordProjectId);
  // Class codes 3 and 4 both show as admin, while ReadUserFields writes only 3 or 2, and only for
  // the enabled and disabled lists. The class code of an officer, guest or group is not touched
  // there.
  f.admin = slot.ClassCode() == 3 || slot.ClassCode() == 4;
  return f;
}

void ReadUserFields(Slot& working, const UserFields& fields, int list) {
  working.SetPid(TrimTrailingSpaces(fields.pid.substr(0, 8)));
  working.SetSid(TrimTrailingSpaces(fields.sid.substr(0, 16)));
  uint32_t value = 0;
  // At most nine characters are taken, so the largest value, 999999999, fits in 32 bits. An empty
  // text or a non-digit, as in 12a, leaves the UUID of the working copy as it was; CheckUserEdit
  // judges the full text later.
  std::string digits = fields.uuid.substr(0, 9);
  bool ok = !digits.empty();
  for (char c : digits) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (ok) working.SetUuid(value);
  std::string password = TrimTrailingSpaces(fields.password.substr(0, lay::kAccessPasswordMax));
  if (!password.empty()) {
    working.SetAccess(lay::kAccessSet, password);
  } else if (working.AccessKind() == lay::kAccessSet) {
    working.SetAccess(lay::kAccessKeep);
  }
  working.Set(lay::kFlagWordLogon, fields.logon);
  working.Set(lay::kFlagWordSidRequired, fields.sidRequired);
  working.Set(lay::kFlagWordProjectId, fields.projectRequired);
  if (list == kListEnabled || list == kListDisabled) working.SetClassCode(fields.admin ? 3 : 2);
}

bool IdentityChanged(const Slot& a, const Slot& b) {
  // The mask leaves out bits 3 and 7 of the flag byte, so a difference in those alone is no edit:
  // 0x81 and 0x01 compare equal.
  return a.Pid() != b.Pid() || a.Sid() != b.Sid() || a.ClassByte() != b.ClassByte() ||
         (FlagByte(a) & 0x77) != (FlagByte(b) & 0x77) || a.Uuid() != b.Uuid();
}

bool EditChanged(const Slot& unedited, const Slot& working, bool tokenNotCurrent) {
  if (IdentityChanged(unedited, working) || tokenNotCurrent) return true;
  if (unedited.DefaultPassword() != working.DefaultPassword()) return true;
  return !std::equal(unedited.groups(), unedited.groups() + lay::kGroupRecordMax, working.groups());
}

RuleResult CheckUserEdit(const ConfigImage& image, const Slot& working, const Slot& unedited,
                         const UserFields& fields, int selected, Archive* archive,
                         const std::function<bool()>& askReplace, uint32_t& uuid) {
  // Set at once, so that the caller has a value even when the PID or SID rule ends the check
  // before ReadUuidText. The archive rules come last, so the replace question is put only for an
  // edit that passed the other rules.
  uuid = working.Uuid();
  RuleResult r = CheckUserPid(image, fields.pid, selected);
  if (!r.ok()) return r;
  r = CheckSid(fields.sid);
  if (!r.ok()) return r;
  r = ReadUuidText(fields.uuid, false, uuid);
  if (!r.ok()) return r;
  r = CheckUuidUnique(image, uuid, selected, Field::Uuid);
  if (!r.ok()) return r;
  if (archive && (selected < 0 || uuid != unedited.Uuid())) {
    r = ApplyArchiveRules(*archive, uuid, working.Pid(), false, askReplace);
    if (!r.ok()) return r;
  }
  return {};
}

StoreOutcome StoreSlot(ConfigImage& image, int list, int selected, Slot& unedited, Slot working,
                       StoreNotices& notices) {
  StoreOutcome out;
  working.Set(lay::kFlagWordInUse, true);
  working.Set(lay::kFlagWordModified, true);
  const bool group = working.IsGroup();
  const bool enabled = !group && working.LogonEnabled();

  if (selected < 0) {
    int index;
    if (enabled) {
      if (list != kListEnabled && !notices.ConfirmMove(true)) return out;
      // Room in the count and a free slot are separate conditions, and lacking either gives the
      // same refusal. With a count of 10 and a limit of 10, no slot is allocated at all.
      index = image.loggableCount < image.Loggable() ? AllocateLineupSlot(image) : -1;
      if (index < 0) {
        notices.Refuse(Msg::NoLineupSlots);
        return out;
      }
      ++image.loggableCount;
    } else {
      if (!group && list != kListDisabled && !notices.ConfirmMove(false)) return out;
      index = image.nonLoggableCount < image.NonLoggableLimit() ? AllocateBenchSlot(image) : -1;
      if (index < 0) {
        notices.Refuse(Msg::NoBenchSlots);
        return out;
      }
      ++image.nonLoggableCount;
    }
    image.slots[index] = working;
    out.stored = true;
    out.slot = index;
    // The screen gains a line only if the new slot belongs to the list shown. A user added from
    // the disabled list with logon switched on is stored, but that list stays as it is.
    out.line = ListOfSlot(image, index) == list ? LineChange::Added : LineChange::None;
    return out;
  }

  Slot& current = image.slots[selected];
  if (list == kListOfficer || list == kListGuest || list == kListGroups ||
      current.LogonEnabled() == working.LogonEnabled()) {
    current = working;
    unedited = working;
    out.stored = true;
    out.slot = selected;
    out.line = LineChange::Replaced;
    return out;
  }

  if (!notices.ConfirmMove(enabled)) return out;
  const bool room = enabled ? image.loggableCount < image.Loggable()
                            : image.nonLoggableCount < image.NonLoggableLimit();
  // The contents are saved before the slot is freed, because current refers to the freed element
  // itself and a failed allocation has to put them back. The counts change only after an
  // allocation succeeds, so a refusal leaves them correct.
  Slot old = current;
  FreeSlot(image, selected);
  int index = room ? (enabled ? AllocateLineupSlot(image) : AllocateBenchSlot(image)) : -1;
  if (index < 0) {
    image.slots[selected] = old;
    notices.Refuse(enabled ? Msg::NoLineupSlots : Msg::NoBenchSlots);
    return out;
  }
  image.slots[index] = working;
  if (enabled) {
    ++image.loggableCount;
    --image.nonLoggableCount;
  } else {
    --image.loggableCount;
    ++image.nonLoggableCount;
  }
  out.stored = true;
  out.slot = index;
  out.line = LineChange::Removed;
  return out;
}

std::string RemoveQuestion(const ConfigImage& image, int slot, int list) {
  const Slot& s = image.slots[slot];
  if (list == kListGroups) return "Delete " + TrimTrailingSpaces(s.Pid()) + ". Are you sure ?";
  return "Delete " + TrimTrailingSpaces(s.Pid()) + " - " + TrimTrailingSpaces(s.Sid()) +
         ". Are you sure ?";
}

void RemoveSlot(ConfigImage& image, int slot) {
  Slot& s = image.slots[slot];
  if (!s.IsGroup() && s.LogonEnabled()) {
    --image.loggableCount;
  } else {
    --image.nonLoggableCount;
  }
  // The UUID is read from the slot, so references to the group are removed before FreeSlot. For
  // the same reason the count above is chosen while the kind and logon flag are still there.
  if (s.IsGroup()) RemoveGroupEverywhere(image, s.Uuid());
  FreeSlot(image, slot);
  image.changed = true;
}

bool IsCountsWord(const std::string& text) { return ksvlayout::text::EqualNoCase(text, "vexmod"); }

std::string CountsText(const ConfigImage& image) {
  return "L - " + std::to_string(image.loggableCount) + ", NL - " +
         std::to_string(image.nonLoggableCount);
}

}  // namespace ucf
