// "Rules in Effect for User ..." (USERRULESDLGPROC, templates "UserRules" and "UserRulesDir"):
// the name patterns of an owner's new-file rules (command 4516) or of a directory's rules
// (4518), read from the kernel, edited through the rights dialog and written back on OK.
#include "rules_in_effect.h"

#include "engine_shell.h"

#include <algorithm>
#include <cstring>

#include "choosers.h"
#include "config_records.h"
#include "dialog_items.h"
#include "editor_ids.h"
#include "file_dialog.h"
#include "frame.h"
#include "ksv.h"
#include "path_utils.h"
#include "resource.h"
#include "rlm_dialogs.h"
#include "rlm_state.h"
#include "rule_grammar.h"

namespace rlm {
namespace editors {

using ksvlayout::Label;
using ksvlayout::LayoutResult;
using ksvlayout::RuleSet;

// ---- "Rules in Effect for User ...": the patterns of an owner's or a directory's rules -----

namespace {

struct PatternState {
  bool directory = false;
  std::string owner;  // the owner's name
  std::uint32_t ownerUuid = 0;
  std::string dir;  // the directory (4518)
  RulesModel model{ModelKind::kNewFile};
  EditorFacts facts;
};

PatternState* PatternsOf(HWND dialog) { return frame::DialogState<PatternState>(dialog); }

// The directory calls take a file specifier, not a bare directory: "C:\DATA\" becomes
// "C:\DATA\*.*".
std::string DirPattern(const std::string& dir) { return WithBackslash(dir) + "*.*"; }

// Reads one class's set into the model. False (after the messages) when the read failed.
bool LoadSet(HWND owner, PatternState& s, RightsColumn column) {
  bool priv = column == RightsColumn::kPrivileged;
  std::vector<std::uint8_t> buffer = GetBuffer(2 * MaxRuleSet());
  std::uint8_t st;
  if (s.directory) {
    std::string specifier = DirPattern(s.dir);
    st = KSV_STATUS(priv ? KsvGetDirPrivRules(buffer.data(), specifier.c_str())
                         : KsvGetDirUserRules(buffer.data(), specifier.c_str()));
    if (st == KSV_E_NO_FILE || st == KSV_E_NO_DAC_LABEL) return true;  // no rules yet
  } else {
    st = KSV_STATUS(priv ? KsvGetActivePrivRules(buffer.data(), s.ownerUuid)
                         : KsvGetActiveUserRules(buffer.data(), s.ownerUuid));
  }
  RuleSet set;
  if (st == 0 && ksvlayout::ReadRuleSet(buffer, set) != LayoutResult::kOk)
    st = kStatusUnrecoverable;
  if (st) {
    ShowKernel(owner, st);
    if (s.directory)
      ShowText(owner, kMsgGetDirFailed, s.dir);
    else
      ShowNumber(owner, kMsgGetActiveFailed, s.ownerUuid);
    return false;
  }
  s.model.MergeRuleSet(set, column);
  return true;
}

// Writes one class's set built from the model (a clear call for an empty set).
void WriteSet(HWND owner, const PatternState& s, RightsColumn column) {
  bool priv = column == RightsColumn::kPrivileged;
  EncodedSet e = EncodeForKernel(s.model.BuildRuleSet(column), MaxRuleSet());
  if (!e.ok) {
    Show(owner, kMsgRuleSetTooLarge);
    return;
  }
  std::uint8_t st;
  if (s.directory) {
    std::string specifier = DirPattern(s.dir);
    if (e.clear) {
      st = KSV_STATUS(priv ? KsvClearDirPrivRules(specifier.c_str())
                           : KsvClearDirUserRules(specifier.c_str()));
      if (st == KSV_E_NO_FILE || st == KSV_E_NO_LABEL || st == KSV_E_NO_DAC_LABEL) st = 0;
    } else {
      st = KSV_STATUS(priv ? KsvSetDirPrivRules(e.bytes.data(), specifier.c_str())
                           : KsvSetDirUserRules(e.bytes.data(), specifier.c_str()));
    }
    KsvEndService(KSV_END_DIR_RULES);
  } else {
    if (e.clear)
      st = KSV_STATUS(priv ? KsvClearActivePrivRules(s.ownerUuid)
                           : KsvClearActiveUserRules(s.ownerUuid));
    else
      st = KSV_STATUS(priv ? KsvSetActivePrivRules(e.bytes.data(), s.ownerUuid)
                           : KsvSetActiveUserRules(e.bytes.data(), s.ownerUuid));
    KsvEndService(KSV_END_RULES);
  }
  if (st) ShowKernel(owner, st);
}

void FillPatterns(HWND dialog, const PatternState& s, int select) {
  SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_RESETCONTENT, 0, 0);
  for (const PatternRecord& p : s.model.patterns())
    SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(p.pattern.c_str()));
  if (!s.model.patterns().empty())
    SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_SETCURSEL,
                        WPARAM(std::min<std::size_t>(std::size_t(std::max(select, 0)),
                                                     s.model.patterns().size() - 1)),
                        0);
}

