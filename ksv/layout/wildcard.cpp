#include "wildcard.h"

#include <cctype>

#include "text_tools.h"

namespace ksvlayout {

bool WildcardMatch(const char* pattern, const char* name, bool ignoreCase) {
  auto same = [ignoreCase](char a, char b) {
    if (a == b) return true;
    return ignoreCase && text::UpperChar(a) == text::UpperChar(b);
  };
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && (*pattern == '?' || same(*pattern, *name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace ksvlayout
