// State of Central Administration's main window, its dialogs and the build's ports.
#pragma once
#include <windows.h>

#include <string>

#include "package_builder.h"
#include "status_code.h"

namespace hub {

struct State {
  bool administrator = false;
  bool buildAllowed = true;
  StartupFacts facts;
  HWND editorDialog = nullptr;  // child dialog 1001 holding the edit box
  char currentFile[128] = {};   // "" = untitled
  bool modified = false;
};
State& S();

// Start-up checks, the menu and the editor; false when the program ends (WM_CLOSE posted).
bool InitHub(HWND window);

// Message boxes of the program, from its string table (caption: the program title).
int Show(HWND owner, std::uint16_t message, std::uint8_t severity, UINT style = MB_OK,
         const char* text = nullptr);

// The directive dialogs: inserting a directive into the editor, and the build-time prompts.
// keyword is the directive's string and command number (6230 ... 6320).
bool InsertDirective(HWND owner, UINT keyword, std::string& line);
std::string PromptDirective(HWND owner, PromptKind kind, UINT keyword);
bool ConfirmPackageDialog(HWND owner, const ConfirmView& view);

// The Package Build command over the editor's lines.
void RunBuild(HWND window);

}  // namespace hub
