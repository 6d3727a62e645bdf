/* ksv.h - the kernel service library (ksv.dll), imported by ordinal (see ksv.def).
 *
 * Every call returns a 16-bit result; where the call reports a kernel status, it is the low
 * byte (0 = success, 1..63 and 128..132 are the texts of KsvStatusText). Buffers belong to the
 * caller. Records are little-endian byte layouts (ksv/layout/config_records.h gives their
 * sizes and fields); a caller passes a buffer of at least the record's size.
 *
 * Statuses used throughout: 2 kernel absent, 3 bad parameter (null pointer, bad slot, bad
 * code), 4 insufficient privilege, 8 buffer too short for the record, 11 no such file,
 * 30 file has no label, 63 function not available.
 */
#ifndef KSV_KSV_H
#define KSV_KSV_H

#include <windows.h>
#include <stdint.h>

#include "layout/ksv_codes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KSVAPI WINAPI

/* layout/ksv_codes.h gives KSVRESULT, KSV_STATUS, the statuses KSV_*, the query codes KSVQ_*,
 * the end-of-service codes KSV_END_* and the message and trace-menu numbers. */

/* ---- session ------------------------------------------------------------------------- */

/* 51: attaches the caller to the kernel (reads KSVROOT); status 2 when the kernel is absent. */
KSVRESULT KSVAPI KsvOpen(void);
/* 52: detaches the caller; closes its open secure-variable handles and trace. The next call
   reads KSVROOT again (as KsvOpen does; until then the store directory read first is kept). */
KSVRESULT KSVAPI KsvClose(void);
/* 50: nonzero when the kernel is installed and running, 0 when it is absent. */
KSVRESULT KSVAPI KsvPresent(void);
/* 20: sets the caller's 8-byte service mark (programs pass eight 0xFF bytes). */
KSVRESULT KSVAPI KsvSetMark(const void* block8);
/* 21: ends the calls of one kernel service module: module number in the high byte, 1 low. */
KSVRESULT KSVAPI KsvEndService(uint16_t code);
/* 37: reads or writes one kernel record (codes KSVQ_*); buffer holds the whole record. */
KSVRESULT KSVAPI KsvQuery(uint16_t code, uint16_t sub, void* buffer);
/* 77: passes a six-word request block (module/function, 0xFFFF, 2 address words, 0, size) to
 * a kernel manager; the exchange area itself is given as area (flat pointer, size = word 5). */
KSVRESULT KSVAPI KsvCallKernel(const uint16_t* request6, void* area);
/* 78: locks the workstation now (audited as LOCKED). */
KSVRESULT KSVAPI KsvLockNow(void);

/* ---- trace --------------------------------------------------------------------------- */

/* 73: opens the trace file of trace name (e.g. "RlmBug"); fills path (128 bytes) with its
 * path; returns the trace handle, 0 when the file cannot be opened. flags: 0. */
uint16_t KSVAPI KsvTraceOpen(uint16_t flags, const char* name, char* path128);
/* 49: makes handle the caller's current trace (0 = tracing off). */
KSVRESULT KSVAPI KsvTraceUse(uint16_t handle);
/* 76: puts the trace commands 24012/24013 into the menu bar of window at position (once). */
KSVRESULT KSVAPI KsvTraceMenu(HWND window, uint16_t* traceState, uint16_t position);
/* 68: modal trace settings dialog (file path and level); returns the (new) trace handle. */
uint16_t KSVAPI KsvTraceDialog(HWND owner, uint16_t handle, char* path128);
/* 70: writes text as one line to the current trace when level is enabled. */
KSVRESULT KSVAPI KsvTrace(const char* text, uint16_t level);
/* 71: writes length bytes as hex lines (16 bytes a line) to the current trace at level. */
KSVRESULT KSVAPI KsvTraceHex(const void* data, uint16_t length, uint16_t level);

/* ---- messages ------------------------------------------------------------------------ */

/* 55: message box with a text of the library's catalogue; module = 0x2000 | program number
 * (or 0x4000 | ...), caption = the program's title; number 4369 shows text as it stands;
 * catalogue texts with %s take argument (or text when argument is null). Returns the button. */
uint16_t KSVAPI KsvMessage(HWND owner, uint16_t module, uint16_t number, const char* argument,
                           uint16_t style, const char* text);
/* 56: copies the text of status (0..63, 128..132) into buffer of size bytes. flags: 0. */
KSVRESULT KSVAPI KsvStatusText(uint16_t flags, uint16_t status, char* buffer, uint16_t size);

/* ---- time ---------------------------------------------------------------------------- */

