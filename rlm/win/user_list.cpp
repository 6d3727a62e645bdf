// "User List Selection" / "Rule Owner List Selection" (dialog 1004): roster names, or the
// names of a user-list file (".sdl"), chosen for the users or owners field of Build Rule
// Line or the selection of the edit box; user-list files are read and written here.
#include <cstring>
#include <string>
#include <vector>

#include "chooser_lists.h"
#include "choosers.h"
#include "dialog_ids.h"
#include "dialog_items.h"
#include "edit_file.h"
#include "file_dialog.h"
#include "file_replace.h"
#include "frame.h"
#include "path_utils.h"
#include "resource.h"
#include "rlm_dialogs.h"
#include "rlm_state.h"

namespace rlm {
namespace {

// The dialog's state, in its user data.
struct UsersDialog {
  bool owners = false;
  // Decides the help context: the same list has different help when opened from Build Rule Line.
  bool fromBuild = false;
  // Read at the start to highlight the names already there, and written by Accept.
  ChooserTarget target;
  char listFile[260] = "";  // the user-list file whose names the list shows ("": the roster)
};

UsersDialog* StateOf(HWND dialog) { return frame::DialogState<UsersDialog>(dialog); }

HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_USER_LIST); }

std::vector<std::string> Items(HWND list, bool selectedOnly) {
  std::vector<std::string> items;
  std::vector<int> indexes;
  int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  if (count <= 0) return items;
  if (selectedOnly) {
    indexes.resize(std::size_t(count));
    int n =
        int(SendMessageA(list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(indexes.data())));
    indexes.resize(n > 0 ? std::size_t(n) : 0);
  } else {
    for (int i = 0; i < count; ++i) indexes.push_back(i);
  }
  for (int i : indexes) {
    int len = int(SendMessageA(list, LB_GETTEXTLEN, i, 0));
    if (len < 0) continue;
    std::string text(std::size_t(len) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(std::strlen(text.c_str()));
    items.push_back(text);
  }
  return items;
}

void SelectNamed(HWND list, const std::string& name) {
  int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[128] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) >= LRESULT(sizeof text)) continue;
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    if (lstrcmpiA(ItemName(text).c_str(), name.c_str()) == 0)
      SendMessageA(list, LB_SETSEL, TRUE, i);
  }
}

void FillFromRoster(HWND dialog, UsersDialog& d) {
  HWND list = List(dialog);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // An empty listFile marks the list as coming from the roster, which Accept passes on to
  // SelectionText.
  d.listFile[0] = '\0';
  for (const std::string& item :
       RosterListItems(RosterInOrder(), d.owners ? ListMode::kOwners : ListMode::kUsers)) {
    LRESULT r = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // Filling stops at the first failed insertion, with one message; the items already added stay
    // in the list.
    if (r == LB_ERR || r == LB_ERRSPACE) {
      ShowMessage(dialog, IDS_CANNOT_INSERT_LIST);
      break;
    }
  }
  if (d.owners && !S().currentPid.empty()) SelectNamed(list, S().currentPid);
}

void GetSdl(HWND dialog) {
  char path[260] = "";
  frame::ChooseFileOptions o;
  o.filter = "*.sdl";
  o.mustExist = true;
  o.defaultExtension = ".sdl";
  o.secureStart = true;
  o.checkName = CheckChosenName;
  if (!frame::ChooseFile(dialog, path, o)) return;
  std::string bytes;
  if (!frame::ReadWholeFile(path, &bytes)) {
    ShowMessage(dialog, IDS_CANNOT_OPEN, nullptr, MB_OK, 3);
    return;
  }
  HWND list = List(dialog);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  UsersDialog* d = StateOf(dialog);
  lstrcpynA(d->listFile, path, sizeof d->listFile);
  for (const std::string& line : SdlFileLines(bytes)) {
    LRESULT r = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (r == LB_ERR || r == LB_ERRSPACE) {
      ShowMessage(dialog, IDS_CANNOT_INSERT_LIST);
      break;
    }
  }
}

