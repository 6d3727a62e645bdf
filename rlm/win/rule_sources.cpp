#include "rule_sources.h"

#include <cstring>
#include <string>

#include "choosers.h"
#include "dialog_items.h"
#include "edit_file.h"
#include "engine_shell.h"
#include "file_dialog.h"
#include "frame.h"
#include "ksv.h"
#include "path_utils.h"
#include "resource.h"
#include "rlm_state.h"

namespace rlm {
namespace {

// The ids of one of the two dialogs: three sources, two classes, two types.
struct DialogIds {
  // Positions in these arrays are the values kept in SourceChoice, so reordering them changes what
  // a remembered choice means. The ids of a group must also form one numeric range from first to
  // last, because CheckRadioButton clears the buttons by range.
  int source[3];
  int rulesClass[2];
  int type[2];
  UINT sourceContext;
  UINT generalContext;
  // Commands by source (transaction, remote) and by class x type for "&File Rules".
  UINT transactionCommand, remoteCommand;
  // The first index is the class (0 privileged, 1 user), the second the type (0 new, 1 existing),
  // so [1][0] of kOpenIds is CMD_GET_USER_NEW.
  UINT fileRulesCommand[2][2];
};

const DialogIds kOpenIds = {
    {IDC_OPEN_FILE_RULES, IDC_OPEN_TRANSACTION, IDC_OPEN_REMOTE},
    {IDC_OPEN_PRIVILEGED, IDC_OPEN_USER},
    {IDC_OPEN_NEW, IDC_OPEN_EXISTING},
    HC_OPEN_SOURCE,
    IDM_OPEN,
    CMD_READ_TRANSACTION,
    CMD_GET_REMOTE,
    {{CMD_GET_PRIV_NEW, CMD_GET_PRIV_EXISTING}, {CMD_GET_USER_NEW, CMD_GET_USER_EXISTING}}};
const DialogIds kSaveIds = {
    {IDC_SAVE_FILE_RULES, IDC_SAVE_TRANSACTION, IDC_SAVE_REMOTE},
    {IDC_SAVE_PRIVILEGED, IDC_SAVE_USER},
    {IDC_SAVE_NEW, IDC_SAVE_EXISTING},
    HC_SAVE_DESTINATION,
    IDM_SAVE,
    CMD_WRITE_TRANSACTION,
    CMD_PUT_REMOTE,
    {{CMD_PUT_PRIV_NEW, CMD_PUT_PRIV_EXISTING}, {CMD_PUT_USER_NEW, CMD_PUT_USER_EXISTING}}};

struct DialogState {
  const DialogIds* ids;
  SourceChoice* choice;  // kept between uses; written only on OK
  // Edited while the dialog is up, so that Cancel leaves *choice as it was.
  SourceChoice work;
  // Stays 0 unless OK is pressed, and 0 tells the caller to do nothing.
  UINT command = 0;
};

DialogState* StateOf(HWND dialog) { return frame::DialogState<DialogState>(dialog); }

// The class and type buttons are for "&File Rules" only; "&Privileged" only for an
// administrator.
void EnableClassAndType(HWND dialog, const DialogState& s) {
  bool fileRules = s.work.source == 0;
  for (int i = 0; i < 2; ++i) {
    HWND c = GetDlgItem(dialog, s.ids->rulesClass[i]);
    HWND t = GetDlgItem(dialog, s.ids->type[i]);
    // Only the buttons are cleared; work.type keeps its value, and going back to source 0 checks
    // the earlier type again.
    if (!fileRules) {
      CheckDlgButton(dialog, s.ids->rulesClass[i], BST_UNCHECKED);
      CheckDlgButton(dialog, s.ids->type[i], BST_UNCHECKED);
    }
    EnableWindow(c, fileRules && (i == 1 || S().administrator));
    EnableWindow(t, fileRules);
  }
  if (fileRules) {
    int cls = S().administrator ? s.work.rulesClass : 1;
    CheckRadioButton(dialog, s.ids->rulesClass[0], s.ids->rulesClass[1], s.ids->rulesClass[cls]);
    CheckRadioButton(dialog, s.ids->type[0], s.ids->type[1], s.ids->type[s.work.type]);
  }
}

// Called back by the help code with the DialogIds table as user. Ids outside the three groups,
// such as OK and Cancel, get the context of the dialog as a whole.
UINT ControlContext(int id, void* user) {
  const DialogIds* ids = static_cast<const DialogIds*>(user);
  for (int i = 0; i < 3; ++i)
    if (id == ids->source[i]) return ids->sourceContext;
  for (int i = 0; i < 2; ++i) {
    if (id == ids->rulesClass[i]) return HC_CLASS;
    if (id == ids->type[i]) return HC_TYPE;
  }
  return ids->generalContext;
}

INT_PTR SourceDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* s = reinterpret_cast<DialogState*>(lParam);
      frame::KeepDialogState(dialog, lParam);
      s->work = *s->choice;
      CheckRadioButton(dialog, s->ids->source[0], s->ids->source[2],
                       s->ids->source[s->work.source]);
      EnableClassAndType(dialog, *s);
      frame::SubclassHelpButton(dialog);
      return TRUE;
    }
    case frame::kHelpRequest: {
      DialogState* s = StateOf(dialog);
      frame::DialogHelpRequest(dialog, wParam, lParam, s->ids->generalContext, ControlContext,
                               const_cast<DialogIds*>(s->ids));
      return TRUE;
    }
    case WM_COMMAND: {
      DialogState* s = StateOf(dialog);
      int id = LOWORD(wParam);
      for (int i = 0; i < 3; ++i) {
        if (id == s->ids->source[i]) {
          s->work.source = i;
          EnableClassAndType(dialog, *s);
          return TRUE;
        }
      }
      for (int i = 0; i < 2; ++i) {
        if (id == s->ids->rulesClass[i]) s->work.rulesClass = i;
        if (id == s->ids->type[i]) s->work.type = i;
      }
      if (id == IDOK) {
        *s->choice = s->work;
        const SourceChoice& c = s->work;
        s->command = c.source == 1   ? s->ids->transactionCommand
                     : c.source == 2 ? s->ids->remoteCommand
                                     : s->ids->fileRulesCommand[c.rulesClass][c.type];
        EndDialog(dialog, 1);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
      } else if (id == IDC_HELP_BUTTON) {
        frame::HelpButtonPressed(dialog);
      }
      return TRUE;
    }
  }
  return FALSE;
}

