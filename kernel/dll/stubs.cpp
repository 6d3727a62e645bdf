// Entry points not yet built: each reports "Function not available."
#include "ksv.h"

extern "C" {
KSVRESULT KSVAPI KsvOpen(void) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvClose(void) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvPresent(void) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetMark(const void */*block8*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvEndService(uint16_t /*code*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvQuery(uint16_t /*code*/, uint16_t /*sub*/, void */*buffer*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvCallKernel(const uint16_t */*request6*/, void */*area*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvLockNow(void) { return KSV_E_NOT_AVAILABLE; }
uint16_t KSVAPI KsvTraceOpen(uint16_t /*flags*/, const char */*name*/, char */*path128*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvTraceUse(uint16_t /*handle*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvTraceMenu(HWND /*window*/, uint16_t */*traceState*/, uint16_t /*position*/) { return KSV_E_NOT_AVAILABLE; }
uint16_t KSVAPI KsvTraceDialog(HWND /*owner*/, uint16_t /*handle*/, char */*path128*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvTrace(const char */*text*/, uint16_t /*level*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvTraceHex(const void */*data*/, uint16_t /*length*/, uint16_t /*level*/) { return KSV_E_NOT_AVAILABLE; }
uint16_t KSVAPI KsvMessage(HWND /*owner*/, uint16_t /*module*/, uint16_t /*number*/, const char */*argument*/, uint16_t /*style*/, const char */*text*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvStatusText(uint16_t /*flags*/, uint16_t /*status*/, char */*buffer*/, uint16_t /*size*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetTime(uint8_t */*kernelTime5*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvFormatDate(const uint8_t */*kernelTime5*/, char */*buffer11*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvFormatTime(const uint8_t */*kernelTime5*/, char */*buffer9*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvDayToDate(uint16_t /*dayNumber*/, uint16_t */*year*/, uint16_t */*month*/, uint16_t */*day*/) { return KSV_E_NOT_AVAILABLE; }
uint16_t KSVAPI KsvDayNumber(uint16_t /*year*/, uint16_t /*month*/, uint16_t /*day*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvFileQuery(const char */*path*/, void */*block*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI GetFileLabel(const char */*path*/, uint16_t */*labelWord*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetFileLabel(const char */*path*/, uint16_t /*labelWord*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetFileMode(const char */*path*/, uint16_t /*mode*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvUnprotect(const char */*path*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvTryDacLabel(void */*label*/, const char */*name*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetAppliedRules(void */*label*/, const char */*path*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetAppliedRules(const void */*label*/, const char */*path*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetActiveUserRules(void */*rules*/, uint32_t /*ownerUuid*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetActiveUserRules(const void */*rules*/, uint32_t /*ownerUuid*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvClearActiveUserRules(uint32_t /*ownerUuid*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetActivePrivRules(void */*rules*/, uint32_t /*ownerUuid*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetActivePrivRules(const void */*rules*/, uint32_t /*ownerUuid*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvClearActivePrivRules(uint32_t /*ownerUuid*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetDirUserRules(void */*rules*/, const char */*dirPattern*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetDirUserRules(const void */*rules*/, const char */*dirPattern*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvClearDirUserRules(const char */*dirPattern*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetDirPrivRules(void */*rules*/, const char */*dirPattern*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetDirPrivRules(const void */*rules*/, const char */*dirPattern*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvClearDirPrivRules(const char */*dirPattern*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvReadRoster(uint16_t /*size*/, void */*buffer*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetLimits(uint16_t /*function*/, uint16_t */*table3*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetUserParameters(void */*record*/, uint16_t /*size*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvFindUserSlot(const void */*userRecord*/, uint16_t */*slot*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetUser(uint16_t /*slot*/, void */*record36*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetUserGroupRecord(uint16_t /*slot*/, void */*record*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvGetUserAccessRecord(uint16_t /*slot*/, void */*record15*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetUser(uint16_t /*slot*/, const void */*record36*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetUserGroupRecord(uint16_t /*slot*/, const void */*record*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvSetUserAccess(uint16_t /*slot*/, const void */*record15*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarOpen(uint8_t /*handle*/, const char */*name*/, uint8_t */*handleOut*/, uint8_t */*attribute*/, uint8_t */*permission*/, void */*work*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarClose(uint8_t /*handle*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarRead(uint8_t /*handle*/, void */*buffer*/, uint16_t /*size*/, uint16_t /*offset*/, uint16_t */*lengthRead*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarWrite(uint8_t /*handle*/, const void */*buffer*/, uint16_t /*length*/, uint16_t /*offset*/, uint16_t */*lengthWritten*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarCreate(uint8_t /*setHandle*/, const char */*name*/, uint8_t /*permission*/, uint8_t /*attribute*/, uint16_t /*length*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarDelete(uint8_t /*handle*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarFind(uint16_t /*setHandle*/, const char */*pattern*/, uint8_t */*varHandle*/, uint8_t */*permission*/, uint8_t */*attribute*/, char */*nameFound*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarFindNext(const char */*pattern*/, uint8_t */*varHandle*/, char */*nameFound*/) { return KSV_E_NOT_AVAILABLE; }
}
