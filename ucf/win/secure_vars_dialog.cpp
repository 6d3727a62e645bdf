// The secure variable editor: a user's variables, live in the kernel, through the core's
// SecureVarEditor over ksv.dll. Values are shown only in the value field of this dialog.
#include "ucf_app.h"  // first: it keeps Win32 macros off the core's names

#include <vector>
#include "ucf_bytes.h"

#include "dialog_items.h"
#include "edit_file.h"
#include "file_dialog.h"
#include "frame.h"
#include "resource.h"
#include "ucf_secure_vars.h"
#include "var_value_file.h"

FRAME_PROC INT_PTR CALLBACK EDITSECUREVARDLGPROC(HWND, UINT, WPARAM, LPARAM);

namespace ucf {

namespace {

// State of one dialog run, held on the stack of EditSecureVariables. `names` mirrors the combo box
// list and must change together with it; `lastShown` is the name whose value was last asked for.
struct VarDialog {
  SecureVarEditor editor{A().vars};
  std::vector<std::string> names;
  std::string lastShown;
};

VarDialog* VarsOf(HWND d) { return frame::DialogState<VarDialog>(d); }

// The characters are overwritten before clear(), which by itself would leave them in the string's
// buffer.
void Wipe(std::string& s) {
  if (!s.empty()) SecureZeroMemory(&s[0], s.size());
  s.clear();
}

const int kBoxes[4][2] = {{IDC_VAR_USER_READ, kPermUserRead},
                          {IDC_VAR_MANAGER_READ, kPermManagerRead},
                          {IDC_VAR_USER_WRITE, kPermUserWrite},
                          {IDC_VAR_MANAGER_WRITE, kPermManagerWrite}};

// Disabled boxes are skipped, so a manager write box that was ticked and disabled at start keeps
// its tick whatever permission a variable has.
void ShowPermission(HWND d, uint8_t p) {
  for (const auto& b : kBoxes) {
    HWND box = GetDlgItem(d, b[0]);
    if (IsWindowEnabled(box)) CheckDlgButton(d, b[0], (p & b[1]) ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Disabled boxes count here, unlike in ShowPermission, so a forced manager write bit reaches the
// variables that Add stores.
uint8_t BoxesPermission(HWND d) {
  uint8_t p = 0;
  for (const auto& b : kBoxes) {
    if (IsDlgButtonChecked(d, b[0]) == BST_CHECKED) p = static_cast<uint8_t>(p | b[1]);
  }
  return p;
}

void EnableAdd(HWND d) {
  bool on = GetWindowTextLengthA(GetDlgItem(d, IDC_VAR_NAME)) > 0 &&
            GetWindowTextLengthA(GetDlgItem(d, IDC_VAR_VALUE)) > 0;
  EnableWindow(GetDlgItem(d, IDC_VAR_ADD), on);
}

// Loads a variable into the fields unless it was the last one asked for. That test keeps a
// selection followed by a loss of focus from reading the same name twice and overwriting a value
// being typed.
void Show(HWND d, VarDialog& v, const std::string& name, bool fromList) {
  if (name == v.lastShown) return;
  // Recorded before the read, so a name that failed is not tried again on the next loss of focus.
  v.lastShown = name;
  std::string value;
  uint8_t permission = 0;
  VarOutcome o = v.editor.Show(name, fromList, value, permission);
  if (!o.ok()) SayText(d, o.Text());
  SetItemText(d, IDC_VAR_VALUE, value);
  Wipe(value);
  ShowPermission(d, permission);
  EnableAdd(d);
}

std::string ComboText(HWND d) { return ItemText(d, IDC_VAR_NAME); }

void Note(HWND d, const std::string& name) {
  if (NeedsLogonNote(name))
    MessageBoxA(d, MessageText(Msg::VarLogonNote), "Please Note", MB_OK | MB_ICONINFORMATION);
}

// Stores the value under the normalized name. A refusal leaves the fields as typed and puts the
// focus on the value if that was blank, otherwise on the name.
void Add(HWND d, VarDialog& v) {
  std::string name = NormalizeVarName(ComboText(d));
  std::string value = ItemText(d, IDC_VAR_VALUE);
  bool isNew = false;
  VarOutcome o = v.editor.Add(name, value, BoxesPermission(d), v.names, isNew);
  Wipe(value);
  if (!o.ok()) {
    SayText(d, o.Text());
    SetFocus(GetDlgItem(d, o.msg == Msg::VarValueBlank ? IDC_VAR_VALUE : IDC_VAR_NAME));
    return;
  }
  // An existing variable that was overwritten is already in both lists, and a second entry would
  // show it twice.
  if (isNew) {
    v.names.push_back(name);
    SendDlgItemMessageA(d, IDC_VAR_NAME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SetItemText(d, IDC_VAR_NAME, "");
  SetItemText(d, IDC_VAR_VALUE, "");
  // Forgotten so that entering the same name again reads its value afresh instead of stopping at
  // the test in Show.
  v.lastShown.clear();
  SetFocus(GetDlgItem(d, IDC_VAR_NAME));
  EnableWindow(GetDlgItem(d, IDC_VAR_ADD), FALSE);
  Note(d, name);
}

void Remove(HWND d, VarDialog& v) {
  std::string name = NormalizeVarName(ComboText(d));
  VarOutcome o = v.editor.Remove(name, v.names);
  if (!o.ok()) {
    SayText(d, o.Text());
    SetFocus(GetDlgItem(d, IDC_VAR_NAME));
    return;
  }
  for (size_t i = 0; i < v.names.size(); ++i) {
    if (v.names[i] == name) v.names.erase(v.names.begin() + static_cast<long>(i));
  }
  // Starting at -1 searches the whole list from its first item; CB_ERR means the name is not there
  // and nothing is deleted.
  LRESULT at = SendDlgItemMessageA(d, IDC_VAR_NAME, CB_FINDSTRINGEXACT, WPARAM(-1),
                                   reinterpret_cast<LPARAM>(name.c_str()));
  if (at != CB_ERR) SendDlgItemMessageA(d, IDC_VAR_NAME, CB_DELETESTRING, at, 0);
  SetItemText(d, IDC_VAR_NAME, "");
  SetItemText(d, IDC_VAR_VALUE, "");
  v.lastShown.clear();
  ShowPermission(d, 0x66);
  EnableAdd(d);
  Note(d, name);
}

// The value from a file: every byte of a disk file of less than 2048 bytes, or a message.
void LoadFile(HWND d) {
  char path[260] = "";
  frame::ChooseFileOptions o;
  o.title = "Select File Containing Value";
  o.filter = "*.*";
  o.mustExist = true;
  o.keepDirectory = true;
  if (!frame::ChooseFile(d, path, o)) return;
  Msg refused = LoadVarValueFile(path, GetDlgItem(d, IDC_VAR_VALUE));
  if (refused != Msg::None) {
    Say(d, refused);
    return;
  }
  EnableAdd(d);
}

}  // namespace

// The editor is opened before the dialog and closed after it; when opening fails neither the
// dialog nor Close runs. `v` outlives the modal dialog, so the pointer passed to it stays valid
// throughout.
void EditSecureVariables(HWND owner, const Slot& user) {
  App& a = A();
  VarDialog v;
  VarOutcome o = v.editor.Open(user.user(), a.info.SessionSlot(), a.info.PrivilegeClass());
  if (!o.ok()) {
    SayText(owner, o.Text());
    return;
  }
  RunModal(owner, "EDIT_SECURE_VARS", EDITSECUREVARDLGPROC, reinterpret_cast<LPARAM>(&v));
  v.editor.Close();
}

}  // namespace ucf

using namespace ucf;

FRAME_PROC INT_PTR CALLBACK EDITSECUREVARDLGPROC(HWND d, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(d, lParam);
      auto* v = reinterpret_cast<VarDialog*>(lParam);
      CenterOnScreen(d);
      SetWindowTextA(d, "Edit Secure Variables");
      SendDlgItemMessageA(d, IDC_VAR_NAME, CB_LIMITTEXT, kVarNameMax, 0);
      SendDlgItemMessageA(d, IDC_VAR_VALUE, EM_LIMITTEXT, kVarValueMax, 0);
      VarOutcome o = v->editor.ListNames(v->names);
      if (!o.ok()) {
        SayText(d, o.Text());
        EndDialog(d, 0);
        return TRUE;
      }
      for (const std::string& n : v->names)
        SendDlgItemMessageA(d, IDC_VAR_NAME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
      ShowPermission(d, v->editor.DefaultPermission());
      if (v->editor.ManagerWriteForced()) {
        CheckDlgButton(d, IDC_VAR_MANAGER_WRITE, BST_CHECKED);
        EnableWindow(GetDlgItem(d, IDC_VAR_MANAGER_WRITE), FALSE);
      }
      EnableWindow(GetDlgItem(d, IDC_VAR_ADD), FALSE);
      SetFocus(GetDlgItem(d, IDC_VAR_NAME));
      return FALSE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(d, wParam, lParam, HC_SECURE_VARS,
                               [](int, void*) -> UINT { return HC_SECURE_VARS; });
      return TRUE;
    case WM_COMMAND: {
      VarDialog* v = VarsOf(d);
      if (!v) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_VAR_NAME:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            LRESULT i = SendDlgItemMessageA(d, IDC_VAR_NAME, CB_GETCURSEL, 0, 0);
            if (i != CB_ERR) {
              char name[32] = "";
              if (SendDlgItemMessageA(d, IDC_VAR_NAME, CB_GETLBTEXTLEN, i, 0) < 31)
                SendDlgItemMessageA(d, IDC_VAR_NAME, CB_GETLBTEXT, i,
                                    reinterpret_cast<LPARAM>(name));
              Show(d, *v, name, true);
            }
          } else if (HIWORD(wParam) == CBN_KILLFOCUS) {
            std::string name = NormalizeVarName(ComboText(d));
            HWND focus = GetFocus();
            if (!name.empty() && focus && GetParent(focus) == d &&
                GetDlgCtrlID(focus) != IDC_VAR_EXIT && GetDlgCtrlID(focus) != IDCANCEL) {
              SetItemText(d, IDC_VAR_NAME, name);
              Show(d, *v, name, false);
            }
          } else if (HIWORD(wParam) == CBN_SETFOCUS) {
            SendDlgItemMessageA(d, IDC_VAR_NAME, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
          } else if (HIWORD(wParam) == CBN_EDITCHANGE) {
            EnableAdd(d);
          }
          return TRUE;
        case IDC_VAR_VALUE:
          if (HIWORD(wParam) == EN_CHANGE) EnableAdd(d);
          return TRUE;
        case IDC_VAR_ADD:
          Add(d, *v);
          return TRUE;
        case IDC_VAR_REMOVE:
          Remove(d, *v);
          return TRUE;
        case IDC_VAR_FILE:
          LoadFile(d);
          return TRUE;
        case IDC_VAR_EXIT:
        case IDCANCEL:
          EndDialog(d, 0);
          return TRUE;
        case IDC_VAR_HELP:
          PostMessageA(d, frame::kHelpRequest, reinterpret_cast<WPARAM>(GetFocus()), 0);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
