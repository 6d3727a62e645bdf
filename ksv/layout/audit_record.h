// The audit log record format: a reader and a writer. Pure code: no <windows.h>.
//
// The audit log is a sequence of records with no file header. One record on disk:
//
//   offset  size  field
//   0       4     time count: unsigned 32-bit little-endian, the first four bytes of the
//                 record's KernelTime (minutes since midnight in the low 16 bits, the kernel
//                 day number in the high 16 bits)
//   4       1     time extension: the fifth byte of the KernelTime (seconds)
//   5       1     reserved (written 0, kept by the reader)
//   6       1     bits 0-5 record type (0..63), bit 6 alternate flag, bit 7 failed flag
//   7       1     reserved (written 0, not kept)
//   8       ...   zero or more text lines, each ended by one line-feed (0x0A)
//   ...     1     terminator: an empty line (a line-feed on its own)
//
// A line-feed is the only line end; a carriage return before it belongs to the line. There is
// no version field: the layout is fixed by the kernel.
//
// Reading keeps at most ten lines of at most 159 characters. A longer line is stored in pieces
// of 159 characters (no character is lost, and the line-feed that ends a long line never counts
// as the record's terminator). A line holding a NUL byte keeps only its text before the NUL.
// A record whose file ends before its terminator is not returned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "page_buffer.h"

namespace ksvlayout {

constexpr std::size_t kAuditHeaderSize = 8;
constexpr std::size_t kAuditLineSize = 160;  // a stored line: 159 characters and a NUL
constexpr std::size_t kAuditMaxLines = 10;
constexpr std::uint8_t kAuditTypeMask = 0x3F;
constexpr std::uint8_t kAuditAlternateFlag = 0x40;
constexpr std::uint8_t kAuditFailedFlag = 0x80;

// The record types (bits 0-5 of byte 6); the names are the audit manager's.
enum AuditType : std::uint8_t {
  kAuditLogon = 0,             // "LOGON"
  kAuditLogoff = 1,            // "LOGOFF"
  kAuditIdle = 2,              // "IDLE"
  kAuditFailedLogon = 4,       // "FLOGON"
  kAuditProject = 5,           // a project ID
  kAuditRun = 6,               // a program run
  kAuditCommandEnd = 7,        // "FAILCMD": the end of the current command
  kAuditLocked = 8,            // "LOCKED"
  kAuditLockEnd = 9,           // "OPENFAIL": the end of a lock period
  kAuditFailedUnlock = 10,     // "FLOCKED"
  kAuditAccessViolation = 11,  // "ACCVIOL"
  kAuditFileViolation = 12,    // "FILEVIOL"
  kAuditChangeDrive = 13,      // "CHDRIVE"
  kAuditChangeDir = 14,        // "CHDIR"
  kAuditFileOpen = 15,         // "FILEOPEN"
  kAuditFileClose = 16,        // "SESSION"
  kAuditDeleteFile = 17,       // "DELFILE"
  kAuditRenameFile = 18,       // "RENFILE"
  kAuditCreateFile = 19,       // "CREFILE"
  kAuditUserFirst = 20,        // user-defined events 20..39
  kAuditUserLast = 39,
  kAuditReconfig = 40,     // "RECONFIG"
  kAuditFailedWrite = 41,  // "FAILEDWT"
  kAuditFirstRecord = 42,  // "AUDITFCR": the first record of a log
  kAuditPostLog = 43,      // "POSTLOG"
  kAuditFlush = 44,        // "AUDFLUSH"
  kAuditTypeCount = 45     // types from here on are ignored
};

// The kernel's five-byte time value as it sits in memory and in a record.
using KernelTimeBytes = std::array<std::uint8_t, 5>;

// Builds a KernelTime from its parts (day 0 = 1 January 1980).
KernelTimeBytes MakeKernelTime(std::uint16_t day, std::uint16_t minutes, std::uint8_t seconds);

// One record as read into memory. The reader leaves most lines where they lie in its read
// buffer (their line-feed replaced by a NUL) and copies into lines only those it cannot leave
// there; text points at each stored line either way. A copy of a record holds its own lines.
struct AuditRecord {
  std::uint32_t timeCount = 0;
  std::uint8_t timeExtension = 0;
  std::uint8_t reserved = 0;
  std::uint16_t type = 0;      // bits 0-5 of byte 6
  std::uint8_t lineCount = 0;  // 0..10
  char lines[kAuditMaxLines][kAuditLineSize] = {};
  std::uint8_t lineLengths[kAuditMaxLines] = {};  // strlen of each stored line
  const char* text[kAuditMaxLines] = {};          // each stored line, NUL-terminated

