// Entry points not yet built: each reports "Function not available."
#include "ksv.h"

extern "C" {
KSVRESULT KSVAPI KsvVarOpen(uint8_t /*handle*/, const char */*name*/, uint8_t */*handleOut*/, uint8_t */*attribute*/, uint8_t */*permission*/, void */*work*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarClose(uint8_t /*handle*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarRead(uint8_t /*handle*/, void */*buffer*/, uint16_t /*size*/, uint16_t /*offset*/, uint16_t */*lengthRead*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarWrite(uint8_t /*handle*/, const void */*buffer*/, uint16_t /*length*/, uint16_t /*offset*/, uint16_t */*lengthWritten*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarCreate(uint8_t /*setHandle*/, const char */*name*/, uint8_t /*permission*/, uint8_t /*attribute*/, uint16_t /*length*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarDelete(uint8_t /*handle*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarFind(uint16_t /*setHandle*/, const char */*pattern*/, uint8_t */*varHandle*/, uint8_t */*permission*/, uint8_t */*attribute*/, char */*nameFound*/) { return KSV_E_NOT_AVAILABLE; }
KSVRESULT KSVAPI KsvVarFindNext(const char */*pattern*/, uint8_t */*varHandle*/, char */*nameFound*/) { return KSV_E_NOT_AVAILABLE; }
}
