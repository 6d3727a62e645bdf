// RulesEngine: applies rule text to the kernel (storing) and reads rule sets back as text
// (retrieval), for the nine rule-set types. Everything it has to say goes through the report
// callback; the text of the rules read or written goes to the response file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_ports.h"
#include "rlm_report.h"
#include "roster.h"
#include "rule_grammar.h"
#include "rule_text.h"

namespace rlm {

constexpr std::size_t kBatchTextMax = 32768;  // 16-bit count, then NUL-terminated lines
constexpr std::size_t kEditLineMax = 512;
constexpr std::size_t kListFileNamesMax = 256;  // characters of names in a user-list file

// Facts of the program that a run relies on (start-up queries and roster).
struct EngineSettings {
  std::string currentPid;  // empty: nobody logged on
  bool administrator = false;
  std::vector<std::uint32_t> groups;  // the current user's groups
  Roster roster;
  std::size_t maxRuleSetLength = 0;  // KsvGetLimits word 1
  std::size_t maxLabelLength = 0;    // KsvGetLimits word 2 (0: as maxRuleSetLength)
  bool propagate = false;            // types 5 and 6: repeat for every subdirectory
  RightsTokens tokens = RightsTokens::Default();
};

struct EnginePorts {
  KernelPort* kernel = nullptr;
  FilePort* files = nullptr;
  ReportFn report;
  TracePort* trace = nullptr;         // optional
  RemoteRulesSink* remote = nullptr;  // type 9 only
};

struct EngineRun {
  std::uint16_t action = 0;                 // wRuleAction, 1 to 9
  std::string path;                         // npFilePath: the directory of types 5 to 8
  std::uint16_t command = 0;                // the command that started the run (2440 ... 2620)
  TextLayout layout = TextLayout::kReport;  // stores always use the report layout
  std::string text;  // the edit box text, or the one line a retrieval synthesises
};

struct EngineResult {
  bool failed = false;        // some error was shown (and summed up as 4091 or 4092)
  bool guestRefused = false;  // 5122: nobody is logged on
  bool cancelled = false;     // the "*.*" warning was answered No; nothing was changed
  bool endedEarly = false;    // "Insufficient Privilege" on a clear ended the run
  bool groupNote = false;     // a stored batch belonged to one of the user's groups (4211)
  bool responseOpened = false;
  bool responseHasText = false;
};

// The retrieval commands (2440, 2460, 2500, 2510); every other command stores.
bool IsRetrievalCommand(std::uint16_t command);

// Runs the engine once. Reports every message through ports.report, including the summary
// (4091 after a failed retrieval, 4092 after a failed store) and the group note 4211 at the
// end; the caller shows or inserts the response file afterwards and deletes it.
// Returns kStatusSuccess, the guest refusal 5122 or the summary status.
frame::StatusCode RulesEngine(const EngineSettings& settings, EnginePorts& ports,
                              const EngineRun& run, EngineResult* result = nullptr);

}  // namespace rlm
