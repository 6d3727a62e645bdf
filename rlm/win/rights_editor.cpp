// "Rules in Effect for User1" (RULESDLGPROC, template "Rules"): the users and rights of one
// pattern, one existing file (command 4517), a directory's files (4519) or the files of the
// multiple file selection (4520); the file editor of 4517 and 4519 reads and writes labels.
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

// ---- "Rules in Effect for User1": the users and rights of one pattern or file ----------------

namespace {

constexpr int kRightsButtons[kRightsButtonCount] = {
    IDC_RD_NO_RULE,    IDC_RD_NONE,    IDC_RD_ALL,          IDC_RD_READ,
    IDC_RD_READ_WRITE, IDC_RD_EXECUTE, IDC_RD_READ_EXECUTE, IDC_RD_READ_WRITE_EXE};

// Working state of one open dialog. It is a local of RunRightsDialog, reaches the dialog through
// the WM_INITDIALOG parameter and stays valid because the dialog is modal.
struct RightsState {
  RightsTarget target;
  std::string text;
  EditorFacts facts;
  RightsList list;
  RightsColumn column = RightsColumn::kUser;
  std::vector<std::uint32_t> available;  // the UUIDs of the available list, in its order
};

RightsState* RightsOf(HWND dialog) { return frame::DialogState<RightsState>(dialog); }

bool Listed(const RightsState& s, std::uint32_t uuid) {
  for (const UserRights& u : s.list.users())
    if (u.uuid == uuid) return true;
  return false;
}

// The roster (users, groups and "ALL") less the users that have entries.
void FillAvailable(HWND dialog, RightsState& s) {
  SendDlgItemMessageA(dialog, IDC_RD_AVAILABLE, LB_RESETCONTENT, 0, 0);
  s.available.clear();
  for (const RosterEntry& e : ProgramRoster().entries()) {
    if (Listed(s, e.uuid)) continue;
    // Rows and s.available are filled in step, so row n stands for s.available[n]. The list box
    // must not sort its strings, or IDC_RD_ADD_USER would add a different user from the one
    // selected.
    SendDlgItemMessageA(dialog, IDC_RD_AVAILABLE, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(e.name.c_str()));
    s.available.push_back(e.uuid);
  }
}

void FillUsers(HWND dialog, const RightsState& s, int select) {
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_RESETCONTENT, 0, 0);
  for (const UserRights& u : s.list.users()) {
    std::string line = UserLine(ProgramRoster(), u);
    SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(line.c_str()));
  }
  if (s.list.size()) {
    select = std::min(std::max(select, 0), int(s.list.size()) - 1);
    SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_SETCURSEL, WPARAM(select), 0);
  }
}

void RewriteLine(HWND dialog, const RightsState& s, int index) {
  const UserRights* u = s.list.At(std::size_t(index));
  if (!u) return;
  std::string line = UserLine(ProgramRoster(), *u);
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_DELETESTRING, WPARAM(index), 0);
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_INSERTSTRING, WPARAM(index),
                      reinterpret_cast<LPARAM>(line.c_str()));
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_SETCURSEL, WPARAM(index), 0);
}

// The mask of the selected user in the class shown.
void ShowSelected(HWND dialog, const RightsState& s) {
  // With no row selected the first user is shown instead.
  const UserRights* u = s.list.At(std::size_t(std::max(Selection(dialog, IDC_RD_USERS), 0)));
  std::uint16_t mask = 0x0200;  // nobody listed: "&None", no locks
  if (u && s.list.size()) mask = u->Mask(s.column);
  // ButtonOfMask reduces the mask to a table position; the two lock bits are shown apart from it
  // in the check boxes below.
  int button = kRightsButtons[static_cast<int>(ButtonOfMask(mask))];
  CheckRadioButton(dialog, IDC_RD_NO_RULE, IDC_RD_READ_WRITE_EXE, button);
  CheckDlgButton(dialog, IDC_RD_MACHINE_LOCK, (mask & kMachineLock) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_RD_CONFIG_LOCK, (mask & kConfigLock) ? BST_CHECKED : BST_UNCHECKED);
}

// The rights buttons and lock boxes are enabled exactly when the class shown may be changed.
void ApplyEnabling(HWND dialog, const RightsState& s) {
  // The answer can differ between the two classes, so this has to run again after s.column
  // changes.
  bool on = ColumnEditable(s.target, s.column, s.facts);
  for (int id : kRightsButtons) EnableWindow(GetDlgItem(dialog, id), on);
  EnableWindow(GetDlgItem(dialog, IDC_RD_MACHINE_LOCK), on);
  EnableWindow(GetDlgItem(dialog, IDC_RD_CONFIG_LOCK), on);
}

