// The group editor (users in and out of one group) and the membership dialog (groups in and out
// of one user's record). The moves and the rules are the core's (groups.h).
#include "ucf_app.h"  // first: it keeps Win32 macros off the core's names

#include <algorithm>
#include <vector>
#include "ucf_bytes.h"

#include "dialog_items.h"
#include "frame.h"
#include "groups.h"
#include "resource.h"
#include "user_editor_model.h"

// Both dialogs show two list boxes, and the lines themselves are the working data: slots and UUIDs
// are parsed back out of the line text when they are needed. MoveLines shifts lines between the
// boxes under the core's rules and leaves the image alone. On OK the group editor checks and
// stores the group's slot, then updates its members from the list; the membership dialog writes
// only to the caller's working record. Each dialog's state sits on its opener's stack and is
// reached through the window's user data.
FRAME_PROC INT_PTR CALLBACK EDITGROUPDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK EDITUSERGROUPSDLGPROC(HWND, UINT, WPARAM, LPARAM);

namespace ucf {

namespace {

std::string LineAt(HWND list, int i) { return frame::ListBoxLine(list, i); }

// The slot comes from the text of each line, so the text built by GroupEditorLine must stay
// readable to SlotOfLine.
std::vector<int> SlotsInList(HWND list) {
  std::vector<int> out;
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) out.push_back(SlotOfLine(LineAt(list, i)));
  return out;
}

std::vector<uint32_t> UuidsInList(HWND list) {
  std::vector<uint32_t> out;
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    uint32_t u = UuidOfMembershipLine(LineAt(list, i));
    // A line that yields UUID 0 is left out of the result.
    if (u) out.push_back(u);
  }
  return out;
}