/* 59: fills the 5-byte KernelTime: minutes since midnight (16), day number (16), seconds (8). */
KSVRESULT KSVAPI KsvGetTime(uint8_t* kernelTime5);
/* 61: "mm/dd/yyyy" of a KernelTime into buffer (at least 11 bytes). */
KSVRESULT KSVAPI KsvFormatDate(const uint8_t* kernelTime5, char* buffer11);
/* 62: "hh:mm:ss" of a KernelTime into buffer (at least 9 bytes). */
KSVRESULT KSVAPI KsvFormatTime(const uint8_t* kernelTime5, char* buffer9);
/* 63: year (full), month 1-12 and day 1-31 of a day number (day 0 = 1 January 1980). */
KSVRESULT KSVAPI KsvDayToDate(uint16_t dayNumber, uint16_t* year, uint16_t* month, uint16_t* day);
/* 64: the day number of a date (a year below 100 means 19yy from 80, else 20yy);
 * 0xFFFF for a date that is invalid or outside 1 Jan 1980 .. 5 Jun 2159. */
uint16_t KSVAPI KsvDayNumber(uint16_t year, uint16_t month, uint16_t day);

/* ---- files --------------------------------------------------------------------------- */
/* A label belongs to the file, not to its name: every name that reaches the file (any
 * spelling, a hard link, a symbolic link, a path through a directory link) reaches its one
 * label, and a file that later takes the name or the file index of a deleted one has none. */

/* 14: the caller's 32-bit rights value on path into bytes 0-3 of block (at least 4 bytes);
 * 0x20000000 = caller owns the file, 0x00000200 = no access. Status 11: no such file. */
KSVRESULT KSVAPI KsvFileQuery(const char* path, void* block);
/* 18: the 16-bit label word of path; a null path gives the kernel flags (bit 15 = override). */
KSVRESULT KSVAPI GetFileLabel(const char* path, uint16_t* labelWord);
/* 19: sets the label word of path (bit 0x10: held for local use; clear = export mode). */
KSVRESULT KSVAPI KsvSetFileLabel(const char* path, uint16_t labelWord);
/* 16: mode 0 = export, 1 = import; status 4 insufficient privilege. */
KSVRESULT KSVAPI KsvSetFileMode(const char* path, uint16_t mode);
/* 82: removes the protection label of path. */
KSVRESULT KSVAPI KsvUnprotect(const char* path);
/* 83: imports the package at path on this machine, all or nothing, when it is whole, signed by a
   trusted key (or unsigned ones are accepted), names this machine, is within its window and
   newer than the last one imported. text (textSize bytes, may be null) receives what was done or
   why it was refused. 0 imported; 5 refused; 11, 59, 8 a file that is missing, not a disk file
   or too large. */
KSVRESULT KSVAPI KsvImportPackage(const char* path, char* text, uint16_t textSize);
/* A directory entry as KsvFindFile and KsvFindNextFile give it: data as FindFirstFileA gives
 * it, and what GetFileLabel and KsvFileQuery (bytes 0-3 of its block) give for the entry's
 * name, with their statuses (labelWord valid when labelStatus is 0, rights when rightsStatus
 * is 0; a directory has label word 0). */
typedef struct KSV_FOUND_FILE {
  WIN32_FIND_DATAA data;
  uint16_t labelStatus;
  uint16_t labelWord;
  uint16_t rightsStatus;
  uint16_t reserved; /* 0 */
  uint32_t rights;
} KSV_FOUND_FILE;
/* 90: reads the directory entries matching pattern (as FindFirstFileA, e.g. "C:\DATA\*.*"),
 * all at once, and answers each entry's label word and rights at that read: a file is answered
 * for as the read found it, the file system is not asked again. found receives the first entry,
 * *search the handle of the rest (closed with KsvFindClose). Status 11: no entry (no handle is
 * kept); 62: no handles left (64 searches are open). */
KSVRESULT KSVAPI KsvFindFile(const char* pattern, KSV_FOUND_FILE* found, uint16_t* search);
/* 91: the next entry of search; status 11 when there is no more, 3 for a handle not open. */
KSVRESULT KSVAPI KsvFindNextFile(uint16_t search, KSV_FOUND_FILE* found);
/* 92: closes search (3 for a handle not open). */
KSVRESULT KSVAPI KsvFindClose(uint16_t search);
/* 2: the label a new file of name would get in the current directory; word 0 = buffer size. */
KSVRESULT KSVAPI KsvTryDacLabel(void* label, const char* name);
/* 3: reads the protection label of path; word 0 of label preset to the buffer size. */
KSVRESULT KSVAPI KsvGetAppliedRules(void* label, const char* path);
/* 4: writes the protection label of path (length in word 0). */
KSVRESULT KSVAPI KsvSetAppliedRules(const void* label, const char* path);

/* ---- new-file rules (binary rule sets; word 0 of the buffer preset to its size on get) --- */

KSVRESULT KSVAPI KsvGetActiveUserRules(void* rules, uint32_t ownerUuid);       /* 7 */
KSVRESULT KSVAPI KsvSetActiveUserRules(const void* rules, uint32_t ownerUuid); /* 8 */
KSVRESULT KSVAPI KsvClearActiveUserRules(uint32_t ownerUuid);                  /* 9 */
KSVRESULT KSVAPI KsvGetActivePrivRules(void* rules, uint32_t ownerUuid);       /* 10 */
KSVRESULT KSVAPI KsvSetActivePrivRules(const void* rules, uint32_t ownerUuid); /* 11 */
KSVRESULT KSVAPI KsvClearActivePrivRules(uint32_t ownerUuid);                  /* 12 */

