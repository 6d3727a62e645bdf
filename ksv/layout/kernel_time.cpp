// Kernel day numbers and the KernelTime texts (layout in kernel_time.h).
#include "kernel_time.h"

#include <cstdio>

namespace ksvlayout {

// Turns the packed five-byte kernel time into fields and back, converts calendar dates to day
// numbers counted from 1 January 1980 and back, and prints both parts as text. Date work passes
// through a pair of static helpers that count days from 1970, with kEpoch1980 shifting between the
// two counts. Decoding checks no ranges, so the formatting functions test the values themselves.
void EncodeKernelTime(const KernelTime& t, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(t.minutes);
  out[1] = static_cast<std::uint8_t>(t.minutes >> 8);
  out[2] = static_cast<std::uint8_t>(t.day);
  out[3] = static_cast<std::uint8_t>(t.day >> 8);
  out[4] = t.seconds;
}

KernelTime DecodeKernelTime(const std::uint8_t* in) {
  KernelTime t;
  t.minutes = static_cast<std::uint16_t>(in[0] | (in[1] << 8));
  t.day = static_cast<std::uint16_t>(in[2] | (in[3] << 8));
  t.seconds = in[4];
  return t;
}

bool IsLeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1 January 1970 of a civil date (proleptic Gregorian), and back.
static long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end. 1 January 1980 becomes year 1979, day-of-year 306, and the result is
  // 3652.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

static void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The divisions take out the leap days before dividing by 365. For day 3652 doe is 138732, and
  // (138732 - 95 + 3 - 0) / 365 gives 379, which is March-based year 1979.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

static const long kEpoch1980 = DaysFromCivil(1980, 1, 1);

std::uint16_t DayNumber(unsigned year, unsigned month, unsigned day) {
  if (year < 100) year += year >= 80 ? 1900 : 2000;
  if (year < 1980 || year > 2159) return kNoDay;
  // DaysInMonth returns 0 for a month outside 1..12, so this test refuses a bad month too, before
  // the date arithmetic sees it.
  if (day < 1 || day > DaysInMonth(year, month)) return kNoDay;
  long n = DaysFromCivil(year, month, day) - kEpoch1980;
  // The year test admits all of 2159, but dates after 5 June reach 65535 or more and would collide
  // with kNoDay or wrap in 16 bits.
  if (n < 0 || n >= kNoDay) return kNoDay;
  return static_cast<std::uint16_t>(n);
}

bool DayToDate(std::uint16_t dayNumber, unsigned& year, unsigned& month, unsigned& day) {
  if (dayNumber == kNoDay) return false;
  long y;
  CivilFromDays(kEpoch1980 + dayNumber, y, month, day);
  year = static_cast<unsigned>(y);
  return true;
}

bool FormatDate(const KernelTime& t, std::string& out) {
  unsigned y, m, d;
  if (!DayToDate(t.day, y, m, d)) {
    out = "**/**/****";
    return false;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04u", m, d, y);
  out = buf;
  return true;
}

bool FormatTime(const KernelTime& t, std::string& out) {
  if (t.minutes >= 1440 || t.seconds >= 60) {
    out = "**:**:**";
    return false;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", t.minutes / 60u, t.minutes % 60u,
                static_cast<unsigned>(t.seconds));
  out = buf;
  return true;
}

bool MakeKernelTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                    unsigned second, KernelTime& out) {
  std::uint16_t n = DayNumber(year, month, day);
  // out is written only after every part has passed, so a failed call leaves the caller's value as
  // it was.
  if (n == kNoDay || hour > 23 || minute > 59 || second > 59) return false;
  out.day = n;
  out.minutes = static_cast<std::uint16_t>(hour * 60 + minute);
  out.seconds = static_cast<std::uint8_t>(second);
  return true;
}

}  // namespace ksvlayout
