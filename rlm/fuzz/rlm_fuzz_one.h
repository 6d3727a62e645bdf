// One fuzz case, shared by the libFuzzer target and the fixture replay test. The first byte
// chooses: 0-8 a rule line for types 1-9 (split at line ends), 9 a new-file rule set,
// 10 a label; anything else feeds the input to all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rule_grammar.h"
#include "rule_set.h"
#include "rule_text.h"

namespace rlm {

// Drives the rule parser and the two binary layout readers with one fuzz input, and stops on
// purpose where a round trip loses data. FuzzOne takes off the pick byte and passes the rest to
// FuzzLines, FuzzReaders or both. FuzzLines hands the parts of each line that parses to the text
// helpers and checks none of their results, so it finds only crashes inside the calls. FuzzReaders
// also compares values and traps on a difference.
inline void FuzzLines(const std::uint8_t* data, std::size_t size, std::uint16_t action) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  // With <= an empty input, or the empty rest after a final line end, still goes to Parse as an
  // empty line. For "A\n" start becomes 2, equal to the size, and then 3, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    RuleLine l;
    LineKind k;
    if (frame::StatusOk(Parse(line, action, l, k))) {
      SplitNameList(l.owners);
      SplitNameList(l.users);
      CheckObjectName(l.object);
      RightsToText(l.mask);
    }
    start = end + 1;
  }
}

inline void FuzzReaders(const std::uint8_t* data, std::size_t size, bool set, bool label) {
  if (set) {
    ksvlayout::RuleSet s;
    if (ksvlayout::ReadRuleSet(data, size, s) == ksvlayout::LayoutResult::kOk) {
      std::vector<std::uint8_t> out;
      // A set that reads but that the writer refuses is let through; once written, it must read
      // back equal.
      if (ksvlayout::WriteRuleSet(s, out) == ksvlayout::LayoutResult::kOk) {
        ksvlayout::RuleSet again;
        if (ksvlayout::ReadRuleSet(out, again) != ksvlayout::LayoutResult::kOk || !(again == s))
          __builtin_trap();
      }
      std::string text;
      WriteRuleSetText(text, RuleSetTextSpec{}, s, Roster());
    }
  }
  if (label) {
    ksvlayout::Label l;
    if (ksvlayout::ReadLabel(data, size, l) == ksvlayout::LayoutResult::kOk) {
      std::vector<std::uint8_t> out;
      ksvlayout::WriteLabel(l, out);
      ksvlayout::Label again;
      if (ksvlayout::ReadLabel(out, again) != ksvlayout::LayoutResult::kOk ||
          !(again.records == l.records) || again.capabilities != l.capabilities)
        __builtin_trap();
      ksvlayout::LabelOwner(l);
      std::string text;
      WriteLabelText(text, l, "C:\\F", LabelClass::kBoth, TextLayout::kReport, Roster(), nullptr);
    }
  }
}

inline void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  std::uint8_t pick = data[0];
  ++data;
  --size;
  if (pick <= 8) {
    FuzzLines(data, size, std::uint16_t(pick + 1));
  } else if (pick == 9 || pick == 10) {
    FuzzReaders(data, size, pick == 9, pick == 10);
  } else {
    // A pick of 11 or more, such as 0xFF, runs the same bytes as each rule type and through both
    // readers.
    for (std::uint16_t a = 1; a <= 9; ++a) FuzzLines(data, size, a);
    FuzzReaders(data, size, true, true);
  }
}

}  // namespace rlm
