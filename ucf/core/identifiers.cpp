#include "identifiers.h"

#include <cstdio>
#include <cstring>

#include "text_tools.h"
#include "ucf_bytes.h"

namespace ucf {

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

Msg CheckNameSyntax(const std::string& raw, size_t maxLength) {
  std::string text = TrimTrailingSpaces(raw);
  if (text.empty()) return Msg::FieldBlank;
  if (text.size() > maxLength || text[0] == ' ') return Msg::InvalidCharacter;
  for (char c : text) {
    if (c != ' ' && !IsNameCharacter(c)) return Msg::InvalidCharacter;
  }
  return Msg::None;
}

namespace {

// User and group slots share one name space, because the slot's class is not looked at. The
// comparison is case-sensitive, and a self of -1 skips no slot.
bool PidTaken(const ConfigImage& image, const std::string& pid, int self) {
  for (int i = 0; i < image.SlotCount(); ++i) {
    if (i == self) continue;
    const Slot& s = image.slots[i];
    if (s.InUse() && s.Pid() == pid) return true;
  }
  return false;
}

RuleResult Fail(Msg msg, Field field) { return RuleResult{msg, field, 0}; }

}  // namespace

RuleResult CheckUserPid(const ConfigImage& image, const std::string& raw, int self) {
  std::string text = TrimTrailingSpaces(raw);
  if (text.empty()) return Fail(Msg::FieldBlank, Field::Pid);
  if (ksvlayout::text::EqualNoCase(text, "ADMIN") || ksvlayout::text::EqualNoCase(text, "ALL"))
    return Fail(Msg::ReservedPid, Field::Pid);
  Msg syntax = CheckNameSyntax(text, 8);
  if (syntax != Msg::None) return Fail(syntax, Field::Pid);
  if (PidTaken(image, text, self)) return Fail(Msg::DuplicatePid, Field::Pid);
  return {};
}

RuleResult CheckSid(const std::string& raw) {
  Msg syntax = CheckNameSyntax(raw, 16);
  if (syntax != Msg::None) return Fail(syntax, Field::Sid);
  return {};
}

RuleResult CheckGroupName(const ConfigImage& image, const std::string& raw, int self) {
  std::string text = TrimTrailingSpaces(raw);
  Msg syntax = CheckNameSyntax(text, 8);
  if (syntax != Msg::None) return Fail(syntax, Field::GroupName);
  if (PidTaken(image, text, self)) return Fail(Msg::DuplicateGroupName, Field::GroupName);
  return {};
}

RuleResult CheckConfigId(const std::string& raw) {
  if (CheckNameSyntax(raw, 16) != Msg::None) return Fail(Msg::InvalidConfigId, Field::ConfigId);
  return {};
}

RuleResult ReadUuidText(const std::string& raw, bool group, uint32_t& uuid) {
  Field field = group ? Field::GroupId : Field::Uuid;
  std::string text = TrimTrailingSpaces(raw);
  if (text.empty()) return Fail(Msg::FieldBlank, field);
  if (text.size() > 9) return Fail(Msg::InvalidCharacter, field);
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return Fail(Msg::InvalidCharacter, field);
    value = value * 10 + static_cast<uint32_t>(c - '0');  // at most 999999999
  }
  if (value == 0) return Fail(Msg::UuidZero, field);
  uuid = group ? (value | lay::kUuidGroupBit) : value;
  return {};
}

// Expects the value as stored, class bit included, so user 5 and group 5 do not collide.
RuleResult CheckUuidUnique(const ConfigImage& image, uint32_t uuid, int self, Field field) {
  for (int i = 0; i < image.SlotCount(); ++i) {
    if (i == self) continue;
    const Slot& s = image.slots[i];
    if (s.InUse() && s.Uuid() == uuid) return Fail(Msg::DuplicateUuid, field);
  }
  return {};
}

