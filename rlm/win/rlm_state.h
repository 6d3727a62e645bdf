// Program state of File Rules (one instance per process).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rlm {

// The three radio groups of the Open and the Save dialog, kept between uses.
struct SourceChoice {
  int source = 0;      // 0 "&File Rules", 1 "&Transaction File", 2 "&Remote Rules File"
  int rulesClass = 0;  // 0 "&Privileged", 1 "&User"
  int type = 0;        // 0 new files, 1 existing files
};

struct State {
  std::string currentPid;  // empty: nobody logged on
  std::string userName;
  bool administrator = false;
  std::uint16_t sessionSlot = 0;
  std::uint16_t rosterSize = 0;
  std::uint16_t maxRuleSetLength = 0;
  std::uint16_t labelBufferSize = 0;  // KsvGetLimits word 2
  std::vector<std::uint8_t> roster;   // 32-byte entries, shrunk to those found
  std::vector<std::uint32_t> groups;  // the current user's group UUIDs
  char currentFile[260] = {};
  SourceChoice openChoice, saveChoice;
  bool reportOption = false;
  // "&Propagate Rules to Child Directories" as the directory rules dialog read it on its last
  // OK: the rules engine repeats a directory store for every subdirectory when it is set.
  bool propagate = false;
  // Build Rule Line: the owners, object, users and rights texts its OK kept for the next
  // opening, and the dialog while it is open (null otherwise).
  std::string buildKept[4];
  HWND buildDialog = nullptr;
  int reportMode = 3;  // 3 rule-text layout, 4 report layout
  UINT pendingCommand = 0;
  UINT pendingModelessCommand = 0;
  char responseFile[128] = {};
  char holdFile[128] = {};
};

State& S();

// Start-up checks, roster, edit box, menu, title and work files. Reports its own failures and
// posts WM_CLOSE; the window is then never shown.
std::uint32_t InitRulesManager(HWND mainWindow);
// Frees the roster (close step).
void FreeRulesManager();

}  // namespace rlm
