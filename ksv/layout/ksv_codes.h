/* ksv_codes.h - the numbers of the kernel service library that callers pass and test: kernel
 * statuses, KsvQuery codes and KsvEndService codes. Plain C, no <windows.h>: ksv.h includes
 * it, and the pure cores include it so that no core declares a code of its own.
 */
#ifndef KSV_KSV_CODES_H
#define KSV_KSV_CODES_H

#include <stdint.h>

typedef uint16_t KSVRESULT; /* low byte: kernel status */

/* Status of a result. */
#define KSV_STATUS(r) ((uint8_t)((r)&0xFF))

/* Kernel statuses (the low byte of a result; texts in KsvStatusText). */
enum {
  KSV_OK = 0,
  KSV_E_UNKNOWN_FUNCTION = 1,
  KSV_E_ABSENT = 2,
  KSV_E_PARAM = 3,
  KSV_E_PRIVILEGE = 4,
  KSV_E_FAILED = 5,
  KSV_E_MINOR = 6,
  KSV_E_MEMORY = 7,
  KSV_E_LENGTH = 8,
  KSV_E_CREATE = 9,
  KSV_E_DELETE = 10,
  KSV_E_NO_FILE = 11,
  KSV_E_READ = 16,
  KSV_E_NO_VARIABLE = 17,
  KSV_E_VAR_CHECKSUM = 18,
  KSV_E_WRITE = 19,
  KSV_E_VAR_WILDCARD = 20,
  KSV_E_VAR_HEADER = 21,
  KSV_E_VAR_EXISTS = 22,
  KSV_E_NOT_IN_SET = 29,
  KSV_E_NO_LABEL = 30,
  KSV_E_ROSTER_SIZE = 31,
  KSV_E_TOKEN_VERIFY = 32,
  KSV_E_NO_TOKEN = 33,
  KSV_E_LABEL_INTEGRITY = 39,
  KSV_E_NO_DAC_LABEL = 40,
  KSV_E_BAD_PATH = 59,
  KSV_E_RULE_SIZE = 60,
  KSV_E_NO_DIR_RULE = 61,
  KSV_E_NO_HANDLES = 62,
  KSV_E_NOT_AVAILABLE = 63
};

/* KsvQuery codes. */
enum {
  KSVQ_END_SESSION = 0,   /* sub 1: session ends (Windows asked to end), sub 2: end abandoned */
  KSVQ_DELETE_FILE = 3,   /* buffer: file path; deletes the file through the kernel (its label goes
                             with its last name) */
  KSVQ_AUDIT_CONVERT = 8, /* before an audit conversion; no buffer */
  KSVQ_SET_CONFIG = 12,   /* Logon Parameters, 28 bytes */
  KSVQ_GET_PLEXA_INFO = 19,   /* PlexaInfoRecord, 73 bytes */
  KSVQ_GET_CUSTOM_NAMES = 23, /* Custom Names, 85 bytes */
  KSVQ_GET_CONFIG = 25,       /* Logon Parameters, 28 bytes */
  KSVQ_GET_CONFIG_INFO = 26,  /* ConfigInfoRecord, 18 bytes */
  KSVQ_GET_AUDIT_INFO = 27,   /* Audit Control, 44 bytes */
  KSVQ_GET_SESSION = 28,      /* SessionRecord, 25 bytes */
  KSVQ_GET_KSV_DATA = 31,     /* KsvDataRecord, 32 bytes */
  KSVQ_SET_AUDIT_INFO = 32,
  KSVQ_OVERRIDE = 34, /* 16-bit word: 1 = override on, 0 = off */
  KSVQ_SET_CUSTOM_NAMES = 36,
  KSVQ_GET_HOT_KEYS = 40, /* hot-key block, 5 bytes */
  KSVQ_SET_HOT_KEYS = 41,
  KSVQ_WRITE_TOKEN = 46, /* token data block, 34 bytes */
  KSVQ_READ_TOKEN = 47,
  KSVQ_TOKEN_PORT = 48,        /* sub 0 read, 1 write; 16-bit signed port code */
  KSVQ_GET_AUDIT_PROFILE = 52, /* Audit Profile, 62 bytes */
  KSVQ_SET_AUDIT_PROFILE = 53,
  KSVQ_GET_SESS_CTRL = 54, /* Session Control, 32 bytes */
  KSVQ_SET_SESS_CTRL = 55,
  KSVQ_GET_AUTH_DEV = 58, /* Authentication, 4 bytes */
  KSVQ_SET_AUTH_DEV = 59,
  KSVQ_GET_AUDIT_CASCADE = 62, /* Audit Cascade, 66 bytes */
  KSVQ_SET_AUDIT_CASCADE = 63
};

/* Subcodes of KSVQ_END_SESSION. */
enum { KSVQ_END_SESSION_BEGINS = 1, KSVQ_END_SESSION_ABANDONED = 2 };

/* KsvEndService codes: the kernel service module in the high byte, 1 in the low byte, passed
 * after the calls of that module. */
enum {
  KSV_END_FILE_INFO = 0x9A01, /* KsvFileQuery */
  KSV_END_ROSTER = 0xA201,    /* KsvGetUserParameters, KsvReadRoster */
  KSV_END_CONFIG = 0xA301,    /* the configuration records of KsvQuery */
  KSV_END_RULES = 0xA501,     /* new-file rule sets, KsvGetLimits */
  KSV_END_SLOTS = 0xAA01,     /* the user-slot calls (KsvGetUser, KsvSetUser, ...) */
  KSV_END_DIR_RULES = 0xB001, /* directory rule sets */
  KSV_END_TOKEN = 0xB901,     /* the token calls of KsvQuery */
  KSV_END_LABELS = 0xBD01     /* file labels */
};

/* Bits of the label word (GetFileLabel, KsvSetFileLabel). */
enum {
  KSV_LABEL_LABELLED = 0x0001,    /* the file carries a protection label */
  KSV_LABEL_PRIV_RIGHTS = 0x0002, /* ... with privileged rights */
  KSV_LABEL_USER_RIGHTS = 0x0004, /* ... with user rights */
  KSV_LABEL_LOCAL = 0x0010,       /* held for local use (clear: export mode) */
  KSV_LABEL_BIT4_RIGHT = 0x0020,  /* rights bit 0x0004 is a right of its own */
  KSV_LABEL_ADMIN = 0x0040,       /* no owner entry: owned by the administration */
  KSV_LABEL_CURRENT = 0x0080,     /* labelled under the current kernel version */
  KSV_LABEL_OVERRIDE = 0x8000     /* kernel flags (null path): override mode on */
};

/* KsvSetMark block that opens the configuration group as one transaction: the configuration,
 * slot and access-password writes that follow are committed together by
 * KsvEndService(KSV_END_CONFIG), and none of them when one is refused (or on another mark, or
 * KsvClose). Any other block (such as eight bytes 0xFF) ends an open group without its writes. */
#define KSV_MARK_CONFIG_BEGIN \
  { 'C', 'F', 'G', 'G', 'R', 'O', 'U', 'P' }

/* KsvMessage number that shows the caller's text as it stands. */
#define KSV_MSG_TEXT 4369

/* Commands that KsvTraceMenu puts into the menu bar. */
#define KSV_IDM_TRACE_SETTINGS 24012
#define KSV_IDM_TRACE_VIEW 24013

#endif /* KSV_KSV_CODES_H */