// Carries a click on a rights button or lock box into the list: the mask is composed anew from all
// the controls, stored for the selected user in the class shown, and the user's row is redrawn.
void StoreShownMask(HWND dialog, RightsState& s) {
  int sel = Selection(dialog, IDC_RD_USERS);
  if (sel < 0 || !ColumnEditable(s.target, s.column, s.facts)) {
    // With no user selected, or in a class that may not be changed, the click is undone by showing
    // the stored mask again.
    ShowSelected(dialog, s);
    return;
  }
  // If no button is checked, level stays 0, which is the first table entry, IDC_RD_NO_RULE.
  int level = 0;
  for (int i = 0; i < kRightsButtonCount; ++i)
    if (IsDlgButtonChecked(dialog, kRightsButtons[i]) == BST_CHECKED) level = i;
  std::uint16_t mask = MaskOfButtons(RightsButton(level),
                                     IsDlgButtonChecked(dialog, IDC_RD_MACHINE_LOCK) == BST_CHECKED,
                                     IsDlgButtonChecked(dialog, IDC_RD_CONFIG_LOCK) == BST_CHECKED);
  s.list.SetMask(std::size_t(sel), s.column, mask);
  RewriteLine(dialog, s, sel);
}

void InitRights(HWND dialog, RightsState& s) {
  frame::KeepDialogState(dialog, &s);
  SetWindowTextA(dialog, RightsCaption(s.target, s.text).c_str());
  int stops[2] = {66, 116};
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  s.column = InitialColumn(s.facts);
  CheckRadioButton(dialog, IDC_RD_PRIVILEGED, IDC_RD_USER,
                   s.column == RightsColumn::kPrivileged ? IDC_RD_PRIVILEGED : IDC_RD_USER);
  FillAvailable(dialog, s);
  FillUsers(dialog, s, 0);
  ShowSelected(dialog, s);
  ApplyEnabling(dialog, s);
  frame::SubclassHelpButton(dialog);
}

UINT RightsGeneralContext(RightsTarget t) {
  switch (t) {
    case RightsTarget::kPattern:
      return HC_UR_NEW_FILE_RIGHTS;
    case RightsTarget::kMultipleFiles:
      return HC_UR_MULTIPLE;
    default:
      return HC_UR_FILE_RIGHTS;
  }
}

// Callback of DialogHelpRequest; user is the RightsState that RULESDLGPROC passes along. The
// rights buttons and both locks share one topic, other controls get the topic of the dialog's
// target.
UINT RightsControlContext(int id, void* user) {
  if ((id >= IDC_RD_NO_RULE && id <= IDC_RD_READ_WRITE_EXE) || id == IDC_RD_MACHINE_LOCK ||
      id == IDC_RD_CONFIG_LOCK)
    return HC_UR_RIGHTS_BUTTONS;
  return RightsGeneralContext(static_cast<RightsState*>(user)->target);
}

