// The Audit Manager's window state, shared by its main window, its commands and its dialogs.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "audit_view.h"
#include "frame.h"
#include "print.h"
#include "qualify.h"
#include "view_columns.h"

namespace logview {

// The file-name slots.
enum Slot {
  kSlotDirectory = 0,  // current directory with '\'
  kSlotActiveLog = 1,
  kSlotCdf = 2,  // "C:\accountf.cdf"
  kSlotDif = 3,
  kSlotDebug = 4,
  kSlotIndex = 5,  // "\auditidx.$$$" on the temporary drive
  kSlotViewed = 6,
  kSlotHelp = 7,
  kSlotTemporary = 8,  // "\audittmp.$$$"
  kSlotSaved = 9,      // "\auditsav.$$$"
  kSlotCount = 10
};

struct Selection {
  bool active = false;
  std::uint32_t anchorRow = 0, endRow = 0;
  int anchorCol = 0, endCol = 0;
};

struct Browser {
  std::string slot[kSlotCount];
  std::string fleetCdf;  // the rows of a fleet query, on the temporary drive
  std::unique_ptr<AuditView> view;
  ColumnSettings settings;
  int lineWidth = 9;
  bool configActive = false;
  frame::PrinterCheck printer;  // whether Print can print
  bool convertAllowed = false;
  int auditLevel = 0;
  int unlockCounter = 0;
  // Qualification.
  QualifierTable qualifiers;
  bool checked[kColumnCount] = {};
  bool caseSensitive = false;
  int currentColumn = 1;  // the column of "Field Qualifications"
  // Scrolling and the caret.
  std::uint32_t top = 0;
  int left = 0;
  std::uint32_t vmax = 0;
  int hmax = 0;
  std::uint32_t curRow = 0;
  int curCol = 0;
  Selection sel;
  bool selecting = false;
  bool hasFocus = false;
  // Font metrics of the system fixed font.
  HFONT font = nullptr;
  int lineHeight = 16;
  int unit = 8;
  // The status line.
  HWND status = nullptr;
  std::uint32_t statusTop = 0xFFFFFFFFu;
  HMENU menu = nullptr;
  // A print job runs inside its command; a close asked for meanwhile waits for its end.
  bool printing = false;
  bool closePending = false;
};

Browser& B();

// Main window pieces (main_window.cpp).
void LoadViewFile(HWND window, const std::string& name);
void ResetScroll(HWND window);
void RefreshView(HWND window);  // scroll ranges, repaint, status line
void ShowStatusLine(HWND window, bool show);
void UpdateStatusLine(bool force);
void EnableFileCommands(HWND window);
// KsvMessage with the module word of the Audit Manager.
int Message(HWND owner, std::uint16_t number, const std::string& text,
            UINT style = MB_ICONEXCLAMATION);
int MessageText(HWND owner, std::uint16_t textId, const std::string& argument);

// Commands (commands.cpp).
void CommandOpen(HWND window);
void CommandConvert(HWND window);
void CommandSaveAs(HWND window);
void CommandPrint(HWND window);
bool ConvertForViewing(HWND window, const std::string& arguments);

// "Fleet Database" (fleet_dialog.cpp): true when the rows of a query are in fleetCdf.
bool RunFleetQuery(HWND window);

// Dialogs (dialogs.cpp).
void RunDisplayOptions(HWND window);
void RunQualify(HWND window);
void ApplyQualification(HWND window);

}  // namespace logview

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC LRESULT CALLBACK SCWNDPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC LRESULT CALLBACK STATUSWNDPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK OPTIONSDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK QUALIFYDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK QUALFIELDDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC LRESULT CALLBACK SUBCLASSQUALIFY(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK CONVERTDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK FLEETDLGPROC(HWND, UINT, WPARAM, LPARAM);
