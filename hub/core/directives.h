// The directive file of Central Administration: the request it describes (PackageRequest), the
// checker that reads it line by line (CheckDirectives) and the date and time expressions of its
// Activate and Expire lines (ParseDateTimeExpression). Pure code: messages, prompts and kernel
// day numbers go through DirectivePorts. The grammar is described at the top of directives.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel_time.h"
#include "status_code.h"

namespace hub {

// A date and time of a directive: the kernel's time (minutes since midnight, kernel day number,
// seconds). Minutes and day both 0 is "unset". Its record in a package is EncodeStamp
// (package_records.h).
struct DateTimeStamp : ksvlayout::KernelTime {
  DateTimeStamp() = default;
  DateTimeStamp(std::uint16_t minutes, std::uint16_t day, std::uint8_t seconds)
      : KernelTime{minutes, day, seconds} {}
  bool IsSet() const { return minutes != 0 || day != 0; }
  bool operator==(const DateTimeStamp& o) const {
    return minutes == o.minutes && day == o.day && seconds == o.seconds;
  }
};
// True when a is earlier than b: day number, then minutes, then seconds.
bool StampBefore(const DateTimeStamp& a, const DateTimeStamp& b);

constexpr std::size_t kMachineIdMax = 8;
constexpr std::size_t kMaxMachines = 1000;
constexpr std::size_t kCommentMax = 80;
constexpr std::size_t kFileNameMax = 127;
constexpr std::size_t kLineMax = 511;

struct MachineEntry {
  std::string id;  // at most 8 characters
  std::uint8_t productType = 4;
};

struct PackageRequest {
  DateTimeStamp expiration;
  DateTimeStamp activation;
  std::vector<MachineEntry> machines;  // at most 1000, in directive order
  std::string comment;                 // at most 80; " " when the text gives none
  std::string packageFile;
  std::string configFile;
  std::string ruleFile;
  int errorCount = 0;
  DateTimeStamp now;             // the build's start: base of Activate and Expire
  std::uint8_t productType = 4;  // product-type byte of each machine entry
};

// The three build-time prompt dialogs.
enum class PromptKind { kText, kDate, kTime };

class DirectivePorts {
 public:
  virtual ~DirectivePorts() = default;
  // One message of the checker (message number, "%d" argument: the line number, or 8 for 6107).
  virtual void Report(std::uint16_t message, int number) = 0;
  // A build-time prompt for the directive whose keyword string (and command) is keyword:
  // kText is dialog 1004, kDate 1005, kTime 1006. Returns the answer, "" when cancelled.
  virtual std::string Prompt(PromptKind kind, std::uint16_t keyword) = 0;
  // Kernel day numbers (KsvDayToDate, KsvDayNumber).
  virtual bool DayToDate(std::uint16_t day, unsigned& year, unsigned& month,
                         unsigned& dayOfMonth) = 0;
  virtual std::uint16_t DayNumber(unsigned year, unsigned month, unsigned dayOfMonth) = 0;
};

// The lines of an edit control's text: split at "\r\n", each cut to 511 characters.
std::vector<std::string> SplitEditLines(const std::string& text);

// Walks every line and fills the request (whose now stamp and product type the caller set, and
// whose other fields are cleared). Every finding is reported in line order; the error count is
// left in request.errorCount.
void CheckDirectives(const std::vector<std::string>& lines, PackageRequest& request,
                     DirectivePorts& ports);

// Applies one date or time token to the stamp in place. On error it counts one error in
// errorCount, reports the message with the line number and returns false.
bool ParseDateTimeExpression(const std::string& token, DateTimeStamp& stamp, int line,
                             int& errorCount, DirectivePorts& ports);

// Year 0..99 or 1980..2079, month 1..12, day within the month (Gregorian leap years).
bool ValidDate(unsigned month, unsigned day, unsigned year);
// Hour 0..23, minute 0..59, second 0..59.
bool ValidTime(unsigned hour, unsigned minute, unsigned second);

}  // namespace hub
