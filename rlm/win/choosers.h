// What the rule-building dialogs share: the open Build Rule Line dialog, the target of a
// chooser (a field of that dialog, or the selection of the main edit box), the roster in
// roster order, and message boxes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "dialog_items.h"
#include "roster.h"

namespace rlm {

// The Build Rule Line dialog while it is open, else null.
HWND BuildRuleDialog();

// Where a chooser's answer goes. Opened by Build Rule Line's "&Prompt", or from the menu while
// that dialog is open and the edit box has no selection: the dialog's field; otherwise the
// edit box's selection.
struct ChooserTarget {
  HWND field = nullptr;  // the build dialog's field, or null for the edit box
  std::string text;      // the field's text, or the selected text (at most maxText)
};
ChooserTarget TargetOf(int buildFieldId, std::size_t maxText);
void PutChooserText(const ChooserTarget& target, const std::string& text);
// After a chooser: the edit box gets the focus back when it was the target.
void ChooserEnded(const ChooserTarget& target);

// The roster entries as the kernel listed them.
std::vector<RosterEntry> RosterInOrder();

// ReportStatus with the program title: a message of the string table, severity 2, with an
// optional text argument.
int ShowMessage(HWND owner, unsigned message, const char* text = nullptr, UINT style = MB_OK,
                unsigned severity = 2);

// The name check of every file chooser of File Rules: the name part of the chosen path must
// be a valid object name (0 refuses it with "The file %s is an invalid file specification.").
int CheckChosenName(const char* name);

using frame::FocusItem;
using frame::ItemText;

}  // namespace rlm

// The dialog and window procedures of these dialogs, exported by name.
#define RLM_DIALOG_PROC(name) \
  extern "C" __declspec(dllexport) INT_PTR CALLBACK name(HWND, UINT, WPARAM, LPARAM)
RLM_DIALOG_PROC(RESPONSEDLGPROC);
RLM_DIALOG_PROC(BUILDRULEDLGPROC);
RLM_DIALOG_PROC(ACCRIGHTSDLGPROC);
RLM_DIALOG_PROC(VALIDUSERSDLGPROC);
RLM_DIALOG_PROC(SINGLEOWNERDLGPROC);
RLM_DIALOG_PROC(MULTIOWNERDLGPROC);
RLM_DIALOG_PROC(TRYDLGPROC);
RLM_DIALOG_PROC(TRYLABELDLGPROC);
extern "C" __declspec(dllexport) LRESULT CALLBACK SUBCLASSPROMPTBUTTON(HWND, UINT, WPARAM, LPARAM);
