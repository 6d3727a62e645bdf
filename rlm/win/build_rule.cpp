// "Build Rule Line" (modeless; "BuildRule" for administrator class, "BuildUserRule" otherwise):
// four fields, lines added, deleted or replaced at the caret of the main edit box, and the
// choosers behind "&Prompt". Also what the choosers share (choosers.h).
#include <cstring>
#include <string>

#include "build_checks.h"
#include "choosers.h"
#include "config_records.h"
#include "dialog_ids.h"
#include "dialog_items.h"
#include "edit_file.h"
#include "file_dialog.h"
#include "frame.h"
#include "path_utils.h"
#include "resource.h"
#include "rlm_dialogs.h"
#include "rlm_state.h"
#include "rule_grammar.h"

namespace rlm {
namespace {

// Posted by the dialog to itself when a field loses the focus, to decide later whether "&Prompt"
// stays enabled.
constexpr UINT kCheckPrompt = WM_APP + 1;
// The order is shared: BuiltLine::field indexes this array when a check fails, and buildKept
// stores the texts by the same positions.
constexpr int kFieldIds[4] = {IDC_BUILD_OWNERS, IDC_BUILD_OBJECT, IDC_BUILD_USERS,
                              IDC_BUILD_RIGHTS};
constexpr int kKeptSize = 512;

// The dialog's own state, in its user data from WM_INITDIALOG to WM_NCDESTROY. The texts kept
// between openings and the open dialog's handle are program state (rlm_state.h).
struct BuildDialog {
  int promptTarget = 0;    // the field "&Prompt" works for
  bool prompting = false;  // a chooser opened by "&Prompt" fills the field in any case
};

BuildDialog* StateOf(HWND dialog) {
  return dialog ? frame::DialogState<BuildDialog>(dialog) : nullptr;
}

bool IsField(int id) {
  for (int f : kFieldIds)
    if (f == id) return true;
  return false;
}

HWND MainEdit() { return frame::G().editWindow; }

// Replaces the selection of the edit box, or inserts at the caret when nothing is selected. TRUE
// lets the user undo it.
void InsertLine(const std::string& line) {
  HWND edit = MainEdit();
  if (!edit) return;
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(line.c_str()));
}

// Collects the fields, has BuildRuleLine check and format them, and inserts the line. On an error
// nothing is inserted, and the focus goes to the field at fault unless the index is negative.
void BuildLine(HWND dialog, BuildAction action) {
  BuildFields f;
  bool admin = S().administrator;
  if (admin) f.owners = ItemText(dialog, IDC_BUILD_OWNERS);
  f.object = ItemText(dialog, IDC_BUILD_OBJECT);
  f.users = ItemText(dialog, IDC_BUILD_USERS);
  f.rights = ItemText(dialog, IDC_BUILD_RIGHTS);
  BuiltLine b = BuildRuleLine(action, f, admin);
  if (b.message) {
    ShowMessage(dialog, b.message);
    if (b.field >= 0) FocusItem(dialog, kFieldIds[b.field]);
    return;
  }
  // Shows the rights as they were put into the line. A delete leaves the field as typed.
  if (action != BuildAction::kDelete) SetDlgItemTextA(dialog, IDC_BUILD_RIGHTS, b.rights.c_str());
  InsertLine(b.line);
}

int CheckObjectForDialog(const char* name) { return CheckObjectName(name); }

// Only the name part of the chosen path goes into the field; the directory is dropped.
void PromptObject(HWND dialog) {
  char caption[64];
  char path[260] = "";
  frame::ChooseFileOptions o;
  o.title = frame::LoadText(IDS_WILD_CARD_CAPTION, caption, sizeof caption);
  o.mustExist = true;
  o.secureStart = true;
  o.acceptPatterns = true;
  o.fileMode = true;
  o.checkName = CheckObjectForDialog;
  if (frame::ChooseFile(dialog, path, o))
    SetDlgItemTextA(dialog, IDC_BUILD_OBJECT, frame::NameOfPath(path).c_str());
}

// While the prompting flag is set, TargetOf picks the dialog's field even if text is selected in
// the edit box. The target is copied first, because focus changes during the chooser may alter
// promptTarget.
void Prompt(HWND dialog) {
  BuildDialog* d = StateOf(dialog);
  if (!d) return;
  int target = d->promptTarget;
  HWND main = frame::G().mainWindow;
  d->prompting = true;
  switch (target) {
    case IDC_BUILD_OWNERS:
      ShowOwnersList(main);
      break;
    case IDC_BUILD_USERS:
      ShowUsersList(main);
      break;
    case IDC_BUILD_RIGHTS:
      ShowAccessRights(main);
      break;
    case IDC_BUILD_OBJECT:
      PromptObject(dialog);
      break;
    default:
      break;
  }
  // The chooser runs its own message loop, in which this dialog may be destroyed. Its state is
  // deleted then, so d must not be touched unless the window still exists.
  if (IsWindow(dialog)) {
    d->prompting = false;
    FocusItem(dialog, target);
  }
}

UINT BuildContext(int id, void*) {
  switch (id) {
    case IDC_BUILD_NEW:
    case IDC_BUILD_ADD:
    case IDC_BUILD_DELETE:
    case IDC_BUILD_REPLACE:
    case IDC_BUILD_PROMPT:
      return HC_BUILD_RULE;
  }
  return 0;
}

// OK keeps the texts for the next opening, while Cancel leaves the earlier ones. A field that the
// dialog does not have is skipped, so its kept text is not overwritten with an empty one.
void Close(HWND dialog, bool keep) {
  if (keep) {
    for (int i = 0; i < 4; ++i)
      if (GetDlgItem(dialog, kFieldIds[i])) S().buildKept[i] = ItemText(dialog, kFieldIds[i]);
  }
  DestroyWindow(dialog);
}

}  // namespace

