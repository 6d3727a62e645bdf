// The records the kernel writes to the audit log for the events it sees (logon, logoff, failed
// logon, lock), in the record format of ksv/layout/audit_record.h. Pure code; ksv.dll and
// ksvctl append the bytes to the log under the store lock.
//
// Records written (type, lines):
//   0  LOGON    PID, SID, UUID (decimal), configuration ID, machine ID (installation ID)
//   1  LOGOFF   PID
//   4  FLOGON   the PID tried (failed flag set)
//   8  LOCKED   none
//   42 AUDITFCR none; written first into an empty or new log
#pragma once

#include <string>

#include "kernel_model.h"

namespace kstore {

enum class AuditEvent { Logon, Logoff, FailedLogon, Locked };

// The primary log (Audit Control, offset 2; "C:\AUDIT.LOG" when blank). Empty when the kernel
// audits nothing: no active configuration, or Audit Control byte 0 bit 0x01 clear.
std::string AuditLogPath(const KernelState &s);

// The bytes to append for one event of the session user (or of pid for a failed logon); with
// logEmpty, an AUDITFCR record comes first.
std::string AuditEventBytes(AuditEvent e, const KernelState &s, const SlotTable &t,
                            const std::string &pid, const ksvlayout::KernelTime &now, bool logEmpty);

}  // namespace kstore
