#include "text_tools.h"

#include <cstdarg>
#include <cstdio>

namespace ksvlayout {
namespace text {

std::string Upper(std::string s) {
  for (char& c : s) c = UpperChar(c);
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = LowerChar(c);
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(LowerChar(a[i]));
    unsigned char y = static_cast<unsigned char>(LowerChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string TrimFront(const std::string& s, const char* set) {
  std::size_t i = s.find_first_not_of(set);
  return i == std::string::npos ? std::string() : s.substr(i);
}

std::string TrimBack(const std::string& s, const char* set) {
  std::size_t i = s.find_last_not_of(set);
  return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}

std::string Trim(const std::string& s, const char* set) { return TrimBack(TrimFront(s, set), set); }

const char* FindText(const IdText* table, std::size_t count, unsigned id) {
  for (std::size_t i = 0; i < count; ++i)
    if (table[i].id == id) return table[i].text;
  return "";
}

namespace {

void AppendFormatV(std::string& out, const char* fmt, va_list args) {
  char small[256];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, fmt, args);
  if (n < 0) {
    out += fmt;
  } else if (static_cast<std::size_t>(n) < sizeof small) {
    out.append(small, static_cast<std::size_t>(n));
  } else {
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(&out[at], static_cast<std::size_t>(n) + 1, fmt, again);
    out.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
}

}  // namespace

std::string Format(const char* fmt, ...) {
  std::string out;
  va_list args;
  va_start(args, fmt);
  AppendFormatV(out, fmt, args);
  va_end(args);
  return out;
}

void AppendFormat(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  AppendFormatV(out, fmt, args);
  va_end(args);
}

}  // namespace text
}  // namespace ksvlayout
