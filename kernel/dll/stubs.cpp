// Entry points not yet built: each reports "Function not available."
#include "ksv.h"

extern "C" {
KSVRESULT KSVAPI KsvCallKernel(const uint16_t */*request6*/, void */*area*/) { return KSV_E_NOT_AVAILABLE; }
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
KSVRESULT KSVAPI KsvVarOpen(uint8_t /*handle*/, const char */*name*/, uint8_t */*handleOut*/, uint8_t */*attribute*/, uint8_t */*permission*/, void */*work*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarClose(uint8_t /*handle*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarRead(uint8_t /*handle*/, void */*buffer*/, uint16_t /*size*/, uint16_t /*offset*/, uint16_t */*lengthRead*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarWrite(uint8_t /*handle*/, const void */*buffer*/, uint16_t /*length*/, uint16_t /*offset*/, uint16_t */*lengthWritten*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarCreate(uint8_t /*setHandle*/, const char */*name*/, uint8_t /*permission*/, uint8_t /*attribute*/, uint16_t /*length*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarDelete(uint8_t /*handle*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarFind(uint16_t /*setHandle*/, const char */*pattern*/, uint8_t */*varHandle*/, uint8_t */*permission*/, uint8_t */*attribute*/, char */*nameFound*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarFindNext(const char */*pattern*/, uint8_t */*varHandle*/, char */*nameFound*/) { return KSV_E_NOT_AVAILABLE; }
}
