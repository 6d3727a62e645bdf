// Test fixtures: small files kept beside a reader's tests (corrupt and fuzz-found inputs), read
// into the test program at build time by suite_fixtures (cmake/Suite.cmake), so that a test runs
// the same natively and under Wine and needs no path at run time.
//
// One format for binary inputs, ".hex": hex bytes separated by blanks or line ends; "#" starts a
// comment that runs to the end of the line; a comment line "# NAME: VALUE" is a tag (such as
// "# expect: bad-length"). Text inputs (directive files, scripts) are kept as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace suite_test {

struct Fixture {
  const char* name;  // file name
  const char* text;  // its contents, NUL-terminated
  std::size_t size;  // their length (a text fixture may hold NUL bytes)
};

// The bytes of a ".hex" fixture. A word that is not a hex byte gives an empty result.
inline std::vector<std::uint8_t> HexFixtureBytes(const char* text) {
  std::vector<std::uint8_t> out;
  const char* p = text;
  while (*p) {
    if (*p == '#') {
      while (*p && *p != '\n') ++p;
      continue;
    }
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      ++p;
      continue;
    }
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != '#') ++p;
    std::string word(start, p);
    char* end = nullptr;
    unsigned long v = std::strtoul(word.c_str(), &end, 16);
    if (word.empty() || *end || v > 0xFF) return {};
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

// The value of the tag "# name: value" of a fixture ("" when it has none).
inline std::string FixtureTag(const char* text, const char* name) {
  const std::string want = std::string("# ") + name + ": ";
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    std::string line = end ? std::string(p, end) : std::string(p);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(want, 0) == 0) return line.substr(want.size());
    if (!end) break;
    p = end + 1;
  }
  return std::string();
}

}  // namespace suite_test
