// "Access Rights and Capabilities" (dialog 1003): one access level and the two capabilities,
// for the rights field of Build Rule Line or the selection of the edit box.
#include "build_checks.h"
#include "choosers.h"
#include "dialog_ids.h"
#include "dialog_items.h"
#include "frame.h"
#include "resource.h"
#include "rlm_dialogs.h"

namespace rlm {
namespace {

// Lives on the stack of ShowAccessRights. The dialog is modal, so the state outlasts it and is not
// freed by the dialog procedure.
struct RightsDialog {
  ChooserTarget target;
  bool fromBuild = false;
};

RightsDialog* StateOf(HWND dialog) { return frame::DialogState<RightsDialog>(dialog); }

// The range test relies on the level buttons having consecutive IDs. Other controls get the
// context of the whole dialog, which depends on how it was opened.
UINT RightsContext(int id, void* user) {
  if (id >= IDC_RIGHTS_ALL && id <= IDC_RIGHTS_RWX) return HC_RIGHTS_LEVELS;
  if (id == IDC_RIGHTS_MACHINE || id == IDC_RIGHTS_CONFIG) return HC_RIGHTS_CAPABILITIES;
  return static_cast<RightsDialog*>(user)->fromBuild ? HC_RIGHTS_FROM_BUILD : IDM_ACCESS_RIGHTS;
}

}  // namespace

// The target is settled before the dialog opens, while the selection is still the one the user
// made. Its text, at most 100 characters, also preselects the buttons.
void ShowAccessRights(HWND) {
  RightsDialog d;
  d.fromBuild = BuildRuleDialog() != nullptr;
  d.target = TargetOf(IDC_BUILD_RIGHTS, 100);
  DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_ACCESS_RIGHTS), DialogOwner(),
                  ACCRIGHTSDLGPROC, reinterpret_cast<LPARAM>(&d));
  ChooserEnded(d.target);
}

}  // namespace rlm

FRAME_PROC INT_PTR CALLBACK ACCRIGHTSDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  using namespace rlm;
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(dialog, lParam);
      auto* d = reinterpret_cast<RightsDialog*>(lParam);
      RightsChoice c = PreselectRights(d->target.text);
      // The level is an offset from the first button, so level 2 checks IDC_RIGHTS_ALL + 2. The
      // loop under OK reads it back the same way, which ties the button IDs to the order of the
      // levels.
      CheckRadioButton(dialog, IDC_RIGHTS_ALL, IDC_RIGHTS_RWX, IDC_RIGHTS_ALL + c.level);
      CheckDlgButton(dialog, IDC_RIGHTS_MACHINE, c.machine ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_RIGHTS_CONFIG, c.config ? BST_CHECKED : BST_UNCHECKED);
      frame::SubclassHelpButton(dialog);
      return TRUE;
    }
    case frame::kHelpRequest: {
      RightsDialog* d = StateOf(dialog);
      frame::DialogHelpRequest(dialog, wParam, lParam,
                               d->fromBuild ? HC_RIGHTS_FROM_BUILD : IDM_ACCESS_RIGHTS,
                               RightsContext, d);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          RightsChoice c;
          for (int i = 0; i < 7; ++i)
            if (IsDlgButtonChecked(dialog, IDC_RIGHTS_ALL + i) == BST_CHECKED) c.level = i;
          c.machine = IsDlgButtonChecked(dialog, IDC_RIGHTS_MACHINE) == BST_CHECKED;
          c.config = IsDlgButtonChecked(dialog, IDC_RIGHTS_CONFIG) == BST_CHECKED;
          // Written on OK only. The other buttons go to StandardButton and leave the target as it
          // was.
          PutChooserText(StateOf(dialog)->target, RightsChoiceText(c));
          EndDialog(dialog, 1);
          return TRUE;
        }
      }
      return frame::StandardButton(dialog, LOWORD(wParam));
  }
  return FALSE;
}
