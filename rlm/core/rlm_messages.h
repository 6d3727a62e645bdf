// Message numbers of File Rules used by the rule grammar, the rules engine and the rule text
// writer, with their texts as they stand in the program's string table. The Win32 shell shows
// them through ReportStatus from its own string table; the texts here serve the pure code
// (texts it writes into the response file) and the tests (RenderReport).
#pragma once
#include <cstdint>

namespace rlm {

enum Msg : std::uint16_t {
  // kernel statuses shown by the engine (0..63 are the kernel's texts)
  kMsgInsufficientPrivilege = 4,
  kMsgLabelIntegrity = 39,
  kMsgRulesUnrecoverable = 54,
  // strings used as data
  kStrAllOwners = 4022,      // "ALLOWNRS"
  kStrUserHeader = 4023,     // "#USER"
  kStrListExtension = 4024,  // ".sdl"
  kStrRightsFirst = 4030,    // 4030..4038: "GRX" "GX" "GA" "GRW" "GR" "GN" "GRWX" "M" "C"
  kMsgOutOfMemory = 4081,
  kMsgRetrievalFailed = 4091,
  kMsgStorageFailed = 4092,
  kMsgRuleSetTooLarge = 4093,
  kMsgUuidNotInRoster = 4097,
  kMsgGetActiveFailed = 4098,
  kMsgGetDirFailed = 4099,
  kMsgSetAppliedFailed = 4201,
  kMsgGroupRulesNote = 4211,
  kStrWorkFile = 5003,  // "c:\\fr.$$$"
  kMsgWorkFileError = 5004,
  kMsgOwnerListForUserRules = 5010,
  kMsgInvalidTarget = 5011,
  kMsgMissingQuote = 5012,
  kStrUser = 5013,
  kStrPrivileged = 5014,
  kMsgUserNameTooLong = 5019,
  kMsgNonAscii = 5020,
  kMsgInvalidCharacters = 5021,
  kMsgThirdList = 5022,
  kMsgMultipleActivity = 5023,
  kMsgParamAfterRights = 5024,
  kMsgInvalidFileSpec = 5025,
  kMsgWrongParameters = 5026,
  kMsgInvalidRights = 5027,
  kMsgBatchAborted = 5028,
  kMsgBatchAbortedForUser = 5029,
  kMsgSdlNesting = 5030,
  kMsgBatchTooBig = 5031,
  kMsgKernelAbortedBatch = 5032,
  kMsgOneAllOwners = 5033,
  kMsgAllOwnersNotForUsers = 5034,
  kMsgSdlOpenError = 5035,
  kStrAdmin = 5038,
  kMsgMayNotOwn = 5039,
  kMsgNotProtectedContinue = 5040,
  kStrFilePermissionsFor = 5041,
  kStrPrivUserColumns = 5042,
  kStrHasNoPermissions = 5043,
  kMsgClearAllNeedsObject = 5047,
  kMsgExistingAbortedOnList = 5048,
  kMsgExistingTooBig = 5049,
  kMsgFileNotFound = 5050,
  kMsgNoObjectForDirPermits = 5051,
  kMsgNoPermissions = 5060,
  kMsgNoInputRules = 5065,
  kMsgNoMatchingRule = 5067,
  kStrHasNo = 5070,
  kStrFilePermissionsEnd = 5071,
  kMsgObjectTooLong = 5072,
  kMsgExistingNotAdmin = 5078,
  kStrOwner = 5083,
  kMsgObjectInvalid = 5086,
  kStrUnknownName = 5095,
  kMsgExistingAborted = 5104,
  kMsgNewNotAdmin = 5105,
  kStrPriv = 5111,
  kStrUserColumn = 5112,
  kMsgListTooLong = 5114,
  kMsgObjectTooLongParse = 5115,
  kMsgRightsTooLong = 5116,
  kMsgOwnerListExtraneous = 5120,
  kStrNameCharacters = 5121,
  kMsgGuest = 5122,
  kMsgGroupsMayNotOwn = 5123,
  kMsgNonLoggableOwner = 5124,
  kMsgSdlTruncated = 5127,
  kStrResponseFile = 5128,  // "c:\\DacResp.$$$"
  kStrHoldFile = 5129,      // "c:\\DacHold.$$$"
  kMsgResponseFileError = 5130,
  kMsgUserPermissionsRemoved = 5131,
  kMsgPrivPermissionsRemoved = 5132,
  kMsgBinaryBatchAborted = 5133,
  kMsgStarDotStarWarning = 5134,
};

// The text of a message or string number listed above; "" when there is none.
const char* MessageText(std::uint16_t id);

// Texts used as data by the grammar and the engine.
constexpr const char* kTextAllOwners = "ALLOWNRS";
constexpr const char* kTextUserHeader = "#USER";
constexpr const char* kTextListExtension = ".sdl";
constexpr const char* kTextAdmin = "ADMIN";
constexpr const char* kTextOwner = "OWNER";
constexpr const char* kTextNameCharacters = "_^$~!#%&-{}()@'`?*.";
constexpr const char* kTextWorkFile = "c:\\fr.$$$";
constexpr const char* kTextResponseFile = "c:\\DacResp.$$$";
constexpr const char* kTextHoldFile = "c:\\DacHold.$$$";

}  // namespace rlm
