// Rule text of File Rules: rights texts, names of UUIDs and the two layouts of a retrieved
// rule set or label (the rule-text layout, which parses again, and the report layout).
#pragma once

#include <cstdint>
#include <string>

#include "rlm_report.h"
#include "roster.h"
#include "rule_set.h"

namespace rlm {

enum class TextLayout : std::uint8_t { kRuleText = 3, kReport = 4 };
enum class LabelClass : std::uint8_t { kUser, kPrivileged, kBoth };

// "GA", "GRWX", "GRX", "GX", "GRW", "GR", "GN" or nothing, then ",M" and ",C" (without the comma
// when the text is still empty). An empty result means the mask has nothing to show.
std::string RightsToText(std::uint16_t mask);

// The roster name of `uuid`, in double quotes when it holds a blank; empty when the roster has
// no such entry.
std::string NameOfUuid(const Roster& roster, std::uint32_t uuid);
// A name as written in a list: in double quotes when it holds a blank.
std::string QuoteName(const std::string& name);

// "?" matches one character, "*" any run (none included); other characters match exactly.
bool MatchPattern(const std::string& pattern, const std::string& name);

struct RuleSetTextSpec {
  TextLayout layout = TextLayout::kRuleText;
  std::string owner;        // the owner's name (header of both layouts)
  bool privileged = false;  // "Privileged" or "User" in the report header
  bool directory = false;   // a directory's set: " Rule Set for Dir " and the path
  std::string directoryPath;
  bool remote = false;  // read from a binary rule set file: "Remote " in the report header
  std::string pattern;  // only entries equal to or matching this pattern; empty: all
};

// Appends the text of one new-file or directory rule set to `out`.
void WriteRuleSetText(std::string& out, const RuleSetTextSpec& specifier,
                      const ksvlayout::RuleSet& set, const Roster& roster);

// Appends the text of one rule set read from a binary rule set file (a remote privileged
// new-file set) to `out`, its owner named from the record's UUID (empty when the roster does
// not know it).
void WriteRemoteRuleSetText(std::string& out, TextLayout layout, std::uint32_t owner,
                            const ksvlayout::RuleSet& set, const Roster& roster);

// Appends the text of one file label to `out`. The messages that the rule-text layout gives
// for a label with nothing to show for its class go to `report` (5060 or a plain box).
void WriteLabelText(std::string& out, const ksvlayout::Label& label, const std::string& path,
                    LabelClass labelClass, TextLayout layout, const Roster& roster,
                    const ReportFn& report);

}  // namespace rlm