void AddPattern(HWND dialog, PatternState& s) {
  char typed[300] = "";
  GetDlgItemTextA(dialog, IDC_UR_PATTERN, typed, sizeof typed);
  AddPatternResult r = s.model.AddTyped(typed);
  if (!r.valid) {
    ShowText(dialog, kMsgInvalidSpec, r.text);
    SetFocus(GetDlgItem(dialog, IDC_UR_PATTERN));
    return;
  }
  if (r.added)
    SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(r.text.c_str()));
  SetDlgItemTextA(dialog, IDC_UR_PATTERN, "");
  SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_SETCURSEL, WPARAM(r.index), 0);
  SetFocus(GetDlgItem(dialog, IDC_UR_PATTERN));
}

void EditPattern(HWND dialog, PatternState& s) {
  int sel = Selection(dialog, IDC_UR_LIST);
  // Selection is negative when no line is chosen; the size test keeps the index valid for the
  // model.
  if (sel < 0 || std::size_t(sel) >= s.model.patterns().size()) {
    Show(dialog, IDS_UR_SELECT_EDIT);
    return;
  }
  PatternRecord& p = s.model.patterns()[std::size_t(sel)];
  // The dialog works directly on the users of the pattern in the model, so nothing has to be
  // copied back. The kernel sees the change only on OK.
  RunRightsDialog(dialog, RightsTarget::kPattern, p.pattern, s.facts, p.users);
  SetFocus(GetDlgItem(dialog, IDC_UR_LIST));
}

void RemovePattern(HWND dialog, PatternState& s) {
  int sel = Selection(dialog, IDC_UR_LIST);
  if (sel < 0 || !s.model.RemovePattern(std::size_t(sel))) {
    Show(dialog, IDS_UR_SELECT_REMOVE);
    return;
  }
  FillPatterns(dialog, s, sel > 0 ? sel - 1 : 0);
}

// OK: the privileged set for administrator class, the user set for one's own rules.
void WriteBack(HWND dialog, const PatternState& s) {
  // An administrator editing another user's rules writes only the privileged set, an ordinary user
  // editing their own only the user set, and an administrator editing their own both. If neither
  // applies, OK writes nothing.
  if (s.facts.administrator) WriteSet(dialog, s, RightsColumn::kPrivileged);
  if (s.facts.ownerIsCurrentUser) WriteSet(dialog, s, RightsColumn::kUser);
}

UINT PatternContext(int, void* user) {
  return static_cast<PatternState*>(user)->directory ? HC_UR_DIRECTORY : HC_UR_PATTERNS;
}

INT_PTR PatternCommand(HWND dialog, PatternState& s, int id, int code) {
  switch (id) {
    case IDC_UR_ADD:
      AddPattern(dialog, s);
      return TRUE;
    case IDC_UR_EDIT:
      EditPattern(dialog, s);
      return TRUE;
    case IDC_UR_REMOVE:
      RemovePattern(dialog, s);
      return TRUE;
    case IDC_UR_LIST:
      if (code == LBN_DBLCLK) EditPattern(dialog, s);
      return TRUE;
    case IDOK:
      if (S().currentPid.empty()) {
        Show(dialog, kMsgGuestRefused);
        return TRUE;
      }
      if (s.directory) S().propagate = IsDlgButtonChecked(dialog, IDC_UR_PROPAGATE) == BST_CHECKED;
      WriteBack(dialog, s);
      EndDialog(dialog, 1);
      return TRUE;
  }
  return frame::StandardButton(dialog, id);
}

