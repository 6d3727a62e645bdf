// Directive files.
//
// Grammar (one directive a line; lines end with CR LF; a line is looked at up to 511 characters):
//
//   line       := blank* [ directive | comment-line ] blank*      blank := ' ' | '\t'
//   comment-line := ('#' | ';') any*
//   directive  := keyword [ blank+ argument ]                     keyword: no case, whole word
//   Comment     text | Prompt          at most 80 characters; quotes and blanks trimmed at
//                                      both ends; a second Comment replaces the first (6100)
//   Packagefile name | Prompt          the argument as written (inner blanks kept), at most
//   Configfile  name | Prompt          127 characters; a second one of a kind is ignored
//   Rulefile    name | Prompt          (6102, 6103, 6104)
//   Activate    date-part [ time-part ]      each part is one expression (below) or Prompt,
//   Expire      date-part [ time-part ]      applied in turn to the build's start time
//   MachineID   id | "id" | 'id' | Prompt    at most 8 characters, at most 1000 IDs; Prompt
//                                            asks until an empty answer
//   TransID     anything                     ignored
//
//   expression := date | time | now
//   date       := [digits] '/' [digits] [ '/' [digits] ]        month/day[/year]; a year
//                 below 80 is 20yy, 80..99 19yy; parts left out keep the current value
//   time       := [digits] ':' [digits] [ ':' [digits] ]        hour:minute[:second]
//   now        := "Now" | "Now+" digits "d" | "Now+" digits "h"  (no case; n of hours <= 24)
//
// Keywords and expression words compare without regard to case. Findings and their numbers:
//   6108 unrecognized keyword (not an error), 6109 directive without its argument (error),
//   6101 comment cut to 80, 6105 more than 1000 IDs (ignored), 6106 ID over 8 characters
//   (error), 6107 prompted ID over 8 (asked again), 6113 month or day 0, 6114 bad Now
//   expression, 6115 neither date, time nor Now, 6116 invalid date, 6117 invalid time
//   (errors). The checker never stops early: every line is looked at.
#include "directives.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hub_messages.h"
#include "text_tools.h"

namespace hub {

bool StampBefore(const DateTimeStamp& a, const DateTimeStamp& b) {
  if (a.day != b.day) return a.day < b.day;
  if (a.minutes != b.minutes) return a.minutes < b.minutes;
  return a.seconds < b.seconds;
}

namespace {

using ksvlayout::text::EqualNoCase;
using ksvlayout::text::IsBlank;
using ksvlayout::text::LowerChar;
using ksvlayout::text::Trim;
using ksvlayout::text::TrimBack;
using ksvlayout::text::TrimFront;

const char* Word(std::uint16_t id) { return MessageText(id); }

// The first token (delimited by blanks or tabs) from position pos; pos moves past it.
std::string NextToken(const std::string& s, std::size_t& pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  std::size_t start = pos;
  while (pos < s.size() && !IsBlank(s[pos])) ++pos;
  return s.substr(start, pos - start);
}

// A prompt's answer for a date or time part: leading blanks, tabs and line feeds dropped, cut
// at the first blank, tab or line feed.
std::string FirstWordOfAnswer(const std::string& answer) {
  std::string a = TrimFront(answer, " \t\n");
  std::size_t end = a.find_first_of(" \t\n");
  return end == std::string::npos ? a : a.substr(0, end);
}

// A decimal number at position pos (digits only); saturates instead of overflowing.
bool ReadNumber(const std::string& s, std::size_t& pos, unsigned long& value) {
  if (pos >= s.size() || !std::isdigit(static_cast<unsigned char>(s[pos]))) return false;
  value = 0;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    if (value < 1000000) value = value * 10 + unsigned(s[pos] - '0');
    ++pos;
  }
  return true;
}

// month/day/year or hour:minute:second: three parts, each given or not.
struct Parts {
  bool given[3] = {false, false, false};
  unsigned long value[3] = {0, 0, 0};
};

Parts ReadParts(const std::string& token, char separator) {
  Parts p;
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      std::size_t next = token.find(separator, pos);
      if (next == std::string::npos) break;
      pos = next + 1;
    }
    std::size_t at = pos;
    if (ReadNumber(token, at, p.value[i])) {
      p.given[i] = true;
      pos = at;
    }
  }
  return p;
}

