// The rules every identifier of a configuration must satisfy, each failure returned as the message
// to show and the field that takes the focus. Every rule applies to the text after trailing blanks
// are removed.
//
//   field              length  characters                          further rules, in order
//   Primary ID (user)  1-8     first not blank; letters, digits,   not ADMIN or ALL (any case);
//                              blanks                              not the PID of another slot
//   Secondary ID       1-16    as PID
//   Unique User ID     1-9     decimal digits                      not 0; not another slot's UUID
//   Group Name         1-8     as PID                              not the PID of another slot
//   Unique Group ID    1-9     decimal digits                      not 0; stored with bit 30 set;
//                                                                  not another slot's UUID
//   Configuration ID   1-16    as PID
//   Default Password   0-10    letters, digits, blanks             at least the configured length
#pragma once

#include <cstdint>
#include <string>

#include "config_image.h"
#include "ucf_messages.h"

namespace ucf {

enum class Field { None, Pid, Sid, Uuid, GroupName, GroupId, ConfigId, Password };

struct RuleResult {
  Msg msg = Msg::None;
  Field field = Field::None;
  int number = 0;  // the password length for Msg::PasswordTooShort
  bool ok() const { return msg == Msg::None; }
};

bool IsNameCharacter(char c);

// Syntax of a name field (PID, SID, group name, configuration ID) of at most maxLength characters:
// not blank, first character not a blank, then name characters or blanks.
Msg CheckNameSyntax(const std::string& text, size_t maxLength);

// The user's Primary ID; `self` is the slot being edited (-1 for a new one), which may keep its
// PID.
RuleResult CheckUserPid(const ConfigImage& image, const std::string& text, int self);
RuleResult CheckSid(const std::string& text);
RuleResult CheckGroupName(const ConfigImage& image, const std::string& text, int self);
RuleResult CheckConfigId(const std::string& text);

// Reads a Unique ID field: 1 to 9 decimal digits, not zero; a group's gets bit 30. Failures name
// Field::GroupId for a group, else Field::Uuid.
RuleResult ReadUuidText(const std::string& text, bool group, uint32_t& uuid);
// Whether another slot in use holds the UUID.
RuleResult CheckUuidUnique(const ConfigImage& image, uint32_t uuid, int self, Field field);

// The default password as typed: 0-10 letters, digits or blanks and, when not empty, at least the
// configured password length (when that is nonzero).
RuleResult CheckDefaultPassword(const std::string& text, int passwordLength);
// The verification: both entries alike after trailing blanks are removed.
bool PasswordsMatch(const std::string& first, const std::string& second);

// The first identifier of a configuration just loaded from a file that the editor would refuse:
// the slot (-1 for the configuration ID), the field and the rule's message. Every slot in use but
// the guest's is checked as the editor checks it at OK: a user's Primary and Secondary ID, a
// group's name, the Unique ID (class, not zero, not another slot's); each text field must hold its
// terminating NUL. The configuration ID, when not empty, follows its rule (the save asks for one
// anyway).
struct LoadedIdentifierFault {
  int slot = -1;
  RuleResult rule;
  bool ok() const { return rule.ok(); }
};
LoadedIdentifierFault CheckLoadedIdentifiers(const ConfigImage& image);
// The field's name as a message shows it ("Primary ID", "Secondary ID", ...).
const char* FieldName(Field field);

// A UUID shown in a field or list: the value without the class bit, as decimal with leading zeros
// to 9 digits.
std::string FormatUuid(uint32_t uuid);

}  // namespace ucf
