// The commands on list boxes and combo boxes: reading the items, selecting and the expectations
// on the items and the selection.
#include "driver.h"
#include "uidrive_core.h"

namespace uidrive {

// Shared reader behind Items, Select and ExpectSelected: it fills *items with the texts in list
// order and *selected with the zero-based selection, negative when nothing is selected. It returns
// false with *e set if the control is of another class or does not answer the count. The class
// comparison ignores case, and "combolbox", the drop-down part of a combo box, takes the list box
// messages.
bool Driver::ListItems(HWND ctrl, std::vector<std::string>* items, int* selected, std::string* e) {
  std::string cls = Lower(ClassOf(ctrl));
  bool combo = cls == "combobox";
  if (!combo && cls != "listbox" && cls != "combolbox") {
    *e = "control is a " + cls + ", not a list box or combo box";
    return false;
  }
  // Combo boxes and list boxes use different message numbers for the same four questions, so the
  // choice is made once here and the code below serves both.
  UINT getCount = combo ? CB_GETCOUNT : LB_GETCOUNT;
  UINT getLen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  UINT getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
  UINT getSel = combo ? CB_GETCURSEL : LB_GETCURSEL;
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutW(ctrl, getCount, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &count)) {
    *e = "the list did not answer";
    return false;
  }
  // Callers poll with the same vector, so the items of the round before must go first.
  items->clear();
  // LB_ERR and CB_ERR are -1, which as an unsigned count would be enormous; the signed test keeps
  // the loop from running then.
  for (DWORD_PTR i = 0; i<count&& static_cast<LONG_PTR>(count)> 0; ++i) {
    DWORD_PTR len = 0;
    SendMessageTimeoutW(ctrl, getLen, i, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &len);
    if (static_cast<LONG_PTR>(len) < 0) len = 0;
    // Windows copies the text of these standard messages across the process boundary, so a buffer
    // of the driver's own will do. The reported length leaves out the terminator, hence the extra
    // room.
    std::wstring buf(len + 2, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(ctrl, getText, i, reinterpret_cast<LPARAM>(&buf[0]), SMTO_ABORTIFHUNG,
                        kTextTimeoutMs, &got);
    // The length message may report more than the text really has, so the string is cut at its
    // first null; otherwise the comparisons with script words would fail on trailing nulls.
    buf.resize(wcslen(buf.c_str()));
    items->push_back(Utf8(buf));
  }
  DWORD_PTR sel = static_cast<DWORD_PTR>(-1);
  SendMessageTimeoutW(ctrl, getSel, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &sel);
  *selected = static_cast<int>(static_cast<LONG_PTR>(sel));
  return true;
}

// With expect false the items are printed once, the selected one marked "* ". With expect true the
// words after the control name must equal the whole list, in order, before the timeout.
bool Driver::Items(const std::vector<std::string>& a, bool expect, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  HWND ctrl = FindControl(c, a[1], e);
  if (!ctrl) return false;
  std::vector<std::string> items;
  int sel = -1;
  if (!expect) {
    if (!ListItems(ctrl, &items, &sel, e)) return false;
    for (size_t i = 0; i < items.size(); ++i)
      Out((static_cast<int>(i) == sel ? "* " : "  ") + Quote(items[i]));
    return true;
  }
  std::vector<std::string> want(a.begin() + 2, a.end());
  std::string err;
  // The control is looked up once above; each round reads its items afresh, so a list that the
  // program is still filling can yet match.
  bool ok = WaitFor([&] { return ListItems(ctrl, &items, &sel, &err) && items == want; }, timeout);
  if (!ok)
    *e = err.empty() ? "expected items " + Join(want) + " in " + Quote(a[1]) + "; it holds " +
                           (items.empty() ? std::string("nothing") : Join(items))
                     : err;
  return ok;
}

// Selects an item as a click would: the selection changes and the dialog is told
// (LBN_SELCHANGE / CBN_SELCHANGE); activate adds the double click (LBN_DBLCLK).
bool Driver::Select(const std::vector<std::string>& a, bool activate, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  HWND ctrl = FindControl(c, a[1], e);
  if (!ctrl) return false;
  std::vector<std::string> items;
  int sel;
  if (!ListItems(ctrl, &items, &sel, e)) return false;
  int index = -1;
  // "#2" means index 2, the third item; in a list of three, "#3" leaves index at -1 and ends in
  // the error below. A longer word starting with # is therefore never looked up as text.
  if (a[2].size() > 1 && a[2][0] == '#') {
    std::optional<long> n = ParseNumber(a[2].substr(1));
    if (n && *n < static_cast<long>(items.size())) index = static_cast<int>(*n);
  } else {
    // Texts must match exactly, case included; among duplicates the first wins, and "#N" reaches
    // the others.
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == a[2]) {
        index = static_cast<int>(i);
        break;
      }
  }
  if (index < 0) {
    *e = "expected an item " + Quote(a[2]) + " in " + Quote(a[1]) + "; it holds " +
         (items.empty() ? std::string("nothing") : Join(items));
    return false;
  }
  bool combo = Lower(ClassOf(ctrl)) == "combobox";
  DWORD_PTR r;
  HWND parent = GetParent(ctrl);
  WORD id = static_cast<WORD>(GetDlgCtrlID(ctrl));
  if (combo) {
    SendMessageTimeoutW(ctrl, CB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
    // CB_SETCURSEL and LB_SETCURSEL do not notify the parent themselves, so the notification is
    // made by hand. It is posted, not sent, so that a handler which opens a modal dialog does not
    // hold up the driver.
    PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(ctrl));
  } else {
    LONG style = GetWindowLongW(ctrl, GWL_STYLE);
    // LB_SETCURSEL works on single-selection lists only; those with multiple selection need
    // LB_SETSEL, which takes the index in lParam.
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
      SendMessageTimeoutW(ctrl, LB_SETSEL, TRUE, index, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
    SendMessageTimeoutW(ctrl, LB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
    PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(ctrl));
    if (activate)
      PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(ctrl));
  }
  return true;
}

bool Driver::ExpectSelected(const std::vector<std::string>& a, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  HWND ctrl = FindControl(c, a[1], e);
  if (!ctrl) return false;
  std::vector<std::string> items;
  int sel = -1;
  std::string err, have;
  // Items and selection are both read again in each round; have keeps what the last successful
  // read found, for the message.
  bool ok = WaitFor(
      [&] {
        if (!ListItems(ctrl, &items, &sel, &err)) return false;
        // The items and the selection come from separate messages, and the list may change in
        // between, so the index is checked against the size before use.
        have = sel >= 0 && sel < static_cast<int>(items.size())
                   ? Quote(items[static_cast<size_t>(sel)])
                   : "nothing";
        return a[2] == "" ? sel < 0
                          : (sel >= 0 && sel < static_cast<int>(items.size()) &&
                             items[static_cast<size_t>(sel)] == a[2]);
      },
      timeout);
  if (!ok)
    *e = err.empty()
             ? "expected " + Quote(a[2]) + " selected in " + Quote(a[1]) + "; selected is " + have
             : err;
  return ok;
}

}  // namespace uidrive