  AuditRecord() = default;
  AuditRecord(const AuditRecord& other) { *this = other; }
  AuditRecord& operator=(const AuditRecord& other);

  KernelTimeBytes Time() const;
  // Line n (1-based); empty for a line the record does not have.
  const char* Line(unsigned n) const { return n >= 1 && n <= lineCount ? text[n - 1] : ""; }
  std::size_t LineLength(unsigned n) const {
    return n >= 1 && n <= lineCount ? lineLengths[n - 1] : 0;
  }
};

// Where the reader takes its bytes from. Read gives the number of bytes stored in buf (0 at the
// end of the data or on a read error; Failed tells the two apart).
class AuditByteSource {
 public:
  virtual ~AuditByteSource() = default;
  virtual std::size_t Read(std::uint8_t* buf, std::size_t size) = 0;
  virtual bool Failed() const { return false; }
};

// Bytes in memory (not owned).
class AuditMemorySource : public AuditByteSource {
 public:
  AuditMemorySource(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  std::size_t Read(std::uint8_t* buf, std::size_t size) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A file opened for binary reading (owned; closed by the destructor).
class AuditFileSource : public AuditByteSource {
 public:
  // Null when the file does not open.
  static AuditFileSource* Open(const char* path);
  ~AuditFileSource() override;
  std::size_t Read(std::uint8_t* buf, std::size_t size) override;
  bool Failed() const override;

 private:
  explicit AuditFileSource(std::FILE* f) : file_(f) {}
  std::FILE* file_;
};

// Walks the records of a log. Keeps its own read buffer over the source.
class AuditReader {
 public:
  explicit AuditReader(AuditByteSource& source);

  // Reads the next record into rec (zeroed first) and sets the two flags. True when a whole
  // record was read; false at the end of the data (an incomplete last record is not given).
  bool ReadAuditRecord(AuditRecord& rec);

  // Flags of the record just read.
  bool failed() const { return failed_; }
  bool alternate() const { return alternate_; }

  // While set, every double quote in a stored line becomes a single quote (comma-delimited
  // output cannot carry double quotes inside its fields).
  void SetCommaDelimited(bool on) { commaDelimited_ = on; }

  // True when the source reported a read error (as opposed to a plain end of data).
  bool SourceFailed() const { return source_.Failed(); }

 private:
  bool Fill();
  // Copies the lines of rec that still lie in the read buffer into rec's own storage (before
  // the buffer is refilled under them).
  static void KeepLines(AuditRecord& rec);
  // Reads one piece of a line into out (up to 159 characters, stopping after a line-feed).
  // Gives its length and whether it ended with a line-feed; false at the end of the data.
  bool ReadPiece(AuditRecord& rec, char* out, std::size_t& length, bool& endedByLineFeed);

  AuditByteSource& source_;
  ksvfile::PageBuffer buf_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  bool alternate_ = false;
  bool commaDelimited_ = false;
};

// Encodes one record. typeAndFlags is byte 6 (type in bits 0-5, flags in bits 6-7). A line-feed
// inside a line is written as a blank, and an empty line as one blank, so that no line can end
// the record early. Lines longer than 159 characters are written whole (a reader stores them in
// pieces).
std::string EncodeAuditRecord(const KernelTimeBytes& time, std::uint8_t typeAndFlags,
                              const std::vector<std::string>& lines);

// Appends the encoding of one record to out (the same bytes as EncodeAuditRecord).
void AppendAuditRecord(std::string& out, const KernelTimeBytes& time, std::uint8_t typeAndFlags,
                       const std::vector<std::string>& lines);

// KernelTime as the hexadecimal text some records carry in their first line: day number, minutes
// and seconds, as read back with the pattern "%x %x %x".
std::string KernelTimeHexText(const KernelTimeBytes& time);

// Parses that text. False when it does not hold three hexadecimal numbers; the first two are
// cut to 16 bits and the third to 8 bits.
bool ParseKernelTimeHexText(const char* text, KernelTimeBytes& time);

}  // namespace ksvlayout
