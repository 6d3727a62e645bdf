// The secure variable editor's model: the variable set of a loggable user, kept live in the
// kernel (never in the image or in files), listed, shown, added, replaced and removed through
// the kernel's variable calls (VarKernel: ksv.dll in the program, a fake in the tests).
// Values may be secrets of the user: nothing here logs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ucf_messages.h"

namespace ucf {

constexpr size_t kVarNameMax = 15;
constexpr size_t kVarValueMax = 2048;
constexpr uint8_t kPermUserRead = 0x20, kPermManagerRead = 0x40, kPermUserWrite = 0x02,
                  kPermManagerWrite = 0x04;
constexpr uint8_t kVarAttribute = 0x88;

class VarKernel {
 public:
  virtual ~VarKernel() = default;
  virtual uint16_t FindUserSlot(const uint8_t* user36, uint16_t* slot) = 0;
  virtual uint16_t Open(uint8_t handle, const std::string& name, uint8_t* handleOut,
                        uint8_t* permission) = 0;
  virtual uint16_t Find(uint16_t setHandle, const std::string& pattern, uint8_t* var,
                        uint8_t* permission, std::string* found) = 0;
  virtual uint16_t FindNext(const std::string& pattern, uint8_t* var, std::string* found) = 0;
  virtual uint16_t Read(uint8_t var, std::string& value) = 0;
  virtual uint16_t Delete(uint8_t var) = 0;
  virtual uint16_t Create(uint8_t set, const std::string& name, uint8_t permission,
                          uint8_t attribute, uint16_t length) = 0;
  virtual uint16_t Write(uint8_t var, const std::string& value) = 0;
  virtual uint16_t Close(uint8_t handle) = 0;
};

// ":#U" and the slot as 3 digits.
std::string VariableSetName(int slot);
// Upper-cased, leading and trailing blanks removed, at most 15 characters.
std::string NormalizeVarName(const std::string& name);
// Names whose change takes effect at the next logon.
bool NeedsLogonNote(const std::string& name);

// A failure of an editor step: a message, or the KSV error of a step.
struct VarOutcome {
  Msg msg = Msg::None;
  uint16_t status = 0;    // for Msg::VarKsvError
  const char* step = "";  // its step text
  bool ok() const { return msg == Msg::None; }
  std::string Text() const;
};

class SecureVarEditor {
 public:
  explicit SecureVarEditor(VarKernel& kernel) : k_(kernel) {}
  ~SecureVarEditor();

  // Finds the user in the active configuration and opens the set. `privilegeClass` is the
  // session's (0x30 or 0x40), `sessionSlot` the session user's slot.
  VarOutcome Open(const uint8_t* user36, int sessionSlot, int privilegeClass);
  VarOutcome ListNames(std::vector<std::string>& names);
  // Reads a variable; on failure the value is empty and the permissions the default.
  VarOutcome Show(const std::string& name, bool chosenFromList, std::string& value,
                  uint8_t& permission);
  // `boxes`: the permission bits of the four check boxes. `isNew` tells whether the name joins
  // the list (`listed`: the names listed now).
  VarOutcome Add(const std::string& name, const std::string& value, uint8_t boxes,
                 const std::vector<std::string>& listed, bool& isNew);
  VarOutcome Remove(const std::string& name, const std::vector<std::string>& listed);
  void Close();

  bool OwnSet() const { return own_; }
  // A security officer editing another user's set: manager write is forced (checked, disabled).
  bool ManagerWriteForced() const { return privilege_ == 0x30 && !own_; }
  uint8_t DefaultPermission() const { return own_ ? 0x22 : 0x66; }
  // The permission byte stored by Add, completed by the session's privilege class.
  uint8_t CompletePermission(uint8_t boxes) const;

 private:
  VarKernel& k_;
  uint8_t set_ = 0;
  bool open_ = false;
  bool own_ = false;
  int privilege_ = 0;
};

}  // namespace ucf
