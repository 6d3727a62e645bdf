// Workstation activity scripts: a readable text of workstation events that ksvctl reports to
// the kernel, which audits them (ksvctl activity FILE). Pure code.
//
// Grammar, one event a line:
//
//   line    := [date] time event args     (blank lines and lines beginning with '#' are skipped;
//                                          a carriage return before the line end is dropped)
//   date    := mm/dd/yyyy                 the first event needs one; later lines keep the last
//   time    := hh:mm:ss
//   word    := characters up to a blank, or "..." (no double quote inside, may hold blanks)
//   flags   := "failed" and "alternate" right after the event word, where the event allows them
//
//   event and args                           record (type: lines)
//   logon PID [SID CONFIG MACHINE]           0 LOGON: PID, SID, UUID, CONFIG, MACHINE; with PID
//                                              alone the rest comes from the kernel's user
//   logoff [PID]                             1 LOGOFF: PID (default: of the last logon)
//   idle [[date] time]                       2 IDLE: the time given as "%x %x %x" text (the logoff
//                                              that precedes the idle period; default: the event's)
//   flogon PID                               4 FLOGON, failed: PID
//   project ID                               5: ID
//   run PATH [COMMAND-LINE]                  6: PATH, the rest of the line as it stands
//   end [failed]                             7 FAILCMD: none (the end of the program last run)
//   lock                                     8 LOCKED
//   unlock                                   9 OPENFAIL (the end of the lock period)
//   unlock failed [PID]                      10 FLOCKED, failed: PID (a refused unlock)
//   violation TEXT                           11 ACCVIOL: the rest of the line
//   file-violation PATH TEXT                 12 FILEVIOL: the rest of the line, PATH
//   drive X                                  13 CHDRIVE: "X:"
//   cd [failed] DIR                          14 CHDIR: DIR
//   open [failed] [alternate] PATH [HANDLE [MODE]]
//                                            15 FILEOPEN: PATH, HANDLE, MODE (hexadecimal,
//                                              default 0); HANDLE is needed unless failed
//   close [alternate] HANDLE                 16 SESSION: HANDLE (the file's close)
//   delete [failed] PATH                     17 DELFILE: PATH
//   rename [failed] OLD NEW                  18 RENFILE: OLD, NEW
//   create [failed] [alternate] PATH [HANDLE [MODE]]   19 CREFILE: as open
//   event N COMMAND [TEXT]                   N (20..39), user-defined: COMMAND, the rest
//   reconfig [FIELD...]                      40 RECONFIG: the event time as "%x %x %x" text,
//                                              then each FIELD (at most 9: a record holds at
//                                              most 10 lines)
//
// Event words are lower case. Every line of a record holds 1 to 159 printable characters
// (0x20-0x7E); a PID at most 8, a SID, configuration ID and project ID at most 16, a machine ID
// at most 8. A script with any error yields no event at all; its message shows the script's
// words with control bytes escaped ("\x00") and cut to 40 characters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audit_writer.h"

namespace kstore {

// What a logon with a PID alone takes from the kernel: false when the PID is no user.
struct ActivityUser {
  std::string sid;
  std::string uuid;  // decimal
  std::string configId;
  std::string machineId;
};
using ActivityUserLookup = std::function<bool(const std::string& pid, ActivityUser& out)>;

struct ActivityError {
  int line = 0;  // 1-based line of the script
  std::string message;
};

// Parses a whole script into the records to append, in order. False with the first error.
bool ParseActivityScript(const std::string& text, const ActivityUserLookup& lookup,
                         std::vector<AuditEntry>& out, ActivityError& error);

// The lookup over the kernel's slots: in-use users (not groups) of the configuration.
ActivityUserLookup KernelUserLookup(const KernelState& s, const SlotTable& t);

}  // namespace kstore
