#include "ucf_messages.h"

#include <cstdio>

namespace ucf {

const char kCaptionProgram[] = "Global User Setup";
const char kCaptionKernelError[] = "Security Kernel Access Error";

const char* MessageText(Msg msg) {
  switch (msg) {
    case Msg::None: return "";
    case Msg::FieldBlank: return "Field cannot be blank.";
    case Msg::ReservedPid: return "Invalid Primary ID (reserved name).";
    case Msg::InvalidCharacter: return "Field contains an invalid character.";
    case Msg::DuplicatePid: return "Duplicate Primary ID (already in use).";
    case Msg::UuidZero: return "Unique ID cannot be zero (0).";
    case Msg::DuplicateUuid: return "Duplicate Unique ID (already in use).";
    case Msg::DuplicateArchivedUuid: return "Duplicate Archived Unique ID (already in use).";
    case Msg::DuplicateArchivedPid: return "Duplicate Archived Primary ID (already in use).";
    case Msg::ArchiveUpdateError: return "Error updating archive file.";
    case Msg::DuplicateGroupName: return "Duplicate Group Name (already in use).";
    case Msg::DuplicateArchivedGroupName: return "Duplicate Archived Group Name (already in use).";
    case Msg::InvalidConfigId: return "Invalid Configuration ID.";
    case Msg::PasswordTooShort: return "Password must be >= %d characters.";
    case Msg::PasswordMismatch: return "Password does not match. Please re-type.";
    case Msg::ArchiveReplaceQuestion:
      return "Duplicate PID exists in the archive file.\nOK to replace w/new PID/UUID combination?";
    case Msg::InvalidClass: return "UID contains an invalid class.";
    case Msg::NoLineupSlots: return "No lineup slots are available.";
    case Msg::NoBenchSlots: return "No bench slots are are available.";
    case Msg::AsciiKey1Length: return "ASCII string MUST be 7 characters.";
    case Msg::HexKey1Length: return "HEXADECIMAL string MUST be 14 digits.";
    case Msg::AsciiKey2Length: return "ASCII string MUST be 8 characters.";
    case Msg::HexKey2Length: return "HEXADECIMAL string MUST be 16 digits.";
    case Msg::KeyNotVerified: return "DES Key not verified";
    case Msg::KeyStreamFailure: return "Failure generating DES key streams.";
    case Msg::DesKeysExist: return "DES keys exist. Overwrite with NEW keys ?";
    case Msg::FileWriteError: return "Configuration file %s;\nWrite error on %s data.";
    case Msg::FileNotFound: return "Configuration file %s not found.";
    case Msg::FileNotValid: return "Configuration file %s does not contain valid data.";
    case Msg::FileMissingRecord: return "Configuration file %s\ndoes not contain %s data.";
    case Msg::ArchiveOpenError: return "Error trying to open archive file.";
    case Msg::ArchiveCloseError: return "Error closing archive file.";
    case Msg::GetConfigInfoError: return "GetConfigInfo() error.";
    case Msg::KernelNotInstalled: return "Security Kernel not installed.";
    case Msg::GetSessionError: return "GetSession() error.";
    case Msg::NoActiveConfiguration: return "No Active Configuration.";
    case Msg::InsufficientPrivilege: return "Insufficient privilege to access this application.";
    case Msg::GetPlexaInfoError: return "GetPlexaInfo() error.";
    case Msg::IncorrectVersion:
      return "Incorrect version of Quandrel Security Product.  Aborting...";
    case Msg::GetUserParametersError: return "GetUserParameters() error.";
    case Msg::KernelErrorHead: return "Error occurred while %s Kernel data.\n";
    case Msg::KernelErrorTail: return "Function Name: %s\nError Number: %#lx";
  }
  return "";
}

std::string FormatMessage(Msg msg, const std::string& a, const std::string& b) {
  // Substitutes the "%s" fields in order; the texts have no other conversions.
  std::string format = MessageText(msg);
  std::string out;
  const std::string* args[2] = {&a, &b};
  int next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 2) {
      out += *args[next++];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string FormatPasswordTooShort(int length) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Password must be >= %d characters.", length);
  return buf;
}

std::string FormatKernelError(bool writing, const std::string& function, unsigned result) {
  std::string text = FormatMessage(Msg::KernelErrorHead, writing ? "writing" : "reading");
  char number[32];
  std::snprintf(number, sizeof number, "%#lx", static_cast<unsigned long>(result & 0xFFFFu));
  text += "Function Name: " + function + "\nError Number: " + number;
  return text;
}

}  // namespace ucf
