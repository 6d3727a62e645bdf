// The commands on one control of the current dialog (or of the main window when no dialog is
// current): each row of the table names the command, the number of its arguments and its
// handler. The control (the first argument) is found before the handler runs.
#include <cctype>

#include "driver.h"
#include "uidrive_core.h"

namespace uidrive {

const std::vector<Driver::ControlCommandRow>& Driver::ControlCommands() {
  static const std::vector<ControlCommandRow> table = {
      {"text", 1, &Driver::CtlText},
      {"expect-text", 2, &Driver::CtlExpectText},
      {"expect-text-nocase", 2, &Driver::CtlExpectText},
      {"expect-text-prefix", 2, &Driver::CtlExpectText},
      {"set-text", 2, &Driver::CtlSetText},
      {"click", 1, &Driver::CtlPress},
      {"press", 1, &Driver::CtlPress},
      {"answer", 1, &Driver::CtlPress},
      {"check", 1, &Driver::CtlCheck},
      {"uncheck", 1, &Driver::CtlCheck},
      {"expect-checked", 1, &Driver::CtlExpectChecked},
      {"expect-unchecked", 1, &Driver::CtlExpectChecked},
      {"expect-enabled", 1, &Driver::CtlExpectEnabled},
      {"expect-disabled", 1, &Driver::CtlExpectEnabled},
      {"focus", 1, &Driver::CtlFocus},
      {"expect-focus", 1, &Driver::CtlExpectFocus},
  };
  return table;
}

bool Driver::ControlCommand(const ControlCommandRow& row, const std::vector<std::string>& a,
                            std::string* e) {
  HWND cont = Container(e);
  if (!cont) return false;
  HWND ctrl = FindControl(cont, a[1], e);
  if (!ctrl) return false;
  return (this->*row.run)(cont, ctrl, a, e);
}

bool Driver::CtlText(HWND, HWND ctrl, const std::vector<std::string>&, std::string*) {
  Out(TextOf(ctrl));
  return true;
}

// expect-text: the whole text; -prefix: its beginning (a text whose end varies: free bytes, a
// generated name); -nocase: the same text in any case (Windows paths).
bool Driver::CtlExpectText(HWND, HWND ctrl, const std::vector<std::string>& a, std::string* e) {
  const std::string& c = a[0];
  auto holds = [&](const std::string& have) {
    if (c == "expect-text-prefix") return have.compare(0, a[2].size(), a[2]) == 0;
    if (c == "expect-text-nocase") return ksvlayout::text::EqualNoCase(have, a[2]);
    return have == a[2];
  };
  std::string have;
  bool ok = WaitFor([&] { return holds(have = TextOf(ctrl)); }, timeout);
  if (!ok)
    *e = "expected " + Quote(a[1]) + " in " + ContainerName() +
         (c == "expect-text-prefix" ? " to begin with " : " to read ") + Quote(a[2]) +
         (c == "expect-text-nocase" ? " (in any case)" : "") + "; it reads " + Quote(have);
  return ok;
}

bool Driver::CtlSetText(HWND, HWND ctrl, const std::vector<std::string>& a, std::string*) {
  std::wstring w = Wide(a[2]);
  DWORD_PTR r;
  SendMessageTimeoutW(ctrl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()), SMTO_ABORTIFHUNG,
                      kTextTimeoutMs, &r);
  // A person's typing marks an edit box changed; WM_SETTEXT alone clears that mark.
  if (Lower(ClassOf(ctrl)) == "edit")
    SendMessageTimeoutW(ctrl, EM_SETMODIFY, TRUE, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
  return true;
}

// click, press and answer (a message box's button, waiting until the box has closed).
bool Driver::CtlPress(HWND cont, HWND ctrl, const std::vector<std::string>& a, std::string* e) {
  const std::string name = Quote(a[1]);
  if (!IsWindowEnabled(ctrl)) {
    *e = "expected " + name + " in " + ContainerName() +
         " to be enabled so it can be pressed; it is disabled";
    return false;
  }
  // Posted, not sent: a press that opens a modal dialog must not block the driver.
  PostMessageW(ctrl, BM_CLICK, 0, 0);
  if (a[0] != "answer") return true;
  // Any button of a message box closes it: wait until this one has, so that a box of the same
  // caption and text that comes next is not taken for this one while it is still closing.
  bool closed = WaitFor([&] { return !IsWindow(cont) || !IsWindowVisible(cont); }, timeout);
  if (!closed)
    *e = "expected " + ContainerName() + " to close after " + name +
         " was pressed; it is still open";
  return closed;
}

bool Driver::CtlCheck(HWND, HWND ctrl, const std::vector<std::string>& a, std::string* e) {
  const std::string& c = a[0];
  const std::string name = Quote(a[1]);
  if (!IsWindowEnabled(ctrl)) {
    *e = "expected " + name + " to be enabled so it can be " +
         (c == "check" ? "checked" : "unchecked") + "; it is disabled";
    return false;
  }
  std::string want = c == "check" ? "checked" : "unchecked";
  if (CheckState(ctrl) != want) PostMessageW(ctrl, BM_CLICK, 0, 0);
  std::string have;
  bool ok = WaitFor([&] { return (have = CheckState(ctrl)) == want; }, timeout);
  if (!ok) *e = "expected " + name + " to become " + want + " after a click; it is " + have;
  return ok;
}

bool Driver::CtlExpectChecked(HWND, HWND ctrl, const std::vector<std::string>& a, std::string* e) {
  std::string want = a[0] == "expect-checked" ? "checked" : "unchecked";
  std::string have;
  bool ok = WaitFor([&] { return (have = CheckState(ctrl)) == want; }, timeout);
  if (!ok)
    *e =
        "expected " + Quote(a[1]) + " in " + ContainerName() + " to be " + want + "; it is " + have;
  return ok;
}

bool Driver::CtlExpectEnabled(HWND, HWND ctrl, const std::vector<std::string>& a, std::string* e) {
  bool want = a[0] == "expect-enabled";
  bool ok = WaitFor([&] { return (IsWindowEnabled(ctrl) != FALSE) == want; }, timeout);
  if (!ok)
    *e = "expected " + Quote(a[1]) + " in " + ContainerName() + " to be " +
         (want ? "enabled" : "disabled") + "; it is " + (want ? "disabled" : "enabled");
  return ok;
}

// The window that has the keyboard focus in the thread of ctrl, or null.
static HWND FocusOfThreadOf(HWND ctrl) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  DWORD tid = GetWindowThreadProcessId(ctrl, nullptr);
  return GetGUIThreadInfo(tid, &gti) ? gti.hwndFocus : nullptr;
}

