// KernelTime, the kernel's five-byte date and time, and the kernel day numbers.
//
//   offset size  field
//   0      2     minutes since midnight (0..1439), little-endian
//   2      2     day number: days since 1 January 1980 (day 0), little-endian
//   4      1     seconds (0..59)
//
// Read as one 32-bit count (the audit log does so), the low word is the minutes and the high
// word the day number. Day numbers 0..65534 cover 1 January 1980 to 5 June 2159; 0xFFFF is
// "no valid date". Pure code.
#pragma once

#include <cstdint>
#include <string>

namespace ksvlayout {

struct KernelTime {
  std::uint16_t minutes = 0;
  std::uint16_t day = 0;
  std::uint8_t seconds = 0;
};

constexpr std::uint16_t kNoDay = 0xFFFF;

void EncodeKernelTime(const KernelTime& t, std::uint8_t* out5);
KernelTime DecodeKernelTime(const std::uint8_t* in5);

bool IsLeapYear(unsigned year);
unsigned DaysInMonth(unsigned year, unsigned month);

// Day number of a date; a year below 100 is 19yy from 80 on, else 20yy. kNoDay when the date
// is invalid or outside the range.
std::uint16_t DayNumber(unsigned year, unsigned month, unsigned day);
// Date of a day number; false for kNoDay.
bool DayToDate(std::uint16_t dayNumber, unsigned& year, unsigned& month, unsigned& day);

// "mm/dd/yyyy" and "hh:mm:ss"; false (and "**/**/****", "**:**:**") for a value out of range.
bool FormatDate(const KernelTime& t, std::string& out);
bool FormatTime(const KernelTime& t, std::string& out);

// KernelTime of a civil date and time; false when out of range.
bool MakeKernelTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                    unsigned second, KernelTime& out);

}  // namespace ksvlayout