// The owner chosen with "Owners of Rule Set" (one owner); false on Cancel.
bool ChooseOneOwner(HWND window, std::string& name, std::uint32_t& uuid) {
  std::vector<std::string> names;
  std::vector<std::uint32_t> uuids;
  if (!ChooseOwners(window, false, &names, &uuids) || names.empty()) return false;
  name = names[0];
  uuid = uuids.empty() ? 0 : uuids[0];
  // The kernel calls for active rules need a uuid, so a name that the roster does not know counts
  // as no choice and no editor opens.
  if (!uuid) {
    const RosterEntry* e = ProgramRoster().FindByName(name);
    if (!e) return false;
    uuid = e->uuid;
  }
  return true;
}

// Expects owner, uuid, directory and the model's kind to be set already. Since the dialog is
// modal, s outlives it.
void RunPatternEditor(HWND window, PatternState& s) {
  s.facts.administrator = S().administrator;
  s.facts.ownerIsCurrentUser = s.owner == S().currentPid;
  // The user-class set only for one's own rules, read first; the privileged set always.
  bool ok = !s.facts.ownerIsCurrentUser || LoadSet(window, s, RightsColumn::kUser);
  // Skipped when the user set failed to load, so the user gets the messages for one failure only.
  if (ok) ok = LoadSet(window, s, RightsColumn::kPrivileged);
  // Ends the kernel service after a failed load too, and before the dialog opens, so it is not
  // held while the user edits. WriteSet ends it again for its own calls.
  KsvEndService(s.directory ? KSV_END_DIR_RULES : KSV_END_RULES);
  if (!ok) return;
  DialogBoxParamA(frame::G().instance, s.directory ? "UserRulesDir" : "UserRules", window,
                  USERRULESDLGPROC, reinterpret_cast<LPARAM>(&s));
}

}  // namespace

// On Cancel dir keeps its old value.
bool ChooseDirectory(HWND window, std::string& dir) {
  char path[MAX_PATH] = "";
  frame::ChooseFileOptions o;
  o.title = "Directory Selection";
  o.mustExist = true;
  o.fileMode = false;
  o.checkName = CheckChosenName;
  if (!frame::ChooseFile(window, path, o)) return false;
  dir = path;
  return true;
}

}  // namespace editors

using namespace editors;

void EditNewFileRules(HWND window) {
  PatternState s;
  if (!ChooseOneOwner(window, s.owner, s.ownerUuid)) return;
  s.model = RulesModel(ModelKind::kNewFile);
  RunPatternEditor(window, s);
}

void EditDirectoryRules(HWND window) {
  PatternState s;
  s.directory = true;
  // A Cancel in either chooser ends the command before anything is read from the kernel.
  if (!ChooseDirectory(window, s.dir)) return;
  // The kernel finds directory rules by path alone; the owner is needed to decide whether the user
  // set is read and written.
  if (!ChooseOneOwner(window, s.owner, s.ownerUuid)) return;
  // PatternState starts with a new-file model, so the kind has to be changed before
  // RunPatternEditor merges the first set into it.
  s.model = RulesModel(ModelKind::kDirectory);
  RunPatternEditor(window, s);
}

}  // namespace rlm

using namespace rlm;
using namespace rlm::editors;

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    USERRULESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* s = reinterpret_cast<PatternState*>(lParam);
      frame::KeepDialogState(dialog, lParam);
      SetWindowTextA(
          dialog,
          (s->directory ? "Rules for Directory " + s->dir : "Rules for User " + s->owner).c_str());
      SendDlgItemMessageA(dialog, IDC_UR_PATTERN, EM_LIMITTEXT, 260, 0);
      if (s->directory)
        CheckDlgButton(dialog, IDC_UR_PROPAGATE, S().propagate ? BST_CHECKED : BST_UNCHECKED);
      FillPatterns(dialog, *s, 0);
      frame::SubclassHelpButton(dialog);
      SetFocus(GetDlgItem(dialog, IDC_UR_PATTERN));
      return FALSE;
    }
    case frame::kHelpRequest: {
      PatternState* s = PatternsOf(dialog);
      frame::DialogHelpRequest(dialog, wParam, lParam, PatternContext(0, s), PatternContext, s);
      return TRUE;
    }
    case WM_COMMAND:
      if (PatternState* s = PatternsOf(dialog))
        return PatternCommand(dialog, *s, LOWORD(wParam), HIWORD(wParam));
      break;
  }
  return FALSE;
}