INT_PTR RightsCommand(HWND dialog, RightsState& s, int id, int code) {
  switch (id) {
    case IDC_RD_PRIVILEGED:
    case IDC_RD_USER:
      if (code != BN_CLICKED) return TRUE;
      s.column = id == IDC_RD_PRIVILEGED ? RightsColumn::kPrivileged : RightsColumn::kUser;
      ApplyEnabling(dialog, s);
      ShowSelected(dialog, s);
      return TRUE;
    case IDC_RD_ADD_USER: {
      int sel = Selection(dialog, IDC_RD_AVAILABLE);
      if (sel < 0 || std::size_t(sel) >= s.available.size()) return TRUE;
      s.list.Add(s.available[std::size_t(sel)]);
      FillAvailable(dialog, s);
      if (!s.available.empty())
        SendDlgItemMessageA(dialog, IDC_RD_AVAILABLE, LB_SETCURSEL,
                            WPARAM(std::min<std::size_t>(std::size_t(sel), s.available.size() - 1)),
                            0);
      FillUsers(dialog, s, int(s.list.size()) - 1);
      ShowSelected(dialog, s);
      return TRUE;
    }
    case IDC_RD_REMOVE_USER: {
      int sel = Selection(dialog, IDC_RD_USERS);
      if (sel < 0 || !s.list.Remove(std::size_t(sel))) return TRUE;
      FillAvailable(dialog, s);
      FillUsers(dialog, s, sel);
      ShowSelected(dialog, s);
      return TRUE;
    }
    case IDC_RD_USERS:
      if (code == LBN_SELCHANGE) ShowSelected(dialog, s);
      return TRUE;
    case IDC_RD_MACHINE_LOCK:
    case IDC_RD_CONFIG_LOCK:
      if (code == BN_CLICKED) StoreShownMask(dialog, s);
      return TRUE;
    case IDOK:
      if (S().currentPid.empty()) {
        Show(dialog, kMsgGuestRefused);
        return TRUE;
      }
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case frame::kHelpButton:
      frame::HelpButtonPressed(dialog);
      return TRUE;
  }
  if (id >= IDC_RD_NO_RULE && id <= IDC_RD_READ_WRITE_EXE && code == BN_CLICKED) {
    StoreShownMask(dialog, s);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Runs the dialog on a RightsList made from users and assigns users only after OK. On false the
// caller's vector has not been assigned and nothing should be written back.
bool RunRightsDialog(HWND owner, RightsTarget target, const std::string& text,
                     const EditorFacts& facts, std::vector<UserRights>& users) {
  RightsState s{target, text, facts, RightsList(users)};
  if (DialogBoxParamA(frame::G().instance, "Rules", owner, RULESDLGPROC,
                      reinterpret_cast<LPARAM>(&s)) != 1)
    return false;
  users = s.list.users();
  return true;
}

namespace {

// The caller's ownership of a file, for the user column.
void QueryFile(const std::string& path, EditorFacts& facts) {
  // Zeroed first, so that the flag word has a defined value even if the query writes nothing.
  std::uint8_t block[16] = {};
  std::uint8_t st = KSV_STATUS(KsvFileQuery(path.c_str(), block));
  KsvEndService(KSV_END_FILE_INFO);
  facts.fileQueryFailed = st != 0;
  // Ownership is bit 0x2000 of the word at offset 2, and it counts only when the query succeeded.
  facts.fileOwner = st == 0 && (Get16(block + 2) & 0x2000) != 0;
}

// 4517 and 4519: the label of one path, edited and written back on OK. The kernel keeps a
// label per file: when it has none for a directory's "*.*", the directory's files stand for
// it, the first one's label is shown, and OK writes every file (each keeping its own
// capabilities area).
void RunFileEditor(HWND window, const std::string& path, RightsTarget target) {
  Label label;
  std::vector<std::string> files{path};
  std::uint8_t st = ReadLabel(path, label);
  // Only these two statuses lead to the single files. If the kernel does hold a label for "*.*",
  // files keeps that one entry and OK writes just that label.
  if (target == RightsTarget::kDirectoryFiles && (st == KSV_E_NO_FILE || st == KSV_E_BAD_PATH)) {
    files = FilesOf(path);
    // A directory without files keeps the status KSV_E_NO_FILE and ends in the error branch below.
    st = files.empty() ? std::uint8_t(KSV_E_NO_FILE) : ReadLabel(files[0], label);
  }
  if (st) {
    // A failed read stops the directory command, while for a single file the message is followed
    // by a dialog with no users, so that a label can still be built.
    ShowKernel(window, st);
    if (target == RightsTarget::kDirectoryFiles) {
      KsvEndService(KSV_END_LABELS);
      return;
    }
    label = ksvlayout::EmptyLabel();  // the dialog opens with no users
  }
  RulesModel model(ModelKind::kLabel);
  model.LoadLabel(path, label);
  EditorFacts facts;
  facts.administrator = S().administrator;
  // For a directory opened through its files, the first file's ownership decides for the whole
  // group.
  QueryFile(files[0], facts);
  std::vector<UserRights> users = model.patterns()[0].users;
  if (RunRightsDialog(window, target, path, facts, users)) {
    model.patterns()[0].users = users;
    for (const std::string& file : files) {
      // The first file's label is already at hand, so only the others are read again. With files
      // A, B and C, all three receive the users edited from A, while BuildLabel gets B's and C's
      // own labels as the base for theirs.
      Label current = label;
      if (file != files[0] && ReadLabel(file, current) != 0) current = ksvlayout::EmptyLabel();
      st = WriteLabel(file, BuildLabel(current, model.patterns()[0].users));
      // A failure is reported with the file's name and the loop goes on, so one refused file does
      // not keep the remaining ones from being written.
      if (st) {
        ShowKernel(window, st);
        ShowText(window, kMsgSetAppliedFailed, file);
      }
    }
  }
  // Label service is ended after the last write, and also when the dialog was cancelled; the early
  // return above does it for itself.
  KsvEndService(KSV_END_LABELS);
}

}  // namespace

}  // namespace editors

using namespace editors;

void EditExistingFileRules(HWND window) {
  char path[MAX_PATH] = "";
  frame::ChooseFileOptions o;
  o.title = "File Selection";
  o.mustExist = true;
  o.secureStart = true;
  o.fileMode = true;
  o.checkName = CheckChosenName;
  if (!frame::ChooseFile(window, path, o)) return;
  RunFileEditor(window, path, RightsTarget::kFile);
}

void EditDirectoryPermits(HWND window) {
  std::string dir;
  if (!ChooseDirectory(window, dir)) return;
  // For C:\DATA the text handed on is C:\DATA\*.*, which RunFileEditor first tries as a label path
  // of its own and then as a specifier for listing files.
  RunFileEditor(window, WithBackslash(dir) + "*.*", RightsTarget::kDirectoryFiles);
}

}  // namespace rlm

using namespace rlm;
using namespace rlm::editors;

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    RULESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitRights(dialog, *reinterpret_cast<RightsState*>(lParam));
      return TRUE;
    case frame::kHelpRequest: {
      RightsState* s = RightsOf(dialog);
      frame::DialogHelpRequest(dialog, wParam, lParam, RightsGeneralContext(s->target),
                               RightsControlContext, s);
      return TRUE;
    }
    case WM_COMMAND:
      if (RightsState* s = RightsOf(dialog))
        return RightsCommand(dialog, *s, LOWORD(wParam), HIWORD(wParam));
      break;
  }
  return FALSE;
}
