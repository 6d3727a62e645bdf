// The records the kernel writes to the audit log for the events it sees, in the record format of
// ksv/layout/audit_record.h, and the audit settings that decide where and whether they go. Pure
// code; ksv.dll and ksvctl append the bytes to the log under the store lock (dll/ksv_audit.cpp).
//
// Records of the kernel's own events (type, lines):
//   0  LOGON    PID, SID, UUID (decimal), configuration ID, machine ID (installation ID)
//   1  LOGOFF   PID
//   4  FLOGON   the PID tried (failed flag set)
//   5  (project) the session's project ID, after the LOGON of a session that has one
//   8  LOCKED   none
//   9  OPENFAIL none: the end of a lock period (the workstation unlocked)
//   10 FLOCKED  the PID tried (failed flag set): a refused unlock
//   40 RECONFIG the reconfiguration time as "%x %x %x" text, the configuration ID
//   42 AUDITFCR none; written first into an empty or new log
// Every line written is printable text of at most 159 characters and a record has at most ten
// lines: a line that is not (a control byte, a line-feed, an overlong text) is written with its
// bytes outside 0x20-0x7E as "\xNN" and cut; the PID of a failed logon or unlock is cut to 8
// characters, so the attempt always shows in the audit manager's report.
//
// Settings read (configuration records of the active configuration):
//   Audit Control (27) byte 0 bit 0x01  auditing on; nothing is written while it is clear
//   Audit Control (27) byte 1 bit 0x01  automatic flushing: the log is flushed after each write
//   Audit Control (27) bytes 2-43       primary log name
//   Audit Cascade (62)                  cascade log name: used when the primary name is blank,
//                                       and when the primary log cannot be written
//   Audit Profile (52) byte 0 bits 0x01, 0x02, 0x20   file opens, creates and closes audited
//                                       (types 15, 16, 19), when any of them is set
//   Logon Parameters (25) option word bit 0x4000      user-defined events (types 20..39)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel_model.h"

namespace kstore {

enum class AuditEvent { Logon, Logoff, FailedLogon, Locked, Unlocked, FailedUnlock, Reconfigured };

// One record to append.
struct AuditEntry {
  ksvlayout::KernelTime time;
  std::uint8_t typeAndFlags = 0;  // byte 6: type in bits 0-5, alternate 0x40, failed 0x80
  std::vector<std::string> lines;
};

// Where the records go. primary empty: the kernel audits nothing.
struct AuditTarget {
  std::string primary;
  std::string cascade;  // empty when none, or the same file as the primary
  bool flush = false;
};

AuditTarget AuditTargetOf(const KernelState& s);

// The log written first: the primary name, else the cascade name, else "C:\AUDIT.LOG". Empty
// when the kernel audits nothing: no active configuration, or Audit Control byte 0 bit 0x01
// clear.
std::string AuditLogPath(const KernelState& s);

// Do the audit switches let records of this type through?
bool AuditWants(const KernelState& s, std::uint8_t type);

// The records of one event of the session user (or of pid for a failed logon or unlock).
// Empty when the event has no record (a logoff with nobody logged on).
std::vector<AuditEntry> AuditEventEntries(AuditEvent e, const KernelState& s, const SlotTable& t,
                                          const std::string& pid, const ksvlayout::KernelTime& now);

// The bytes of the entries the switches let through; with logEmpty, an AUDITFCR record (at the
// time of the first entry) comes first. Empty when nothing is let through.
std::string EncodeAuditEntries(const KernelState& s, const std::vector<AuditEntry>& entries,
                               bool logEmpty);

// The bytes to append for one event (AuditEventEntries, then EncodeAuditEntries).
std::string AuditEventBytes(AuditEvent e, const KernelState& s, const SlotTable& t,
                            const std::string& pid, const ksvlayout::KernelTime& now,
                            bool logEmpty);

// A torn tail: where the complete records of a log end. data holds the log's bytes from a
// record boundary on (offset base in the file); the result is the file offset just after the
// last complete record (base when there is none). A record is eight header bytes, then lines
// ended by a line-feed up to an empty line: the bytes the writer above produces. A writer killed
// inside a record leaves bytes after this offset, which the next append cuts off first.
std::uint64_t CompleteRecordsEnd(const std::uint8_t* data, std::size_t size, std::uint64_t base);

// The end of the log as last left by the kernel ("audit.end" in the store: the length in
// decimal, a blank, the CRC-32 of the last kAuditEndTail bytes before it (fewer in a shorter
// log) as 8 hexadecimal digits, a blank, the log's name, a line-feed). Parse gives false for
// anything else. The note is a hint that saves reading the log, never trusted: it counts only
// when the log's bytes before that end still have that checksum, and nothing is ever cut on
// its word (see dll/ksv_audit.cpp).
constexpr std::size_t kAuditEndTail = 64;
std::uint32_t AuditEndCrc(const std::uint8_t* log, std::uint64_t end);  // of the bytes before end
std::string FormatAuditEnd(std::uint64_t end, std::uint32_t crc, const std::string& path);
bool ParseAuditEnd(const std::string& text, std::uint64_t& end, std::uint32_t& crc,
                   std::string& path);

// Audit settings as stable text for ksvctl dump audit.
std::string DumpAuditSettings(const KernelState& s);

}  // namespace kstore
