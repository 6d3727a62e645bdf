// "Owners of Rule Set": one owner (dialog 1005) for the rules-in-effect editors, several
// (dialog 1006) for a retrieval of new-file rules.
#include <cstring>
#include <string>
#include <vector>

#include "chooser_lists.h"
#include "choosers.h"
#include "dialog_ids.h"
#include "dialog_items.h"
#include "engine_shell.h"
#include "frame.h"
#include "resource.h"
#include "rlm_dialogs.h"

namespace rlm {
namespace {

// Lets the user pick one or several owners from the roster and returns their names and uuids.
// ChooseOwners keeps an OwnersDialog on its stack and passes it to a modal dialog; Init fills the
// list from it, and Accept puts the chosen names into it before the dialog ends. Both exported
// dialog procedures lead to OwnersProc, so the several flag, not the procedure, decides how the
// selection is read. The uuids are looked up only after the dialog has closed with OK.
struct OwnersDialog {
  bool several = false;
  bool groups = false;
  std::vector<std::string> names;
};

OwnersDialog* StateOf(HWND dialog) { return frame::DialogState<OwnersDialog>(dialog); }

void Init(HWND dialog, LPARAM lParam) {
  frame::KeepDialogState(dialog, lParam);
  auto* d = reinterpret_cast<OwnersDialog*>(lParam);
  HWND list = GetDlgItem(dialog, IDC_OWNER_LIST);
  ListMode mode = d->several ? ListMode::kSeveralOwners : ListMode::kOneOwner;
  for (const std::string& item : RosterListItems(RosterInOrder(), mode, d->groups)) {
    LRESULT r = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (r == LB_ERR || r == LB_ERRSPACE) {
      ShowMessage(dialog, IDS_CANNOT_INSERT_LIST);
      break;
    }
  }
  frame::SubclassHelpButton(dialog);
}

// OK or a double click: the chosen names; nothing chosen keeps the dialog open.
void Accept(HWND dialog) {
  OwnersDialog* d = StateOf(dialog);
  HWND list = GetDlgItem(dialog, IDC_OWNER_LIST);
  // Accept can run more than once while the dialog is open, so names left from an earlier try must
  // go first.
  d->names.clear();
  if (d->several) {
    int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // Sized for the case that every line is selected. With 12 lines and 3 selected, indexes has 12
    // places and n is 3. A count of LB_ERR, which is negative, gives an empty vector and skips the
    // query.
    std::vector<int> indexes(count > 0 ? std::size_t(count) : 0);
    int n = count > 0 ? int(SendMessageA(list, LB_GETSELITEMS, count,
                                         reinterpret_cast<LPARAM>(indexes.data())))
                      : 0;
    for (int i = 0; i < n; ++i) {
      std::string name = ItemName(frame::ListBoxLine(list, indexes[std::size_t(i)]));
      if (!name.empty()) d->names.push_back(name);
    }
  } else {
    int index = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL returns LB_ERR, a negative value, when no line is selected.
    if (index >= 0) {
      std::string name = SingleOwnerOfItem(frame::ListBoxLine(list, index));
      if (!name.empty()) d->names.push_back(name);
    }
  }
  if (!d->names.empty()) EndDialog(dialog, 1);
}

INT_PTR OwnersProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog, lParam);
      return TRUE;
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_OWNERS_OF_RULE_SET,
                               [](int, void*) -> UINT { return HC_OWNERS_OF_RULE_SET; });
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_OWNER_LIST:
          if (HIWORD(wParam) == LBN_DBLCLK) Accept(dialog);
          return TRUE;
        case IDOK:
          Accept(dialog);
          return TRUE;
      }
      return frame::StandardButton(dialog, LOWORD(wParam));
  }
  return FALSE;
}

}  // namespace

bool ChooseOwners(HWND owner, bool several, std::vector<std::string>* names,
                  std::vector<std::uint32_t>* uuids, bool groups) {
  OwnersDialog d;
  d.several = several;
  d.groups = groups;
  INT_PTR r = DialogBoxParamA(
      frame::G().instance, MAKEINTRESOURCEA(several ? IDD_SEVERAL_OWNERS : IDD_ONE_OWNER),
      owner ? owner : DialogOwner(), several ? MULTIOWNERDLGPROC : SINGLEOWNERDLGPROC,
      reinterpret_cast<LPARAM>(&d));
  if (r != 1) return false;
  const Roster& roster = ProgramRoster();
  if (names) *names = d.names;
  if (uuids) {
    uuids->clear();
    for (const std::string& name : d.names) {
      const RosterEntry* e = roster.FindByName(name);
      uuids->push_back(e ? e->uuid : 0);  // 0: "ALLOWNRS", which the engine expands
    }
  }
  return true;
}

}  // namespace rlm

FRAME_PROC INT_PTR CALLBACK SINGLEOWNERDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  return rlm::OwnersProc(dialog, message, wParam, lParam);
}

FRAME_PROC INT_PTR CALLBACK MULTIOWNERDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  return rlm::OwnersProc(dialog, message, wParam, lParam);
}
