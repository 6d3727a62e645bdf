// Checks and text assembly of the rule-building dialogs: the object, name-list and rights
// fields of "Build Rule Line", the line it inserts, the rights of "Access Rights and
// Capabilities", and the name checked by "Try Active Rules". Pure code; the dialogs show the
// message numbers these functions give.
#pragma once

#include <cstdint>
#include <string>

namespace rlm {

// Message numbers of the build checks.
enum BuildMsg : std::uint16_t {
  kMsgObjectMissing = 4007,
  kMsgUsersMissing = 4008,
  kMsgRightsMissing = 4009,
  kMsgObjectNamePart = 4064,      // "Name part of Object too long or missing"
  kMsgObjectExtension = 4065,     // "Extension part of Object too long"
  kMsgObjectTooLongBuild = 4066,  // "Object name too long"
  kMsgObjectCharacters = 4067,    // "Invalid characters in object name"
  kMsgRightsInvalid = 4068,       // "Access rights invalid "
  kMsgOwnersQuotes = 4069,
  kMsgUsersQuotes = 4070,
  kMsgOwnersLength = 4071,
  kMsgUsersLength = 4072,
  kMsgOwnersBlank = 4073,
  kMsgUsersBlank = 4074,
};

// Characters refused in the name part of an object (string 4113) and in its path (4114).
constexpr const char* kTextNameRefused = "\\\" /[]:|<>+=;,&";
constexpr const char* kTextPathRefused = "\" []|<>+=;,&";

// Results of CheckBuildObject.
constexpr int kObjectPlain = 203;
constexpr int kObjectWithPath = 202;

struct ObjectCheck {
  int result = 0;  // 0 (see message), kObjectPlain or kObjectWithPath
  std::uint16_t message = 0;
  std::string text;  // the object trimmed of blanks at both ends
};
ObjectCheck CheckBuildObject(const std::string& text);

struct NameListCheck {
  int count = 0;  // number of names; 0 with a message on error
  std::uint16_t message = 0;
};
// owners: the owners messages (4069, 4071, 4073); else the users messages (4070, 4072, 4074).
NameListCheck CheckBuildNameList(const std::string& text, bool owners);

struct RightsCheck {
  bool ok = false;
  std::string text;  // the normalised rights text
};
// Upper-cases, takes the first access level the text holds in the order GA, GRWX, GRX, GX,
// GRW, GR, GN, then adds M and C; an empty result is not ok (message 4068).
RightsCheck CheckBuildRights(const std::string& text);

// "Build Rule Line": the three line-building buttons.
enum class BuildAction { kAdd, kDelete, kReplace };

// The four fields of the dialog (the owners field is used for administrator class only).
enum BuildField { kFieldOwners = 0, kFieldObject = 1, kFieldUsers = 2, kFieldRights = 3 };

struct BuildFields {
  std::string owners, object, users, rights;
};

struct BuiltLine {
  std::uint16_t message = 0;  // 0: line holds the text to insert
  int field = -1;             // the field the message is about
  std::string line;           // ends with CR LF
  std::string rights;         // the normalised rights text for the rights field
};

// A text wrapped in "(" and ")" unless it holds them already.
std::string WrapInParentheses(const std::string& text);

BuiltLine BuildRuleLine(BuildAction action, const BuildFields& fields, bool administrator);

// "Access Rights and Capabilities": levels are the ids 3001 to 3007 counted from 0:
// GA, GN, GR, GRW, GX, GRX, GRWX.
struct RightsChoice {
  int level = 0;
  bool machine = false;
  bool config = false;
};
RightsChoice PreselectRights(const std::string& text);
std::string RightsChoiceText(const RightsChoice& choice);

// "Try Active Rules": the name part of a path (after the last ":" or "\\"), one trailing "."
// dropped, upper-cased.
struct TryName {
  std::string name;
  std::uint16_t message = 0;  // 4066 when too long
};
TryName TryNameOfPath(const std::string& path);
// The drive and directory part of a path ("" when none), as typed.
std::string TryDirectoryOfPath(const std::string& path);

}  // namespace rlm
