// A native stand-in for the kernel calls of the conversion: the kernel's time arithmetic, the
// records the checks read (held in memory and settable), and messages collected as texts.
// It serves the tests and the host build of auditact, where there is no ksv.dll.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audit_kernel.h"

namespace logview {

// The kernel's time arithmetic (ksv/layout/kernel_time.h) in the shapes of the AuditKernel
// calls: ksv.dll gives the same results through KsvFormatDate, KsvFormatTime and KsvDayNumber.
// "mm/dd/yyyy" of the day number of t into out (11 bytes); "**/**/****" for day 0xFFFF.
void NativeFormatDate(const ksvlayout::KernelTimeBytes& t, char out[11]);
// "hh:mm:ss" of t into out (9 bytes); "**:**:**" for minutes from 1440 or seconds from 60.
void NativeFormatTime(const ksvlayout::KernelTimeBytes& t, char out[9]);
// Day number of a date; a year below 100 means 19yy from 80, else 20yy. 0xFFFF for an invalid
// date or one outside 1 January 1980 .. 5 June 2159.
std::uint16_t NativeDayNumber(unsigned year, unsigned month, unsigned day);
// Year, month and day of a day number (all 0 for 0xFFFF, which is no date).
void NativeDayToDate(std::uint16_t dayNumber, unsigned& year, unsigned& month, unsigned& day);

class NativeAuditKernel : public AuditKernel {
 public:
  struct Shown {
    std::uint16_t module;
    std::uint16_t number;
    std::uint16_t style;
    std::string text;  // empty for catalogue messages
  };

  // The longest log names the audit records hold: 41 characters in Audit Control (code 27),
  // 65 in Audit Cascade (code 62). A longer name would be cut to another file's name.
  static constexpr std::size_t kMaxLogName = 41, kMaxCascadeName = 65;

  // A kernel that lets an administrator-class user (audit level 3) convert logName.
  explicit NativeAuditKernel(const std::string& logName = "C:\\AUDIT.LOG");

  // Records by KsvQuery code (the get codes; set code 12 writes record 25).
  std::map<std::uint16_t, std::vector<std::uint8_t>> records;
  // Statuses to give instead of success, by code.
  std::map<std::uint16_t, std::uint8_t> statuses;
  std::vector<Shown> shown;
  std::vector<std::uint16_t> endServices;
  std::vector<std::uint16_t> queries;  // codes, in order
  int marks = 0;
  ksvlayout::KernelTimeBytes now = ksvlayout::MakeKernelTime(0, 0, 0);

  void SetAuditLevel(unsigned level);
  void SetProductType(std::uint16_t type);
  void SetLogNames(const std::string& primary, const std::string& cascade);
  std::uint16_t OptionWord() const;
  void SetOptionWord(std::uint16_t word);

  void SetMark(const std::uint8_t block[8]) override;
  std::uint16_t Query(std::uint16_t code, std::uint16_t sub, std::uint8_t* buffer,
                      std::size_t size) override;
  void EndService(std::uint16_t code) override;
  void Message(std::uint16_t module, std::uint16_t number, std::uint16_t style,
               const char* text) override;
  void GetTime(ksvlayout::KernelTimeBytes& t) override { t = now; }
  void FormatDate(const ksvlayout::KernelTimeBytes& t, char out[11]) override;
  void FormatTime(const ksvlayout::KernelTimeBytes& t, char out[9]) override;
  std::uint16_t DayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day) override;
};

}  // namespace logview
