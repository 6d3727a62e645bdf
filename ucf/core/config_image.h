// The in-memory security configuration that Global User Setup edits: every parameter record, the
// slot array of users and groups, the counters and the image state.
//
// Records are kept as their exact bytes (the same bytes go to the kernel and into configuration
// files); the helpers below read and change the fields the program interprets and carry every
// other bit unchanged. Field layouts of the kernel records are in ksv/layout/config_records.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config_records.h"
#include "des_keys.h"
#include "package_block.h"

namespace ucf {

namespace lay = ksvlayout;

// Records that only configuration files carry (opaque to the program).
constexpr size_t kClearanceNamesSize = 136;
constexpr size_t kTimeZoneSize = 16;
constexpr size_t kAccessTuplesSize = 16;
constexpr size_t kAccessMatrixSize = 8;

constexpr int kOfficerSlot = 0;
constexpr int kGuestSlot = 64;
constexpr char kGuestSid[] = "Guest User";
constexpr char kDefaultPrimaryLog[] = "C:\\AUDIT.LOG";
constexpr char kDefaultCascadeLog[] = "C:\\CASCADE.LOG";

// Logon methods derived from the Authentication record.
constexpr int kMethodNone = 0;
constexpr int kMethodToken = 1;  // token, kernel version other than 4
constexpr int kMethodPassword = 2;
constexpr int kMethodTokenV4 = 5;  // token, kernel version 4
constexpr int kMethodOther = 16;

enum class SlotKind { User, Group, Invalid };

// One 179-byte element of the slot array.
struct Slot {
  std::array<uint8_t, lay::kSlotSize> bytes{};

  uint8_t* user() { return bytes.data() + lay::kSlotUserOffset; }
  const uint8_t* user() const { return bytes.data() + lay::kSlotUserOffset; }
  uint8_t* access() { return bytes.data() + lay::kSlotAccessOffset; }
  const uint8_t* access() const { return bytes.data() + lay::kSlotAccessOffset; }
  uint8_t* groups() { return bytes.data() + lay::kSlotGroupOffset; }
  const uint8_t* groups() const { return bytes.data() + lay::kSlotGroupOffset; }

  std::string Pid() const;
  void SetPid(const std::string& pid);
  std::string Sid() const;
  void SetSid(const std::string& sid);

  uint8_t ClassByte() const { return user()[lay::kUserClassOffset]; }
  int ClassCode() const { return ClassByte() & lay::kUserClassCodeMask; }
  void SetClassCode(int code);  // bits 3-7 of the class byte are kept
  uint16_t FlagWord() const;
  void SetFlagWord(uint16_t word);
  bool Has(uint16_t flag) const { return (FlagWord() & flag) != 0; }
  void Set(uint16_t flag, bool on);
  bool InUse() const { return Has(lay::kFlagWordInUse); }
  bool LogonEnabled() const { return Has(lay::kFlagWordLogon); }
  bool Modified() const { return Has(lay::kFlagWordModified); }

  uint32_t Uuid() const;
  void SetUuid(uint32_t uuid);
  // The class of the slot from the top byte of its UUID (byte 35).
  SlotKind Kind() const;
  bool IsGroup() const { return Kind() == SlotKind::Group; }

  uint16_t AccessKind() const;
  // The default password (a secret: callers never log or show it).
  std::string DefaultPassword() const;
  // Sets the access record: kind and, for kind 1, the password; the rest of the record is zeroed.
  void SetAccess(uint16_t kind, const std::string& password = std::string());

  uint32_t GroupEntry(int i) const;
  void SetGroupEntry(int i, uint32_t uuid);

  void Clear() { bytes.fill(0); }
};

// The kernel's slot limits (18 bytes from KsvGetUserParameters).
struct UserParameters {
  std::array<uint8_t, lay::kUserParamsSize> raw{};

  int GroupsPerUser() const { return raw[2]; }
  int LoggableLimit() const { return raw[11]; }
  int SlotCount() const { return lay::Get16(raw.data() + 12); }
  int GuestIndex() const { return raw[17]; }
  int NonLoggableLimit() const { return SlotCount() - LoggableLimit(); }

  // Whether the limits describe a usable slot array: the guest's slot 64 must exist, the loggable
  // limit must leave room for the security officer and the guest and stay within the slots, and
  // the groups per user must fit in the 128-byte Group Id Record.
  bool Valid() const;
  static UserParameters Make(int groupsPerUser, int loggableLimit, int slots, int guestIndex = 64);
};

enum class ImageSource { None, File, Kernel };

struct ConfigImage {
  UserParameters params;
  std::vector<Slot> slots;

