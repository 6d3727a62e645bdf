#include "ucf_secure_vars.h"

#include <algorithm>
#include <cstdio>

#include "text_tools.h"

namespace ucf {

namespace {

constexpr char kStepList[] = "trying to read secure variables.";
constexpr char kStepCheck[] = "checking for an existing \nvariable with the same name.";
constexpr char kStepDelete[] = "deleting variable to replace\nwith new value.";
constexpr char kStepCreate[] = "creating new variable slot.";
constexpr char kStepOpen[] = "opening new variable slot.";
constexpr char kStepWrite[] = "assigning value to variable.";
constexpr char kStepClose[] = "closing new variable handle.";
constexpr char kStepRemove[] = "trying to remove variable.";
constexpr uint16_t kNoPrivilege = 4, kNoVariable = 17, kNotActive = 3, kTooManyOpen = 62;
// Bounds the search loops in case the kernel never reports an end.
constexpr int kMaxListed = 4096;

VarOutcome Fail(Msg m) { return VarOutcome{m, 0, ""}; }
VarOutcome KsvError(uint16_t status, const char* step) {
  return VarOutcome{Msg::VarKsvError, status, step};
}
// Statuses are compared by their low byte: 0x0111 becomes 0x11, which is kNoVariable.
uint16_t Low(uint16_t r) { return static_cast<uint16_t>(r & 0xFF); }

VarOutcome CheckName(const std::string& name) {
  if (name.empty()) return Fail(Msg::VarNameBlank);
  if (name[0] == '#') return Fail(Msg::VarNameReserved);
  return {};
}

}  // namespace

// The remainder keeps the number to three digits: slot 7 gives :#U007, and so does 1007.
std::string VariableSetName(int slot) {
  char buf[16];
  std::snprintf(buf, sizeof buf, ":#U%03d", slot % 1000);
  return buf;
}

std::string NormalizeVarName(const std::string& raw) {
  std::string s = ksvlayout::text::Upper(ksvlayout::text::Trim(raw, " "));
  if (s.size() > kVarNameMax) s.resize(kVarNameMax);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool NeedsLogonNote(const std::string& name) {
  return name == "SLOAD" || name == "SBUFFERS" || name == "LOGON" || name == "ALIASES";
}

std::string VarOutcome::Text() const {
  if (msg != Msg::VarKsvError) return MessageText(msg);
  char buf[200];
  std::snprintf(buf, sizeof buf, "KSV error # %u occurred while \n%s", unsigned(status), step);
  return buf;
}

SecureVarEditor::~SecureVarEditor() { Close(); }

VarOutcome SecureVarEditor::Open(const uint8_t* user36, int sessionSlot, int privilegeClass) {
  uint16_t slot = 0;
  uint16_t s = Low(k_.FindUserSlot(user36, &slot));
  if (s == kNotActive) return Fail(Msg::VarPidNotActive);
  if (s) return KsvError(s, kStepOpen);
  uint8_t permission = 0;
  s = Low(k_.Open(0, VariableSetName(slot), &set_, &permission));
  if (s == kTooManyOpen) return Fail(Msg::VarTooManyOpen);
  if (s) return KsvError(s, kStepOpen);
  // Set only after the kernel gave a handle, so Close never releases a set that was not opened.
  open_ = true;
  own_ = sessionSlot == slot;
  privilege_ = privilegeClass;
  return {};
}

VarOutcome SecureVarEditor::ListNames(std::vector<std::string>& names) {
  names.clear();
  uint8_t var = 0, permission = 0;
  std::string found;
  uint16_t s = Low(k_.Find(set_, "*", &var, &permission, &found));
  // A refused entry (status 4) does not end the listing; it is passed over when no name came with
  // it. At the limit the names found so far are returned as success.
  for (int n = 0; (s == 0 || s == kNoPrivilege) && n < kMaxListed; ++n) {
    std::string name = found.substr(0, kVarNameMax);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty() && name[0] != '#' &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
    // Cleared so that an entry without a name cannot repeat the last one.
    found.clear();
    s = Low(k_.FindNext("*", &var, &found));
  }
  if (s != kNoVariable && s != 0 && s != kNoPrivilege) return KsvError(s, kStepList);
  return {};
}

VarOutcome SecureVarEditor::Show(const std::string& name, bool chosenFromList, std::string& value,
                                 uint8_t& permission) {
  value.clear();
  uint8_t var = 0;
  permission = 0;
  uint16_t s = Low(k_.Find(static_cast<uint16_t>(0x1000 | set_), name, &var, &permission, nullptr));
  if (s == 0) {
    s = Low(k_.Read(var, value));
    k_.Close(var);
  }
  if (s == 0) return {};
  value.clear();
  permission = DefaultPermission();
  if (s == kNoPrivilege) return Fail(Msg::VarNoPrivilege);
  // A typed name may not exist yet, so only a listed one counts as a failure here.
  if (chosenFromList) return Fail(Msg::VarRetrieveError);
  return {};
}

// The read and write tests are taken before bits are added. Class 0x40 turns 0x44 into 0x66; class
// 0x30 leaves 0x44 alone in its own set, but in another user's set turns 0x22 into 0x26.
uint8_t SecureVarEditor::CompletePermission(uint8_t p) const {
  const bool read = p & (kPermUserRead | kPermManagerRead);
  const bool write = p & (kPermUserWrite | kPermManagerWrite);
  if (privilege_ == 0x40) {
    p |= kPermUserRead | kPermUserWrite;
  } else if (privilege_ == 0x30 && own_) {
    if (!read) p |= kPermUserRead;
    if (!write) p |= kPermUserWrite;
  } else if (privilege_ == 0x30) {
    p |= kPermManagerWrite;
    if (!read) p |= kPermUserRead | kPermManagerRead;
  }
  return p;
}

VarOutcome SecureVarEditor::Add(const std::string& rawName, const std::string& value, uint8_t boxes,
                                const std::vector<std::string>& listed, bool& isNew) {
  isNew = false;
  const std::string name = NormalizeVarName(rawName);
  VarOutcome c = CheckName(name);
  if (!c.ok()) return c;
  if (!(boxes & (kPermUserRead | kPermManagerRead)) ||
      !(boxes & (kPermUserWrite | kPermManagerWrite)))
    return Fail(Msg::VarNeedReadWrite);
  if (value.empty()) return Fail(Msg::VarValueBlank);
  if (value.size() > kVarValueMax) return Fail(Msg::VarLockError);

  uint8_t var = 0, permission = 0;
  uint16_t s = Low(k_.Find(set_, name, &var, &permission, nullptr));
  if (s == 0) {
    s = Low(k_.Delete(var));
    if (s == kNoPrivilege) return Fail(Msg::VarNoPrivilege);
    if (s) return KsvError(s, kStepDelete);
    for (int n = 0; n < kMaxListed; ++n) {
      s = Low(k_.FindNext(name, &var, nullptr));
      if (s == 0)
        k_.Delete(var);
      else if (s != kNoPrivilege)
        break;
    }
  } else if (s != kNoVariable) {
    return KsvError(s, kStepCheck);
  }

  const uint8_t stored = CompletePermission(boxes);
  s = Low(k_.Create(set_, name, stored, kVarAttribute, static_cast<uint16_t>(value.size())));
  if (s) return KsvError(s, kStepCreate);
  s = Low(k_.Open(set_, name, &var, &permission));
  if (s) return KsvError(s, kStepOpen);
  s = Low(k_.Write(var, value));
  if (s) {
    k_.Close(var);
    return KsvError(s, kStepWrite);
  }
  s = Low(k_.Close(var));
  if (s) return KsvError(s, kStepClose);
  isNew = std::find(listed.begin(), listed.end(), name) == listed.end();
  return {};
}

VarOutcome SecureVarEditor::Remove(const std::string& rawName,
                                   const std::vector<std::string>& listed) {
  const std::string name = NormalizeVarName(rawName);
  VarOutcome c = CheckName(name);
  if (!c.ok()) return c;
  uint8_t var = 0, permission = 0;
  uint16_t s = Low(k_.Find(set_, name, &var, &permission, nullptr));
  // A variable the kernel finds but the list does not show is treated as absent.
  if (s != 0 || std::find(listed.begin(), listed.end(), name) == listed.end())
    return Fail(Msg::VarNotExist);
  s = Low(k_.Delete(var));
  k_.Close(var);
  if (s) return KsvError(s, kStepRemove);
  return {};
}

// Clearing the flag makes a second call, such as the destructor's after an explicit Close, do
// nothing.
void SecureVarEditor::Close() {
  if (open_) k_.Close(set_);
  open_ = false;
}

}  // namespace ucf
