/*
 * Turns quoted accounting lines into typed rows and back, and reads the query criteria and
 * connection strings given as text. Input passes through small strict checkers (digits, calendar
 * day, clock time, width), and a value that fails one is refused, not repaired. Single lines and
 * whole texts share one line parser, so both accept the same shape. Dates are held year first, so
 * comparing them as text also orders them by day, and are turned back to the short form only when
 * a line is written. Nothing here keeps state between calls; results go into the caller's objects.
 */
#include "fleet_rows.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace fleet {

namespace {

// Widths of the text fields without their NUL, in CDF order.
constexpr std::size_t kPrimary = 8, kSecondary = 16, kClearance = 16, kConfig = 16, kMachine = 8,
                      kProject = 16, kCommand = 8, kText = 160;

// Accepts space through tilde, so tabs, line ends and bytes from 0x80 up are refused. An empty
// string passes.
bool Printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Reads exactly N digits starting at AT, with no sign or blank allowed. VALUE is overwritten even
// when the result is false, so callers use it only after true. They ask for four digits at most,
// which keeps the sum far from overflow.
bool Digits(const std::string& s, std::size_t at, std::size_t n, int& value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// The month is checked before it indexes the table. The leap rule makes 2000 a leap year and 2100
// not, so February 29 is valid only in the first.
bool ValidDay(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

// Hours take two or three digits, minutes and seconds two each. "100:00:00" gives 360000 and
// passes; "100:00:01" gives 360001 and is refused.
bool ParseElapsed(const std::string& s, long& seconds) {
  if (s == "**:**:**") {
    seconds = -1;
    return true;
  }
  int h, m, sec;
  // Hours may reach 100 (the conversion's limit).
  std::size_t colon = s.find(':');
  if (colon != 2 && colon != 3) return false;
  // The size test must stay ahead of s[colon + 3]: it proves that exactly ":mm:ss" follows the
  // hours.
  if (!Digits(s, 0, colon, h) || s.size() != colon + 6 || s[colon + 3] != ':' ||
      !Digits(s, colon + 1, 2, m) || !Digits(s, colon + 4, 2, sec) || m > 59 || sec > 59)
    return false;
  seconds = h * 3600L + m * 60L + sec;
  return seconds <= 360000;
}

bool Fits(const std::string& s, std::size_t width) { return s.size() <= width && Printable(s); }

}  // namespace

bool ShortDateToIso(const std::string& text, std::string& iso) {
  int mm, dd, yy;
  if (text.size() != 8 || text[2] != '/' || text[5] != '/' || !Digits(text, 0, 2, mm) ||
      !Digits(text, 3, 2, dd) || !Digits(text, 6, 2, yy))
    return false;
  int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  // The day is checked against the full year: 02/29/00 is valid because 2000 is a leap year.
  if (!ValidDay(year, mm, dd)) return false;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, mm, dd);
  iso = buf;
  return true;
}

// Looks at the first ten characters only, so a date followed by a time is accepted. The century is
// dropped, so the way back through ShortDateToIso restores the same year only for 1980 to 2079.
// TEXT is untouched on failure.
bool IsoToShortDate(const std::string& iso, std::string& text) {
  int y, m, d;
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-' || !Digits(iso, 0, 4, y) ||
      !Digits(iso, 5, 2, m) || !Digits(iso, 8, 2, d) || !ValidDay(y, m, d))
    return false;
  text = {iso[5], iso[6], '/', iso[8], iso[9], '/', iso[2], iso[3]};
  return true;
}

bool IsClockTime(const std::string& text) {
  int h, m, s;
  return text.size() == 8 && text[2] == ':' && text[5] == ':' && Digits(text, 0, 2, h) &&
         Digits(text, 3, 2, m) && Digits(text, 6, 2, s) && h < 24 && m < 60 && s < 60;
}