/* ---- directory rules (dirPattern: directory path followed by "*.*") ------------------ */

KSVRESULT KSVAPI KsvGetDirUserRules(void* rules, const char* dirPattern);       /* 47 */
KSVRESULT KSVAPI KsvSetDirUserRules(const void* rules, const char* dirPattern); /* 46 */
KSVRESULT KSVAPI KsvClearDirUserRules(const char* dirPattern);                  /* 48 */
KSVRESULT KSVAPI KsvGetDirPrivRules(void* rules, const char* dirPattern);       /* 44 */
KSVRESULT KSVAPI KsvSetDirPrivRules(const void* rules, const char* dirPattern); /* 45 */
KSVRESULT KSVAPI KsvClearDirPrivRules(const char* dirPattern);                  /* 43 */

/* ---- users --------------------------------------------------------------------------- */

/* 5: fills buffer (size bytes) with 32-byte roster entries (RosterEntry), unused ones zero. */
KSVRESULT KSVAPI KsvReadRoster(uint16_t size, void* buffer);
/* 6: function 19: table of 3 words: roster size, maximum rule-set length, label buffer size. */
KSVRESULT KSVAPI KsvGetLimits(uint16_t function, uint16_t* table3);
/* 41: the 18-byte UserParameters into record; size must be 18 (0x12). */
KSVRESULT KSVAPI KsvGetUserParameters(void* record, uint16_t size);
/* 32: slot of the PID at the start of userRecord in the active configuration; 3 = not active. */
KSVRESULT KSVAPI KsvFindUserSlot(const void* userRecord, uint16_t* slot);
/* 34: the 36-byte User Record of slot. */
KSVRESULT KSVAPI KsvGetUser(uint16_t slot, void* record36);
/* 39: the Group Id Record of slot (4 x groups-per-user bytes, at most 128). */
KSVRESULT KSVAPI KsvGetUserGroupRecord(uint16_t slot, void* record);
/* 33: the 15-byte User Access Record of slot (the password is never given back). */
KSVRESULT KSVAPI KsvGetUserAccessRecord(uint16_t slot, void* record15);
/* 36: writes the 36-byte User Record of slot. */
KSVRESULT KSVAPI KsvSetUser(uint16_t slot, const void* record36);
/* 40: writes the Group Id Record of slot. */
KSVRESULT KSVAPI KsvSetUserGroupRecord(uint16_t slot, const void* record);
/* 35: applies the 15-byte User Access Record of slot (kind 0 clear, 1 set password). */
KSVRESULT KSVAPI KsvSetUserAccess(uint16_t slot, const void* record15);

/* ---- secure variables (handles are bytes) ------------------------------------------- */

/* 22: handle 0: opens the variable set name (":#Unnn"); a set handle: opens the variable name
 * of that set just created, for writing. Status 62: no handles left. work: unused, may be 0. */
KSVRESULT KSVAPI KsvVarOpen(uint8_t handle, const char* name, uint8_t* handleOut,
                            uint8_t* attribute, uint8_t* permission, void* work);
/* 23: closes a set or variable handle. */
KSVRESULT KSVAPI KsvVarClose(uint8_t handle);
/* 24: reads up to size bytes of the value from offset; *lengthRead gets the count. */
KSVRESULT KSVAPI KsvVarRead(uint8_t handle, void* buffer, uint16_t size, uint16_t offset,
                            uint16_t* lengthRead);
/* 25: writes length bytes of the value at offset; *lengthWritten gets the count. */
KSVRESULT KSVAPI KsvVarWrite(uint8_t handle, const void* buffer, uint16_t length, uint16_t offset,
                             uint16_t* lengthWritten);
/* 26: creates variable name in the set with its permission byte, attribute and value length. */
KSVRESULT KSVAPI KsvVarCreate(uint8_t setHandle, const char* name, uint8_t permission,
                              uint8_t attribute, uint16_t length);
/* 27: deletes the variable of handle; 4 = no privilege. */
KSVRESULT KSVAPI KsvVarDelete(uint8_t handle);
/* 30: first variable of the set matching name or pattern ("*"); mode 0x10 in the high byte of
 * setHandle when reading; nameFound (16 bytes) may be null. 17: none, 4: no privilege. */
KSVRESULT KSVAPI KsvVarFind(uint16_t setHandle, const char* pattern, uint8_t* varHandle,
                            uint8_t* permission, uint8_t* attribute, char* nameFound);
/* 31: next match after *varHandle (which it replaces); 17: no more. */
KSVRESULT KSVAPI KsvVarFindNext(const char* pattern, uint8_t* varHandle, char* nameFound);

#ifdef __cplusplus
}
#endif

#endif /* KSV_KSV_H */
