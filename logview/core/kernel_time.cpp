// Civil calendar arithmetic over day numbers (day 0 = 1 January 1980).
#include "kernel_time.h"

#include <cstring>

namespace logview {

namespace {
// Days from 1 March of year 0 (proleptic Gregorian) to y-m-d.
constexpr long DaysFromCivil(long y, unsigned m, unsigned d) {
    // January and February count as the last months of the year before, which puts a leap day at
    // the very end of the counted year. 1 January 1980 thus has y = 1979.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The 153/5 step sums the lengths of the months from March on. For 1 January the month index
    // is 10, so (153 * 10 + 2) / 5 = 306 days lie before it.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe);
}

constexpr long kEpoch = DaysFromCivil(1980, 1, 1);

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void Put2(char *p, unsigned v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
}
}  // namespace

void NativeDayToDate(std::uint16_t dayNumber, unsigned &year, unsigned &month, unsigned &day) {
    long z = kEpoch + dayNumber;
    const long era = z / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365; without this, days late in
    // the 400-year era would fall into the following year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the March-based year: January and February belong to the next calendar year.
    year = static_cast<unsigned>(yoe + era * 400) + (month <= 2);
}

std::uint16_t NativeDayNumber(unsigned year, unsigned month, unsigned day) {
    if (year < 100) year += year >= 80 ? 1900 : 2000;
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return 0xFFFF;
    unsigned limit = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > limit || year < 1980 || year > 2159) return 0xFFFF;
    long n = DaysFromCivil(static_cast<long>(year), month, day) - kEpoch;
    // 0xFFFF is kept as the mark for no date, so the last number given out is 0xFFFE, 5 June 2159.
    if (n < 0 || n >= 0xFFFF) return 0xFFFF;
    return static_cast<std::uint16_t>(n);
}

void NativeFormatDate(const ksvlayout::KernelTimeBytes &t, char out[11]) {
    std::uint16_t dayNumber = static_cast<std::uint16_t>(t[2] | (t[3] << 8));
    // Must be tested first, since NativeDayToDate would turn the mark into an ordinary date.
    if (dayNumber == 0xFFFF) {  // no valid date
        std::memcpy(out, "**/**/****", 11);
        return;
    }
    unsigned y, m, d;
    NativeDayToDate(dayNumber, y, m, d);
    Put2(out, m);
    out[2] = '/';
    Put2(out + 3, d);
    out[5] = '/';
    Put2(out + 6, y / 100);
    Put2(out + 8, y % 100);
    out[10] = 0;
}

void NativeFormatTime(const ksvlayout::KernelTimeBytes &t, char out[9]) {
    unsigned minutes = static_cast<unsigned>(t[0] | (t[1] << 8));
    if (minutes >= 1440 || t[4] >= 60) {  // not a time of day
        std::memcpy(out, "**:**:**", 9);
        return;
    }
    Put2(out, minutes / 60);
    out[2] = ':';
    Put2(out + 3, minutes % 60);
    out[5] = ':';
    Put2(out + 6, t[4]);
    out[8] = 0;
}

}  // namespace logview