namespace {

// One CDF line of SIZE bytes at LINE: fourteen quoted fields, each read in place.
bool ParseLine(const char* line, std::size_t size, FleetRow& row) {
  std::string f[14];
  std::size_t count = 0, i = 0;
  while (true) {
    // Each round starts on an opening quote. A line that is empty or ends in a comma stops here,
    // and the count test keeps the write below inside the array.
    if (i >= size || line[i] != '"' || count == 14) return false;
    const char* end = static_cast<const char*>(std::memchr(line + i + 1, '"', size - i - 1));
    if (!end) return false;
    std::size_t stop = static_cast<std::size_t>(end - line);
    f[count++].assign(line + i + 1, stop - i - 1);
    i = stop + 1;
    if (i == size) break;
    // A doubled quote is no escape: the first one closes the field, and the second is then not the
    // comma needed here.
    if (line[i] != ',') return false;
    ++i;
  }
  if (count != 14) return false;
  int code = 0;
  if (f[6].empty() || f[6].size() > 3 || !Digits(f[6], 0, f[6].size(), code)) return false;
  // The row is built aside and moved out only after every check, so a refused line leaves the
  // caller's row as it was.
  FleetRow r;
  r.primaryName = std::move(f[0]);
  r.secondaryName = std::move(f[1]);
  r.userClearance = std::move(f[2]);
  r.configurationId = std::move(f[3]);
  r.machineId = std::move(f[4]);
  r.projectId = std::move(f[5]);
  r.activityCode = code;
  r.activityCommand = std::move(f[7]);
  r.activityText = std::move(f[8]);
  r.timeIn = std::move(f[11]);
  r.timeOut = std::move(f[12]);
  if (!Fits(r.primaryName, kPrimary) || !Fits(r.secondaryName, kSecondary) ||
      !Fits(r.userClearance, kClearance) || !Fits(r.configurationId, kConfig) ||
      !Fits(r.machineId, kMachine) || !Fits(r.projectId, kProject) ||
      !Fits(r.activityCommand, kCommand) || !Fits(r.activityText, kText) ||
      !ShortDateToIso(f[9], r.dateIn) || !ShortDateToIso(f[10], r.dateOut) ||
      !IsClockTime(r.timeIn) || !IsClockTime(r.timeOut) || !ParseElapsed(f[13], r.elapsedSeconds))
    return false;
  row = std::move(r);
  return true;
}

}  // namespace

bool ParseCdfLine(const std::string& line, FleetRow& row) {
  return ParseLine(line.data(), line.size(), row);
}

// Rows are appended to what ROWS already holds, and those read before a bad line stay there. Lines
// count from 1. An empty line is bad, but a line end closing the text starts no further line, and
// an empty text succeeds with no rows.
bool ParseCdf(const std::string& text, std::vector<FleetRow>& rows, std::size_t* badLine) {
  std::size_t start = 0, number = 0;
  const char* data = text.data();
  while (start < text.size()) {
    ++number;
    const char* nl = static_cast<const char*>(std::memchr(data + start, '\n', text.size() - start));
    std::size_t end = nl ? static_cast<std::size_t>(nl - data) : text.size();
    std::size_t size = end - start;
    if (size && data[start + size - 1] == '\r') --size;
    rows.emplace_back();
    if (!ParseLine(data + start, size, rows.back())) {
      rows.pop_back();
      if (badLine) *badLine = number;
      return false;
    }
    start = end + 1;
  }
  return true;
}

std::string FormatCdfLine(const FleetRow& row) {
  std::string out;
  AppendCdfLine(row, out);
  return out;
}

