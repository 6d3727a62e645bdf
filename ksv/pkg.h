/* pkg.h - the package-block library (pkg.dll), imported by ordinal through pkg.def.
 *
 * A package file is a sequence of tagged blocks. Each block carries the caller's header
 * (0 to 128 bytes) and a list of records; each record is an optional 14-byte record header
 * followed by its data. The framing (lengths and integrity checks) is the library's own and is
 * described in pkglib/README.md: a damaged or truncated file is refused as a whole.
 *
 * Writing a block:  PkgCreateBlock, PkgWriteRecord..., PkgCloseBlock (the work file then holds a
 *                   complete one-block package), PkgAppendBlock into the target file.
 * Reading:          PkgOpen, PkgFindBlock / PkgFindNextBlock, PkgReadNextRecord / PkgReadRecord,
 *                   PkgClose.
 *
 * All results are 16-bit. Texts and paths are ANSI strings.
 */
#ifndef SUITE_KSV_PKG_H
#define SUITE_KSV_PKG_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PKGAPI WINAPI

/* The caller-owned work area passed to every call of one block being written or one file being
 * read. Its contents belong to the library; the caller only provides the 280 bytes and keeps
 * them in place from PkgCreateBlock to PkgCloseBlock, or from PkgOpen to PkgClose. It need not be
 * initialised. Every block written or file opened must be finished with PkgCloseBlock or PkgClose,
 * which free what the library holds for the area; starting again with the same area frees the
 * previous use. */
#define PKG_WORKAREA_SIZE 280
typedef struct PkgWorkArea {
  BYTE bytes[PKG_WORKAREA_SIZE];
} PkgWorkArea;

/* Sizes fixed by the format. */
#define PKG_BLOCK_HEADER_MAX 128  /* largest caller block header; PkgFindBlock fills this many */
#define PKG_RECORD_HEADER_SIZE 14 /* a record header is 14 bytes or absent */

/* The block tags (PKG_TAG, PKG_TAG_CFG ...). */
#include "layout/pkg_tags.h"

/* PkgCopyFile flag words (any nonzero value of a word switches its option on). */
#define PKG_COPY_VERIFY 1  /* flags1: read the target back and compare it with the source */
#define PKG_COPY_APPEND 1  /* flags2: append to an existing target instead of replacing it */
#define PKG_COPY_PACKAGE 1 /* flags3: copy only a source that is a valid package file */

/* 2: starts a block with the given tag in the work file (created or emptied now). header may be
 * NULL when headerLength is 0; headerLength is at most 128. Result 1, or -1 on failure. */
short PKGAPI PkgCreateBlock(PkgWorkArea* area, LPCSTR workFile, const void* header,
                            WORD headerLength, DWORD tag);

/* 3: adds one record to the open block. recordHeaderLength is 14 or 0 (no record header, then
 * recordHeader may be NULL); data may be NULL when dataLength is 0. Result 1, or -1 on failure. */
short PKGAPI PkgWriteRecord(PkgWorkArea* area, const void* recordHeader, WORD recordHeaderLength,
                            const void* data, DWORD dataLength);

/* 4: finishes the block: the work file then holds it as a complete package file. Result 1, or -1
 * on failure (the work file is then removed). */
short PKGAPI PkgCloseBlock(PkgWorkArea* area);

/* 5: adds every block of the package file `source` to `target`. mode 1 begins the target anew,
 * mode 0 appends (a missing or empty target is begun). The source must be a valid package; the
 * target, when appended to, too. sourceIsWorkFile = 1 deletes the source after a successful
 * append (a work file made by PkgCloseBlock); 0 leaves it alone. Result 1, or 0 on failure, when
 * the target is left as it was. */
short PKGAPI PkgAppendBlock(WORD mode, LPCSTR target, LPCSTR source, WORD sourceIsWorkFile);

/* 6: opens a package file for reading. Result 1 when the file was opened and read; 0 when it
 * cannot be opened. A damaged file opens, but then no block of it is found. */
short PKGAPI PkgOpen(PkgWorkArea* area, LPCSTR path);

/* 7: finds the first block with the tag and makes it current; header, when not NULL, receives the
 * block's header zero-padded to PKG_BLOCK_HEADER_MAX (128) bytes. Result 1 found, 0 not found or
 * the file is damaged. */
short PKGAPI PkgFindBlock(PkgWorkArea* area, DWORD tag, void* header);

/* 8: finds the next block with the tag after the current one and makes it current. Result 1
 * found, 0 none. */
short PKGAPI PkgFindNextBlock(PkgWorkArea* area, DWORD tag);

/* 11: reads the next record of the current block, after the last one this call returned, whose
 * type word (record header offset 0) equals recordType and whose word at offset 10 equals
 * recordId; 0 in either matches any value (a record without header has type 0 and id 0).
 * recordHeader, when not NULL, receives 14 bytes (zeros for a record without header); data, when
 * not NULL, receives the record's data, which must fit in dataCapacity bytes; dataLength, when not
 * NULL, receives the data length. Result 1 read; 0 when no further record matches or the data does
 * not fit (the position then stays where it was). */
short PKGAPI PkgReadNextRecord(PkgWorkArea* area, void* recordHeader, void* data, WORD recordType,
                               WORD recordId, DWORD dataCapacity, DWORD* dataLength);

/* 12: reads the first record of the current block that matches as for PkgReadNextRecord; does not
 * move PkgReadNextRecord's position. Result 1 found, 0 not found or does not fit. */
short PKGAPI PkgReadRecord(PkgWorkArea* area, void* recordHeader, void* data, WORD recordType,
                           WORD recordId, DWORD dataCapacity, DWORD* dataLength);

/* 13: ends reading (or abandons a block being written) and frees the area. Result 1. */
short PKGAPI PkgClose(PkgWorkArea* area);

/* 23: result >= 0 when the file is a valid package holding a block with the tag (the index of the
 * first such block), -1 otherwise. */
short PKGAPI PkgCheckFile(LPCSTR path, DWORD tag);

/* 21: copies the file `source` to `target`, of any size, through a buffer of bufferSize bytes
 * (kept between 4 KiB and 8 MiB; 0 = 64 KiB). flags1 nonzero: verify the copy; flags2 nonzero:
 * append to the target; flags3 nonzero: the source must be a valid package file. Result 1, or 0
 * on failure, when the target is left as it was. */
short PKGAPI PkgCopyFile(WORD flags1, WORD flags2, WORD flags3, LPCSTR source, DWORD bufferSize,
                         LPCSTR target);

/* 22: writes a readable text report of the package (its blocks, the known headers and records;
 * secrets masked) to the text file `output`, under `title`. Result 1, or 0 when the package
 * cannot be read or is damaged or the output cannot be written (no output is left then). */
short PKGAPI PkgReport(LPCSTR package, LPCSTR title, LPCSTR output);

/* 24: the modal About box owned by `owner`: caption `title`, the text `version`, an OK button.
 * Result 1 when shown. */
short PKGAPI PkgAbout(HWND owner, LPCSTR title, LPCSTR version);

#ifdef __cplusplus
}
#endif

#endif /* SUITE_KSV_PKG_H */
