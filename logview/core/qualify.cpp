/*
 * Tests log rows against a table of criteria that must all hold, and vets the values typed for
 * them. QualifierTable keeps the criteria in fixed slots; Add and FreeColumn both end in Index,
 * which rebuilds the compact list that HoldsForText walks. Each criterion goes to CompareField,
 * which rewrites numbers and dates into a form that can be compared as text. Criteria number the
 * columns from 1, while Column() and a row's field arrays start at 0, hence the many "- 1".
 */
#include "qualify.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text_tools.h"
#include "view_texts.h"

namespace logview {

const char* OperatorText(int op) {
  if (op < 0 || op >= kOperatorCount) return "";
  return ViewText(static_cast<std::uint16_t>(kTxtOperator + op));
}

// The index into kCodes is returned as the Operator value, so the codes must stay in enum order.
// Only two characters count: "GE ( is ..." gives 4. A text shorter than that matches nothing,
// since strncmp stops at its NUL.
int OperatorOfText(const char* text) {
  static const char* const kCodes[kOperatorCount] = {"LT", "LE", "EQ", "GT", "GE", "CS", "NE"};
  for (int op = 0; op < kOperatorCount; ++op) {
    if (std::strncmp(text, kCodes[op], 2) == 0) return op;
  }
  return -1;
}

// The column must not be 0, because 0 marks a free slot and the entry would be counted in used_
// yet stay free. The value is cut to 80 characters without notice.
bool QualifierTable::Add(int column, int op, const std::string& value) {
  for (Qualifier& q : slots_) {
    if (q.column == 0) {
      q.column = column;
      q.op = op;
      q.value = value.substr(0, kQualifierValueMax);
      ++used_;
      Index();
      return true;
    }
  }
  return false;
}

// Several criteria may name the same column, so the scan does not stop at the first match.
void QualifierTable::FreeColumn(int column) {
  for (Qualifier& q : slots_) {
    if (q.column == column) {
      q = Qualifier{};
      --used_;
    }
  }
  Index();
}

// order_ holds the indexes of the used slots, which fit an unsigned char because there are 128.
// With criteria on columns 3 and 10 in slots 0 and 2, order_ starts 0, 2 and lastColumn_ is 10.
// Any change to a slot's column must be followed by this call, or HoldsForText tests stale slots.
void QualifierTable::Index() {
  int n = 0;
  lastColumn_ = 0;
  for (int i = 0; i < kQualifierSlots; ++i) {
    if (slots_[i].column == 0) continue;
    order_[n++] = static_cast<unsigned char>(i);
    if (slots_[i].column > lastColumn_) lastColumn_ = slots_[i].column;
  }
}

bool QualifierTable::Holds(const ViewRow& row, bool caseSensitive) const {
  if (used_ == 0) return true;
  for (const Qualifier& q : slots_) {
    if (q.column == 0) continue;
    if (!CompareField(q.column, q.op, row.field[q.column - 1], q.value, caseSensitive)) {
      return false;
    }
  }
  return true;
}

bool ValueCharAllowed(int column, char c) {
  if (column < 1 || column > kColumnCount) return true;
  const char* set = nullptr;
  switch (Column(column - 1).type) {
    case ColumnType::kText:
      return true;
    case ColumnType::kNumber:
      set = "0123456789";
      break;
    case ColumnType::kDate:
      set = "0123456789/";
      break;
    case ColumnType::kTime:
      set = "0123456789:";
      break;
  }
  // strchr also finds the terminating NUL of the set, so '\0' has to be ruled out first.
  return c != '\0' && std::strchr(set, c) != nullptr;
}

ValueCheck CheckValue(int column, const std::string& value) {
  if (column < 1 || column > kColumnCount) return ValueCheck::kOk;
  ColumnType type = Column(column - 1).type;
  if (type != ColumnType::kDate && type != ColumnType::kTime) return ValueCheck::kOk;
  const char sep = type == ColumnType::kDate ? '/' : ':';
  const ValueCheck format =
      type == ColumnType::kDate ? ValueCheck::kDateFormat : ValueCheck::kTimeFormat;
  if (value.size() != 8) return format;
  // The size check above makes these fixed positions valid; positions 2 and 5 are left for the
  // separator test.
  for (int i : {0, 1, 3, 4, 6, 7}) {
    if (!std::isdigit(static_cast<unsigned char>(value[i]))) return format;
  }
  if (value[2] != sep || value[5] != sep) return format;
  int a = (value[0] - '0') * 10 + (value[1] - '0');
  int b = (value[3] - '0') * 10 + (value[4] - '0');
  int c = (value[6] - '0') * 10 + (value[7] - '0');
  if (type == ColumnType::kDate) {
    if (a >= 13 || b > 31) return ValueCheck::kInvalid;
  } else {
    if (a > 23 || b >= 60 || c > 59) return ValueCheck::kInvalid;
  }
  return ValueCheck::kOk;
}

namespace {

// "mm/dd/yy" as "yy/mm/dd": the three two-character parts swapped, separators kept; a shorter
// field is padded with blanks first.
std::size_t YearFirst(const char* date, std::size_t n, char* out) {
  char d[96];
  std::size_t m = n < sizeof d ? n : sizeof d - 1;
  std::memcpy(d, date, m);
  while (m < 8) d[m++] = ' ';
  out[0] = d[6];
  out[1] = d[7];
  out[2] = d[2];
  out[3] = d[0];
  out[4] = d[1];
  out[5] = d[5];
  out[6] = d[3];
  out[7] = d[4];
  std::memcpy(out + 8, d + 8, m - 8);
  return m;
}

// Leading zeros and the lack of them stop mattering: "7" and "007" both become "07". The copy is
// there because atoi needs a terminated string and the field comes with a length only.
std::size_t TwoDigits(const char* number, std::size_t n, char* out) {
  char buf[96];
  std::size_t m = n < sizeof buf ? n : sizeof buf - 1;
  std::memcpy(buf, number, m);
  buf[m] = '\0';
  return static_cast<std::size_t>(std::snprintf(out, 24, "%02d", std::atoi(buf)));
}

inline unsigned char Up(char c) {
  return static_cast<unsigned char>(ksvlayout::text::UpperChar(c));
}

// Byte order (with the case flag) or ignoring case: negative, zero or positive.
int CompareText(const char* a, std::size_t an, const char* b, std::size_t bn, bool caseSensitive) {
  // The common prefix decides first; if it is equal the shorter text sorts lower, so "ABC" comes
  // before "ABCD". Bytes compare as unsigned, which puts those above 0x7F after ASCII.
  std::size_t n = an < bn ? an : bn;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = caseSensitive ? static_cast<unsigned char>(a[i]) : Up(a[i]);
    unsigned char y = caseSensitive ? static_cast<unsigned char>(b[i]) : Up(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return an == bn ? 0 : (an < bn ? -1 : 1);
}

bool Contains(const char* f, std::size_t fn, const char* v, std::size_t vn, bool caseSensitive) {
  if (vn == 0) return true;
  // Written as i + vn <= fn because fn - vn would wrap around when the value is longer than the
  // field.
  for (std::size_t i = 0; i + vn <= fn; ++i) {
    std::size_t k = 0;
    while (k < vn && (caseSensitive ? f[i + k] == v[k] : Up(f[i + k]) == Up(v[k]))) ++k;
    if (k == vn) return true;
  }
  return false;
}

}  // namespace

bool CompareField(int column, int op, const char* field, std::size_t fieldLength,
                  const std::string& value, bool caseSensitive) {
  const char* f = field;
  std::size_t fn = fieldLength;
  const char* v = value.data();
  std::size_t vn = value.size();
  char fb[100], vb[100];
  ColumnType type =
      column >= 1 && column <= kColumnCount ? Column(column - 1).type : ColumnType::kText;
  // Field and value get the same treatment, so they stay comparable. A date must lead with its
  // year to sort by time: "12/31/95" becomes "95/12/31" and so falls below "96/01/01". Text and
  // time fields are compared as they are.
  if (type == ColumnType::kNumber) {
    fn = TwoDigits(f, fn, fb);
    vn = TwoDigits(v, vn, vb);
    f = fb;
    v = vb;
  } else if (type == ColumnType::kDate) {
    fn = YearFirst(f, fn, fb);
    vn = YearFirst(v, vn, vb);
    f = fb;
    v = vb;
  }
  if (op == kCS) return Contains(f, fn, v, vn, caseSensitive);
  int r = CompareText(f, fn, v, vn, caseSensitive);
  switch (op) {
    case kLT:
      return r < 0;
    case kLE:
      return r <= 0;
    case kEQ:
      return r == 0;
    case kGT:
      return r > 0;
    case kGE:
      return r >= 0;
    case kNE:
      return r != 0;
  }
  return false;
}

bool CompareField(int column, int op, const std::string& field, const std::string& value,
                  bool caseSensitive) {
  return CompareField(column, op, field.data(), field.size(), value, caseSensitive);
}

// Gives the answer of Holds without building a ViewRow. The ParseRowFields call gets the 0-based
// index of the highest column in use, so fields beyond it must not be read here.
bool QualifierTable::HoldsForText(const char* text, std::size_t length, bool caseSensitive) const {
  if (used_ == 0) return true;
  RowFields row;
  ParseRowFields(text, length, lastColumn_ - 1, &row);
  for (int k = 0; k < used_; ++k) {
    const Qualifier& q = slots_[order_[k]];
    if (!CompareField(q.column, q.op, row.text[q.column - 1], row.length[q.column - 1], q.value,
                      caseSensitive)) {
      return false;
    }
  }
  return true;
}

}  // namespace logview
