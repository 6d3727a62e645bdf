// The rules engine in the program: its ports over ksv.dll, the file system and the package
// library, the retrieval and store commands of the Open and Save dialogs, and the remote rules
// file.
#pragma once
#include <windows.h>

#include <string>

#include "roster.h"

namespace rlm {

// The roster lookup table, built once from the roster read at start-up.
const Roster& ProgramRoster();

// Commands 2440, 2460, 2500, 2510 (retrieve) and 2470, 2490, 2520, 2530, 2620 (store).
void RunRulesCommand(HWND window, UINT command);

// The packaged remote rules file: each "RULE" block's set as a remote privileged rule set,
// shown or inserted like a retrieval. False when the file could not be read.
bool ReadRemoteRules(HWND window, const char* path);

}  // namespace rlm