// Tab stops in dialog units, which already scale with the list's font.
void SetStops(HWND list, int first, int second) {
  int stops[2] = {first, second};
  SendMessageA(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
}

// Moves the selected lines of `from` to `to`; false when nothing was selected.
bool MoveLines(HWND dialog, int fromId, int toId, int limit, bool checkFull, Msg notAllMessage) {
  HWND from = GetDlgItem(dialog, fromId), to = GetDlgItem(dialog, toId);
  int count = static_cast<int>(SendMessageA(from, LB_GETSELCOUNT, 0, 0));
  // LB_GETSELCOUNT can return LB_ERR, which is -1; this is treated like an empty selection, so the
  // vector never gets a negative size.
  std::vector<int> indices(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0)
    SendMessageA(from, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(indices.data()));
  // `slots` runs parallel to `indices`: slots[k] belongs to the line at indices[k]. The loop below
  // relies on that.
  std::vector<int> slots;
  for (int i : indices) slots.push_back(SlotOfLine(LineAt(from, i)));
  int destCount = static_cast<int>(SendMessageA(to, LB_GETCOUNT, 0, 0));
  // The core decides which slots may move, given how many lines the target already has. Nothing
  // has changed in either list yet, so a refusal can simply return.
  MovePlan plan = PlanMove(A().image, slots, destCount, limit, checkFull);
  if (plan.refusal != Msg::None) {
    Say(dialog, plan.refusal);
    return false;
  }
  std::vector<int> gone;
  for (size_t k = 0; k < indices.size(); ++k) {
    // A selected line that the plan leaves out stays in the source list; notAllMessage then tells
    // the user when the plan sets notAll.
    if (std::find(plan.moved.begin(), plan.moved.end(), slots[k]) == plan.moved.end()) continue;
    std::string line = LineAt(from, indices[k]);
    SendMessageA(to, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // Deletion waits until the copying is done, because removing a line here would shift the
    // indices still to be read.
    gone.push_back(indices[k]);
  }
  std::sort(gone.rbegin(), gone.rend());
  for (int i : gone) SendMessageA(from, LB_DELETESTRING, i, 0);
  InvalidateRect(from, nullptr, TRUE);
  InvalidateRect(to, nullptr, TRUE);
  if (plan.notAll) Say(dialog, notAllMessage);
  return true;
}

// `touched` records list moves only; changes to the name and ID are found by comparing the fields
// with `unedited`. `adding` sets the title and, inverted, is passed to the core when the lists are
// built and when the members are updated.
struct GroupEditor {
  Slot* unedited = nullptr;
  Slot* working = nullptr;
  int selected = -1;
  bool adding = false;
  bool touched = false;
};

GroupEditor* GroupOf(HWND d) { return frame::DialogState<GroupEditor>(d); }

// Lets StoreSlot ask and report through message boxes while the core itself knows nothing of
// windows. Closing the question counts as Cancel, so only OK confirms a move.
struct StoreBoxes : StoreNotices {
  HWND owner;
  explicit StoreBoxes(HWND o) : owner(o) {}
  bool ConfirmMove(bool toEnabled) override {
    return Say(owner, toEnabled ? Msg::MoveToEnabled : Msg::MoveToDisabled,
               MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
  }
  void Refuse(Msg m) override { Say(owner, m); }
};

void InitGroup(HWND dialog, GroupEditor& g) {
  App& a = A();
  SetWindowTextA(dialog, g.adding ? "Create (Add) Group Membership" : "Edit Group Membership");
  *g.working = *g.unedited;
  SendDlgItemMessageA(dialog, IDC_GROUP_NAME, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessageA(dialog, IDC_GROUP_ID, EM_LIMITTEXT, 9, 0);
  FilterNumeric(dialog, IDC_GROUP_ID);
  SetItemText(dialog, IDC_GROUP_NAME, TrimTrailingSpaces(g.unedited->Pid()));
  SetItemText(dialog, IDC_GROUP_ID, FormatUuid(g.unedited->Uuid()));
  HWND users = GetDlgItem(dialog, IDC_GROUP_USERS), members = GetDlgItem(dialog, IDC_GROUP_MEMBERS);
  SetStops(users, 48, 152);
  SetStops(members, 48, 152);
  std::vector<int> others, in;
  GroupEditorLists(a.image, g.unedited->Uuid(), !g.adding, others, in);
  for (int s : others) {
    std::string line = GroupEditorLine(a.image, s);
    SendMessageA(users, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  for (int s : in) {
    std::string line = GroupEditorLine(a.image, s);
    SendMessageA(members, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  CenterOnScreen(dialog);
  frame::SubclassHelpButton(dialog);
}

void GroupOk(HWND dialog, GroupEditor& g) {
  App& a = A();
  RuleResult r = CheckGroupEdit(
      a.image, ItemText(dialog, IDC_GROUP_NAME), ItemText(dialog, IDC_GROUP_ID), *g.unedited,
      g.selected, g.touched, &a.archive,
      [dialog] {
        return Say(dialog, Msg::ArchiveReplaceQuestion, MB_YESNO | MB_ICONHAND) == IDYES;
      },
      *g.working);
  if (!r.ok()) {
    Say(dialog, r.msg);
    FocusItem(dialog, ControlOfField(static_cast<int>(r.field)));
    return;
  }
  StoreBoxes notices(dialog);
  StoreOutcome out =
      StoreSlot(a.image, a.currentList, g.selected, *g.unedited, *g.working, notices);
  if (!out.stored) return;
  a.image.changed = true;
  UpdateGroupMembers(a.image, a.image.slots[out.slot].Uuid(),
                     SlotsInList(GetDlgItem(dialog, IDC_GROUP_MEMBERS)), !g.adding);
  ListStored(out, g.selected);
  EndDialog(dialog, 1);
}

void GroupCancel(HWND dialog, GroupEditor& g) {
  std::string name = TrimTrailingSpaces(ItemText(dialog, IDC_GROUP_NAME));
  std::string id = TrimTrailingSpaces(ItemText(dialog, IDC_GROUP_ID));
  bool changed = g.touched || name != TrimTrailingSpaces(g.unedited->Pid()) ||
                 id != FormatUuid(g.unedited->Uuid());
  if (changed && !LoseChanges(dialog, MB_YESNO)) return;
  EndDialog(dialog, 0);
}

// `working` is the caller's copy of the user record; `touched` tells OK whether the lists need to
// be written into it.
struct Membership {
  Slot* working = nullptr;
  bool touched = false;
};

Membership* MembershipOf(HWND d) { return frame::DialogState<Membership>(d); }

}  // namespace

// True only when the group was stored: GroupOk ends the dialog with 1, Cancel with 0. `unedited`
// and `working` must outlive the call, as only their addresses are kept.
bool EditGroup(HWND owner, Slot& unedited, Slot& working, int selected, bool adding) {
  GroupEditor g;
  g.unedited = &unedited;
  g.working = &working;
  g.selected = selected;
  g.adding = adding;
  return RunModal(owner, "ADD_EDIT_GROUP", EDITGROUPDLGPROC, reinterpret_cast<LPARAM>(&g)) == 1;
}

// The result is left in `working`, and nothing is returned to tell OK from Cancel. The dialog does
// not store the record in the image, so that remains with the caller.
void EditUserGroups(HWND owner, Slot& working) {
  Membership m;
  m.working = &working;
  RunModal(owner, "USER_GROUP", EDITUSERGROUPSDLGPROC, reinterpret_cast<LPARAM>(&m));
}

}  // namespace ucf

using namespace ucf;

FRAME_PROC INT_PTR CALLBACK EDITGROUPDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      frame::KeepDialogState(dialog, lParam);
      InitGroup(dialog, *reinterpret_cast<GroupEditor*>(lParam));
      return TRUE;
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_GROUP,
                               [](int, void*) -> UINT { return HC_GROUP; });
      return TRUE;
    case WM_COMMAND: {
      GroupEditor* g = GroupOf(dialog);
      if (!g) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_GROUP_ADD:
          if (MoveLines(dialog, IDC_GROUP_USERS, IDC_GROUP_MEMBERS, -1, true, Msg::UsersNotMoved))
            g->touched = true;
          return TRUE;
        case IDC_GROUP_REMOVE:
          if (MoveLines(dialog, IDC_GROUP_MEMBERS, IDC_GROUP_USERS, -1, false, Msg::UsersNotMoved))
            g->touched = true;
          return TRUE;
        case IDOK:
          GroupOk(dialog, *g);
          return TRUE;
        case IDCANCEL:
          GroupCancel(dialog, *g);
          return TRUE;
      }
      return frame::StandardButton(dialog, LOWORD(wParam));
    }
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK EDITUSERGROUPSDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(dialog, lParam);
      auto* m = reinterpret_cast<Membership*>(lParam);
      App& a = A();
      std::string who = "User: " + TrimTrailingSpaces(m->working->Pid()) + " - " +
                        TrimTrailingSpaces(m->working->Sid());
      SetItemText(dialog, IDC_MEMBER_USER, who);
      HWND groups = GetDlgItem(dialog, IDC_MEMBER_GROUPS),
           members = GetDlgItem(dialog, IDC_MEMBER_LIST);
      SetStops(groups, 44, 148);
      SetStops(members, 44, 148);
      std::vector<int> out, in;
      MembershipLists(a.image, *m->working, out, in);
      for (int s : out) {
        std::string line = MembershipLine(a.image, s);
        SendMessageA(groups, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      }
      for (int s : in) {
        std::string line = MembershipLine(a.image, s);
        SendMessageA(members, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      }
      frame::SubclassHelpButton(dialog);
      return TRUE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_MEMBERSHIP,
                               [](int, void*) -> UINT { return HC_MEMBERSHIP; });
      return TRUE;
    case WM_COMMAND: {
      Membership* m = MembershipOf(dialog);
      if (!m) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_MEMBER_ADD:
          if (MoveLines(dialog, IDC_MEMBER_GROUPS, IDC_MEMBER_LIST, A().image.GroupsPerUser(),
                        false, Msg::GroupsNotAdded))
            m->touched = true;
          return TRUE;
        case IDC_MEMBER_REMOVE:
          if (MoveLines(dialog, IDC_MEMBER_LIST, IDC_MEMBER_GROUPS, -1, false, Msg::GroupsNotAdded))
            m->touched = true;
          return TRUE;
        case IDOK:
          if (m->touched) {
            ApplyMembership(*m->working, UuidsInList(GetDlgItem(dialog, IDC_MEMBER_GROUPS)),
                            UuidsInList(GetDlgItem(dialog, IDC_MEMBER_LIST)),
                            A().image.GroupsPerUser());
          }
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          if (m->touched && !LoseChanges(dialog, MB_YESNO)) return TRUE;
          EndDialog(dialog, 0);
          return TRUE;
      }
      return frame::StandardButton(dialog, LOWORD(wParam));
    }
  }
  return FALSE;
}
