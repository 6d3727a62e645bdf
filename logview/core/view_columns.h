// The browser's fourteen columns and the user's choice of shown columns.
//
// The choice is kept in WIN.INI ("Audit"/"Options") as the count n of shown columns, a blank,
// then the fourteen display positions (0 = hidden, else 1..n), each followed by a blank:
// "3 1 0 0 0 0 0 0 0 0 2 0 3 0 0 " shows Primary Name, Date In and Time In in that order. The
// profile functions drop trailing blanks when they read a value, so the last position may end
// the text without its blank.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace logview {

constexpr int kColumnCount = 14;

enum class ColumnType { kText, kNumber, kDate, kTime };

struct ColumnInfo {
  int width;        // display width in characters
  int parsedWidth;  // a parsed field is cut to this many characters
  int checkboxId;   // in "Display Options" (101..114)
  ColumnType type;  // for qualification values
  int difSize;      // the DIF SIZE item
  const char* difLabel;
};

// Column c (0-based) of the table.
const ColumnInfo& Column(int c);
const char* ColumnLongName(int c);  // "Primary Name" ... "Elapsed Time"
const char* ColumnHeading(int c);   // "PIDName" ... "ElapsTime"

struct ColumnSettings {
  int count = 1;                                // shown columns
  std::array<int, kColumnCount> position{{1}};  // 0 hidden, else 1..count
};

// The WIN.INI value; "Zip" (no setting), a count of 0 or one that differs from the nonzero
// positions, positions outside 0..count or repeated, or fewer than fourteen blank-ended positions
// give the default: Primary Name alone.
ColumnSettings ParseColumnOptions(const std::string& value);
std::string FormatColumnOptions(const ColumnSettings& settings);
// The shown columns (0-based) in display order.
std::vector<int> DisplayOrder(const ColumnSettings& settings);
// Settings from a display order.
ColumnSettings SettingsFromOrder(const std::vector<int>& order);
// Sum of width + 1 over the shown columns.
int LineWidth(const ColumnSettings& settings);

}  // namespace logview
