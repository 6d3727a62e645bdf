#include "ucf_messages.h"

#include <cstdio>

namespace ucf {

// The header's extern declarations give these arrays external linkage; a const at namespace scope
// would otherwise be private to this file.
const char kCaptionProgram[] = "Global User Setup";
const char kCaptionKernelError[] = "Security Kernel Access Error";

const char* MessageText(Msg msg) {
  switch (msg) {
    case Msg::None:
      return "";
    case Msg::FieldBlank:
      return "Field cannot be blank.";
    case Msg::ReservedPid:
      return "Invalid Primary ID (reserved name).";
    case Msg::InvalidCharacter:
      return "Field contains an invalid character.";
    case Msg::DuplicatePid:
      return "Duplicate Primary ID (already in use).";
    case Msg::UuidZero:
      return "Unique ID cannot be zero (0).";
    case Msg::DuplicateUuid:
      return "Duplicate Unique ID (already in use).";
    case Msg::DuplicateArchivedUuid:
      return "Duplicate Archived Unique ID (already in use).";
    case Msg::DuplicateArchivedPid:
      return "Duplicate Archived Primary ID (already in use).";
    case Msg::ArchiveUpdateError:
      return "Error updating archive file.";
    case Msg::DuplicateGroupName:
      return "Duplicate Group Name (already in use).";
    case Msg::DuplicateArchivedGroupName:
      return "Duplicate Archived Group Name (already in use).";
    case Msg::InvalidConfigId:
      return "Invalid Configuration ID.";
    case Msg::PasswordTooShort:
      return "Password must be >= %d characters.";
    case Msg::PasswordMismatch:
      return "Password does not match. Please re-type.";
    case Msg::ArchiveReplaceQuestion:
      return "Duplicate PID exists in the archive file.\nOK to replace w/new PID/UUID combination?";
    case Msg::InvalidClass:
      return "UID contains an invalid class.";
    case Msg::NoLineupSlots:
      return "No lineup slots are available.";
    case Msg::NoBenchSlots:
      return "No bench slots are are available.";
    case Msg::AsciiKey1Length:
      return "ASCII string MUST be 7 characters.";
    case Msg::HexKey1Length:
      return "HEXADECIMAL string MUST be 14 digits.";
    case Msg::AsciiKey2Length:
      return "ASCII string MUST be 8 characters.";
    case Msg::HexKey2Length:
      return "HEXADECIMAL string MUST be 16 digits.";
    case Msg::KeyNotVerified:
      return "DES Key not verified";
    case Msg::KeyStreamFailure:
      return "Failure generating DES key streams.";
    case Msg::DesKeysExist:
      return "DES keys exist. Overwrite with NEW keys ?";
    case Msg::FileWriteError:
      return "Configuration file %s;\nWrite error on %s data.";
    case Msg::FileNotFound:
      return "Configuration file %s not found.";
    case Msg::FileNotValid:
      return "Configuration file %s does not contain valid data.";
    case Msg::FileMissingRecord:
      return "Configuration file %s\ndoes not contain %s data.";
    case Msg::FileBadIdentifier:
      return "Configuration file %s\nholds an invalid %s:";
    case Msg::ArchiveOpenError:
      return "Error trying to open archive file.";
    case Msg::ArchiveCloseError:
      return "Error closing archive file.";
    case Msg::ConfigurationDropsSession:
      return "The configuration does not keep an administrator in the slot of the user now "
             "logged on, so the kernel would refuse it halfway. Nothing has been written.";
    case Msg::GetConfigInfoError:
      return "GetConfigInfo() error.";
    case Msg::KernelNotInstalled:
      return "Security Kernel not installed.";
    case Msg::GetSessionError:
      return "GetSession() error.";
    case Msg::NoActiveConfiguration:
      return "No Active Configuration.";
    case Msg::InsufficientPrivilege:
      return "Insufficient privilege to access this application.";
    case Msg::GetPlexaInfoError:
      return "GetPlexaInfo() error.";
    case Msg::IncorrectVersion:
      return "Incorrect version of Quandrel Security Product.  Aborting...";
    case Msg::GetUserParametersError:
      return "GetUserParameters() error.";
    case Msg::KernelErrorHead:
      return "Error occurred while %s Kernel data.\n";
    case Msg::KernelErrorTail:
      return "Function Name: %s\nError Number: %#lx";
    case Msg::LoggableFull:
      return "Loggable User List is full.";
    case Msg::NonLoggableFull:
      return "Maximum number of Non-Loggable Users\nplus Groups has been reached.";
    case Msg::NothingSelected:
      return "No User/Group selected to Edit/Remove (empty list).";
    case Msg::MoveToEnabled:
      return "Since you have enabled Logon, this user\nwill be added/moved to the Enabled list.";
    case Msg::MoveToDisabled:
      return "Since you have disabled Logon, this user\n will be added/moved to the Disabled list.";
    case Msg::LoseChanges:
      return "Lose Changes ?";
    case Msg::SearchBlank:
      return "Search field cannot be blank.";
    case Msg::NoUserFound:
      return "No user found matching criteria";
    case Msg::NothingToMove:
      return "No Users/Groups selected to Add/Remove.";
    case Msg::UsersNotMoved:
      return "Error: Remaining marked user(s) not moved\nall have full Group List(s).";
    case Msg::GroupsNotAdded:
      return "Error: Remaining marked group(s) not\nadded since membership list is full.";
    case Msg::PasswordLengthRange:
      return "Password Length must be between 0 and 10.";
    case Msg::PasswordLifeRange:
      return "Password Life must be between 0 and 255.";
    case Msg::PasswordLifeOrder:
      return "Miniumum Password Life must be <= Maximum Password Life.";
    case Msg::AutoLockRange:
      return "Auto Lock Time must be between 0 and 120 minutes.";
    case Msg::NameNotQualified:
      return "File name must be fully qualified ([Drive]:[Path][Name]).";
    case Msg::NameInvalid:
      return "File name contains invalid characters or construction.";
    case Msg::NameOnFloppy:
      return "Cannot use a floppy drive (A or B) in file name.";
    case Msg::TokenSaveCheck:
      return "Must program token for Security\nOfficer before saving.";
    case Msg::InsertUserToken:
      return "Please insert the selected/new user's token.";
    case Msg::InsertUpdateToken:
      return "Please insert token for updating.";
    case Msg::TokenOtherUser:
      return "Warning! This token belongs to another\nuser. Continue anyway ?";
    case Msg::TokenDenied:
      return "Token access denied, insufficient privilege";
    case Msg::TokenUpdateError:
      return "Error # %d occurred while updating token.";
    case Msg::TokenRemove:
      return "Token completely updated.\nPlease remove token.";
    case Msg::VarPidNotActive:
      return "User PID not active in current configuration.";
    case Msg::VarTooManyOpen:
      return "Too many open variables.";
    case Msg::VarMemory:
      return "Global memory exhausted...";
    case Msg::VarNoPrivilege:
      return "You have insufficient privilege\nto access/set this variable.";
    case Msg::VarRetrieveError:
      return "Error retrieving value for selected variable.";
    case Msg::VarNameBlank:
      return "Variable name cannot be blank.";
    case Msg::VarNameReserved:
      return "Name cannot start with # character (reserved).";
    case Msg::VarNeedReadWrite:
      return "Must define at least one Read\n and one Write access.";
    case Msg::VarValueBlank:
      return "Cannot add a variable with a blank value.";
    case Msg::VarLockError:
      return "Error occurred locking variable buffer.";
    case Msg::VarNotExist:
      return "Variable name does not currently exist.";
    case Msg::VarLogonNote:
      return "This change will not be effective until the next logon";
    case Msg::VarFileOpen:
      return "Error opening specified variable file.";
    case Msg::VarFileTooLarge:
      return "Specified variable file is too large.";
    case Msg::VarFileRead:
      return "Error reading specified variable file.";
    case Msg::VarFileNotText:
      return "Specified variable file holds bytes that the value\nfield cannot show (such as a NUL "
             "byte).";
    case Msg::VarKsvError:
      return "KSV error # %u occurred while \n%s";
    case Msg::NotConfigured:
      return "%s has not yet been configured.";
    case Msg::OverwriteFile:
      return "Overwrite existing file - %s...";
    case Msg::SessionNotEnded:
      return "The kernel configuration has been updated !\n\nThere are active applications that "
             "must be closed. You must end your Windows session NOW.";
    case Msg::DesDirectUpdate:
      return "This will cause the immediate change of DES key values on this station. Any "
             "protected files should be unprotected before proceeding. Be sure to use AUDIT to "
             "capture any audit log on this station, otherwise the audit log will be unreadable. "
             "Select CANCEL to halt this operation.";
    case Msg::CouldNotPrint:
      return "Could not print: %s";
    case Msg::MainWindowError:
      return "UCF - Error creating Main Window.";
  }
  return "";
}

// Copies the text once from left to right, so a %s inside an argument, such as a file name, is not
// expanded again. With b left out, a second field becomes empty; other conversions such as %d are
// copied as they stand.
std::string FormatMessage(Msg msg, const std::string& a, const std::string& b) {
  // Substitutes the "%s" fields in order; the texts have no other conversions.
  std::string format = MessageText(msg);
  std::string out;
  const std::string* args[2] = {&a, &b};
  int next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // The bound on i lets a lone % at the end of a text be copied as a character; next < 2 keeps
    // the index inside args.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 2) {
      out += *args[next++];
      // Skips the %; the loop's own increment then skips the s.
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The 64 bytes hold the text with any int, and snprintf would cut rather than overrun.
std::string FormatPasswordTooShort(int length) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Password must be >= %d characters.", length);
  return buf;
}

std::string FormatKernelError(bool writing, const std::string& function, unsigned result) {
  std::string text = FormatMessage(Msg::KernelErrorHead, writing ? "writing" : "reading");
  char number[32];
  // Only the low 16 bits are shown: 0x12345 gives 0x2345. The # flag adds 0x except for zero,
  // which prints as 0. The cast matches the l in the format.
  std::snprintf(number, sizeof number, "%#lx", static_cast<unsigned long>(result & 0xFFFFu));
  text += "Function Name: " + function + "\nError Number: " + number;
  return text;
}

}  // namespace ucf