namespace {

// A field in quotes and the comma after it.
void Field(std::string& out, const std::string& value) {
  out += '"';
  out += value;
  out += "\",";
}

// A number of at least two digits.
void TwoDigits(std::string& out, long value) {
  // 7 gives "07", 42 gives "42" and 100 gives "1" followed by "00".
  if (value >= 100) out += std::to_string(value / 100);
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

// Values are written without escaping, so they must hold no double quote; rows from ParseLine
// cannot, since a quote ends the field there.
void AppendCdfLine(const FleetRow& row, std::string& out) {
  std::string date;
  for (const std::string* s : {&row.primaryName, &row.secondaryName, &row.userClearance,
                               &row.configurationId, &row.machineId, &row.projectId})
    Field(out, *s);
  Field(out, std::to_string(row.activityCode));
  Field(out, row.activityCommand);
  Field(out, row.activityText);
  // A date that is none is written empty.
  if (!IsoToShortDate(row.dateIn, date)) date.clear();
  Field(out, date);
  // Clearing matters here: after a failed conversion the string still holds the Date In text,
  // which would be written again as Date Out.
  if (!IsoToShortDate(row.dateOut, date)) date.clear();
  Field(out, date);
  Field(out, row.timeIn.substr(0, 8));
  Field(out, row.timeOut.substr(0, 8));
  out += '"';
  // 3725 seconds become 01:02:05. Any negative value gives the asterisks, not just -1.
  if (row.elapsedSeconds >= 0) {
    TwoDigits(out, row.elapsedSeconds / 3600);
    out += ':';
    TwoDigits(out, row.elapsedSeconds / 60 % 60);
    out += ':';
    TwoDigits(out, row.elapsedSeconds % 60);
  } else {
    out += "**:**:**";
  }
  out += "\"\r\n";
}

// Changes one member of the criteria per call, so repeated calls add up and a later value for the
// same name replaces the earlier. The split is at the first '=', so "text=a=b" looks for "a=b".
bool ParseCriterion(const std::string& arg, Criteria& c, std::string* error) {
  std::size_t eq = arg.find('=');
  std::string name = eq == std::string::npos ? arg : arg.substr(0, eq);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
  auto fail = [&](const std::string& why) {
    if (error) *error = "Criterion " + name.substr(0, 16) + ": " + why;
    return false;
  };
  if (eq == std::string::npos) {
    if (error) *error = "Unknown criterion: give name=value.";
    return false;
  }
  if (!Printable(value)) return fail("control characters are not allowed.");
  // An empty value is accepted for user, machine and text and lifts that restriction; the other
  // names refuse it.
  if (name == "user" || name == "machine") {
    if (value.size() > 8) return fail("at most 8 characters.");
    (name == "user" ? c.user : c.machine) = value;
  } else if (name == "from" || name == "to") {
    std::string iso;
    if (!ShortDateToIso(value, iso)) return fail("give a date as mm/dd/yy.");
    (name == "from" ? c.dateFrom : c.dateTo) = iso;
  } else if (name == "timefrom" || name == "timeto") {
    if (!IsClockTime(value)) return fail("give a time as hh:mm:ss.");
    (name == "timefrom" ? c.timeFrom : c.timeTo) = value;
  } else if (name == "code") {
    int code = 0;
    if (value.empty() || value.size() > 3 || !Digits(value, 0, value.size(), code))
      return fail("give an activity code from 0 to 999.");
    c.code = code;
  } else if (name == "text") {
    if (value.size() > 160) return fail("at most 160 characters.");
    c.textContains = value;
  } else if (name == "out") {
    if (value.empty() || value.size() > 259) return fail("give a file name.");
    c.output = value;
  } else {
    if (error) *error = "Unknown criterion: " + name.substr(0, 16) + ".";
    return false;
  }
  return true;
}

// Puts '!' before each wildcard and before '!' itself, so they match literally: "50%_!" becomes
// "%50!%!_!!%". An empty text gives "%%", which matches any string.
std::string ContainsPattern(const std::string& text) {
  std::string p = "%";
  for (char ch : text) {
    if (ch == '%' || ch == '_' || ch == '!') p += '!';
    p += ch;
  }
  return p + "%";
}

bool ParseConnectionString(const std::string& text, std::vector<ConnectionPair>& pairs,
                           std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = std::string("Malformed connection string: ") + why;
    return false;
  };
  if (text.size() > 1024) return fail("longer than 1024 characters.");
  if (!Printable(text)) return fail("control characters are not allowed.");
  // Cleared only once the length and character checks pass. After a later failure the pairs read
  // so far remain, so the list counts only when the result is true.
  pairs.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    start = end + 1;
    // Doubled or leading semicolons are skipped without complaint.
    if (part.empty()) continue;
    std::size_t eq = part.find('=');
    if (eq == std::string::npos || eq == 0) return fail("every part must be KEY=VALUE.");
    std::string key = part.substr(0, eq), value = part.substr(eq + 1);
    // ODBC uses braces to quote a value containing ';'. The split above cuts at every semicolon,
    // so braces are refused instead of being misread. A value may itself contain '='.
    if (key.find_first_of("{}[]()?*,=!@\"'") != std::string::npos ||
        value.find_first_of("{}") != std::string::npos)
      return fail("braces, quotes and brackets are not allowed.");
    pairs.push_back({key, value});
  }
  if (pairs.empty()) return fail("no KEY=VALUE pair.");
  return true;
}

// Each pair ends in ';', the last one too, and order and duplicates are kept. Nothing is quoted,
// so a value containing ';' would read back as two parts.
std::string JoinConnectionString(const std::vector<ConnectionPair>& pairs) {
  std::string out;
  for (const ConnectionPair& p : pairs) out += p.key + "=" + p.value + ";";
  return out;
}

}  // namespace fleet
