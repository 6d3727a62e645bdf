// The fleet database through ODBC: one table of accounting rows of many machines, loaded from
// converted audit logs and queried back. Every value goes through SQLBindParameter; the SQL
// texts are fixed. Table and indexes are described in logview/README.md.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fleet_rows.h"

namespace fleet {

class FleetDb {
 public:
  FleetDb();
  ~FleetDb();
  FleetDb(const FleetDb&) = delete;
  FleetDb& operator=(const FleetDb&) = delete;

  // Connects (no prompt). A Database= value that is a drive path is given to the driver as the
  // host's name of that file, since the drivers run on the host. False with a message.
  bool Open(const std::string& connection, std::string* error);
  // Checks the table; when there is none, CREATE makes it and its indexes. False when a table of
  // that name has another shape.
  bool Prepare(bool create, std::string* error);
  // Inserts ROWS of LOG in one transaction; rows already there (same machine, log and place)
  // are skipped. *added counts the new rows.
  bool Load(const std::vector<FleetRow>& rows, const std::string& log, long* added,
            std::string* error);
  // One statement that takes no values, in autocommit (administration: a database of its own
  // for a test, a table dropped).
  bool ExecuteFixed(const std::string& sql, std::string* error);
  // The rows that meet CRITERIA in each log's order (log, place, machine), each given to EACH as
  // it is read, or all in ROWS.
  bool Query(const Criteria& criteria, const std::function<void(const FleetRow&)>& each,
             std::string* error);
  bool Query(const Criteria& criteria, std::vector<FleetRow>& rows, std::string* error);

 private:
  struct Handles;
  Handles* h_;
};

// The connection used when none is given: SQLite in FLEET.DB beside the kernel store's
// directory (KSVROOT, else C:\KSV: C:\FLEET.DB).
std::string DefaultConnection();

}  // namespace fleet
