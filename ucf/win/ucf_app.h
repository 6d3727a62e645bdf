// The state of Global User Setup and the helpers its dialogs share.
#pragma once

#include <windows.h>
#undef FormatMessage

#include <string>

#include "archive.h"
#include "config_image.h"
#include "dialog_items.h"
#include "kernel_exchange.h"
#include "print.h"
#include "ucf_files.h"
#include "ucf_ksv_ports.h"
#include "ucf_messages.h"

namespace ucf {

struct App {
  ConfigImage image;
  KernelInfo info;
  KsvKernelPort kernel;
  KsvKeyManagerPort keyManager;
  KsvTokenPort tokens;
  KsvVarKernel vars;
  FileArchiveStorage archiveStorage;
  Archive archive{archiveStorage};
  HWND userList = nullptr;  // the user list dialog, the main window's client area
  int currentList = 0;      // the list shown (1001-1005), 0 before the first
  std::string fileName;     // the current configuration file ("" when untitled)
  std::string reportName;   // its report (".PRN")
  frame::PrinterCheck printer;
  SIZE windowSize{};          // the fixed size of the main window
  HWND savedFocus = nullptr;  // the user list's control to focus when the window is active again
};

App& A();

// A message box with the program's caption and the information icon (unless `style` says).
int Say(HWND owner, Msg msg, UINT style = MB_OK | MB_ICONINFORMATION);
int SayText(HWND owner, const std::string& text, UINT style = MB_OK | MB_ICONINFORMATION,
            const char* caption = nullptr);
// "Lose Changes ?" with the given buttons; true when the changes may be lost.
bool LoseChanges(HWND owner, UINT buttons);

using frame::CenterOnScreen;
using frame::Checked;
using frame::FocusItem;
using frame::ItemText;
using frame::SetChecked;
using frame::SetItemText;
// The control of a core field (the identifier rules name fields).
int ControlOfField(int field);

// Key filters of the numeric, hexadecimal and password fields (subclass procedures).
void FilterNumeric(HWND dialog, int id);
void FilterHex(HWND dialog, int id, bool on);
void FilterPassword(HWND dialog, int id);

// The list box helpers (lines end with a tab and their slot index).
int SelectedSlotOf(HWND list);
void SelectSlotLine(HWND list, int slot);

// Dialogs.
INT_PTR RunModal(HWND owner, const char* templateName, DLGPROC proc, LPARAM param);
void ShowList(int list);  // ShowList(-1): normalize, then the first list
// Puts the focus on a control of the user list, also once the main window is active again.
void FocusUserList(HWND control);
bool EditConfigurationId(HWND owner);
void EditConfigurationParameters(HWND owner);
void EditAuditParameters(HWND owner);
void EditDesKeys(HWND owner);
void SearchUser(HWND owner, bool bySid);
// The user list's buttons (also the list's double click).
void EditSelected(HWND owner);
void AddNew(HWND owner);
void RemoveSelected(HWND owner);
// Puts a stored slot's line where it belongs on the list shown.
struct StoreOutcome;
void ListStored(const StoreOutcome& out, int oldSlot);
// Group editor and membership dialog (groups.cpp of the shell).
bool EditGroup(HWND owner, Slot& unedited, Slot& working, int selected, bool adding);
void EditUserGroups(HWND owner, Slot& working);
void EditSecureVariables(HWND owner, const Slot& user);
// The token dialogs' prompts as message boxes.
TokenPrompts& Prompts(HWND owner);
// The direct update of the station's DES keys before an activation; false stops it.
bool DirectDesUpdate(HWND owner);

}  // namespace ucf
