// auditact's fleet database commands:
//   auditact /L[connection]            converts the active log and loads its rows
//   auditact /Q[connection] [criteria]  writes the rows that meet the criteria as a CDF
// An empty connection is the embedded default (DefaultConnection). Criteria are name=value:
// user, machine, from, to (mm/dd/yy), timefrom, timeto (hh:mm:ss), code, text, out (the CDF,
// default C:\Accountf.Cdf).
#pragma once

#include "audit_kernel.h"

namespace fleet {

// -1 when the command line has no /L or /Q switch (then it is a conversion); else the exit
// status (0 done, 1 failed, with a message on standard error).
int RunFleetCommand(int argc, char** argv, logview::AuditKernel& kernel);

}  // namespace fleet
