// The texts that the configuration core reports. The program's string table carries the same
// texts; the core names them by this enumeration so that checks can return a value, never a
// half-formatted string.
#pragma once

#include <string>

namespace ucf {

enum class Msg {
  None = 0,
  // identifier rules
  FieldBlank,
  ReservedPid,
  InvalidCharacter,
  DuplicatePid,
  UuidZero,
  DuplicateUuid,
  DuplicateArchivedUuid,
  DuplicateArchivedPid,
  ArchiveUpdateError,
  DuplicateGroupName,
  DuplicateArchivedGroupName,
  InvalidConfigId,
  PasswordTooShort,  // "%d"
  PasswordMismatch,
  ArchiveReplaceQuestion,
  InvalidClass,
  NoLineupSlots,
  NoBenchSlots,
  // DES keys
  AsciiKey1Length,
  HexKey1Length,
  AsciiKey2Length,
  HexKey2Length,
  KeyNotVerified,
  KeyStreamFailure,
  DesKeysExist,
  // configuration files and archive
  FileWriteError,     // "%s" file, "%s" record name
  FileNotFound,       // "%s"
  FileNotValid,       // "%s"
  FileMissingRecord,  // "%s" file, "%s" record name
  FileBadIdentifier,  // "%s" file, "%s" field and slot
  ArchiveOpenError,
  ArchiveCloseError,
  // start-up gate and kernel errors
  GetConfigInfoError,
  KernelNotInstalled,
  GetSessionError,
  NoActiveConfiguration,
  InsufficientPrivilege,
  GetPlexaInfoError,
  IncorrectVersion,
  GetUserParametersError,
  ConfigurationDropsSession,
  KernelErrorHead,  // "%s" reading/writing
  KernelErrorTail,  // "%s" function, "%#lx" result
  // the program's dialogs and commands
  LoggableFull,
  NonLoggableFull,
  NothingSelected,
  MoveToEnabled,
  MoveToDisabled,
  LoseChanges,
  SearchBlank,
  NoUserFound,
  NothingToMove,
  UsersNotMoved,
  GroupsNotAdded,
  PasswordLengthRange,
  PasswordLifeRange,
  PasswordLifeOrder,
  AutoLockRange,
  NameNotQualified,
  NameInvalid,
  NameOnFloppy,
  TokenSaveCheck,
  InsertUserToken,
  InsertUpdateToken,
  TokenOtherUser,
  TokenDenied,
  TokenUpdateError,
  TokenRemove,
  VarPidNotActive,
  VarTooManyOpen,
  VarMemory,
  VarNoPrivilege,
  VarRetrieveError,
  VarNameBlank,
  VarNameReserved,
  VarNeedReadWrite,
  VarValueBlank,
  VarLockError,
  VarNotExist,
  VarLogonNote,
  VarFileOpen,
  VarFileTooLarge,
  VarFileRead,
  VarFileNotText,
  VarKsvError,
  NotConfigured,
  OverwriteFile,
  SessionNotEnded,
  DesDirectUpdate,
  CouldNotPrint,
  MainWindowError,
};

// The text of a message, with its printf-style fields unfilled.
const char* MessageText(Msg msg);

// Captions.
extern const char kCaptionProgram[];      // "Global User Setup"
extern const char kCaptionKernelError[];  // "Security Kernel Access Error"

// Fills the one or two "%s" fields of a message (file names, record names).
std::string FormatMessage(Msg msg, const std::string& a, const std::string& b = std::string());
// "Password must be >= %d characters."
std::string FormatPasswordTooShort(int length);
// The kernel error report: "Error occurred while reading Kernel data.\nFunction Name: ...".
std::string FormatKernelError(bool writing, const std::string& function, unsigned result);

}  // namespace ucf
