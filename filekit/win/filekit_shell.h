// The Win32 shell of File Tools: the program's state shared by the main window, the listing,
// the file operations and secure print, and the services they all use (messages, dialog help).
// It depends on none of them (filekit_shell.cpp).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "listing.h"

namespace filekit {

struct IncludeSettings {
  char pattern[12] = "*.*";  // at most 11 characters
  bool protectedOnly = false;
  bool hiddenSystem = false;
};

struct App {
  HWND main = nullptr;
  HWND driveBar = nullptr;
  HWND volumeLine = nullptr;
  HWND directoryLine = nullptr;
  HWND countLine = nullptr;
  HWND views[3] = {};  // Name, Access Rights, Owner
  std::vector<HWND> driveButtons;
  std::vector<char> driveLetters;
  int currentDrive = -1;  // index of the highlighted button
  int focusDrive = -1;    // index of the button with the focus rectangle
  View view = kViewName;
  bool administrator = false;
  bool overrideOn = false;
  IncludeSettings include;
  int cw = 8;                              // average character width
  int lw = 12;                             // letter width
  int lineHeight = 16;                     // status line height
  std::vector<std::uint8_t> appliedRules;  // sized by the kernel's label buffer size
  bool appliedRulesMissing = false;
  char directory[260] = {};
  HBITMAP bitmaps[3] = {};
  HBITMAP offscreen = nullptr;
  HCURSOR waitCursor = nullptr;
  WNDPROC listProc = nullptr;
  DriveBarLayout bar;
};

App& A();

// The list box of a view.
HWND ViewWindow(View v);
HWND CurrentView();

// Messages.
void KernelMessage(HWND owner, std::uint16_t number, const char* argument = nullptr,
                   UINT style = MB_OK | MB_ICONHAND, std::uint16_t module = 0);
int ShowText(HWND owner, const std::string& text, UINT style);
// The text of a string id formatted with one text argument.
std::string Formatted(std::uint16_t id, const std::string& argument);

// The dialog side of help: every control of the dialog gives its context; Help is button 100.
void SubclassDialogHelp(HWND dialog);
bool DialogHelp(HWND dialog, WPARAM wParam, LPARAM lParam, UINT context);

// Waits while Control or Enter is held, then drops pending keyboard and mouse input.
void FlushInput();

}  // namespace filekit
