// auditact's fleet database commands:
//   auditact /L[connection]            converts the active log and loads its rows
//   auditact /Q[connection] [criteria]  writes the rows that meet the criteria as a CDF
// An empty connection is the embedded default (DefaultConnection). Criteria are name=value:
// user, machine, from, to (mm/dd/yy), timefrom, timeto (hh:mm:ss), code, text, out (the CDF,
// default C:\Accountf.Cdf).
#pragma once

#include <cstddef>
#include <string>

#include "audit_kernel.h"
#include "fleet_rows.h"

namespace fleet {

// -1 when the command line has no /L or /Q switch (then it is a conversion); else the exit
// status (0 done, 1 failed, with a message on standard error).
int RunFleetCommand(int argc, char** argv, logview::AuditKernel& kernel);

// The query of auditact /Q and of the Audit Manager's Open: the rows of the fleet database that
// meet CRITERIA as CDF text, exactly as the conversion wrote them, in each log's order; *count
// rows. An empty connection is DefaultConnection(). A SQLite database that is not there is not
// made. False with a message in *error; nothing is changed then.
bool QueryCdf(const std::string& connection, const Criteria& criteria, std::string* cdf,
              std::size_t* count, std::string* error);

}  // namespace fleet