HWND BuildRuleDialog() { return S().buildDialog; }

HWND DialogOwner() { return frame::DialogOwner(); }

// A null or empty name gives 1 without reaching CheckObjectName.
int CheckChosenName(const char* name) {
  std::string part = frame::NameOfPath(name ? name : "");
  return part.empty() ? 1 : CheckObjectName(part);
}

// Decides where a chooser puts its result: in the field if Build Rule Line is open and either
// prompts or no text is selected, otherwise in the edit box. The returned text is the current
// content, cut to maxText: a selection from 10 to 150 with a limit of 100 gives the characters 10
// to 109.
ChooserTarget TargetOf(int buildFieldId, std::size_t maxText) {
  ChooserTarget t;
  HWND edit = MainEdit();
  DWORD start = 0, end = 0;
  if (edit)
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  HWND build = BuildRuleDialog();
  BuildDialog* d = StateOf(build);
  if (build && ((d && d->prompting) || start == end)) {
    t.field = GetDlgItem(build, buildFieldId);
    if (t.field) {
      t.text = ItemText(build, buildFieldId).substr(0, maxText);
      return t;
    }
  }
  if (edit && end > start) {
    std::string all = frame::WindowText(edit);
    // substr throws when the start lies past the end, hence the test against the size.
    if (start < all.size()) t.text = all.substr(start, std::min<std::size_t>(end - start, maxText));
  }
  return t;
}

// Returns the focus to the edit box only. For a field, Prompt sets the focus itself.
void ChooserEnded(const ChooserTarget& target) {
  if (!target.field && MainEdit()) SetFocus(MainEdit());
}

// A field is replaced as a whole, the edit box only at its selection.
void PutChooserText(const ChooserTarget& target, const std::string& text) {
  if (target.field) {
    SetWindowTextA(target.field, text.c_str());
    return;
  }
  if (HWND edit = MainEdit())
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Keeps the order of the raw roster and skips entries with an empty PID. The loop condition leaves
// out an incomplete entry at the end.
std::vector<RosterEntry> RosterInOrder() {
  std::vector<RosterEntry> entries;
  const std::vector<std::uint8_t>& raw = S().roster;
  for (std::size_t off = 0; off + ksvlayout::kRosterEntrySize <= raw.size();
       off += ksvlayout::kRosterEntrySize) {
    ksvlayout::RosterEntry k = ksvlayout::DecodeRosterEntry(raw.data() + off);
    if (k.pid.empty()) continue;
    entries.push_back(RosterEntry{k.pid, k.flags, k.uuid});
  }
  return entries;
}

int ShowMessage(HWND owner, unsigned message, const char* text, UINT style, unsigned severity) {
  return frame::ReportStatus(frame::G().instance, owner,
                             frame::MakeStatus(std::uint16_t(message), std::uint8_t(severity)), 0,
                             text ? frame::kArgText : frame::kArgNone, style, text);
}

// The handle is recorded after the dialog is created, so BuildRuleDialog does not yet return it
// during WM_INITDIALOG. WM_DESTROY clears it again.
void ShowBuildRuleLine(HWND window) {
  const char* name = S().administrator ? "BuildRule" : "BuildUserRule";
  HWND dialog = frame::OpenModeless(window, name, BUILDRULEDLGPROC, 0, IDM_BUILD_RULE);
  if (dialog) S().buildDialog = dialog;
}

}  // namespace rlm

