// The Audit Manager's dialogs: "Display Options", "Record Qualifications" and "Field
// Qualifications", and the application of a qualification to the view.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser.h"
#include "dialog_items.h"
#include "frame.h"
#include "resource.h"
#include "view_row.h"
#include "view_texts.h"

namespace logview {

namespace {

std::string ListText(HWND dialog, int list, int index) {
  return frame::ListBoxLine(GetDlgItem(dialog, list), index);
}

int ColumnOfName(const std::string& name) {
  for (int c = 0; c < kColumnCount; ++c) {
    if (name == ColumnLongName(c)) return c;
  }
  return -1;
}

int FindName(HWND dialog, int list, const char* name) {
  LRESULT n = SendDlgItemMessageA(dialog, list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    if (ListText(dialog, list, i) == name) return i;
  }
  return -1;
}

// ---- Display Options ----

struct OptionsState {
  std::vector<int> order;  // shown columns in display order
  bool changed = false;
};

OptionsState* OptionsOf(HWND dialog) { return frame::DialogState<OptionsState>(dialog); }

void FillOrderList(HWND dialog, int select) {
  OptionsState* s = OptionsOf(dialog);
  SendDlgItemMessageA(dialog, IDC_OPT_LIST, LB_RESETCONTENT, 0, 0);
  for (int c : s->order) {
    SendDlgItemMessageA(dialog, IDC_OPT_LIST, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(ColumnLongName(c)));
  }
  if (!s->order.empty()) {
    if (select < 0) select = 0;
    if (select >= static_cast<int>(s->order.size())) select = static_cast<int>(s->order.size()) - 1;
    SendDlgItemMessageA(dialog, IDC_OPT_LIST, LB_SETCURSEL, WPARAM(select), 0);
  }
  BOOL any = s->order.empty() ? FALSE : TRUE;
  EnableWindow(GetDlgItem(dialog, IDC_OPT_MOVE_UP), any);
  EnableWindow(GetDlgItem(dialog, IDC_OPT_MOVE_DOWN), any);
}

UINT OptionsContext(int id, void*) {
  if (id == IDC_OPT_MOVE_UP || id == IDC_OPT_MOVE_DOWN) return HC_OPTIONS_MOVE;
  if (id >= IDC_OPT_FIRST_COLUMN && id < IDC_OPT_FIRST_COLUMN + kColumnCount) return 0;
  if (id == IDC_OPT_LIST) return 0;
  return HC_OPTIONS_GENERAL;
}

// ---- Record Qualifications ----

struct QualifyState {
  bool checked[kColumnCount] = {};
};

QualifyState* QualifyOf(HWND dialog) { return frame::DialogState<QualifyState>(dialog); }

UINT QualifyContext(int id, void*) { return id >= 0 && id <= 3 ? HC_QUALIFY_GENERAL : 0; }
UINT FieldContext(int, void*) { return HC_QUALIFY_GENERAL; }

void OpenFieldDialog(HWND dialog, int column) {
  B().currentColumn = column;
  DialogBoxParamA(frame::G().instance, "QualField", dialog, QUALFIELDDLGPROC, 0);
}

void SelectFirst(HWND dialog) {
  SendDlgItemMessageA(dialog, IDC_QUAL_LIST, LB_SETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(dialog, IDC_QUAL_MODIFY),
               SendDlgItemMessageA(dialog, IDC_QUAL_LIST, LB_GETCOUNT, 0, 0) > 0);
}

// The edit control's previous window procedure, to which SUBCLASSQUALIFY forwards. One variable is
// enough because the field dialog is modal and only one value edit exists at a time.
WNDPROC g_valueEditProc = nullptr;

}  // namespace

void RunDisplayOptions(HWND window) {
  OptionsState state;
  state.order = DisplayOrder(B().settings);
  if (DialogBoxParamA(frame::G().instance, ViewText(kTxtOptionsTemplate), window, OPTIONSDLGPROC,
                      reinterpret_cast<LPARAM>(&state)) == 1 &&
      state.changed) {
    Browser& b = B();
    b.settings = SettingsFromOrder(state.order);
    b.lineWidth = LineWidth(b.settings);
    b.sel = Selection{};
    RefreshView(window);
  }
  SetFocus(window);
}

void RunQualify(HWND window) {
  Browser& b = B();
  QualifyState state;
  for (int c = 0; c < kColumnCount; ++c) state.checked[c] = b.checked[c];
  if (DialogBoxParamA(frame::G().instance, ViewText(kTxtQualifyTemplate), window, QUALIFYDLGPROC,
                      reinterpret_cast<LPARAM>(&state)) == 1) {
    for (int c = 0; c < kColumnCount; ++c) b.checked[c] = state.checked[c];
  }
  SetFocus(window);
}

void ApplyQualification(HWND window) {
  Browser& b = B();
  if (!b.view->loaded()) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const QualifierTable& table = b.qualifiers;
  const bool caseFlag = b.caseSensitive;
  QualifyResult r = b.view->Qualify(
      [&](const char* text, std::size_t n) { return table.HoldsForText(text, n, caseFlag); });
  SetCursor(old);
  ResetScroll(window);
  if (r == QualifyResult::kCreateFailed || r == QualifyResult::kReadFailed ||
      r == QualifyResult::kWriteFailed) {
    MessageText(window, kTxtUnableToOpen, b.slot[kSlotViewed]);
    PostMessageA(window, WM_CLOSE, 0, 0);
    return;
  }
  RefreshView(window);
}

}  // namespace logview

