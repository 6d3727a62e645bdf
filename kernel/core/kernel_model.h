// The kernel's state as kept in the store, and the pure policy of the session, query and user
// calls: which bytes a record holds, who may change what. No <windows.h>; ksv.dll loads the
// state under the store lock, calls these functions and saves what they changed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config_records.h"
#include "kernel_time.h"
#include "ksv_codes.h"
#include "store_codec.h"

namespace kstore {

// How a slot's access password is kept: never in the clear. SaltedSha256 is the form of stores
// written before PBKDF2 (SHA-256 of salt and password), replaced at the next successful logon.
enum class PasswordScheme : std::uint8_t { None = 0, SaltedSha256 = 1, Pbkdf2Sha256 = 2 };

// Iterations of PBKDF2-HMAC-SHA256 for new password hashes, unless the store says otherwise.
constexpr std::uint32_t kDefaultPasswordIterations = 600000;

// One slot of the configuration: User Record, Group Id Record, and the access password
// (kept only as a salted hash, with the iteration count it was made with).
struct Slot {
  std::array<std::uint8_t, ksvlayout::kUserRecordSize> user{};
  std::array<std::uint8_t, ksvlayout::kGroupRecordMax> groups{};
  PasswordScheme scheme = PasswordScheme::None;
  std::uint32_t iterations = 0;  // PBKDF2 only
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 32> hash{};

  bool hasPassword() const { return scheme != PasswordScheme::None; }
  void clearPassword() {
    scheme = PasswordScheme::None;
    iterations = 0;
    salt.fill(0);
    hash.fill(0);
  }

