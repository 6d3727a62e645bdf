#include "config_image.h"

#include <algorithm>
#include <utility>

#include "ucf_bytes.h"

namespace ucf {

std::string Slot::Pid() const {
  return GetText(user() + lay::kUserPidOffset, lay::kUserPidSize, lay::kUserPidSize - 1);
}
void Slot::SetPid(const std::string& pid) {
  PutText(user() + lay::kUserPidOffset, lay::kUserPidSize, pid);
}
std::string Slot::Sid() const {
  return GetText(user() + lay::kUserSidOffset, lay::kUserSidSize, lay::kUserSidSize - 1);
}
void Slot::SetSid(const std::string& sid) {
  PutText(user() + lay::kUserSidOffset, lay::kUserSidSize, sid);
}

void Slot::SetClassCode(int code) {
  uint8_t& b = user()[lay::kUserClassOffset];
  b = static_cast<uint8_t>((b & ~lay::kUserClassCodeMask) | (code & lay::kUserClassCodeMask));
}

uint16_t Slot::FlagWord() const { return Get16(user() + lay::kUserClassOffset); }
// The word starts at the class byte, so writing it whole also replaces the class code. Writing 0
// drops the class together with the in-use, logon and modified flags.
void Slot::SetFlagWord(uint16_t word) { Put16(user() + lay::kUserClassOffset, word); }
void Slot::Set(uint16_t flag, bool on) {
  uint16_t w = FlagWord();
  SetFlagWord(static_cast<uint16_t>(on ? (w | flag) : (w & ~flag)));
}

uint32_t Slot::Uuid() const { return Get32(user() + lay::kUserUuidOffset); }
void Slot::SetUuid(uint32_t uuid) { Put32(user() + lay::kUserUuidOffset, uuid); }

// A UUID of 0x3FFFFFFF is still a user, 0x40000000 is the first group and 0x80000000 the first
// invalid value. A zeroed slot comes out as User, so InUse has to be tested separately.
SlotKind Slot::Kind() const {
  uint8_t top = user()[lay::kUserUuidOffset + 3];
  if (top < 0x40) return SlotKind::User;
  if (top < 0x80) return SlotKind::Group;
  return SlotKind::Invalid;
}

uint16_t Slot::AccessKind() const { return Get16(access() + lay::kAccessKindOffset); }
std::string Slot::DefaultPassword() const {
  return GetText(access() + lay::kAccessPasswordOffset, lay::kAccessPasswordSize,
                 lay::kAccessPasswordMax);
}
void Slot::SetAccess(uint16_t kind, const std::string& password) {
  // Zeroing first removes an earlier password, which would otherwise stay in the record when the
  // new kind carries none.
  std::fill(access(), access() + lay::kUserAccessSize, 0);
  Put16(access() + lay::kAccessKindOffset, kind);
  if (kind == lay::kAccessSet) {
    PutText(access() + lay::kAccessPasswordOffset, lay::kAccessPasswordSize,
            password.substr(0, lay::kAccessPasswordMax));
  }
}

uint32_t Slot::GroupEntry(int i) const { return Get32(groups() + 4 * i); }
void Slot::SetGroupEntry(int i, uint32_t uuid) { Put32(groups() + 4 * i, uuid); }

bool UserParameters::Valid() const {
  return SlotCount() > kGuestSlot && LoggableLimit() >= 2 && LoggableLimit() <= SlotCount() &&
         GroupsPerUser() <= static_cast<int>(lay::kGroupEntriesMax);
}

// The loggable limit is stored in one byte, so 256 would wrap to 0, which Valid refuses. Byte 10
// holds the length of the group list in bytes, four for each group.
UserParameters UserParameters::Make(int groupsPerUser, int loggableLimit, int slots,
                                    int guestIndex) {
  UserParameters p;
  p.raw[2] = static_cast<uint8_t>(groupsPerUser);
  p.raw[10] = static_cast<uint8_t>(4 * groupsPerUser);
  p.raw[11] = static_cast<uint8_t>(loggableLimit);
  lay::Put16(p.raw.data() + 12, static_cast<uint16_t>(slots));
  p.raw[17] = static_cast<uint8_t>(guestIndex);
  return p;
}

// Refused limits leave the image untouched. Otherwise only the limits and the slots are replaced;
// the parameter records, counters and DES keys keep what they held.
bool ConfigImage::Create(const UserParameters& p) {
  if (!p.Valid()) return false;
  params = p;
  slots.assign(static_cast<size_t>(p.SlotCount()), Slot{});
  return true;
}

std::string ConfigImage::ConfigId() const {
  return TrimTrailingSpaces(GetText(logonParams.data() + lay::kLpConfigIdOffset,
                                    lay::kLpConfigIdSize, lay::kLpConfigIdSize - 1));
}
void ConfigImage::SetConfigId(const std::string& id) {
  PutText(logonParams.data() + lay::kLpConfigIdOffset, lay::kLpConfigIdSize,
          TrimTrailingSpaces(id));
}

bool ConfigImage::TokenNeeded() const {
  return (OptionWord() & lay::kOptNoTokenNeeded) == 0 &&
         (logonMethod == kMethodToken || logonMethod == kMethodTokenV4);
}

namespace {
bool KnownMethodCode(int v) { return v == 1 || v == 2 || v == 4 || v == 5 || v == 6; }
}  // namespace

// The low four bits of the first word decide, and the second word counts only when they hold no
// known code. The words 0x0080 and 1 therefore give 1 (token), because 0x0080 has no low bits set,
// while 3 and 0 give kMethodNone.
int DeriveLogonMethod(const uint8_t auth[4]) {
  uint16_t first = Get16(auth), second = Get16(auth + 2);
  if (first == 0 && second == 0) return kMethodOther;
  if (KnownMethodCode(first & 0xF)) return first & 0xF;
  if (KnownMethodCode(second & 0xF)) return second & 0xF;
  return kMethodNone;
}

void StoreLogonMethod(uint8_t auth[4], int method) {
  uint16_t first = 0, second = 0;
  switch (method) {
    case kMethodTokenV4:
      first = second = 5;
      break;
    case kMethodToken:
      first = 0x0080;
      second = 1;
      break;
    case kMethodPassword:
      first = second = 2;
      break;
    default:
      break;
  }
  Put16(auth, first);
  Put16(auth + 2, second);
}

void PresetAuthentication(uint8_t auth[4]) {
  Put16(auth, 2);
  Put16(auth + 2, 2);
}

int16_t CheckTokenPort(int16_t code) {
  return (code <= lay::kTokenPortLpt1 && code >= lay::kTokenPortLpt4) ? code : lay::kTokenPortLpt1;
}

void ResetAccessRecords(ConfigImage& image) {
  for (Slot& s : image.slots) s.SetAccess(lay::kAccessKeep);
}

namespace {
// A slot that counts against the loggable limit: a logon-enabled user (groups never log on).
bool Loggable(const Slot& s) { return s.LogonEnabled() && !s.IsGroup(); }
}  // namespace

void Normalize(ConfigImage& image) {
  const int n = image.SlotCount();
  if (n <= kGuestSlot) return;  // Create refuses such limits
  Slot& officer = image.slots[kOfficerSlot];
  officer.SetClassCode(4);
  officer.Set(lay::kFlagWordInUse, true);

  int guestIndex = image.params.GuestIndex();
  // The guest is swapped rather than copied, so the slot that was in 64 survives at the guest's
  // old index. Index 0 is left out because a swap there would displace the security officer.
  if (guestIndex != kGuestSlot && guestIndex > kOfficerSlot && guestIndex < n) {
    std::swap(image.slots[guestIndex], image.slots[kGuestSlot]);
  }
  // Recording the new place keeps a second call from swapping the two slots back.
  image.params.raw[17] = kGuestSlot;

  Slot& guest = image.slots[kGuestSlot];
  guest.SetPid("");
  guest.SetSid(kGuestSid);
  guest.SetUuid(0);
  guest.SetClassCode(1);
  guest.Set(lay::kFlagWordInUse, true);
  guest.Set(lay::kFlagWordSidRequired, false);
  guest.Set(lay::kFlagWordProjectId, false);

  const int limitL = image.Loggable();
  const int limitNL = image.NonLoggableLimit();
  // The count starts at 2 for the officer and the guest, which the loop skips. With a loggable
  // limit of 20, the first 18 logon-enabled users in slot order keep their logon and the next one
  // loses it.
  image.loggableCount = 2;
  image.nonLoggableCount = 0;
  for (int i = 1; i < n; ++i) {
    if (i == kGuestSlot) continue;
    Slot& s = image.slots[i];
    if (!s.InUse()) continue;
    if (Loggable(s)) {
      if (image.loggableCount < limitL) {
        ++image.loggableCount;
      } else {
        // A user over the loggable limit is kept as logon disabled if the other count has room,
        // and is freed only when both are full.
        s.Set(lay::kFlagWordLogon, false);
        if (image.nonLoggableCount < limitNL) {
          ++image.nonLoggableCount;
        } else {
          s.SetFlagWord(0);
        }
      }
    } else if (image.nonLoggableCount < limitNL) {
      ++image.nonLoggableCount;
    } else {
      s.SetFlagWord(0);
    }
    s.Set(lay::kFlagWordModified, false);
  }
}

int AllocateBenchSlot(ConfigImage& image) {
  const int n = image.SlotCount();
  // With a loggable limit of 20 the bench starts at slot 19, just after the last lineup slot, 18.
  // The lower bound of 1 keeps slot 0 out of reach.
  for (int i = std::max(1, image.Loggable() - 1); i < n; ++i) {
    if (i == kGuestSlot) continue;
    if (!image.slots[i].InUse()) return i;
  }
  return -1;
}

int AllocateLineupSlot(ConfigImage& image) {
  const int last = std::min(image.Loggable() - 2, image.SlotCount() - 1);
  for (int i = 1; i <= last; ++i) {
    if (i == kGuestSlot) continue;
    if (!image.slots[i].InUse()) return i;
  }
  // The first pass found no free slot, so every slot looked at here is in use, and one that is not
  // loggable can give up its place.
  for (int i = 1; i <= last; ++i) {
    if (i == kGuestSlot) continue;
    Slot& s = image.slots[i];
    if (Loggable(s)) continue;
    int bench = AllocateBenchSlot(image);
    if (bench < 0) return -1;
    // The copy has to be made before the old slot is cleared. Both slots are marked modified
    // because the contents of both change.
    image.slots[bench] = s;
    image.slots[bench].Set(lay::kFlagWordModified, true);
    s.Clear();
    // A slot won by a move is returned already marked in use, unlike a free slot from the first
    // pass, which is returned as it was.
    s.Set(lay::kFlagWordInUse, true);
    s.Set(lay::kFlagWordModified, true);
    return i;
  }
  return -1;
}

void FreeSlot(ConfigImage& image, int index) {
  if (index < 0 || index >= image.SlotCount()) return;
  image.slots[index].Clear();
  image.slots[index].Set(lay::kFlagWordModified, true);
}

namespace {
// GroupEntry does not check its index, so every loop over a list takes its bound from here to stay
// inside the record.
int Entries(int g) { return std::max(0, std::min(g, static_cast<int>(lay::kGroupEntriesMax))); }
}  // namespace

bool HoldsGroup(const Slot& slot, uint32_t groupUuid, int g) {
  // Zero marks an empty entry, so searching for it would match unused space.
  if (groupUuid == 0) return false;
  for (int i = 0; i < Entries(g); ++i) {
    if (slot.GroupEntry(i) == groupUuid) return true;
  }
  return false;
}

GroupAddResult AddGroup(Slot& slot, uint32_t groupUuid, int g) {
  const int e = Entries(g);
  if (groupUuid == 0) return GroupAddResult::Invalid;
  if (HoldsGroup(slot, groupUuid, g)) return GroupAddResult::AlreadyHeld;
  // The zeros are at the end, so a last entry that is not zero means that no room is left.
  if (e == 0 || slot.GroupEntry(e - 1) != 0) return GroupAddResult::Full;
  // The new UUID goes before the first smaller entry, and the shift runs from the end so that no
  // entry is overwritten before it is copied. Adding 7 to 9, 5, 2, 0 finds position 1 and gives 9,
  // 7, 5, 2.
  int pos = 0;
  while (pos < e && slot.GroupEntry(pos) >= groupUuid) ++pos;
  for (int i = e - 1; i > pos; --i) slot.SetGroupEntry(i, slot.GroupEntry(i - 1));
  slot.SetGroupEntry(pos, groupUuid);
  return GroupAddResult::Added;
}

bool RemoveGroup(Slot& slot, uint32_t groupUuid, int g) {
  const int e = Entries(g);
  if (groupUuid == 0) return false;
  for (int i = 0; i < e; ++i) {
    if (slot.GroupEntry(i) != groupUuid) continue;
    // Closing the gap keeps the order and leaves the zero at the end, which AddGroup needs for its
    // test for a full list.
    for (int j = i; j + 1 < e; ++j) slot.SetGroupEntry(j, slot.GroupEntry(j + 1));
    slot.SetGroupEntry(e - 1, 0);
    return true;
  }
  return false;
}

void RemoveGroupEverywhere(ConfigImage& image, uint32_t groupUuid) {
  for (Slot& s : image.slots) {
    if (s.IsGroup()) continue;
    if (RemoveGroup(s, groupUuid, image.GroupsPerUser())) s.Set(lay::kFlagWordModified, true);
  }
}

}  // namespace ucf