using namespace logview;

INT_PTR CALLBACK OPTIONSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(dialog, lParam);
      frame::SubclassHelpButton(dialog);
      OptionsState* s = OptionsOf(dialog);
      for (int c : s->order) CheckDlgButton(dialog, IDC_OPT_FIRST_COLUMN + c, BST_CHECKED);
      FillOrderList(dialog, 0);
      return TRUE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_OPTIONS_GENERAL, OptionsContext);
      return TRUE;
    case WM_COMMAND: {
      OptionsState* s = OptionsOf(dialog);
      int id = LOWORD(wParam);
      if (id >= IDC_OPT_FIRST_COLUMN && id < IDC_OPT_FIRST_COLUMN + kColumnCount) {
        int c = id - IDC_OPT_FIRST_COLUMN;
        bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        auto it = std::find(s->order.begin(), s->order.end(), c);
        if (on && it == s->order.end()) {
          s->order.push_back(c);
          FillOrderList(dialog, static_cast<int>(s->order.size()) - 1);
        } else if (!on && it != s->order.end()) {
          s->order.erase(it);
          FillOrderList(dialog, 0);
        }
        s->changed = true;
        return TRUE;
      }
      switch (id) {
        case IDC_OPT_MOVE_UP:
        case IDC_OPT_MOVE_DOWN: {
          int sel = static_cast<int>(SendDlgItemMessageA(dialog, IDC_OPT_LIST, LB_GETCURSEL, 0, 0));
          int to = id == IDC_OPT_MOVE_UP ? sel - 1 : sel + 1;
          if (sel >= 0 && to >= 0 && to < static_cast<int>(s->order.size())) {
            std::swap(s->order[static_cast<std::size_t>(sel)],
                      s->order[static_cast<std::size_t>(to)]);
            s->changed = true;
            FillOrderList(dialog, to);
          }
          return TRUE;
        }
        case IDOK:
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_HELP_BUTTON:
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK QUALIFYDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Browser& b = B();
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(dialog, lParam);
      frame::SubclassHelpButton(dialog);
      CheckDlgButton(dialog, IDC_QUAL_CASE, b.caseSensitive ? BST_CHECKED : BST_UNCHECKED);
      QualifyState* s = QualifyOf(dialog);
      for (int c = 0; c < kColumnCount; ++c) {
        if (!s->checked[c]) continue;
        SendDlgItemMessageA(dialog, IDC_QUAL_LIST, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(ColumnLongName(c)));
        CheckDlgButton(dialog, IDC_QUAL_FIRST_COLUMN + c, BST_CHECKED);
      }
      SelectFirst(dialog);
      SetFocus(GetDlgItem(dialog, IDC_QUAL_FIRST_COLUMN));
      return FALSE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_QUALIFY_GENERAL, QualifyContext);
      return TRUE;
    case WM_COMMAND: {
      QualifyState* s = QualifyOf(dialog);
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id >= IDC_QUAL_FIRST_COLUMN && id < IDC_QUAL_FIRST_COLUMN + kColumnCount) {
        int c = id - IDC_QUAL_FIRST_COLUMN;
        bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        if (on && !s->checked[c]) {
          s->checked[c] = true;
          LRESULT at = SendDlgItemMessageA(dialog, IDC_QUAL_LIST, LB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(ColumnLongName(c)));
          SendDlgItemMessageA(dialog, IDC_QUAL_LIST, LB_SETCURSEL, WPARAM(at), 0);
          EnableWindow(GetDlgItem(dialog, IDC_QUAL_MODIFY), TRUE);
          OpenFieldDialog(dialog, c + 1);
        } else if (!on && s->checked[c]) {
          s->checked[c] = false;
          int at = FindName(dialog, IDC_QUAL_LIST, ColumnLongName(c));
          if (at >= 0) SendDlgItemMessageA(dialog, IDC_QUAL_LIST, LB_DELETESTRING, WPARAM(at), 0);
          b.qualifiers.FreeColumn(c + 1);
          SelectFirst(dialog);
        }
        return TRUE;
      }
      switch (id) {
        case IDC_QUAL_LIST:
          if (code != LBN_DBLCLK) return TRUE;
          [[fallthrough]];
        case IDC_QUAL_MODIFY: {
          LRESULT sel = SendDlgItemMessageA(dialog, IDC_QUAL_LIST, LB_GETCURSEL, 0, 0);
          if (sel == LB_ERR) return TRUE;
          int c = ColumnOfName(ListText(dialog, IDC_QUAL_LIST, static_cast<int>(sel)));
          if (c >= 0) OpenFieldDialog(dialog, c + 1);
          return TRUE;
        }
        case IDOK: {
          b.caseSensitive = IsDlgButtonChecked(dialog, IDC_QUAL_CASE) == BST_CHECKED;
          for (int c = 0; c < kColumnCount; ++c) b.checked[c] = s->checked[c];
          bool listed = SendDlgItemMessageA(dialog, IDC_QUAL_LIST, LB_GETCOUNT, 0, 0) > 0;
          bool rows = b.view->rows() > 0 || b.view->qualified();
          HWND owner = GetParent(dialog);
          EndDialog(dialog, 1);
          // With every column unchecked a qualification in force is applied once more,
          // with no criteria: the view shows all rows again instead of rows filtered by
          // criteria that are gone.
          if ((listed && rows) || b.view->qualified()) ApplyQualification(owner);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_HELP_BUTTON:
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK QUALFIELDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Browser& b = B();
  const int column = b.currentColumn;
  switch (message) {
    case WM_INITDIALOG: {
      std::string title = std::string(ColumnLongName(column - 1)) + ViewText(kTxtColumnQualifiers);
      SetWindowTextA(dialog, title.c_str());
      frame::SubclassHelpButton(dialog);
      HWND edit = GetDlgItem(dialog, IDC_QF_VALUE);
      g_valueEditProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SUBCLASSQUALIFY)));
      SendMessageA(edit, EM_LIMITTEXT, WPARAM(Column(column - 1).width), 0);
      int stops[3] = {140, 160, 180};
      SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_SETTABSTOPS, 3,
                          reinterpret_cast<LPARAM>(stops));
      bool text = Column(column - 1).type == ColumnType::kText;
      for (int op = 0; op < kOperatorCount; ++op) {
        if (op == kCS && !text) continue;
        SendDlgItemMessageA(dialog, IDC_QF_METHOD, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(OperatorText(op)));
      }
      SendDlgItemMessageA(dialog, IDC_QF_METHOD, CB_SETCURSEL, 0, 0);
      for (int i = 0; i < kQualifierSlots; ++i) {
        const Qualifier& q = b.qualifiers.slot(i);
        if (q.column != column) continue;
        std::string line = std::string(OperatorText(q.op)) + "\t" + q.value;
        SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(line.c_str()));
      }
      (void)lParam;
      return TRUE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_QUALIFY_GENERAL, FieldContext);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDC_QF_ADD: {
          HWND edit = GetDlgItem(dialog, IDC_QF_VALUE);
          char value[96] = "";
          GetWindowTextA(edit, value, sizeof value);
          // Lines already in the list take slots when OK stores them.
          LRESULT listed = SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_GETCOUNT, 0, 0);
          int others = 0;
          for (int i = 0; i < kQualifierSlots; ++i) {
            if (b.qualifiers.slot(i).column != 0 && b.qualifiers.slot(i).column != column) ++others;
          }
          if (others + listed >= kQualifierSlots) {
            MessageText(dialog, kTxtMaxQualifiers, "");
            return TRUE;
          }
          if (!*value) {
            MessageText(dialog, kTxtValueRequired, "");
            SetFocus(edit);
            SendMessageA(edit, EM_SETSEL, 0, -1);
            return TRUE;
          }
          ValueCheck check = CheckValue(column, value);
          if (check != ValueCheck::kOk) {
            MessageText(dialog,
                        check == ValueCheck::kDateFormat   ? kTxtDateFormat
                        : check == ValueCheck::kTimeFormat ? kTxtTimeFormat
                                                           : kTxtBadDateTime,
                        "");
            SetFocus(edit);
            SendMessageA(edit, EM_SETSEL, 0, -1);
            return TRUE;
          }
          char op[64] = "";
          GetDlgItemTextA(dialog, IDC_QF_METHOD, op, sizeof op);
          std::string line = std::string(op) + "\t" + value;
          LRESULT at = SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(line.c_str()));
          SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_SETCURSEL, WPARAM(at), 0);
          SetWindowTextA(edit, "");
          return TRUE;
        }
        case IDC_QF_REMOVE: {
          LRESULT sel = SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_GETCURSEL, 0, 0);
          if (sel != LB_ERR)
            SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_DELETESTRING, WPARAM(sel), 0);
          return TRUE;
        }
        case IDC_QF_CRITERIA: {
          if (code != LBN_DBLCLK) return TRUE;
          LRESULT sel = SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_GETCURSEL, 0, 0);
          if (sel == LB_ERR) return TRUE;
          std::string line = ListText(dialog, IDC_QF_CRITERIA, static_cast<int>(sel));
          SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_DELETESTRING, WPARAM(sel), 0);
          std::size_t tab = line.find('\t');
          std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
          SetDlgItemTextA(dialog, IDC_QF_VALUE, value.c_str());
          int op = OperatorOfText(line.c_str());
          if (op >= 0) {
            SendDlgItemMessageA(dialog, IDC_QF_METHOD, CB_SELECTSTRING, WPARAM(-1),
                                reinterpret_cast<LPARAM>(OperatorText(op)));
          }
          return TRUE;
        }
        case IDOK: {
          b.qualifiers.FreeColumn(column);
          LRESULT n = SendDlgItemMessageA(dialog, IDC_QF_CRITERIA, LB_GETCOUNT, 0, 0);
          for (int i = 0; i < n; ++i) {
            std::string line = ListText(dialog, IDC_QF_CRITERIA, i);
            std::size_t tab = line.find('\t');
            int op = OperatorOfText(line.c_str());
            if (op < 0) continue;
            if (!b.qualifiers.Add(column, op, tab == std::string::npos ? "" : line.substr(tab + 1)))
              break;
          }
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_HELP_BUTTON:
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

// The value edit of "Field Qualifications": characters a date, time or number column does not
// take are dropped with a beep.
LRESULT CALLBACK SUBCLASSQUALIFY(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam != VK_BACK &&
      !ValueCharAllowed(B().currentColumn, static_cast<char>(wParam))) {
    MessageBeep(0);
    return 0;
  }
  return CallWindowProcA(g_valueEditProc, window, message, wParam, lParam);
}
