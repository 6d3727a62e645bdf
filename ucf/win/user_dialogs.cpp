// The user list (the main window's client area), the user editor, the password verification and
// the search for a user. The decisions are the core's (user_editor_model.h); these procedures move
// text between the controls and the core.
#include "ucf_app.h"  // first: it keeps Win32 macros off the core's names

#include <cstdio>
#include <vector>
#include "ucf_bytes.h"

#include "dialog_items.h"
#include "frame.h"
#include "resource.h"
#include "ucf_tokens.h"
#include "user_editor_model.h"

// Declared at global scope because code inside the namespace passes three of these procedures to
// RunModal before their definitions at the end.
FRAME_PROC INT_PTR CALLBACK USERDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK EDITUSERDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK VERIFYPASSWORDDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK SEARCHUSERDLGPROC(HWND, UINT, WPARAM, LPARAM);

namespace ucf {

namespace {

// Private message the editor posts to itself when the password field loses focus. Posting lets the
// focus change finish first, so the handler can see with GetFocus where the focus went.
constexpr UINT kCheckPassword = WM_APP + 1;

HWND ListBox() { return GetDlgItem(A().userList, IDC_USERS); }

std::string LineAt(HWND list, int i) { return frame::ListBoxLine(list, i); }

// Finds a slot's line by parsing the slot number back out of each line's text, so it works
// whatever order the lines are in. Returns -1 when the slot has no line in the list shown.
int IndexOfSlot(HWND list, int slot) {
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    if (SlotOfLine(LineAt(list, i)) == slot) return i;
  }
  return -1;
}

// After a line left the list: the same position, or the last line.
void SelectNear(HWND list, int index) {
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  if (n <= 0) return;
  // Removing index 4 of five lines leaves n = 4, so index 3 is selected; removing index 1 selects
  // the line that moved up into index 1.
  SendMessageA(list, LB_SETCURSEL, index < n ? index : n - 1, 0);
}

// Lets StoreSlot put questions and refusals to the user without knowing about windows. The boxes
// belong to the given dialog, and anything but OK counts as declining a move.
struct Notices : StoreNotices {
  HWND owner;
  explicit Notices(HWND o) : owner(o) {}
  bool ConfirmMove(bool toEnabled) override {
    return Say(owner, toEnabled ? Msg::MoveToEnabled : Msg::MoveToDisabled,
               MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
  }
  void Refuse(Msg m) override { Say(owner, m); }
};

void ShowCounts() {
  HWND counts = GetDlgItem(A().userList, IDC_COUNTS);
  // The counts appear only when the trace path is a word IsCountsWord accepts; otherwise the field
  // is blanked.
  if (IsCountsWord(frame::G().tracePath)) {
    SetWindowTextA(counts, CountsText(A().image).c_str());
  } else {
    SetWindowTextA(counts, "");
  }
}

void FillList(int list) {
  App& a = A();
  HWND box = ListBox();
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SendMessageA(box, WM_SETREDRAW, FALSE, 0);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (int slot : SlotsOfList(a.image, list)) {
    std::string line = ListLineText(a.image, slot);
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  SendMessageA(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
  SetCursor(old);
  char heading[64] = "";
  GetDlgItemTextA(a.userList, IDC_HEADING, heading, sizeof heading);
  if (std::string(heading) != ListHeading(list))
    SetDlgItemTextA(a.userList, IDC_HEADING, ListHeading(list));
  CheckRadioButton(a.userList, IDC_LIST_ENABLED, IDC_LIST_GUEST, list);
  SendMessageA(box, LB_SETCURSEL, 0, 0);
  const bool editable = list != kListOfficer && list != kListGuest;
  EnableWindow(GetDlgItem(a.userList, IDC_ADD), editable);
  EnableWindow(GetDlgItem(a.userList, IDC_REMOVE), editable);
  ShowCounts();
}

// The user editor's state.
struct Editor {
  // The list the user belonged to when the editor opened; the guest list skips the identity and
  // token checks.
  int list = 0;
  // Slot being edited, or -1 for a new user until StoreSlot has given it one.
  int selected = -1;
  bool adding = false;
  // Set when the token check lets the editor open with any result but Current; EditChanged takes
  // it into account.
  bool tokenNotCurrent = false;
  // True while OK or Cancel is being handled. Their message boxes take the focus from the password
  // field, which would otherwise start another password check. Each path that keeps the editor
  // open must reset it.
  bool closing = false;
  // True while the verification dialog is up, for the same reason: opening it moves the focus.
  bool checking = false;
  // unedited is the baseline for detecting changes; working receives the contents of the controls.
  Slot unedited, working;
};

Editor* EditorOf(HWND dialog) { return frame::DialogState<Editor>(dialog); }

// The result holds the password in clear text, so callers wipe f.password as soon as they have
// passed the fields on.
UserFields ReadFields(HWND dialog) {
  UserFields f;
  f.pid = ItemText(dialog, IDC_PID);
  f.sid = ItemText(dialog, IDC_SID);
  f.uuid = ItemText(dialog, IDC_UUID);
  f.password = ItemText(dialog, IDC_PASSWORD);
  f.logon = IsDlgButtonChecked(dialog, IDC_ENABLE_LOGON) == BST_CHECKED;
  f.sidRequired = IsDlgButtonChecked(dialog, IDC_SID_REQUIRED) == BST_CHECKED;
  f.projectRequired = IsDlgButtonChecked(dialog, IDC_PROJECT_REQUIRED) == BST_CHECKED;
  f.admin = IsDlgButtonChecked(dialog, IDC_ADMIN) == BST_CHECKED;
  return f;
}

// clear() alone would leave the characters in the buffer, and an ordinary memset could be
// optimized away. It covers this one string, so every copy needs its own call.
void Wipe(std::string& s) {
  if (!s.empty()) SecureZeroMemory(&s[0], s.size());
  s.clear();
}

struct VerifyState {
  std::string password;
};

// The password check; true when it passes.
bool CheckPassword(HWND dialog, Editor& ed) {
  HWND field = GetDlgItem(dialog, IDC_PASSWORD);
  if (!SendMessageA(field, EM_GETMODIFY, 0, 0)) return true;
  std::string text = TrimTrailingSpaces(ItemText(dialog, IDC_PASSWORD));
  if (text.empty()) return true;
  RuleResult r = CheckDefaultPassword(text, A().image.PasswordLength());
  if (!r.ok()) {
    std::string message =
        r.msg == Msg::PasswordTooShort ? FormatPasswordTooShort(r.number) : MessageText(r.msg);
    Wipe(text);
    SayText(dialog, message);
    FocusItem(dialog, IDC_PASSWORD);
    return false;
  }
  ed.checking = true;
  VerifyState v;
  v.password = text;
  INT_PTR ok =
      RunModal(dialog, "VERIFY_PASSWORD", VERIFYPASSWORDDLGPROC, reinterpret_cast<LPARAM>(&v));
  ed.checking = false;
  SetDlgItemTextA(dialog, IDC_PASSWORD, ok == 1 ? text.c_str() : "");
  SendMessageA(field, EM_SETMODIFY, FALSE, 0);
  Wipe(text);
  Wipe(v.password);
  if (ok != 1) FocusItem(dialog, IDC_PASSWORD);
  return ok == 1;
}

// Puts a stored slot's line where it belongs on the list shown.
void UpdateListAfterStore(const StoreOutcome& out, int oldSlot) {
  App& a = A();
  HWND box = ListBox();
  std::string line = ListLineText(a.image, out.slot);
  if (out.line == LineChange::Added) {
    int i = static_cast<int>(
        SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
    SendMessageA(box, LB_SETCURSEL, i, 0);
  } else if (out.line == LineChange::Replaced) {
    int i = IndexOfSlot(box, oldSlot);
    if (i >= 0) {
      SendMessageA(box, LB_DELETESTRING, i, 0);
      SendMessageA(box, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(line.c_str()));
      SendMessageA(box, LB_SETCURSEL, i, 0);
    }
  } else if (out.line == LineChange::Removed) {
    int i = IndexOfSlot(box, oldSlot);
    if (i >= 0) {
      SendMessageA(box, LB_DELETESTRING, i, 0);
      SelectNear(box, i);
    }
  }
  ShowCounts();
}

void EditorOk(HWND dialog, Editor& ed) {
  App& a = A();
  ed.closing = true;
  if (!CheckPassword(dialog, ed)) {
    ed.closing = false;
    return;
  }
  UserFields f = ReadFields(dialog);
  ReadUserFields(ed.working, f, ed.list);
  Wipe(f.password);
  const bool changed = EditChanged(ed.unedited, ed.working, ed.tokenNotCurrent);
  if ((ed.selected < 0 || IdentityChanged(ed.unedited, ed.working)) && ed.list != kListGuest) {
    uint32_t uuid = 0;
    RuleResult r = CheckUserEdit(
        a.image, ed.working, ed.unedited, f, ed.selected, &a.archive,
        [dialog] {
          return Say(dialog, Msg::ArchiveReplaceQuestion, MB_YESNO | MB_ICONHAND) == IDYES;
        },
        uuid);
    if (!r.ok()) {
      Say(dialog, r.msg);
      FocusItem(dialog, ControlOfField(static_cast<int>(r.field)));
      ed.closing = false;
      return;
    }
    ed.working.SetUuid(uuid);
  }
  Notices notices(dialog);
  const int oldSlot = ed.selected;
  StoreOutcome out =
      StoreSlot(a.image, a.currentList, ed.selected, ed.unedited, ed.working, notices);
  if (!out.stored) {
    ed.closing = false;
    return;
  }
  if (changed) a.image.changed = true;
  UpdateListAfterStore(out, oldSlot);
  // The slot is stored: a retry stores it in place.
  ed.selected = out.slot;
  ed.unedited = a.image.slots[out.slot];
  ed.working = ed.unedited;
  if (TokenProgrammingNeeded(a.image, a.image.slots[out.slot], ed.list == kListGuest)) {
    uint16_t status = ProgramToken(a.image.slots[out.slot], a.tokens, Prompts(dialog));
    if (status != 0) {
      ed.closing = false;
      return;
    }
    if (out.slot == kOfficerSlot) a.image.officerTokenProgrammed = true;
  }
  EndDialog(dialog, 1);
}

void EditorCancel(HWND dialog, Editor& ed) {
  ed.closing = true;
  // The controls are read into a copy, so that ed.working is untouched if the user decides to stay
  // in the editor.
  Slot probe = ed.working;
  UserFields f = ReadFields(dialog);
  ReadUserFields(probe, f, ed.list);
  Wipe(f.password);
  if (EditChanged(ed.unedited, probe, ed.tokenNotCurrent) && !LoseChanges(dialog, MB_YESNO)) {
    ed.closing = false;
    return;
  }
  EndDialog(dialog, 0);
}

void InitEditor(HWND dialog, Editor& ed) {
  App& a = A();
  SetWindowTextA(dialog, ed.adding ? "New User Parameters" : "Edit User Parameters");
  SendDlgItemMessageA(dialog, IDC_PID, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessageA(dialog, IDC_SID, EM_LIMITTEXT, 16, 0);
  SendDlgItemMessageA(dialog, IDC_UUID, EM_LIMITTEXT, 9, 0);
  SendDlgItemMessageA(dialog, IDC_PASSWORD, EM_LIMITTEXT, 10, 0);
  ed.working = ed.unedited;
  UserFields f = FieldsOfSlot(ed.unedited);
  SetItemText(dialog, IDC_PID, f.pid);
  SetItemText(dialog, IDC_SID, f.sid);
  SetItemText(dialog, IDC_UUID, f.uuid);
  SetItemText(dialog, IDC_PASSWORD, f.password);
  Wipe(f.password);
  SendDlgItemMessageA(dialog, IDC_PASSWORD, EM_SETMODIFY, FALSE, 0);
  CheckDlgButton(dialog, IDC_ENABLE_LOGON, f.logon ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_SID_REQUIRED, f.sidRequired ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_PROJECT_REQUIRED, f.projectRequired ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ADMIN, f.admin ? BST_CHECKED : BST_UNCHECKED);
  FilterNumeric(dialog, IDC_UUID);
  FilterPassword(dialog, IDC_PASSWORD);

  EditorEnabling e = EditorEnables(a.image, ed.list, ed.unedited, a.info.SessionSlot());
  if (!e.logon) EnableWindow(GetDlgItem(dialog, IDC_ENABLE_LOGON), FALSE);
  if (!e.flags) {
    for (int id = IDC_ENABLE_LOGON; id <= IDC_PROJECT_REQUIRED; ++id)
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
  if (!e.admin) EnableWindow(GetDlgItem(dialog, IDC_ADMIN), FALSE);
  // "Secure Variables..." only for a PID the kernel knows in its lineup.
  uint16_t kernelSlot = 0;
  bool known = !ed.unedited.Pid().empty() &&
               a.vars.FindUserSlot(ed.unedited.user(), &kernelSlot) == 0 &&
               kernelSlot < a.image.Loggable();
  EnableWindow(GetDlgItem(dialog, IDC_SECURE_VARS), known);
  HWND focus = GetDlgItem(dialog, IDC_PID);
  if (e.guestOnly) {
    for (int id = IDC_PID_LABEL; id <= IDC_EDIT_GROUP; ++id) {
      if (id != IDC_ENABLE_LOGON) EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
    EnableWindow(GetDlgItem(dialog, IDC_ENABLE_LOGON), TRUE);
    focus = GetDlgItem(dialog, IDC_ENABLE_LOGON);
  }
  if (e.locked) {
    for (int id = IDC_PID_LABEL; id <= IDC_EDIT_GROUP; ++id)
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_ADMIN), FALSE);
    focus = GetDlgItem(dialog, IDOK);
  }
  frame::SubclassHelpButton(dialog);
  SetFocus(focus);
}

UINT EditorContext(int id, void* user) {
  const Editor* ed = static_cast<const Editor*>(user);
  if (id >= IDC_PID_LABEL && id <= IDC_PASSWORD)
    return ed && ed->adding ? HC_EDIT_ADD : HC_EDIT_USER;
  if (id >= IDC_ENABLE_LOGON && id <= IDC_LOGON_FLAGS) return HC_LOGON_FLAGS;
  if (id == IDC_SECURE_VARS) return HC_SECURE_VARS;
  if (id == IDC_EDIT_GROUP) return HC_MEMBERSHIP;
  return HC_GENERAL;
}

// Blocks until the editor closes, which keeps the pointer to ed valid, then returns the focus to
// the list whatever the result.
void OpenEditor(HWND owner, Editor& ed) {
  RunModal(owner, "USER_PARMS", EDITUSERDLGPROC, reinterpret_cast<LPARAM>(&ed));
  FocusUserList(ListBox());
}

// The token check before a user's editor opens; false when the editor does not open.
bool TokenAllowsEditing(HWND owner, Editor& ed) {
  App& a = A();
  // Without a token requirement, and for the guest list, the editor opens without touching a
  // token.
  if (!a.image.TokenNeeded() || ed.list == kListGuest) return true;
  TokenCheck c = CheckUserToken(a.image, ed.unedited.Pid(), a.tokens, Prompts(owner));
  if (c == TokenCheck::NoOpen) return false;
  ed.tokenNotCurrent = c != TokenCheck::Current;
  return true;
}

}  // namespace

// Makes the list update available outside this file's unnamed namespace.
void ListStored(const StoreOutcome& out, int oldSlot) { UpdateListAfterStore(out, oldSlot); }

// A list of -1 starts afresh: the image is normalized, a first list is chosen and the box is
// refilled even if that list was already shown. Any other value that is already current returns at
// once, which keeps the selection.
void ShowList(int list) {
  App& a = A();
  if (list == -1) {
    Normalize(a.image);
    list = InitialList(a.image);
  } else if (list == a.currentList) {
    return;
  }
  // Set before the focus moves to the radio button: a BN_CLICKED caused by that focus change then
  // finds the list already current and does not fill it again.
  a.currentList = list;
  FillList(list);
  FocusUserList(GetDlgItem(a.userList, list));
}

void FocusUserList(HWND control) {
  A().savedFocus = control;
  SetFocus(control);
}

void EditSelected(HWND owner) {
  App& a = A();
  int slot = SelectedSlotOf(ListBox());
  if (slot < 0 || slot >= a.image.SlotCount()) {
    Say(owner, Msg::NothingSelected);
    return;
  }
  Editor ed;
  ed.list = a.currentList;
  ed.selected = slot;
  ed.unedited = a.image.slots[slot];
  // Tested before the group branch, so a slot of invalid kind opens neither editor.
  if (ed.unedited.Kind() == SlotKind::Invalid) {
    Say(owner, Msg::InvalidClass);
    return;
  }
  if (ed.unedited.IsGroup()) {
    EditGroup(owner, ed.unedited, ed.working, slot, false);
    return;
  }
  if (!TokenAllowsEditing(owner, ed)) return;
  OpenEditor(owner, ed);
}

void AddNew(HWND owner) {
  App& a = A();
  // Asked before anything is set up, so a refused addition opens no dialog.
  Msg refusal = AddRefusal(a.image, a.currentList);
  if (refusal != Msg::None) {
    Say(owner, refusal);
    return;
  }
  Editor ed;
  ed.list = a.currentList;
  ed.selected = -1;
  ed.adding = true;
  ed.unedited = NewSlotTemplate(a.currentList);
  if (a.currentList == kListGroups) {
    EditGroup(owner, ed.unedited, ed.working, -1, true);
    return;
  }
  if (!TokenAllowsEditing(owner, ed)) return;
  OpenEditor(owner, ed);
}

void RemoveSelected(HWND owner) {
  App& a = A();
  HWND box = ListBox();
  int slot = SelectedSlotOf(box);
  if (slot < 0 || slot >= a.image.SlotCount()) {
    Say(owner, Msg::NothingSelected);
    return;
  }
  // The question is built while the slot still holds the user it describes.
  std::string question = RemoveQuestion(a.image, slot, a.currentList);
  if (MessageBoxA(owner, question.c_str(), "Confirm Delete", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  RemoveSlot(a.image, slot);
  // RemoveSlot changes only the image, so the selected line is still the removed user's.
  int i = static_cast<int>(SendMessageA(box, LB_GETCURSEL, 0, 0));
  SendMessageA(box, LB_DELETESTRING, i, 0);
  SelectNear(box, i);
  ShowCounts();
}

struct SearchState {
  bool bySid = false;
};

void SearchUser(HWND owner, bool bySid) {
  SearchState s{bySid};
  // The result is 1 only when a user was found and its line selected; after a cancelled search the
  // focus is not moved to the list.
  if (RunModal(owner, "SEARCH_PID_SID", SEARCHUSERDLGPROC, reinterpret_cast<LPARAM>(&s)) == 1)
    FocusUserList(ListBox());
}

}  // namespace ucf

using namespace ucf;

FRAME_PROC INT_PTR CALLBACK USERDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      int stops[2] = {63, 200};
      SendDlgItemMessageA(dialog, IDC_USERS, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
      return TRUE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_GENERAL, [](int id, void*) -> UINT {
        if (id == IDC_USERS || id == IDC_LIST_HELP) return HC_USER_LIST;
        return HC_GENERAL;
      });
      return TRUE;
    case WM_HELP: {
      // F1 on a control of the user list: the same contexts as its Help button.
      auto* info = reinterpret_cast<HELPINFO*>(lParam);
      HWND control = info && info->iContextType == HELPINFO_WINDOW
                         ? static_cast<HWND>(info->hItemHandle)
                         : nullptr;
      if (!control || !IsChild(dialog, control)) return FALSE;
      PostMessageA(dialog, frame::kHelpRequest, reinterpret_cast<WPARAM>(control), 0);
      return TRUE;
    }
    case WM_COMMAND: {
      HWND owner = GetParent(dialog);
      switch (LOWORD(wParam)) {
        case IDC_LIST_ENABLED:
        case IDC_LIST_DISABLED:
        case IDC_LIST_GROUPS:
        case IDC_LIST_OFFICER:
        case IDC_LIST_GUEST:
          if (HIWORD(wParam) == BN_CLICKED) ShowList(LOWORD(wParam));
          return TRUE;
        case IDC_ADD:
          AddNew(owner);
          return TRUE;
        case IDOK:
        case IDC_EDIT:
          EditSelected(owner);
          return TRUE;
        case IDC_REMOVE:
          RemoveSelected(owner);
          return TRUE;
        case IDC_USERS:
          if (HIWORD(wParam) == LBN_DBLCLK) EditSelected(owner);
          return TRUE;
        case IDC_LIST_HELP:
          PostMessageA(dialog, frame::kHelpRequest,
                       reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_LIST_HELP)), 0);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK EDITUSERDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      frame::KeepDialogState(dialog, lParam);
      InitEditor(dialog, *reinterpret_cast<Editor*>(lParam));
      return FALSE;
    case kCheckPassword: {
      Editor* ed = EditorOf(dialog);
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (ed && !ed->closing && !ed->checking && GetFocus() != cancel) CheckPassword(dialog, *ed);
      return TRUE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_GENERAL, EditorContext, EditorOf(dialog));
      return TRUE;
    case WM_COMMAND: {
      Editor* ed = EditorOf(dialog);
      if (!ed) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_PASSWORD:
          if (HIWORD(wParam) == EN_KILLFOCUS && !ed->closing && !ed->checking)
            PostMessageA(dialog, kCheckPassword, 0, 0);
          return TRUE;
        case IDOK:
          EditorOk(dialog, *ed);
          return TRUE;
        case IDCANCEL:
          EditorCancel(dialog, *ed);
          return TRUE;
        case IDC_EDIT_GROUP: {
          UserFields f = ReadFields(dialog);
          ReadUserFields(ed->working, f, ed->list);
          Wipe(f.password);
          EditUserGroups(dialog, ed->working);
          return TRUE;
        }
        case IDC_SECURE_VARS:
          EditSecureVariables(dialog, ed->unedited);
          return TRUE;
      }
      return frame::StandardButton(dialog, LOWORD(wParam));
    }
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK VERIFYPASSWORDDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      frame::KeepDialogState(dialog, lParam);
      SendDlgItemMessageA(dialog, IDC_VERIFY_PASSWORD, EM_LIMITTEXT, 10, 0);
      FilterPassword(dialog, IDC_VERIFY_PASSWORD);
      SetFocus(GetDlgItem(dialog, IDC_VERIFY_PASSWORD));
      return FALSE;
    case WM_COMMAND: {
      auto* v = frame::DialogState<VerifyState>(dialog);
      if (LOWORD(wParam) == IDOK && v) {
        std::string typed = ItemText(dialog, IDC_VERIFY_PASSWORD);
        bool match = PasswordsMatch(v->password, typed);
        Wipe(typed);
        if (!match) {
          Say(dialog, Msg::PasswordMismatch);
          SetDlgItemTextA(dialog, IDC_VERIFY_PASSWORD, "");
          SetFocus(GetDlgItem(dialog, IDC_VERIFY_PASSWORD));
          return TRUE;
        }
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK SEARCHUSERDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(dialog, lParam);
      auto* s = reinterpret_cast<SearchState*>(lParam);
      SetDlgItemTextA(dialog, IDC_SEARCH_LABEL,
                      s->bySid ? "Enter SID to Find:" : "Enter PID to Find:");
      SendDlgItemMessageA(dialog, IDC_SEARCH_TEXT, EM_LIMITTEXT, s->bySid ? 16 : 8, 0);
      frame::SubclassHelpButton(dialog);
      SetFocus(GetDlgItem(dialog, IDC_SEARCH_TEXT));
      return FALSE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_SEARCH,
                               [](int, void*) -> UINT { return HC_SEARCH; });
      return TRUE;
    case WM_COMMAND: {
      auto* s = frame::DialogState<SearchState>(dialog);
      switch (LOWORD(wParam)) {
        case IDOK: {
          App& a = A();
          std::string text = ItemText(dialog, IDC_SEARCH_TEXT);
          if (text.empty()) {
            Say(dialog, Msg::SearchBlank);
            FocusItem(dialog, IDC_SEARCH_TEXT);
            return TRUE;
          }
          int start = SelectedSlotOf(GetDlgItem(a.userList, IDC_USERS));
          int slot = SearchSlot(a.image, text, s && s->bySid, start < 0 ? 0 : start);
          if (slot < 0) {
            Say(dialog, Msg::NoUserFound);
            FocusItem(dialog, IDC_SEARCH_TEXT);
            return TRUE;
          }
          int list = ListOfSlot(a.image, slot);
          if (list != a.currentList) ShowList(list);
          SelectSlotLine(GetDlgItem(a.userList, IDC_USERS), slot);
          EndDialog(dialog, 1);
          return TRUE;
        }
      }
      return frame::StandardButton(dialog, LOWORD(wParam));
    }
  }
  return FALSE;
}
