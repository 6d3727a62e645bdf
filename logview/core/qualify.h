// Record qualification: the table of criteria (a column, a comparison and a value each), the
// checks of a typed value, and the row test that a filtered view keeps a row by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "view_columns.h"
#include "view_row.h"

namespace logview {

constexpr int kQualifierSlots = 128;
constexpr int kQualifierValueMax = 80;

enum Operator { kLT = 0, kLE = 1, kEQ = 2, kGT = 3, kGE = 4, kCS = 5, kNE = 6, kOperatorCount = 7 };

// "LT ( is Less Than )" ...
const char* OperatorText(int op);
// The operator a criteria line begins with (its first two letters); -1 when none.
int OperatorOfText(const char* text);

struct Qualifier {
  int column = 0;  // 1..14; 0 = free slot
  int op = kEQ;
  std::string value;
};

class QualifierTable {
 public:
  int used() const { return used_; }
  const Qualifier& slot(int i) const { return slots_[i]; }
  // Stores in the first free slot; false when all 128 are used.
  bool Add(int column, int op, const std::string& value);
  // Frees every slot of the column.
  void FreeColumn(int column);
  bool Holds(const ViewRow& row, bool caseSensitive) const;
  // The row test on a row's text: only the columns compared are parsed.
  bool HoldsForText(const char* text, std::size_t length, bool caseSensitive) const;
  // Whether any used slot exists.
  bool empty() const { return used_ == 0; }

 private:
  void Index();  // the used slots in slot order, and the last column compared
  std::array<Qualifier, kQualifierSlots> slots_;
  int used_ = 0;
  std::array<unsigned char, kQualifierSlots> order_{};
  int lastColumn_ = 0;
};

// Characters a value of the column accepts as typed: any for text columns; digits for Activity
// Code; digits and '/' for dates; digits and ':' for times.
bool ValueCharAllowed(int column, char c);

enum class ValueCheck { kOk, kDateFormat, kTimeFormat, kInvalid };
// Dates "mm/dd/yy" (month below 13, day at most 31) and times "hh:mm:ss" (hours at most 23,
// minutes below 60, seconds at most 59); other columns always pass.
ValueCheck CheckValue(int column, const std::string& value);

// One criterion against a field of a row.
bool CompareField(int column, int op, const std::string& field, const std::string& value,
                  bool caseSensitive);
bool CompareField(int column, int op, const char* field, std::size_t fieldLength,
                  const std::string& value, bool caseSensitive);

}  // namespace logview
