#include "qualify.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "view_texts.h"

namespace logview {

const char *OperatorText(int op) {
    if (op < 0 || op >= kOperatorCount) return "";
    return ViewText(static_cast<std::uint16_t>(kTxtOperator + op));
}

int OperatorOfText(const char *text) {
    static const char *const kCodes[kOperatorCount] = {"LT", "LE", "EQ", "GT", "GE", "CS", "NE"};
    for (int op = 0; op < kOperatorCount; ++op) {
        if (std::strncmp(text, kCodes[op], 2) == 0) return op;
    }
    return -1;
}

bool QualifierTable::Add(int column, int op, const std::string &value) {
    for (Qualifier &q : slots_) {
        if (q.column == 0) {
            q.column = column;
            q.op = op;
            q.value = value.substr(0, kQualifierValueMax);
            ++used_;
            return true;
        }
    }
    return false;
}

void QualifierTable::FreeColumn(int column) {
    for (Qualifier &q : slots_) {
        if (q.column == column) {
            q = Qualifier{};
            --used_;
        }
    }
}

bool QualifierTable::Holds(const ViewRow &row, bool caseSensitive) const {
    if (used_ == 0) return true;
    for (const Qualifier &q : slots_) {
        if (q.column == 0) continue;
        if (!CompareField(q.column, q.op, row.field[q.column - 1], q.value, caseSensitive)) {
            return false;
        }
    }
    return true;
}

bool ValueCharAllowed(int column, char c) {
    if (column < 1 || column > kColumnCount) return true;
    const char *set = nullptr;
    switch (Column(column - 1).type) {
        case ColumnType::kText: return true;
        case ColumnType::kNumber: set = "0123456789"; break;
        case ColumnType::kDate: set = "0123456789/"; break;
        case ColumnType::kTime: set = "0123456789:"; break;
    }
    return c != '\0' && std::strchr(set, c) != nullptr;
}

ValueCheck CheckValue(int column, const std::string &value) {
    if (column < 1 || column > kColumnCount) return ValueCheck::kOk;
    ColumnType type = Column(column - 1).type;
    if (type != ColumnType::kDate && type != ColumnType::kTime) return ValueCheck::kOk;
    const char sep = type == ColumnType::kDate ? '/' : ':';
    const ValueCheck format = type == ColumnType::kDate ? ValueCheck::kDateFormat : ValueCheck::kTimeFormat;
    if (value.size() != 8) return format;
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

// "mm/dd/yy" as "yy/mm/dd": the three two-character parts swapped, separators kept.
std::string YearFirst(const std::string &date) {
    std::string d = date;
    if (d.size() < 8) d.append(8 - d.size(), ' ');
    std::string out = d.substr(6, 2);
    out += d[2];
    out += d.substr(0, 2);
    out += d[5];
    out += d.substr(3, 2);
    out += d.substr(8);
    return out;
}

std::string TwoDigits(const std::string &number) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d", std::atoi(number.c_str()));
    return buf;
}

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int CompareText(const std::string &a, const std::string &b, bool caseSensitive) {
    const std::string x = caseSensitive ? a : Upper(a);
    const std::string y = caseSensitive ? b : Upper(b);
    int r = std::strcmp(x.c_str(), y.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

bool CompareField(int column, int op, const std::string &field, const std::string &value,
                  bool caseSensitive) {
    std::string f = field, v = value;
    ColumnType type = column >= 1 && column <= kColumnCount ? Column(column - 1).type : ColumnType::kText;
    if (type == ColumnType::kNumber) {
        f = TwoDigits(f);
        v = TwoDigits(v);
    } else if (type == ColumnType::kDate) {
        f = YearFirst(f);
        v = YearFirst(v);
    }
    if (op == kCS) {
        if (!caseSensitive) {
            f = Upper(f);
            v = Upper(v);
        }
        return f.find(v) != std::string::npos;
    }
    int r = CompareText(f, v, caseSensitive);
    switch (op) {
        case kLT: return r < 0;
        case kLE: return r <= 0;
        case kEQ: return r == 0;
        case kGT: return r > 0;
        case kGE: return r >= 0;
        case kNE: return r != 0;
    }
    return false;
}

}  // namespace logview
