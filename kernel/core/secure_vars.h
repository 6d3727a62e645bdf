// Secure variables: per loggable user of the active configuration, a set of named values with
// read and write permissions for the user and for a manager. Pure code (no <windows.h>); the
// handles and the store files are ksv.dll's.
//
// File vars<slot, 3 digits>.ksv (store kind 5), one per set; items, little-endian:
//   id 1  variable: name (16-bit length, text), permission (1), attribute (1),
//         declared value length (2), value bytes (at most the declared length)
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kernel_model.h"

namespace kstore {

constexpr std::size_t kVarNameMax = 15;
constexpr std::uint16_t kVarValueMax = 2048;

enum : std::uint8_t {
  kVarUserRead = 0x20,
  kVarManagerRead = 0x40,
  kVarUserWrite = 0x02,
  kVarManagerWrite = 0x04,
};

struct SecureVar {
  std::string name;
  std::uint8_t permission = 0;
  std::uint8_t attribute = 0;
  std::uint16_t length = 0;  // declared by KsvVarCreate; writes stay within it
  Bytes value;
};
using VarSet = std::map<std::string, SecureVar>;  // by name, in name order

Bytes EncodeVars(const VarSet& set);
DecodeError DecodeVars(const Bytes& file, VarSet& set, CopyLayout* layout = nullptr);

// ":#U" and three digits: the slot. False for anything else.
bool ParseSetName(const std::string& name, std::uint16_t& slot);
// "vars005.ksv".
std::string VarFileName(std::uint16_t slot);

// The caller's roles on the set of slot: the user (the session's slot is the set's) and the
// manager (administrator class).
struct VarRole {
  bool user = false;
  bool manager = false;
};
VarRole RoleOf(const KernelState& s, const SlotTable& t, std::uint16_t setSlot);
bool MayRead(const SecureVar& v, VarRole r);
bool MayWrite(const SecureVar& v, VarRole r);

// Opening a set: 3 when slot is not a loggable, logon-enabled user of the active
// configuration (slot below L), 4 when the caller is neither its user nor a manager.
std::uint8_t MayOpenSet(const KernelState& s, const SlotTable& t, std::uint16_t slot);

// A name for KsvVarCreate: 3 when empty or longer than 15 characters, 20 with a wildcard.
std::uint8_t CheckVarName(const std::string& name);

// Matching of a name or pattern ("*" and "?"), case-insensitive.
bool VarNameMatches(const std::string& pattern, const std::string& name);

// The first variable after `after` (all when after is empty) matching pattern; nullptr when
// none.
const SecureVar* FindVar(const VarSet& set, const std::string& pattern, const std::string& after);

// Stable text of a set for ksvctl: names, permissions and lengths; values are never shown.
std::string DumpVars(const VarSet& set);

}  // namespace kstore
