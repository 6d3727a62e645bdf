// Accounting rows as the fleet database keeps them: the fourteen fields of a CDF line with
// proper types (dates "YYYY-MM-DD", times "HH:MM:SS", elapsed time in seconds, the activity code
// as a number), plus the query criteria that select rows back into a CDF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fleet {

struct FleetRow {
  std::string primaryName, secondaryName, userClearance, configurationId, machineId, projectId;
  int activityCode = 0;
  std::string activityCommand, activityText;
  std::string dateIn, dateOut;  // "YYYY-MM-DD"
  std::string timeIn, timeOut;  // "HH:MM:SS"
  long elapsedSeconds = -1;     // -1: the conversion's "**:**:**"
};

// One CDF line (without its CR LF): fourteen fields, each in double quotes, separated by commas.
// False when the line is not of that shape or a field does not have its type.
bool ParseCdfLine(const std::string& line, FleetRow& row);
// Every line of a whole CDF text; false (with the line number in *badLine) on the first bad one.
bool ParseCdf(const std::string& text, std::vector<FleetRow>& rows, std::size_t* badLine);
// The CDF line of a row, with its CR LF, exactly as the conversion writes it (appended to OUT).
std::string FormatCdfLine(const FleetRow& row);
void AppendCdfLine(const FleetRow& row, std::string& out);

// "mm/dd/yy" <-> "YYYY-MM-DD" (years 80-99 are 19yy, 00-79 are 20yy, as the kernel's day count
// starts in 1980). False for a text that is no valid date.
bool ShortDateToIso(const std::string& text, std::string& iso);
bool IsoToShortDate(const std::string& iso, std::string& text);
// "hh:mm:ss" with hh 00-23; false otherwise.
bool IsClockTime(const std::string& text);

// What a query selects. Empty texts and a negative code select everything.
struct Criteria {
  std::string user;          // primary name, exactly
  std::string machine;       // machine ID, exactly
  std::string dateFrom;      // "YYYY-MM-DD", Date In on or after
  std::string dateTo;        // "YYYY-MM-DD", Date In on or before
  std::string timeFrom;      // "HH:MM:SS", Time In at or after
  std::string timeTo;        // "HH:MM:SS", Time In at or before
  int code = -1;             // activity code
  std::string textContains;  // part of the activity text
  std::string output;        // the CDF to write (default C:\Accountf.Cdf)
};

// Reads one criterion "name=value" (user, machine, from, to, timefrom, timeto, code, text, out;
// names in any case; dates "mm/dd/yy", times "hh:mm:ss"). False with a message in *error when the
// name is unknown or the value out of range (longer than its field, not a date or time, a code
// outside 0-999, a control character).
bool ParseCriterion(const std::string& arg, Criteria& criteria, std::string* error);

// The pattern of a LIKE ... ESCAPE '!' that finds TEXT anywhere in a value.
std::string ContainsPattern(const std::string& text);

// A connection string: "KEY=VALUE" pairs separated by ';', at most 1024 characters, printable
// characters only, every pair with a key. False with a message when it is not of that shape.
struct ConnectionPair {
  std::string key, value;
};
bool ParseConnectionString(const std::string& text, std::vector<ConnectionPair>& pairs,
                           std::string* error);
std::string JoinConnectionString(const std::vector<ConnectionPair>& pairs);

}  // namespace fleet
