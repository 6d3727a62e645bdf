// The rule-line grammar of File Rules: Parse, the object and name checks, the name-list
// splitter and the rights decoder. Pure code; the grammar itself is described at the top of
// rule_grammar.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "status_code.h"

namespace rlm {

// Rule-set type (wRuleAction).
enum RuleAction : std::uint16_t {
  kUserActive = 1,
  kPrivActive = 2,
  kUserApplied = 3,
  kPrivApplied = 4,
  kUserDirectory = 5,
  kPrivDirectory = 6,
  kUserDirPermit = 7,
  kPrivDirPermit = 8,
  kBinaryRuleSet = 9,
};

enum LineKind : std::uint16_t {
  kNoKind = 0,
  kUserHeader = 1,
  kOwnerList = 2,
  kBlankLine = 3,
  kObjectOnly = 4,
  kClearAll = 5,
  kRule = 6,
};

// Capacities of the fields of a parsed line (characters, the NUL not counted).
constexpr std::size_t kActivityField = 9;
constexpr std::size_t kListField = 255;
constexpr std::size_t kObjectField = 127;  // the object field holds 128 bytes
constexpr std::size_t kRightsField = 99;
constexpr std::size_t kListMax = 248;  // longest list the scanner accepts
constexpr std::size_t kObjectScanMax = 260;
constexpr std::size_t kRightsMax = 16;
constexpr std::size_t kHeaderNameMax = 9;
constexpr std::size_t kListNameMax = 127;  // longest name the splitter keeps

// Rights mask bits.
constexpr std::uint16_t kRightsRead = 0x0001;
constexpr std::uint16_t kRightsReadWrite = 0x0003;
constexpr std::uint16_t kRightsExecute = 0x0008;
constexpr std::uint16_t kRightsReadExecute = 0x0009;
constexpr std::uint16_t kRightsReadWriteExecute = 0x000B;
constexpr std::uint16_t kRightsAll = 0x007F;
constexpr std::uint16_t kRightsNone = 0x0200;
constexpr std::uint16_t kRightsMachine = 0x8000;
constexpr std::uint16_t kRightsConfig = 0x4000;
constexpr std::uint16_t kRightsCapabilities = 0xC000;
constexpr std::uint16_t kRightsAccess = 0x027F;

// The rights tokens, strings 4030 to 4038 in id order: "GRX" "GX" "GA" "GRW" "GR" "GN" "GRWX"
// "M" "C". The shell may load them from its string table; Default() holds the standard texts.
struct RightsTokens {
  std::array<std::string, 9> text;
  static RightsTokens Default();
};

struct RuleLine {
  std::string activity;  // "!", "+", "-" or empty
  std::string owners;    // the owners list as written, parentheses included
  std::string object;    // upper-cased
  std::string users;     // the users list as written, parentheses included
  std::string rights;    // the rights token as written, upper-cased
  std::uint16_t mask = 0;
};

// Parses one line for rule-set type `action`. Returns kStatusSuccess or the status of the parse
// error (severity 0; the engine shows it with severity 2 and the line as argument).
frame::StatusCode Parse(const std::string& line, std::uint16_t action, RuleLine& out,
                        LineKind& kind, const RightsTokens& tokens = RightsTokens::Default());

// The trace line the parser's caller writes at level 1 when tracing is on.
std::string ParseTraceText(LineKind kind, const RuleLine& line);

// 0 invalid, 1 a valid plain name, 2 a text with a drive or directory part.
int CheckObjectName(const std::string& object);
// At most one "*", at most `maximum` characters, each a letter, digit or one of string 5121.
bool CheckNamePart(const std::string& text, std::size_t maximum);

// Splits a list text ("(A, \"B C\")") into names, each trimmed of blanks; empty names are
// left out.
std::vector<std::string> SplitNameList(const std::string& list);

// Decodes an upper-cased rights text into its mask (0 when it decodes to nothing).
std::uint16_t DecodeRights(const std::string& rights,
                           const RightsTokens& tokens = RightsTokens::Default());

}  // namespace rlm
