// The input of the browser's fuzz targets: what the user chose, then the accounting file.
//
//   line 1   the WIN.INI "Audit"/"Options" value of the shown columns ("3 1 0 ... 0 ")
//   line 2   a qualification: ["case "] criterion { "|" criterion }, each criterion
//            "column op value" (column 1..14, op LT LE EQ GT GE CS NE); a criterion whose
//            value the dialog would not take (a character the column refuses, a date or time
//            that fails its check) is left out, as the dialog leaves it out
//   rest     the file
//
// Real settings and criteria in front of a converted file get the fuzzer past the first checks
// (a column value that parses, criteria of every column type) and into the row code.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include "qualify.h"
#include "view_columns.h"

namespace logview {

struct ViewFuzzInput {
  ColumnSettings settings;
  QualifierTable table;
  bool caseSensitive = false;
  std::size_t fileStart = 0;  // where the file begins in the input
};

inline std::string TakeLine(const std::string& text, std::size_t& at) {
  std::size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  std::string line = text.substr(at, end - at);
  at = end < text.size() ? end + 1 : end;
  return line;
}

inline void AddCriterion(const std::string& c, QualifierTable& table) {
  std::size_t blank = c.find(' ');
  if (blank == std::string::npos || blank == 0 || blank > 2) return;
  int column = std::atoi(c.substr(0, blank).c_str());
  if (column < 1 || column > kColumnCount || c.size() < blank + 3) return;
  int op = OperatorOfText(c.c_str() + blank + 1);
  if (op < 0) return;
  std::string value = c.size() > blank + 4 ? c.substr(blank + 4) : std::string();
  for (char ch : value)
    if (!ValueCharAllowed(column, ch)) return;
  if (CheckValue(column, value) != ValueCheck::kOk) return;
  table.Add(column, op, value);
}

inline ViewFuzzInput ReadViewFuzzInput(const std::string& text) {
  ViewFuzzInput in;
  std::size_t at = 0;
  in.settings = ParseColumnOptions(TakeLine(text, at).substr(0, 200));
  std::string criteria = TakeLine(text, at);
  if (criteria.compare(0, 5, "case ") == 0) {
    in.caseSensitive = true;
    criteria.erase(0, 5);
  }
  for (std::size_t from = 0; from <= criteria.size();) {
    std::size_t bar = criteria.find('|', from);
    if (bar == std::string::npos) bar = criteria.size();
    AddCriterion(criteria.substr(from, bar - from), in.table);
    from = bar + 1;
  }
  in.fileStart = at;
  return in;
}

}  // namespace logview
