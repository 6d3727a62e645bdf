/*
 * Holds the column table and converts the user's column choice between its three forms: the
 * settings text, a position per column, and a list of columns in display order. Text that breaks
 * any rule is replaced as a whole by the default, never repaired in part.
 */
#include "view_columns.h"

#include <cstdio>
#include <cstdlib>

#include "view_texts.h"

namespace logview {
namespace {

// The row index is the column number used throughout, also as an offset into the name and heading
// texts, so rows cannot be reordered alone.
constexpr ColumnInfo kColumns[kColumnCount] = {
    {8, 8, 101, ColumnType::kText, 8, "User PID"},
    {16, 16, 102, ColumnType::kText, 16, "User SID"},
    {16, 16, 103, ColumnType::kText, 16, "Clearance"},
    {16, 16, 104, ColumnType::kText, 16, "Config ID"},
    {8, 8, 105, ColumnType::kText, 8, "Machine ID"},
    {16, 16, 106, ColumnType::kText, 16, "Project ID"},
    {3, 3, 107, ColumnType::kNumber, 3, "Activity Code"},
    {9, 8, 108, ColumnType::kText, 8, "Activity Command"},
    {80, 80, 109, ColumnType::kText, 160, "System Activity"},
    {8, 8, 110, ColumnType::kDate, 8, "Date in"},
    {8, 8, 111, ColumnType::kDate, 8, "Date out"},
    {9, 9, 112, ColumnType::kTime, 9, "Time in"},
    {9, 9, 113, ColumnType::kTime, 9, "Time out"},
    {9, 9, 114, ColumnType::kTime, 9, "Elapsed"},
};

ColumnSettings Default() {
  ColumnSettings s;
  s.count = 1;
  s.position.fill(0);
  s.position[0] = 1;
  return s;
}

}  // namespace

const ColumnInfo& Column(int c) { return kColumns[c]; }
const char* ColumnLongName(int c) { return ViewText(static_cast<std::uint16_t>(kTxtLongName + c)); }
const char* ColumnHeading(int c) { return ViewText(static_cast<std::uint16_t>(kTxtHeading + c)); }

ColumnSettings ParseColumnOptions(const std::string& value) {
  // n, a blank, then fourteen numbers each ended by a blank.
  const char* p = value.c_str();
  auto number = [&p](int* out) {
    if (*p < '0' || *p > '9') return false;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p - '0');
      // Stopping above 99 keeps a long run of digits from overflowing v; no valid number here
      // exceeds 14.
      if (v > 99) return false;
      ++p;
    }
    // Each number is ended by a blank; the profile call drops the blank after the last one.
    if (*p != ' ' && *p != '\0') return false;
    if (*p == ' ') ++p;
    *out = static_cast<int>(v);
    return true;
  };
  ColumnSettings s;
  if (!number(&s.count) || s.count < 1 || s.count > kColumnCount) return Default();
  int nonzero = 0;
  bool seen[kColumnCount + 1] = {};
  for (int c = 0; c < kColumnCount; ++c) {
    if (!number(&s.position[c])) return Default();
    int pos = s.position[c];
    if (pos == 0) continue;
    // Positions are distinct and at most count, so once their number equals count below, they are
    // exactly 1..count with no gap.
    if (pos > s.count || seen[pos]) return Default();
    seen[pos] = true;
    ++nonzero;
  }
  if (nonzero != s.count || *p != '\0') return Default();
  return s;
}

std::string FormatColumnOptions(const ColumnSettings& settings) {
  std::string out = std::to_string(settings.count) + " ";
  for (int c = 0; c < kColumnCount; ++c) out += std::to_string(settings.position[c]) + " ";
  return out;
}

std::vector<int> DisplayOrder(const ColumnSettings& settings) {
  std::vector<int> order;
  for (int pos = 1; pos <= settings.count; ++pos) {
    for (int c = 0; c < kColumnCount; ++c) {
      if (settings.position[c] == pos) order.push_back(c);
    }
  }
  return order;
}

// The order must hold distinct indexes from 0 to 13. {0, 9, 11} sets position[0] = 1, position[9]
// = 2 and position[11] = 3, and DisplayOrder turns that back into the same list.
ColumnSettings SettingsFromOrder(const std::vector<int>& order) {
  ColumnSettings s;
  s.position.fill(0);
  s.count = static_cast<int>(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) s.position[order[i]] = static_cast<int>(i) + 1;
  return s;
}

// The extra 1 is a gap after each column: columns 0, 9 and 11 give 9 + 9 + 10 = 28.
int LineWidth(const ColumnSettings& settings) {
  int w = 0;
  for (int c : DisplayOrder(settings)) w += kColumns[c].width + 1;
  return w;
}

}  // namespace logview