bool Fail(std::uint16_t message, int line, int& errorCount, DirectivePorts& ports) {
  ++errorCount;
  ports.Report(message, line);
  return false;
}

}  // namespace

bool ValidDate(unsigned month, unsigned day, unsigned year) {
  if (!(year <= 99 || (year >= 1980 && year <= 2079))) return false;
  if (month < 1 || month > 12) return false;
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned length = kDays[month - 1];
  if (month == 2) {
    unsigned full = year <= 99 ? (year < 80 ? year + 2000 : year + 1900) : year;
    bool leap = (full % 4 == 0 && full % 100 != 0) || full % 400 == 0;
    if (leap) length = 29;
  }
  return day >= 1 && day <= length;
}

bool ValidTime(unsigned hour, unsigned minute, unsigned second) {
  return hour <= 23 && minute <= 59 && second <= 59;
}

bool ParseDateTimeExpression(const std::string& token, DateTimeStamp& stamp, int line,
                             int& errorCount, DirectivePorts& ports) {
  unsigned year = 0, month = 0, day = 0;
  if (!ports.DayToDate(stamp.day, year, month, day)) {
    year = 1980;
    month = 1;
    day = 1;
  }
  unsigned long hour = stamp.minutes / 60, minute = stamp.minutes % 60, second = stamp.seconds;
  unsigned long y = year, mo = month, d = day;
  const char dateSep = Word(kStrDateSeparator)[0];
  const char timeSep = Word(kStrTimeSeparator)[0];

  if (token.find(dateSep) != std::string::npos) {
    Parts p = ReadParts(token, dateSep);
    if ((p.given[0] && p.value[0] == 0) || (p.given[1] && p.value[1] == 0))
      return Fail(kMsgInvalidDateFormat, line, errorCount, ports);
    if (p.given[2]) {
      if (p.value[2] < 80)
        p.value[2] += 2000;
      else if (p.value[2] <= 99)
        p.value[2] += 1900;
    }
    if (p.given[0]) mo = p.value[0];
    if (p.given[1]) d = p.value[1];
    if (p.given[2]) y = p.value[2];
  } else if (token.find(timeSep) != std::string::npos) {
    Parts p = ReadParts(token, timeSep);
    if (p.given[0]) hour = p.value[0];
    if (p.given[1]) minute = p.value[1];
    if (p.given[2]) second = p.value[2];
  } else {
    const char* now = Word(kStrNow);
    if (token.size() < 3 || !EqualNoCase(token.substr(0, 3), now))
      return Fail(kMsgInvalidDateTime, line, errorCount, ports);
    char last = LowerChar(token.back());
    unsigned long n = 0;
    std::size_t at = 4;  // the number starts at the fifth character, after "Now+"
    ReadNumber(token, at, n);
    if (token.size() > 3 && last == Word(kStrDaySuffix)[0]) {
      unsigned long nd = stamp.day + n;
      unsigned ny = 0, nm = 0, ndd = 0;
      if (nd >= 0xFFFF || !ports.DayToDate(std::uint16_t(nd), ny, nm, ndd))
        return Fail(kMsgInvalidDate, line, errorCount, ports);
      stamp.day = std::uint16_t(nd);
      y = ny;
      mo = nm;
      d = ndd;
    } else if (token.size() > 3 && last == Word(kStrHourSuffix)[0]) {
      if (n > 24) return Fail(kMsgInvalidTime, line, errorCount, ports);
      unsigned long total = n * 60 + stamp.minutes;
      if (total >= 1440) {
        total %= 1440;
        unsigned ny = 0, nm = 0, ndd = 0;
        if (stamp.day + 1u >= 0xFFFF || !ports.DayToDate(std::uint16_t(stamp.day + 1), ny, nm, ndd))
          return Fail(kMsgInvalidDate, line, errorCount, ports);
        stamp.day = std::uint16_t(stamp.day + 1);
        y = ny;
        mo = nm;
        d = ndd;
      }
      hour = total / 60;
      minute = total % 60;
    } else if (!EqualNoCase(token, now)) {
      return Fail(kMsgInvalidNow, line, errorCount, ports);
    }
  }

  if (y > 0xFFFF || mo > 0xFFFF || d > 0xFFFF || !ValidDate(unsigned(mo), unsigned(d), unsigned(y)))
    return Fail(kMsgInvalidDate, line, errorCount, ports);
  std::uint16_t number = ports.DayNumber(unsigned(y), unsigned(mo), unsigned(d));
  if (number == 0xFFFF) return Fail(kMsgInvalidDate, line, errorCount, ports);
  stamp.day = number;
  if (hour > 59 || minute > 59 || second > 59 ||
      !ValidTime(unsigned(hour), unsigned(minute), unsigned(second)))
    return Fail(kMsgInvalidTime, line, errorCount, ports);
  stamp.minutes = std::uint16_t(hour * 60 + minute);
  stamp.seconds = std::uint8_t(second);
  return true;
}