  std::array<uint8_t, kClearanceNamesSize> clearanceNames{};
  std::array<uint8_t, lay::kCustomNamesSize> customNames{};
  std::array<uint8_t, kTimeZoneSize> timeZone{};
  std::array<uint8_t, lay::kAuditProfileSize> auditProfile{};
  std::array<uint8_t, lay::kAuditControlSize> auditControl{};
  std::array<uint8_t, lay::kAuditCascadeSize> auditCascade{};
  std::array<uint8_t, kAccessTuplesSize> accessTuples{};
  std::array<uint8_t, kAccessMatrixSize> accessMatrix{};
  std::array<uint8_t, lay::kSessCtrlSize> sessionControl{};
  std::array<uint8_t, lay::kLogonParamsSize> logonParams{};
  std::array<uint8_t, lay::kAuthDevSize> authentication{};
  int16_t tokenPort = lay::kTokenPortLpt1;
  int logonMethod = kMethodPassword;

  int loggableCount = 2;
  int nonLoggableCount = 0;

  DesKeyState des;
  // The DES key stream blocks of the file the image was loaded from, in file order: every save
  // writes them again unchanged until new keys are defined (`des` then holds keys).
  std::vector<PackageBlock> fileDesBlocks;

  bool changed = false;
  ImageSource source = ImageSource::None;
  std::string fileName;
  bool officerTokenProgrammed = false;
  bool clearAccessPasswords = false;  // the "Clear Access &Passwords" option

  // An empty image with a zero-filled slot array of N slots; false when the limits are unusable.
  bool Create(const UserParameters& p);

  int SlotCount() const { return static_cast<int>(slots.size()); }
  int Loggable() const { return params.LoggableLimit(); }
  int NonLoggableLimit() const { return params.NonLoggableLimit(); }
  int GroupsPerUser() const { return params.GroupsPerUser(); }

  // Logon Parameters fields.
  std::string ConfigId() const;  // trailing blanks removed
  void SetConfigId(const std::string& id);
  uint16_t OptionWord() const { return lay::Get16(logonParams.data() + lay::kLpOptionWord); }
  void SetOptionWord(uint16_t w) { lay::Put16(logonParams.data() + lay::kLpOptionWord, w); }
  int PasswordLength() const { return logonParams[lay::kLpPasswordLength]; }

  // A token is needed when the no-token-needed bit is clear and the method is a token method.
  bool TokenNeeded() const;
};

// The method named by the Authentication record's two words.
int DeriveLogonMethod(const uint8_t auth[4]);
// Writes a method back into the Authentication record.
void StoreLogonMethod(uint8_t auth[4], int method);
// Sets both Authentication words to 2 (Password), as before every read of the record.
void PresetAuthentication(uint8_t auth[4]);

// The token port, or -3 ("Lpt1:") when the value is not one of the four port codes.
int16_t CheckTokenPort(int16_t code);

// Puts every slot's User Access Record back to kind 2 with no password.
void ResetAccessRecords(ConfigImage& image);

// Normalizes the slots after a load: the security officer and guest roles, the guest moved to
// slot 64, the counters recounted within the limits (slots beyond them become logon disabled or
// are freed) and the modified flags cleared.
void Normalize(ConfigImage& image);

// The slot for a new or moved logon-enabled user (lineup, slots 1 to L - 2), moving a
// non-loggable slot there to the bench when the lineup is full; -1 when there is none.
int AllocateLineupSlot(ConfigImage& image);
// The slot for a logon-disabled user or a group (bench, slots L - 1 to N - 1); -1 when none.
int AllocateBenchSlot(ConfigImage& image);
// Frees a slot: all bytes zero, then the modified flag, so that the kernel slot is overwritten.
void FreeSlot(ConfigImage& image, int index);

enum class GroupAddResult { Added, Full, AlreadyHeld, Invalid };
// Inserts a group UUID at its place in the descending Group Id Record of `g` entries.
GroupAddResult AddGroup(Slot& slot, uint32_t groupUuid, int g);
// Removes a group UUID; false when the record does not hold it.
bool RemoveGroup(Slot& slot, uint32_t groupUuid, int g);
// Whether the record holds the UUID.
bool HoldsGroup(const Slot& slot, uint32_t groupUuid, int g);
// Takes a deleted group's UUID out of every slot; slots whose record changed become modified.
void RemoveGroupEverywhere(ConfigImage& image, uint32_t groupUuid);

}  // namespace ucf
