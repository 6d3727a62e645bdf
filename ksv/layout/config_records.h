// Byte layouts of the kernel records exchanged through ksv.dll (KsvQuery and the user calls).
// Pure code: no <windows.h>. All integers little-endian; texts 8-bit, NUL-terminated, zero
// padded. Each record is written and read field by field (see config_records.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "byte_io.h"

namespace ksvlayout {

// Record sizes in bytes.
constexpr std::size_t kConfigInfoSize = 18;    // KsvQuery 26
constexpr std::size_t kSessionSize = 25;       // KsvQuery 28
constexpr std::size_t kPlexaInfoSize = 73;     // KsvQuery 19
constexpr std::size_t kKsvDataSize = 32;       // KsvQuery 31
constexpr std::size_t kLogonParamsSize = 28;   // KsvQuery 25 / 12
constexpr std::size_t kCustomNamesSize = 85;   // KsvQuery 23 / 36
constexpr std::size_t kAuditControlSize = 44;  // KsvQuery 27 / 32
constexpr std::size_t kAuditProfileSize = 62;  // KsvQuery 52 / 53
constexpr std::size_t kAuditCascadeSize = 66;  // KsvQuery 62 / 63
constexpr std::size_t kSessCtrlSize = 32;      // KsvQuery 54 / 55
constexpr std::size_t kAuthDevSize = 4;        // KsvQuery 58 / 59
constexpr std::size_t kTokenPortSize = 2;      // KsvQuery 48
constexpr std::size_t kHotKeysSize = 5;        // KsvQuery 40 / 41
constexpr std::size_t kTokenSize = 34;         // KsvQuery 46 / 47
constexpr std::size_t kOverrideSize = 2;       // KsvQuery 34
constexpr std::size_t kUserRecordSize = 36;    // KsvGetUser / KsvSetUser
constexpr std::size_t kUserAccessSize = 15;    // KsvGetUserAccessRecord / KsvSetUserAccess
constexpr std::size_t kGroupRecordMax = 128;   // KsvGetUserGroupRecord (4 x groups per user)
constexpr std::size_t kUserParamsSize = 18;    // KsvGetUserParameters
constexpr std::size_t kRosterEntrySize = 32;   // KsvReadRoster
constexpr std::size_t kKernelTimeSize = 5;

constexpr std::uint32_t kUuidAll = 0x7FFFFFFF;  // the group "ALL"

// ConfigInfoRecord (18 bytes)
//   0-16  configuration ID of the active configuration (NUL-terminated)
//   17    nonzero: a configuration is active
//
// SessionRecord (25 bytes)
//   0-16  the session's project ID, at most 16 characters, NUL-terminated (empty when none)
//   17    slot index of the logged-on user (64, the guest, when nobody is logged on)
//   18    user class code of that user (1 guest .. 4 security officer)
//   19    high nibble: privilege class (1 guest, 2 user, 3 administrator, 4 security officer);
//         bits 4-5 double as the user's audit level
//   20-24 logon time (KernelTime)
//
// PlexaInfoRecord (73 bytes)
//   0-1   product type / version (4)
//   2-3   zero
//   4-11  option letters (NUL-terminated)
//   12-21 installation identifier (NUL-terminated)
//   22-72 product name (NUL-terminated)
//
// KsvDataRecord (32 bytes, KsvQuery 31)
//   0-1   library version (0x0100)
//   2-3   kernel store format version
//   4-5   number of slots N
//   6-7   loggable limit L
//   8-31  zero
//
// UserParameters (18 bytes)
//   2     G, groups per user      10  4 x G, bytes of a group list
//   11    L, loggable limit       12-13 N, number of slots
//   17    guest slot index (64)   others zero
//
// RosterEntry (32 bytes, one per roster line; unused entries all zero)
//   0-9   PID (NUL-terminated, at most 8 characters)
//   10    flag byte of the User Record (0x04 logon enabled = loggable, 0x08 in use)
//   11    class byte of the User Record
//   12-15 UUID
//   16-17 slot index (0xFFFF for "ALL")
//   18-31 zero
//
// Hot-key block (5 bytes): scan codes of keys 1-3, 0, mask (bit i: key i+1 defined).
// Token data block (34 bytes): 0-9 PID (NUL-terminated, zero-filled), 10-11 16-bit flag (1: a
// default password follows), 12-22 default password (a secret), 23-33 zero.
constexpr std::size_t kTokenPidOffset = 0, kTokenPidSize = 10;
constexpr std::size_t kTokenFlagOffset = 10;
constexpr std::size_t kTokenPasswordOffset = 12, kTokenPasswordSize = 11;

struct ConfigInfo {
  std::string configId;  // at most 16 characters
  bool active = false;
};

struct SessionInfo {
  std::string project;    // at most 16 characters; empty when none
  bool loggedOn = false;  // not in the record: the slot tells
  std::uint8_t slot = 0;
  std::uint8_t userClass = 0;
  std::uint8_t byte19 = 0;  // privilege class << 4 (and audit level bits)
  std::array<std::uint8_t, kKernelTimeSize> logonTime{};
};

struct PlexaInfo {
  std::uint16_t productType = 4;
  std::string options;      // at most 7 characters
  std::string installId;    // at most 9 characters
  std::string productName;  // at most 50 characters
};

struct UserParams {
  std::uint8_t groupsPerUser = 0;
  std::uint8_t loggableLimit = 0;
  std::uint16_t slots = 0;
  std::uint8_t guestSlot = 64;
};

struct RosterEntry {
  std::string pid;
  std::uint8_t flags = 0;
  std::uint8_t userClass = 0;
  std::uint32_t uuid = 0;
  std::uint16_t slot = 0;
};

// Fixed-size encoders; each writes exactly the record's size into out (which has that room).
void EncodeConfigInfo(const ConfigInfo& r, std::uint8_t* out);
ConfigInfo DecodeConfigInfo(const std::uint8_t* in);
void EncodeSession(const SessionInfo& r, std::uint8_t* out);
SessionInfo DecodeSession(const std::uint8_t* in);
void EncodePlexaInfo(const PlexaInfo& r, std::uint8_t* out);
PlexaInfo DecodePlexaInfo(const std::uint8_t* in);
void EncodeUserParams(const UserParams& r, std::uint8_t* out);
UserParams DecodeUserParams(const std::uint8_t* in);
void EncodeRosterEntry(const RosterEntry& r, std::uint8_t* out);
RosterEntry DecodeRosterEntry(const std::uint8_t* in);

// User Record helpers (36 bytes).
constexpr std::size_t kUserPidOffset = 0, kUserPidSize = 9;
constexpr std::size_t kUserSidOffset = 9, kUserSidSize = 17;
constexpr std::size_t kUserClassOffset = 26, kUserFlagsOffset = 27, kUserUuidOffset = 32;
constexpr std::uint8_t kUserFlagProjectId = 0x01, kUserFlagSidRequired = 0x02,
                       kUserFlagLogon = 0x04, kUserFlagInUse = 0x08, kUserFlagModified = 0x80;

// Little-endian fields and fixed text fields: byte_io.h.

// --- User slot and configuration record fields (used by ucf's ConfigImage and the kernel) ---
//
// UserSlot (179 bytes): 0-35 User Record, 36-50 User Access Record, 51-178 Group Id Record.
constexpr std::size_t kSlotSize = 179;
constexpr std::size_t kSlotUserOffset = 0, kSlotAccessOffset = 36, kSlotGroupOffset = 51;
// User Record bytes 26-27 read as one 16-bit flag word.
constexpr std::uint16_t kFlagWordProjectId = 0x0100, kFlagWordSidRequired = 0x0200,
                        kFlagWordLogon = 0x0400, kFlagWordInUse = 0x0800,
                        kFlagWordModified = 0x8000;
constexpr std::uint8_t kUserClassCodeMask = 0x07;  // 1 guest, 2 user, 3 administrator, 4 officer
// UUID bits 30-31: 00 user, 01 group, 1x invalid.
constexpr std::uint32_t kUuidGroupBit = 0x40000000;
//
// User Access Record (15 bytes): 0-1 kind, 2-14 default password (secret; at most 10
// characters, NUL-terminated, zero-filled).
constexpr std::size_t kAccessKindOffset = 0, kAccessPasswordOffset = 2, kAccessPasswordSize = 13;
constexpr std::size_t kAccessPasswordMax = 10;
constexpr std::uint16_t kAccessClear = 0, kAccessSet = 1, kAccessKeep = 2;
//
// Group Id Record (128 bytes): G entries of 4 bytes (G from UserParameters, at most 32), each a
// group UUID, descending as unsigned values, zero entries only at the end.
constexpr std::size_t kGroupEntriesMax = kGroupRecordMax / 4;
//
// Logon Parameters (28 bytes)
//   0-16 configuration ID   17 auto lock minutes   18 fixed 15   19 carried
//   20-21 maximum password life   22-23 minimum password life   24-25 option word
//   26 password length      27 option byte
constexpr std::size_t kLpConfigIdOffset = 0, kLpConfigIdSize = 17, kLpAutoLock = 17, kLpFixed = 18,
                      kLpMaxLife = 20, kLpMinLife = 22, kLpOptionWord = 24, kLpPasswordLength = 26,
                      kLpOptionByte = 27;
constexpr std::uint8_t kLpFixedValue = 15;
constexpr std::uint16_t kOptNoTokenNeeded = 0x0001, kOptHideFiles = 0x0002,
                        kOptSecureDelete = 0x0010, kOptCriticalFiles = 0x0040,
                        kOptDelayedLogon = 0x0100, kOptLogonIntegrity = 0x0200,
                        kOptMonochromeLogon = 0x0400, kOptUserAuditEvent = 0x4000,
                        kOptEncryptionDisabled = 0x8000;
constexpr std::uint8_t kOptByteAudioNone = 0x80, kOptByteAudioBeep = 0x40,
                       kOptByteDiskManipulation = 0x20, kOptByteNoFailedPasswordAudit = 0x10,
                       kOptByteControlBreak = 0x08;
//
// Audit Control (44 bytes): byte 0 0x01 enabled, 0x02 stop when full; byte 1 0x01 automatic
// flushing; 2-43 primary audit log name.  Audit Cascade (66 bytes): the cascade log name.
constexpr std::size_t kAcFlagsOffset = 0, kAcNameOffset = 2, kAcNameSize = 42;
constexpr std::size_t kCascadeNameSize = 66;
//
// Authentication (4 bytes): two 16-bit authentication device words.
// Token port (2 bytes): signed 16-bit, -3..-6 for "Lpt1:".."Lpt4:".
constexpr std::int16_t kTokenPortLpt1 = -3, kTokenPortLpt4 = -6;

}  // namespace ksvlayout