std::vector<std::string> SplitEditLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find("\r\n", start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.size() > kLineMax) line.resize(kLineMax);
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

namespace {

enum class Outcome { kOk, kFormat };

struct Checker {
  PackageRequest& r;
  DirectivePorts& ports;
  int line = 0;

  bool IsPrompt(const std::string& s) const { return EqualNoCase(s, Word(kStrPrompt)); }

  Outcome Comment(const std::string& arg) {
    if (arg.empty()) return Outcome::kFormat;
    if (!r.comment.empty()) ports.Report(kMsgExtraComment, line);
    std::string text;
    if (IsPrompt(arg)) {
      text = ports.Prompt(PromptKind::kText, kStrComment);
      if (text.size() > kCommentMax) text.resize(kCommentMax);
    } else {
      text = arg;
      if (text.size() > kCommentMax) {
        text.resize(kCommentMax);
        ports.Report(kMsgCommentTruncated, line);
      }
    }
    text = TrimFront(text, " \t'\"");
    text = TrimBack(text, " \t'\"\n");
    r.comment = text;
    return Outcome::kOk;
  }

  Outcome File(const std::string& arg, std::string& name, std::uint16_t keyword,
               std::uint16_t extraMessage) {
    if (arg.empty()) return Outcome::kFormat;
    if (!name.empty()) {
      ports.Report(extraMessage, line);
      return Outcome::kOk;
    }
    std::string value = arg;
    if (IsPrompt(arg)) {
      value = Trim(ports.Prompt(PromptKind::kText, keyword));
    }
    // A name longer than its 127-character field cannot be held: refused rather than cut, so
    // that a different file is never taken.
    if (value.size() > kFileNameMax) return Outcome::kFormat;
    name = value;
    return Outcome::kOk;
  }

  Outcome DateTime(const std::string& arg, DateTimeStamp& target, std::uint16_t keyword) {
    if (arg.empty()) return Outcome::kFormat;
    std::size_t pos = 0;
    std::string datePart = NextToken(arg, pos);
    if (datePart.empty()) return Outcome::kFormat;
    DateTimeStamp stamp = r.now;
    if (IsPrompt(datePart)) datePart = FirstWordOfAnswer(ports.Prompt(PromptKind::kDate, keyword));
    if (datePart.empty()) {
      stamp.minutes = 0;
      stamp.day = 0;
    } else {
      ParseDateTimeExpression(datePart, stamp, line, r.errorCount, ports);
    }
    std::string timePart = NextToken(arg, pos);
    if (!timePart.empty()) {
      if (IsPrompt(timePart))
        timePart = FirstWordOfAnswer(ports.Prompt(PromptKind::kTime, keyword));
      if (datePart.empty()) {
        stamp.minutes = 0;
        stamp.day = 0;
      } else {
        // A cancelled time prompt leaves an empty time part, which is no expression (6115).
        ParseDateTimeExpression(timePart, stamp, line, r.errorCount, ports);
      }
    }
    target = stamp;
    return Outcome::kOk;
  }