// Gives 0 both on Cancel and when the dialog cannot be created, since DialogBoxParamA then returns
// something other than 1. The procedure is picked by comparing addresses, so ids has to point at
// kOpenIds or kSaveIds itself, not at a copy.
UINT RunSourceDialog(HWND window, const char* templateName, const DialogIds* ids,
                     SourceChoice* choice) {
  DialogState s{ids, choice, *choice, 0};
  if (DialogBoxParamA(frame::G().instance, templateName, window,
                      ids == &kOpenIds ? OPENRULESDLGPROC : SAVERULESDLGPROC,
                      reinterpret_cast<LPARAM>(&s)) != 1)
    return 0;
  return s.command;
}

bool KernelAbsent(HWND window) {
  if (KsvPresent()) return false;
  frame::ReportStatus(frame::G().instance, window,
                      frame::MakeStatus(IDS_KERNEL_ABSENT, frame::kSevWarning), 0, frame::kArgNone,
                      MB_OK, nullptr);
  return true;
}

}  // namespace

int ChooseRuleFile(HWND window, char* path, const char* filter, bool mustExist,
                   const char* defaultExtension) {
  frame::ChooseFileOptions o;
  o.filter = filter;
  o.title = "File Selection";
  o.mustExist = mustExist;
  o.defaultExtension = defaultExtension;
  o.secureStart = true;
  o.fileMode = true;
  o.checkName = CheckChosenName;
  path[0] = '\0';
  return frame::ChooseFile(window, path, o);
}

void ReadRuleFile(HWND window, const char* path) {
  frame::Globals& g = frame::G();
  if (!frame::StatusOk(frame::InsertTextFile(window, g.editWindow, path))) return;
  lstrcpynA(S().currentFile, path, sizeof S().currentFile);
  frame::SetProgramTitle(0, path);
}

bool WriteRuleFile(HWND window, const char* path) {
  frame::StatusCode c = frame::WriteEditText(window, frame::G().editWindow, path);
  if (!frame::StatusOk(c)) return false;
  lstrcpynA(S().currentFile, path, sizeof S().currentFile);
  frame::SetProgramTitle(0, path);
  return true;
}

void SaveRulesAs(HWND window) {
  if (KernelAbsent(window)) return;
  char path[260];
  if (!ChooseRuleFile(window, path, "*.rul", false)) return;
  std::string name = frame::NameOfPath(path);
  if (name.find('.') == std::string::npos) lstrcatA(path, ".rul");
  WriteRuleFile(window, path);
}

void OpenRules(HWND window) {
  UINT command = RunSourceDialog(window, "OpenRule", &kOpenIds, &S().openChoice);
  if (command) RuleSourceCommand(window, command);
}

void SaveRules(HWND window) {
  UINT command = RunSourceDialog(window, "SaveRule", &kSaveIds, &S().saveChoice);
  if (command) RuleSourceCommand(window, command);
}

bool RuleSourceCommand(HWND window, UINT command) {
  switch (command) {
    case CMD_READ_TRANSACTION: {
      char path[260];
      if (ChooseRuleFile(window, path, "*.rul", true, ".rul")) ReadRuleFile(window, path);
      return true;
    }
    case CMD_WRITE_TRANSACTION:
      if (S().currentFile[0])
        WriteRuleFile(window, S().currentFile);
      else
        SaveRulesAs(window);
      return true;
    case CMD_GET_REMOTE: {
      char path[260];
      if (ChooseRuleFile(window, path, "*.rcr", true, ".RCR") && ReadRemoteRules(window, path))
        frame::SetProgramTitle(0, path);
      return true;
    }
    case CMD_PUT_REMOTE:
    case CMD_GET_PRIV_NEW:
    case CMD_GET_USER_NEW:
    case CMD_GET_PRIV_EXISTING:
    case CMD_GET_USER_EXISTING:
    case CMD_PUT_PRIV_NEW:
    case CMD_PUT_USER_NEW:
    case CMD_PUT_PRIV_EXISTING:
    case CMD_PUT_USER_EXISTING:
      RunRulesCommand(window, command);
      return true;
  }
  return false;
}

}  // namespace rlm

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    OPENRULESDLGPROC(HWND d, UINT m, WPARAM w, LPARAM l) {
  return rlm::SourceDialog(d, m, w, l);
}
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    SAVERULESDLGPROC(HWND d, UINT m, WPARAM w, LPARAM l) {
  return rlm::SourceDialog(d, m, w, l);
}
