// Rule text writer. Both layouts end every line with CR LF.
//
// New-file and directory rule sets, rule-text layout:
//   (OWNER)                       header: an owners list ...
//   !                             ... and a clear-all line, so that storing the text again
//   + OBJECT ( A, B, C, D ) GRW   replaces the set; one line per group of users with equal
//                                 rights, at most four names a line
// Report layout:
//   <blank line>
//   [Remote ]User|Privileged Rule Set owned by OWNER|for Dir PATH[ Matching P]...| is empty.
//     OBJECT<tab>( A, B )<tab>GRW
//
// File labels, class user or privileged (rule-text layout), one line per record:
//   +  PATH  ( NAME ) GR
#include "rule_text.h"

#include "wildcard.h"

#include "rlm_messages.h"
#include "text_tools.h"

namespace rlm {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr std::size_t kNamesPerLine = 4;

using ksvlayout::text::Upper;

// A path longer than 40 characters: its first 13 and its last 27 characters.
std::string HeaderPath(const std::string& path) {
  if (path.size() <= 40) return path;
  return path.substr(0, 13) + path.substr(path.size() - 27);
}

std::string PadRight(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string PadLeft(const std::string& s, std::size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

}  // namespace

std::string RightsToText(std::uint16_t m) {
  std::string t;
  if ((m & 0x007F) == 0x007F)
    t = "GA";
  else if ((m & 0x000B) == 0x000B)
    t = "GRWX";
  else if ((m & 0x0009) == 0x0009)
    t = "GRX";
  else if (m & 0x0008)
    t = "GX";
  else if ((m & 0x0003) == 0x0003)
    t = "GRW";
  else if (m & 0x0001)
    t = "GR";
  else if (m & 0x0200)
    t = "GN";
  if (m & 0x8000) t += t.empty() ? "M" : ",M";
  if (m & 0x4000) t += t.empty() ? "C" : ",C";
  return t;
}

std::string QuoteName(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

std::string NameOfUuid(const Roster& roster, std::uint32_t uuid) {
  const RosterEntry* e = roster.FindByUuid(uuid);
  return e ? QuoteName(e->name) : std::string();
}

void WriteRemoteRuleSetText(std::string& out, TextLayout layout, std::uint32_t owner,
                            const ksvlayout::RuleSet& set, const Roster& roster) {
  RuleSetTextSpec specifier;
  specifier.layout = layout;
  // The plain name: the header quotes a name with a blank itself.
  const RosterEntry* e = roster.FindByUuid(owner);
  specifier.owner = e ? e->name : std::string();
  specifier.privileged = true;
  specifier.remote = true;
  WriteRuleSetText(out, specifier, set, roster);
}

bool MatchPattern(const std::string& pattern, const std::string& name) {
  return ksvlayout::WildcardMatch(pattern.c_str(), name.c_str(), false);
}

void WriteRuleSetText(std::string& out, const RuleSetTextSpec& specifier,
                      const ksvlayout::RuleSet& set, const Roster& roster) {
  const bool ruleText = specifier.layout == TextLayout::kRuleText;
  if (ruleText) {
    out += "(" + QuoteName(specifier.owner) + ")" + kCrLf;
    out += std::string("! ") + kCrLf;
  } else {
    out += kCrLf;
    if (specifier.remote) out += "Remote ";
    out += specifier.privileged ? "Privileged" : "User";
    if (specifier.directory)
      out += " Rule Set for Dir " + specifier.directoryPath;
    else
      out += " Rule Set owned by " + specifier.owner;
    if (!specifier.pattern.empty()) out += " Matching " + specifier.pattern;
    out += set.entries.empty() ? " is empty." : "...";
    out += std::string(" ") + kCrLf;
  }
  const std::string pattern = Upper(specifier.pattern);
  for (const ksvlayout::RuleEntry& entry : set.entries) {
    if (!pattern.empty()) {
      std::string name = Upper(entry.name);
      if (name != pattern && !MatchPattern(pattern, name)) continue;
    }
    std::vector<bool> used(entry.users.size(), false);
    for (std::size_t i = 0; i < entry.users.size(); ++i) {
      const std::uint16_t mask = entry.users[i].mask;
      if (used[i] || mask == 0) continue;
      std::vector<std::string> names;
      for (std::size_t j = i; j < entry.users.size(); ++j) {
        if (used[j] || entry.users[j].mask != mask) continue;
        used[j] = true;
        // A UUID without a roster entry is left out (message 4097 is not shown here).
        std::string n = NameOfUuid(roster, entry.users[j].uuid);
        if (!n.empty()) names.push_back(n);
      }
      const std::string rights = RightsToText(mask);
      if (rights.empty()) continue;
      for (std::size_t k = 0; k < names.size(); k += kNamesPerLine) {
        std::string list = "(";
        for (std::size_t m = k; m < names.size() && m < k + kNamesPerLine; ++m)
          list += (m > k ? ", " : " ") + names[m];
        list += " )";
        if (ruleText)
          out += "+ " + entry.name + " " + list + " " + rights + " " + kCrLf;
        else
          out += "  " + entry.name + "\t" + list + "\t" + rights + " " + kCrLf;
      }
    }
  }
}

void WriteLabelText(std::string& out, const ksvlayout::Label& label, const std::string& path,
                    LabelClass cls, TextLayout layout, const Roster& roster,
                    const ReportFn& report) {
  const bool ruleText = layout == TextLayout::kRuleText;
  const bool both = cls == LabelClass::kBoth;
  const std::string shown = HeaderPath(path);
  if (ruleText) {
    if (both) out += "File Permissions for " + shown + "\tPriv\tUser" + kCrLf;
  } else {
    out += kCrLf;
    if (both)
      out += PadRight("File Permissions for " + shown, 65) + "Priv : User" + kCrLf;
    else
      out += std::string("\t\tPriv\tUser") + kCrLf;
  }
  if (label.records.empty()) {
    if (ruleText && !both) {
      if (report)
        report(
            Report{frame::MakeStatus(kMsgNoPermissions, frame::kSevWarning), ArgKind::kText, path});
    } else {
      out += path + " has no File Permissions." + kCrLf;
    }
    return;
  }
  std::size_t written = 0;
  for (const ksvlayout::LabelRecord& r : label.records) {
    std::string rights;
    if (ruleText && !both) {
      rights = RightsToText(cls == LabelClass::kPrivileged ? r.privMask : r.userMask);
      if (rights.empty()) continue;
    } else {
      rights = RightsToText(r.privMask) + "\t " + RightsToText(r.userMask);
    }
    std::string name = NameOfUuid(roster, r.uuid);
    if (name.empty()) name = MessageText(kStrUnknownName);
    std::string line;
    if (ruleText)
      line = "  " + path + "  ( " + name + " )" + (both ? "\t  " : " ") + rights + " " + kCrLf;
    else
      line = PadRight("  " + path, 16) + " (" + PadLeft(name, 9) + " )\t  " + rights + " " + kCrLf;
    if (!both) line[0] = '+';
    out += line;
    ++written;
  }
  if (ruleText && !both && written == 0 && report) {
    Report plain;
    plain.text = path + " has no " + (cls == LabelClass::kUser ? "User" : "Privileged") +
                 " File Permissions.";
    report(plain);
  }
}

}  // namespace rlm
