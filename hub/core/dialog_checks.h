// Checks and texts of the directive dialogs: the file name of the Configfile, Rulefile and
// Packagefile dialog, and the date and time parts composed by the Date & Time dialogs.
#pragma once
#include <cstdint>
#include <string>

namespace hub {

// 0 when the name is acceptable, else the message: 4067 invalid characters, 4066 name too
// long, 4064 name part too long or missing, 4065 extension too long.
std::uint16_t CheckDirectiveFileName(const std::string& path);

// The argument of a MachineID line that the checker reads back as exactly this ID: quoted when
// it holds a blank or a tab or begins with a quote (in double quotes, or in single quotes when it
// holds a double quote). "" when no quoting can carry it (blanks and both kinds of quote).
std::string MachineIdArgument(const std::string& id);

enum class DateChoice { kPrompt, kNowPlusDays, kDate };
enum class TimeChoice { kPrompt, kNowPlusHours, kTime };

// Which edit a finding concerns (the dialog gives it the focus).
enum class Field { kNone, kDays, kMonth, kDay, kYear, kHours, kHour, kMinute, kSecond };

struct PartResult {
  std::string text;           // the part as it goes into the directive line
  std::uint16_t message = 0;  // 0 when valid
  Field field = Field::kNone;
};

struct CurrentDate {
  unsigned month = 1, day = 1, year = 1980;  // the year in full
};

PartResult ComposeDatePart(DateChoice choice, const std::string& days, const std::string& month,
                           const std::string& day, const std::string& year,
                           const CurrentDate& today);
PartResult ComposeTimePart(TimeChoice choice, const std::string& hours, const std::string& hour,
                           const std::string& minute, const std::string& second);

// The texts the Date and Time edits are filled with when chosen while empty: month and day two
// digits, the year as two digits (the form the directive checker reads as 19yy or 20yy).
std::string TwoDigits(unsigned value);

}  // namespace hub