bool Driver::CtlFocus(HWND cont, HWND ctrl, const std::vector<std::string>& a, std::string* e) {
  if (dialog_) {
    PostMessageW(cont, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ctrl), TRUE);
  } else {
    DWORD tid = GetWindowThreadProcessId(ctrl, nullptr);
    AttachThreadInput(GetCurrentThreadId(), tid, TRUE);
    SetFocus(ctrl);
    AttachThreadInput(GetCurrentThreadId(), tid, FALSE);
  }
  bool ok = WaitFor([&] { return FocusOfThreadOf(ctrl) == ctrl; }, timeout);
  if (!ok) *e = "expected " + Quote(a[1]) + " to take the focus; it did not";
  return ok;
}

bool Driver::CtlExpectFocus(HWND, HWND ctrl, const std::vector<std::string>& a, std::string* e) {
  HWND focus = nullptr;
  bool ok = WaitFor([&] { return (focus = FocusOfThreadOf(ctrl)) == ctrl; }, timeout);
  if (!ok)
    *e = "expected the focus on " + Quote(a[1]) + " in " + ContainerName() + "; it is on " +
         (focus ? std::to_string(GetDlgCtrlID(focus)) + " " + ClassOf(focus) + " " +
                      Quote(TextOf(focus))
                : std::string("nothing"));
  return ok;
}

}  // namespace uidrive