  bool inUse() const { return user[ksvlayout::kUserFlagsOffset] & ksvlayout::kUserFlagInUse; }
  bool logonEnabled() const {
    return user[ksvlayout::kUserFlagsOffset] & ksvlayout::kUserFlagLogon;
  }
  std::string pid() const { return ksvlayout::GetText(user.data(), ksvlayout::kUserPidSize); }
  std::uint32_t uuid() const { return ksvlayout::Get32(user.data() + ksvlayout::kUserUuidOffset); }
  std::uint8_t userClass() const { return user[ksvlayout::kUserClassOffset] & 0x07; }
};

struct KernelState {
  bool absent = false;      // kernel marked absent: KsvPresent 0, calls give status 2
  bool configured = false;  // an active configuration exists
  std::string configId;
  std::uint16_t slotCount = 128;  // N
  std::uint8_t loggable = 66;     // L
  std::uint8_t groupsPerUser = 32;
  std::uint16_t maxRuleSet = 4096;
  std::uint16_t labelSize = 2048;
  ksvlayout::PlexaInfo plexa;
  // session
  bool loggedOn = false;
  std::uint8_t sessionSlot = 0;
  std::string project;      // the session's project (at most 16 characters), empty when none
  int byte19Override = -1;  // -1: privilege class from the user's class code
  ksvlayout::KernelTime logonTime;
  bool endPending = false;  // KsvQuery 0 sub 1 seen, not yet abandoned
  // devices and switches
  std::int16_t tokenPort = -3;
  std::array<std::uint8_t, ksvlayout::kHotKeysSize> hotKeys{};
  bool overrideMode = false;
  bool tokenInserted = false;
  std::array<std::uint8_t, ksvlayout::kTokenSize> token{};  // secret: never dumped
  // configuration records by their read code (25, 23, 27, 52, 62, 54, 58)
  std::map<std::uint16_t, Bytes> records;
  std::uint32_t changes = 0;  // counts every saved change
  // A configuration group was written (Logon Parameters last): the next end of session
  // activates it, over an active configuration too.
  bool configWritten = false;
  std::uint32_t passwordIterations = kDefaultPasswordIterations;  // for new password hashes
  // Packages: the public keys whose signatures an import trusts (ECDSA P-256, X then Y), whether
  // an unsigned package is accepted, and the last package imported (its header's creation time
  // and build stamp), so that no package is imported twice and no older one after it.
  std::vector<std::array<std::uint8_t, 64>> trustedKeys;
  bool acceptUnsigned = false;
  std::uint32_t lastPackageCreated = 0;
  ksvlayout::KernelTime lastPackageBuilt;
};

using SlotTable = std::vector<Slot>;

// Store items of the state file (store.ksv) and the slot file (slots.ksv).
Bytes EncodeState(const KernelState& s);
DecodeError DecodeState(const Bytes& file, KernelState& s, CopyLayout* layout = nullptr);
Bytes EncodeSlots(const SlotTable& t);
DecodeError DecodeSlots(const Bytes& file, SlotTable& t, CopyLayout* layout = nullptr);

// How KsvQuery uses a record code: it reads, it writes, or (the token port) it reads with
// sub-code 0 and writes with any other.
enum class QueryAccess : std::uint8_t { kRead, kWrite, kReadOnSubZero };

// Size of the record of a KsvQuery code, 0 when the code has no record (or takes none).
std::size_t QueryRecordSize(std::uint16_t code);
// Read code of the record a write code stores as it comes (12 -> 25 ...), 0 when none.
std::uint16_t ReadCodeOfWrite(std::uint16_t code);
// Whether KsvQuery with this code and sub-code reads a record.
bool IsReadCode(std::uint16_t code, std::uint16_t sub);

// Privilege class of the session (high nibble of SessionRecord byte 19), 0 for no session.
std::uint8_t SessionByte19(const KernelState& s, const SlotTable& t);
bool IsAdminClass(const KernelState& s, const SlotTable& t);  // privilege class >= 3

// KsvQuery for reading: fills out (QueryRecordSize(code) bytes). Returns the kernel status.
std::uint8_t QueryRead(const KernelState& s, const SlotTable& t, std::uint16_t code,
                       std::uint16_t sub, std::uint8_t* out);
// KsvQuery for writing record codes (12, 36, 32, 53, 63, 55, 59, 48/1, 41, 46, 34, 0).
std::uint8_t QueryWrite(KernelState& s, const SlotTable& t, std::uint16_t code, std::uint16_t sub,
                        const std::uint8_t* in);

// Roster (KsvReadRoster): in-use slots with a PID, in slot order, then "ALL".
std::vector<ksvlayout::RosterEntry> Roster(const SlotTable& t);
std::uint16_t RosterSize(const KernelState& s);  // N + 1

// Slot writes (KsvSetUser, KsvSetUserGroupRecord): status after the privilege checks.
std::uint8_t SetUserRecord(const KernelState& s, SlotTable& t, std::uint16_t slot,
                           const std::uint8_t* rec36);
std::uint8_t SetGroupRecord(const KernelState& s, SlotTable& t, std::uint16_t slot,
                            const std::uint8_t* rec);
// Slot of a PID among the in-use slots of the active configuration (status 3 when none).
std::uint8_t FindUserSlot(const KernelState& s, const SlotTable& t, const std::string& pid,
                          std::uint16_t& slot);

// New empty store (no active configuration) and the demo configuration.
void MakeEmpty(KernelState& s, SlotTable& t);
// The demo: security officer SECOFF, administrators SYSADM and OPERATOR, users ALICE, BOB and
// CAROL, non-loggable ARCHIVE, groups STAFF and FINANCE; SYSADM logged on. auditDir is the
// directory of the demo's audit logs (Windows form, no trailing backslash).
void MakeDemo(KernelState& s, SlotTable& t, const std::string& auditDir);

// The slot of a user who may log on: an in-use, logon-enabled user (not a group) of the active
// configuration. Status 3 when there is none.
std::uint8_t LoggableSlot(const KernelState& s, const SlotTable& t, const std::string& pid,
                          std::uint16_t& slot);
// A project ID as a session holds it: 1 to 16 printable characters (0x21-0x7E).
constexpr std::size_t kProjectMax = 16;
bool ValidProject(const std::string& project);
// Logs the user of PID on (status 3 when not loggable, or the project is not valid) or off.
// The password, when the user has one, is checked by the caller first.
std::uint8_t Logon(KernelState& s, const SlotTable& t, const std::string& pid,
                   const ksvlayout::KernelTime& now, const std::string& project = "");
void Logoff(KernelState& s);

// Stable text dumps for ksvctl and tests; secrets are masked.
std::string DumpState(const KernelState& s, const SlotTable& t);
std::string DumpSlots(const KernelState& s, const SlotTable& t);
std::string DumpRecord(std::uint16_t code, const std::uint8_t* p, std::size_t n);

}  // namespace kstore