// Passes each message on to the window class's own procedure, looked up anew each time, so no
// previous procedure has to be stored.
FRAME_PROC LRESULT CALLBACK SUBCLASSPROMPTBUTTON(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  WNDPROC buttonProc = reinterpret_cast<WNDPROC>(GetClassLongPtrA(window, GCLP_WNDPROC));
  return CallWindowProcA(buttonProc, window, message, wParam, lParam);
}

// "&Prompt" follows the focus: entering a field records it as the target and enables the button,
// and leaving one posts a check that may disable it again.
FRAME_PROC INT_PTR CALLBACK BUILDRULEDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  using namespace rlm;
  switch (message) {
    case WM_INITDIALOG: {
      // Owned by the window and deleted in WM_NCDESTROY.
      frame::KeepDialogState(dialog, new BuildDialog);
      HWND prompt = GetDlgItem(dialog, IDC_BUILD_PROMPT);
      SetWindowLongPtrA(prompt, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SUBCLASSPROMPTBUTTON));
      frame::SubclassHelpButton(dialog);
      for (int i = 0; i < 4; ++i) {
        HWND field = GetDlgItem(dialog, kFieldIds[i]);
        if (!field) continue;
        SendMessageA(field, EM_LIMITTEXT, kKeptSize - 1, 0);
        SetWindowTextA(field, S().buildKept[i].c_str());
      }
      // Must come before SetFocus, which sends EN_SETFOCUS at once and so enables the button. In
      // reverse order it would start disabled with a field focused.
      EnableWindow(prompt, FALSE);
      SetFocus(GetDlgItem(dialog, S().administrator ? IDC_BUILD_OWNERS : IDC_BUILD_OBJECT));
      // FALSE keeps Windows from moving the focus away from the field just chosen.
      return FALSE;
    }
    // Runs once the focus has settled. The button itself must not count as leaving the fields, or
    // it would be disabled just as the user clicks it.
    case kCheckPrompt: {
      HWND focus = GetFocus();
      int id = focus && GetParent(focus) == dialog ? GetDlgCtrlID(focus) : 0;
      if (id != IDC_BUILD_PROMPT && !IsField(id))
        EnableWindow(GetDlgItem(dialog, IDC_BUILD_PROMPT), FALSE);
      return TRUE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_BUILD_RULE, BuildContext);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      int code = HIWORD(wParam);
      if (IsField(id)) {
        if (code == EN_SETFOCUS) {
          if (BuildDialog* d = StateOf(dialog)) d->promptTarget = id;
          EnableWindow(GetDlgItem(dialog, IDC_BUILD_PROMPT), TRUE);
        } else if (code == EN_KILLFOCUS) {
          // Posted, not handled here, because the focus is still on its way to the next window.
          PostMessageA(dialog, kCheckPrompt, 0, 0);
        }
        return TRUE;
      }
      switch (id) {
        case IDC_BUILD_NEW:
          for (int f : kFieldIds) SetDlgItemTextA(dialog, f, "");
          return TRUE;
        case IDC_BUILD_ADD:
          BuildLine(dialog, BuildAction::kAdd);
          return TRUE;
        case IDC_BUILD_DELETE:
          BuildLine(dialog, BuildAction::kDelete);
          return TRUE;
        case IDC_BUILD_REPLACE:
          BuildLine(dialog, BuildAction::kReplace);
          return TRUE;
        case IDC_BUILD_PROMPT:
          Prompt(dialog);
          return TRUE;
        case IDOK:
          Close(dialog, true);
          return TRUE;
        case IDCANCEL:
          Close(dialog, false);
          return TRUE;
      }
      return frame::StandardButton(dialog, id, IDC_HELP_BUTTON);
    }
    case WM_DESTROY:
      // Clears the handle only if it is this dialog's own.
      if (S().buildDialog == dialog) S().buildDialog = nullptr;
      frame::ModelessDestroyed(dialog);
      return FALSE;
    case WM_NCDESTROY:
      // Child windows are destroyed between WM_DESTROY and this message, so the state is kept
      // until now for handlers that may still ask for it.
      delete StateOf(dialog);
      frame::KeepDialogState(dialog, 0);
      return FALSE;
  }
  return FALSE;
}