RuleResult CheckDefaultPassword(const std::string& raw, int passwordLength) {
  std::string text = TrimTrailingSpaces(raw);
  if (text.size() > lay::kAccessPasswordMax) return Fail(Msg::InvalidCharacter, Field::Password);
  for (char c : text) {
    if (c != ' ' && !IsNameCharacter(c)) return Fail(Msg::InvalidCharacter, Field::Password);
  }
  if (!text.empty() && passwordLength > 0 && static_cast<int>(text.size()) < passwordLength) {
    return RuleResult{Msg::PasswordTooShort, Field::Password, passwordLength};
  }
  return {};
}

bool PasswordsMatch(const std::string& first, const std::string& second) {
  return TrimTrailingSpaces(first) == TrimTrailingSpaces(second);
}

std::string FormatUuid(uint32_t uuid) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%09lu", static_cast<unsigned long>(uuid & ~lay::kUuidGroupBit));
  return buf;
}

namespace {

// A text field of `width` bytes holds its NUL within the field.
bool Terminated(const uint8_t* p, size_t width) { return std::memchr(p, 0, width) != nullptr; }

LoadedIdentifierFault SlotFault(int slot, Msg msg, Field field) {
  LoadedIdentifierFault f;
  f.slot = slot;
  f.rule = Fail(msg, field);
  return f;
}

LoadedIdentifierFault CheckLoadedSlot(const ConfigImage& image, int i) {
  const Slot& s = image.slots[i];
  const bool group = s.IsGroup();
  const Field nameField = group ? Field::GroupName : Field::Pid;
  const Field idField = group ? Field::GroupId : Field::Uuid;
  if (s.Kind() == SlotKind::Invalid) return SlotFault(i, Msg::InvalidClass, idField);
  if (!Terminated(s.user() + lay::kUserPidOffset, lay::kUserPidSize))
    return SlotFault(i, Msg::InvalidCharacter, nameField);
  RuleResult r = group ? CheckGroupName(image, s.Pid(), i) : CheckUserPid(image, s.Pid(), i);
  if (!r.ok()) return {i, r};
  if (!group) {
    if (!Terminated(s.user() + lay::kUserSidOffset, lay::kUserSidSize))
      return SlotFault(i, Msg::InvalidCharacter, Field::Sid);
    r = CheckSid(s.Sid());
    if (!r.ok()) return {i, r};
  }
  if ((s.Uuid() & ~lay::kUuidGroupBit) == 0) return SlotFault(i, Msg::UuidZero, idField);
  r = CheckUuidUnique(image, s.Uuid(), i, idField);
  if (!r.ok()) return {i, r};
  return {};
}

}  // namespace

LoadedIdentifierFault CheckLoadedIdentifiers(const ConfigImage& image) {
  for (int i = 0; i < image.SlotCount(); ++i) {
    // The guest's identifiers are set when the slots are normalized.
    if (i == image.params.GuestIndex() || !image.slots[i].InUse()) continue;
    LoadedIdentifierFault f = CheckLoadedSlot(image, i);
    if (!f.ok()) return f;
  }
  const uint8_t* cid = image.logonParams.data() + lay::kLpConfigIdOffset;
  if (!Terminated(cid, lay::kLpConfigIdSize))
    return SlotFault(-1, Msg::InvalidConfigId, Field::ConfigId);
  if (!image.ConfigId().empty()) {
    RuleResult r = CheckConfigId(image.ConfigId());
    if (!r.ok()) return {-1, r};
  }
  return {};
}

const char* FieldName(Field field) {
  switch (field) {
    case Field::Pid:
      return "Primary ID";
    case Field::Sid:
      return "Secondary ID";
    case Field::Uuid:
      return "Unique User ID";
    case Field::GroupName:
      return "Group Name";
    case Field::GroupId:
      return "Unique Group ID";
    case Field::ConfigId:
      return "Configuration ID";
    case Field::Password:
      return "Default Password";
    case Field::None:
      break;
  }
  return "";
}

}  // namespace ucf
