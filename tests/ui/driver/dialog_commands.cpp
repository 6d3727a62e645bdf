// The commands on dialogs: waiting for one, checking that it shows all it holds, expecting none,
// and listing its controls.
#include "driver.h"
#include "layout.h"
#include "uidrive_core.h"
#include "uihook.h"

namespace uidrive {

bool Driver::Dialog(const std::vector<std::string>& a, std::string* e) {
  size_t used = 0;
  std::optional<WindowSpec> specifier = ParseWindowSpec(a, 1, &used, e);
  if (!specifier) return false;
  if (!specifier->cls) specifier->cls = "#32770";
  HWND found = nullptr;
  std::string caption;
  WaitFor(
      [&] {
        for (const Win& w : TopLevel(false))
          if (specifier->Matches(w.cls, w.caption)) {
            found = w.hwnd;
            caption = w.caption;
            return true;
          }
        return false;
      },
      timeout);
  if (!found) {
    *e = "expected a dialog with " + specifier->Describe() + " within " +
         std::to_string(timeout).substr(0, 4) + " s; windows now: " + DescribeTopLevel();
    return false;
  }
  // A dialog beneath a modal one (a box, a chooser it opened) is disabled until that one has
  // gone; a person works with it only then. (One that stays disabled is taken after the wait.)
  WaitFor([&] { return IsWindowEnabled(found) != FALSE; }, timeout);
  PushDialog(found, Quote(caption));
  Settle(found);
  if (layoutEveryDialog_ && !checkedDialogs_.count(found)) {
    checkedDialogs_.insert(found);
    return CheckLayout(found, e);
  }
  return true;
}

// The layout check: every control's text fits the control in its font, every control lies in
// the client area, every list tab stop lies within the list (see layout.h).
bool Driver::CheckLayout(HWND container, std::string* e) {
  std::string text;
  if (!HookQuery(container, uihook::kOpLayout, reinterpret_cast<uintptr_t>(container), &text, e)) {
    *e = "reading the layout of " + ContainerName() + ": " + *e;
    return false;
  }
  LayoutDump dump = ParseLayout(text);
  if (!dump.ok) {
    *e = dump.error;
    return false;
  }
  std::vector<std::string> problems = uidrive::CheckLayout(dump);
  if (problems.empty()) return true;
  *e = "expected " + ContainerName() + " to show all it holds; " + std::to_string(problems.size()) +
       " problem(s):";
  for (const std::string& p : problems) *e += "\n  " + p;
  return false;
}

bool Driver::CheckLayoutCommand(const std::vector<std::string>& a, std::string* e) {
  if (a.size() == 2) {
    if (a[1] == "every") {
      layoutEveryDialog_ = true;
      return true;
    }
    if (a[1] == "off") {
      layoutEveryDialog_ = false;
      return true;
    }
    *e = "check-layout takes nothing (the current dialog), every or off, not " + Quote(a[1]);
    return false;
  }
  HWND c = Container(e);
  if (!c) return false;
  Settle(c);
  return CheckLayout(c, e);
}

bool Driver::ExpectNoDialog(const std::vector<std::string>& a, std::string* e) {
  if (a.size() == 1) {
    // A dialog that closed before this command ran has closed: that is what was expected.
    HWND before = dialog_;
    DropClosed();
    if (before && dialog_ != before) return true;
    if (!dialog_) {
      *e = "no current dialog";
      return false;
    }
    HWND d = dialog_;
    if (!WaitFor([&] { return !IsWindow(d) || !IsWindowVisible(d); }, timeout)) {
      *e = "expected dialog " + dialogName_ + " to close; it is still open";
      return false;
    }
    DropClosed();
    return true;
  }
  std::vector<std::string> b = a;
  b.insert(b.begin() + 1, {"--class", "#32770"});
  if (!ExpectNoWindow(b, e)) return false;
  DropClosed();
  return true;
}

bool Driver::Controls(std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  for (const ControlInfo& ci : ControlsOf(c)) {
    LONG style = GetWindowLongW(ci.hwnd, GWL_STYLE);
    std::string flags = IsWindowEnabled(ci.hwnd) ? "enabled" : "disabled";
    if (!(style & WS_VISIBLE)) flags += ",hidden";
    if (Lower(ci.cls) == "button") {
      LONG t = style & BS_TYPEMASK;
      if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON ||
          t == BS_AUTORADIOBUTTON || t == BS_3STATE || t == BS_AUTO3STATE)
        flags += "," + CheckState(ci.hwnd);
    }
    Out(std::to_string(ci.id) + " " + ci.cls + " " + Quote(ci.text) + " " + flags);
  }
  return true;
}

}  // namespace uidrive