void SaveSdl(HWND dialog) {
  char path[260] = "";
  frame::ChooseFileOptions o;
  o.filter = "*.sdl";
  o.secureStart = true;
  o.checkName = CheckChosenName;
  if (!frame::ChooseFile(dialog, path, o)) return;
  if (frame::NameOfPath(path).find('.') == std::string::npos) {
    if (std::strlen(path) + 4 >= sizeof path) return;
    lstrcatA(path, ".sdl");
  }
  int only =
      ShowMessage(dialog, IDS_SAVE_HIGHLIGHTED, nullptr, MB_YESNOCANCEL | MB_ICONQUESTION, 1);
  if (only == IDCANCEL) return;
  bool append = false;
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    int replace =
        ShowMessage(dialog, IDS_REPLACE_QUESTION, nullptr, MB_YESNOCANCEL | MB_ICONQUESTION, 1);
    if (replace == IDCANCEL) return;
    append = replace == IDNO;
  }
  SdlText text = SdlFileText(Items(List(dialog), only == IDYES));
  // The file gets its whole new content (the old text first when appending) through its
  // temporary: a failure or a kill leaves the old file as it was.
  std::string content;
  if (append && frame::ReadDataFile(path, &content) != frame::ReadResult::kRead) {
    ShowMessage(dialog, IDS_CANNOT_OPEN, nullptr, MB_OK, 3);
    return;
  }
  content.append(text.bytes.begin(), text.bytes.end());
  frame::WriteResult written = frame::ReplaceFileWhole(path, content);
  if (written == frame::WriteResult::kRefused || written == frame::WriteResult::kCannotCreate) {
    ShowMessage(dialog, IDS_CANNOT_OPEN, nullptr, MB_OK, 3);
    return;
  }
  bool ok = written == frame::WriteResult::kOk;
  if (text.truncated) ShowMessage(dialog, kMsgSdlListTruncated);
  if (!ok) ShowMessage(dialog, IDS_WRITE_ERROR, nullptr, MB_OK, 3);
}

// Builds the text from the highlighted items and puts it into the target before closing. Cancel
// skips this, so the target text stays as it was.
void Accept(HWND dialog) {
  UsersDialog* d = StateOf(dialog);
  Selection s = SelectionText(Items(List(dialog), true), d->listFile);
  if (s.truncated) ShowMessage(dialog, IDS_SELECTION_TRUNCATED);
  PutChooserText(d->target, s.text);
  EndDialog(dialog, 1);
}

// The control id is ignored: the context depends on the dialog's mode, which is why the help
// handler can also call this with id 0 for the general context.
UINT UsersContext(int, void* user) {
  const UsersDialog* d = static_cast<const UsersDialog*>(user);
  if (d->fromBuild) return d->owners ? HC_OWNERS_FROM_BUILD : HC_USERS_FROM_BUILD;
  return d->owners ? IDM_OWNERS_LIST : IDM_USERS_LIST;
}

void ShowList(bool owners) {
  UsersDialog d;
  d.owners = owners;
  d.fromBuild = BuildRuleDialog() != nullptr;
  // The target is taken before the dialog opens, because WM_INITDIALOG already reads its text.
  d.target = TargetOf(owners ? IDC_BUILD_OWNERS : IDC_BUILD_USERS, 256);
  DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_USER_LIST), DialogOwner(),
                  VALIDUSERSDLGPROC, reinterpret_cast<LPARAM>(&d));
  // Called however the dialog ended, Cancel included.
  ChooserEnded(d.target);
}

}  // namespace

void ShowOwnersList(HWND) { ShowList(true); }
void ShowUsersList(HWND) { ShowList(false); }

}  // namespace rlm

FRAME_PROC INT_PTR CALLBACK VALIDUSERSDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  using namespace rlm;
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(dialog, lParam);
      auto* d = reinterpret_cast<UsersDialog*>(lParam);
      char caption[64];
      SetWindowTextA(dialog, frame::LoadText(d->owners ? IDS_OWNERS_CAPTION : IDS_USERS_CAPTION,
                                             caption, sizeof caption));
      // Tab stops at 12 and 16 average character widths (4 dialog units each).
      int stops[2] = {12 * 4, 16 * 4};
      SendMessageA(List(dialog), LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
      FillFromRoster(dialog, *d);
      for (const std::string& name : NamesInText(d->target.text)) SelectNamed(List(dialog), name);
      frame::SubclassHelpButton(dialog);
      return TRUE;
    }
    case frame::kHelpRequest: {
      UsersDialog* d = StateOf(dialog);
      frame::DialogHelpRequest(dialog, wParam, lParam, UsersContext(0, d), UsersContext, d);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Accept(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_GET_SDL:
          GetSdl(dialog);
          return TRUE;
        case IDC_SAVE_SDL:
          SaveSdl(dialog);
          return TRUE;
        case IDC_RESTORE_LIST:
          FillFromRoster(dialog, *StateOf(dialog));
          return TRUE;
      }
      return frame::StandardButton(dialog, LOWORD(wParam), IDC_HELP_BUTTON);
  }
  return FALSE;
}