  bool Store(const std::string& id) {
    if (id.size() > kMachineIdMax) {
      ++r.errorCount;
      ports.Report(kMsgMachineIdTooLong, line);
      return false;
    }
    if (id.empty()) return false;
    r.machines.push_back(MachineEntry{id, r.productType});
    return true;
  }

  Outcome MachineId(const std::string& arg) {
    if (arg.empty()) return Outcome::kOk;
    if (r.machines.size() >= kMaxMachines) {
      ports.Report(kMsgStationLimit, line);
      return Outcome::kOk;
    }
    std::string a = TrimFront(arg, " \t");
    std::string id;
    if (!a.empty() && (a[0] == '"' || a[0] == '\'')) {
      std::size_t close = a.find(a[0], 1);
      id = a.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
      std::size_t pos = 0;
      id = NextToken(a, pos);
    }
    if (id.empty()) return Outcome::kFormat;
    if (!IsPrompt(id)) {
      Store(id);
      return Outcome::kOk;
    }
    while (r.machines.size() < kMaxMachines) {
      std::string answer =
          TrimBack(TrimFront(ports.Prompt(PromptKind::kText, kStrMachineId), " \t"), " \t\n");
      if (answer.size() > kMachineIdMax) {
        ports.Report(kMsgMachineIdReenter, int(kMachineIdMax));
        continue;
      }
      if (answer.empty()) break;
      Store(answer);
    }
    return Outcome::kOk;
  }

  void Line(const std::string& raw) {
    ++line;
    std::string text = raw.size() > kLineMax ? raw.substr(0, kLineMax) : raw;
    text = TrimBack(TrimFront(text, " \t"), " \t\n");
    if (text.empty() || text[0] == '#' || text[0] == ';') return;
    std::size_t pos = 0;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    std::string keyword = text.substr(0, pos);
    std::string arg = pos < text.size() ? TrimFront(text.substr(pos + 1), " \t") : std::string();
    Outcome o;
    if (EqualNoCase(keyword, Word(kStrComment)))
      o = Comment(arg);
    else if (EqualNoCase(keyword, Word(kStrActivate)))
      o = DateTime(arg, r.activation, kStrActivate);
    else if (EqualNoCase(keyword, Word(kStrExpire)))
      o = DateTime(arg, r.expiration, kStrExpire);
    else if (EqualNoCase(keyword, Word(kStrPackagefile)))
      o = File(arg, r.packageFile, kStrPackagefile, kMsgExtraPackagefile);
    else if (EqualNoCase(keyword, Word(kStrConfigfile)))
      o = File(arg, r.configFile, kStrConfigfile, kMsgExtraConfigfile);
    else if (EqualNoCase(keyword, Word(kStrRulefile)))
      o = File(arg, r.ruleFile, kStrRulefile, kMsgExtraRulefile);
    else if (EqualNoCase(keyword, Word(kStrMachineId)))
      o = MachineId(arg);
    else if (EqualNoCase(keyword, Word(kStrTransId)))
      o = Outcome::kOk;
    else {
      ports.Report(kMsgUnrecognized, line);
      return;
    }
    if (o == Outcome::kFormat) {
      ++r.errorCount;
      ports.Report(kMsgInvalidFormat, line);
    }
  }
};

}  // namespace

void CheckDirectives(const std::vector<std::string>& lines, PackageRequest& request,
                     DirectivePorts& ports) {
  Checker c{request, ports};
  for (const std::string& l : lines) c.Line(l);
  if (request.comment.empty()) request.comment = " ";
}

}  // namespace hub
