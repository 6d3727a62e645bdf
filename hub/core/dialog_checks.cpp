#include "dialog_checks.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "directives.h"
#include "hub_messages.h"
#include "kernel_time.h"

namespace hub {

namespace {

// The terminator is excluded because strchr would find it at the end of every set.
bool InSet(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// A whole decimal number with optional trailing blanks; false for anything else.
bool Number(const std::string& text, unsigned long& value, bool& empty) {
  // Trailing blanks alone are dropped: "12 " reads as 12, but " 12" fails at its leading blank.
  std::size_t end = text.find_last_not_of(' ');
  empty = end == std::string::npos;
  value = 0;
  if (empty) return true;
  for (std::size_t i = 0; i <= end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    // Growth stops at nine significant digits, so the value cannot overflow 32 bits. Later digits
    // are still checked for being digits.
    if (value < 100000000) value = value * 10 + unsigned(text[i] - '0');
  }
  return true;
}

// Two-digit years pivot at 80: 79 becomes 2079 and 80 becomes 1980. From 100 on the year is taken
// as written.
unsigned FullYear(unsigned long y) {
  if (y < 80) return unsigned(y + 2000);
  if (y <= 99) return unsigned(y + 1900);
  return unsigned(y);
}

}  // namespace

// Two digits are the minimum width: 5 gives "05", while 2024 stays "2024".
std::string TwoDigits(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u", value);
  return text;
}

std::string MachineIdArgument(const std::string& id) {
  bool quote = id.find_first_of(" \t") != std::string::npos ||
               (!id.empty() && (id[0] == '"' || id[0] == '\''));
  if (!quote) return id;
  if (id.find('"') == std::string::npos) return '"' + id + '"';
  if (id.find('\'') == std::string::npos) return '\'' + id + '\'';
  return std::string();
}

std::uint16_t CheckDirectiveFileName(const std::string& path) {
  std::size_t cut = path.find_last_of("\\:");
  std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  const char* dirBad = MessageText(kStrDirectoryCharacters);
  const char* nameBad = MessageText(kStrNameCharacters);
  for (char c : dir)
    if (InSet(c, dirBad) || static_cast<unsigned char>(c) < 0x20 ||
        static_cast<unsigned char>(c) > 0x7E)
      return kMsgInvalidCharacters;
  for (char c : name)
    if (InSet(c, nameBad) || !std::isgraph(static_cast<unsigned char>(c)) ||
        static_cast<unsigned char>(c) > 0x7E)
      return kMsgInvalidCharacters;
  if (name.size() > 12) return kMsgNameTooLong;
  std::size_t dot = name.find('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  if (base.empty() || base.size() > 8) return kMsgNamePart;
  if (extension.size() > 4) return kMsgExtensionPart;
  return 0;
}

PartResult ComposeDatePart(DateChoice choice, const std::string& days, const std::string& month,
                           const std::string& day, const std::string& year,
                           const CurrentDate& today) {
  PartResult r;
  const std::string prompt = MessageText(kStrPrompt), now = MessageText(kStrNow);
  if (choice == DateChoice::kPrompt) {
    r.text = prompt;
    return r;
  }
  if (choice == DateChoice::kNowPlusDays) {
    unsigned long n = 0;
    bool empty = false;
    if (!Number(days, n, empty)) {
      r.message = kMsgInvalidDay;
      r.field = Field::kDays;
      return r;
    }
    r.text = empty ? now
                   : std::string(MessageText(kStrNowPlus)) + std::to_string(n) +
                         MessageText(kStrDaySuffix);
    return r;
  }
  unsigned long y = 0, m = 0, d = 0;
  bool empty = false;
  if (!Number(year, y, empty)) {
    r.message = kMsgInvalidYear;
    r.field = Field::kYear;
    return r;
  }
  if (empty) y = today.year;
  if (!Number(month, m, empty) || (!empty && (m < 1 || m > 12))) {
    r.message = kMsgInvalidMonth;
    r.field = Field::kMonth;
    return r;
  }
  if (empty) m = today.month;
  if (!Number(day, d, empty)) {
    r.message = kMsgInvalidDay;
    r.field = Field::kDay;
    return r;
  }
  if (empty) d = today.day;
  // The day is checked against the month's length in the year meant (Gregorian leap years).
  if (d < 1 || d > ksvlayout::DaysInMonth(FullYear(y), unsigned(m))) {
    r.message = kMsgInvalidDay;
    r.field = Field::kDay;
    return r;
  }
  const char* sep = MessageText(kStrDateSeparator);
  r.text = TwoDigits(unsigned(m)) + sep + TwoDigits(unsigned(d)) + sep + TwoDigits(unsigned(y));
  return r;
}

// Blank clock fields count as zero, unlike blank date fields, so hour "7" alone gives 07, 00 and
// 00. An offset may be as much as 24 hours, but a clock hour ends at 23.
PartResult ComposeTimePart(TimeChoice choice, const std::string& hours, const std::string& hour,
                           const std::string& minute, const std::string& second) {
  PartResult r;
  if (choice == TimeChoice::kPrompt) {
    r.text = MessageText(kStrPrompt);
    return r;
  }
  bool empty = false;
  if (choice == TimeChoice::kNowPlusHours) {
    unsigned long n = 0;
    if (!Number(hours, n, empty) || n > 24) {
      r.message = kMsgInvalidHour;
      r.field = Field::kHours;
      return r;
    }
    r.text = empty ? std::string(MessageText(kStrNow))
                   : std::string(MessageText(kStrNowPlus)) + std::to_string(n) +
                         MessageText(kStrHourSuffix);
    return r;
  }
  unsigned long h = 0, mi = 0, s = 0;
  if (!Number(hour, h, empty) || h > 23) {
    r.message = kMsgInvalidHour;
    r.field = Field::kHour;
    return r;
  }
  if (!Number(minute, mi, empty) || mi >= 60) {
    r.message = kMsgInvalidMinutes;
    r.field = Field::kMinute;
    return r;
  }
  if (!Number(second, s, empty) || s >= 60) {
    r.message = kMsgInvalidSeconds;
    r.field = Field::kSecond;
    return r;
  }
  const char* sep = MessageText(kStrTimeSeparator);
  r.text = TwoDigits(unsigned(h)) + sep + TwoDigits(unsigned(mi)) + sep + TwoDigits(unsigned(s));
  return r;
}

}  // namespace hub
