// The small text helpers every component shares: ASCII case, blanks and trims, comparison without
// case, printf into a string, and the look-up of a text by its id in a table of {id, "text"}
// entries. Pure code: no <windows.h>. Case is ASCII only (the programs run in the "C" locale), so a
// byte above 127 is never changed.
#pragma once

#include <cstddef>
#include <string>

// Marks a printf-style function (format at argument f, its arguments from a) so that the compiler
// checks every call's arguments against its format.
#if defined(__MINGW32__)
#define KSV_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define KSV_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif

namespace ksvlayout {
namespace text {

// The blanks of a typed field or a line: space and tab.
constexpr const char kBlanks[] = " \t";

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char LowerChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Upper(std::string s);
std::string Lower(std::string s);

// a and b are the same but for ASCII case.
bool EqualNoCase(const std::string& a, const std::string& b);
// Compares without ASCII case: below zero, zero or above zero; a prefix sorts first.
int CompareNoCase(const std::string& a, const std::string& b);

// Without the leading, the trailing or both runs of the characters of set.
std::string TrimFront(const std::string& s, const char* set = kBlanks);
std::string TrimBack(const std::string& s, const char* set = kBlanks);
std::string Trim(const std::string& s, const char* set = kBlanks);
// Without the spaces that pad a fixed text field.
inline std::string TrimTrailingSpaces(const std::string& s) { return TrimBack(s, " "); }

// printf into a new string, or onto the end of out, of any length.
std::string Format(const char* fmt, ...) KSV_PRINTF(1, 2);
void AppendFormat(std::string& out, const char* fmt, ...) KSV_PRINTF(2, 3);

// One entry of a text table: the tables are written {id, "text"} so that a program's string
// table can be generated from them.
struct IdText {
  unsigned id;
  const char* text;
};

// The text of id in the table; "" when the table has none (never a null pointer). No entry of a
// table is empty, so "" tells a caller that the id is missing.
const char* FindText(const IdText* table, std::size_t count, unsigned id);
template <std::size_t N>
const char* FindText(const IdText (&table)[N], unsigned id) {
  return FindText(table, N, id);
}

}  // namespace text
}  // namespace ksvlayout
