// The kernel's time arithmetic, natively: day numbers counted from 1 January 1980 (day 0) and
// the date and time texts of a five-byte KernelTime (minutes since midnight, day number,
// seconds). ksv.dll gives the same results through KsvFormatDate, KsvFormatTime and
// KsvDayNumber; this copy serves the tests and the host build.
#pragma once

#include <cstdint>

#include "audit_record.h"

namespace logview {

// "mm/dd/yyyy" of the day number of t into out (11 bytes); "**/**/****" for day 0xFFFF.
void NativeFormatDate(const ksvlayout::KernelTimeBytes &t, char out[11]);
// "hh:mm:ss" of t into out (9 bytes); "**:**:**" for minutes from 1440 or seconds from 60.
void NativeFormatTime(const ksvlayout::KernelTimeBytes &t, char out[9]);
// Day number of a date; a year below 100 means 19yy from 80, else 20yy. 0xFFFF for an invalid
// date or one outside 1 January 1980 .. 5 June 2159.
std::uint16_t NativeDayNumber(unsigned year, unsigned month, unsigned day);
// Year, month and day of a day number.
void NativeDayToDate(std::uint16_t dayNumber, unsigned &year, unsigned &month, unsigned &day);

}  // namespace logview
