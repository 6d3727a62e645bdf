// The commands on message boxes: reading a box's text, buttons and icon, answering it, and the
// expectations on them.
#include "driver.h"
#include "uidrive_core.h"
#include "uihook.h"

namespace uidrive {

// The text is read from the control with id 0xFFFF. A box without that control gives an empty
// string, the same as a box whose text is empty.
std::string Driver::BoxText(HWND box) const {
  HWND t = GetDlgItem(box, 0xFFFF);
  return t ? TextOf(t) : std::string();
}

// The buttons of a box from left to right, as a person reads them.
std::string Driver::BoxButtons(HWND box) const {
  std::vector<std::pair<LONG, std::string>> found;
  for (const ControlInfo& c : ControlsOf(box)) {
    // Only visible buttons that are direct children of the box count; one nested deeper or hidden
    // would otherwise appear in the list.
    if (Lower(c.cls) != "button" || !IsWindowVisible(c.hwnd) || GetParent(c.hwnd) != box) continue;
    RECT r{};
    GetWindowRect(c.hwnd, &r);
    // Known ids give a fixed name, whatever the button's own label says, which lets ExpectButtons
    // compare plain strings. Other ids fall back to the quoted label.
    const char* name = ButtonNameById(c.id);
    found.push_back({r.left, name ? name : Quote(c.text)});
  }
  // Sorted by left screen edge: Cancel at 300 and OK at 200 read "OK Cancel". Equal edges keep the
  // order of ControlsOf.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::string s;
  for (const auto& f : found) s += (s.empty() ? "" : " ") + f.second;
  return s;
}

// The first visible icon control decides. "none" means there is no such control, "unknown" that
// the hook query failed; its error text is dropped.
std::string Driver::BoxIcon(HWND box) {
  for (const ControlInfo& c : ControlsOf(box)) {
    if (Lower(c.cls) != "static") continue;
    // The type is a number within the style bits, not a flag, so it has to be masked out before
    // comparing.
    if ((GetWindowLongW(c.hwnd, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    if (!IsWindowVisible(c.hwnd)) continue;
    std::string answer, err;
    if (HookQuery(c.hwnd, uihook::kOpIcon, reinterpret_cast<uintptr_t>(c.hwnd), &answer, &err))
      return answer;
    return "unknown";
  }
  return "none";
}

bool Driver::Box(std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  Out("caption " + Quote(Caption(c)));
  Out("text " + Quote(BoxText(c)));
  Out("buttons " + BoxButtons(c));
  Out("icon " + BoxIcon(c));
  return true;
}

bool Driver::ExpectBox(const std::vector<std::string>& args, std::string* e) {
  // --prefix: the text is the beginning of the box's text (a text that holds the time of day).
  bool prefix = args.size() == 4 && args[1] == "--prefix";
  // Dropping the option leaves the caption at a[1] and the text at a[2] in both forms.
  std::vector<std::string> a = args;
  if (prefix) a.erase(a.begin() + 1);
  if (a.size() != 3) {
    *e = "expect-box needs a caption and a text";
    return false;
  }
  HWND found = nullptr;
  std::string seen;
  WaitFor(
      [&] {
        // Emptied on each look, so a failure lists only the boxes present at the last one.
        seen.clear();
        for (const Win& w : TopLevel(false)) {
          // Having the text control is what tells a message box from other dialogs here.
          if (!IsDialogClass(w.cls) || !GetDlgItem(w.hwnd, 0xFFFF)) continue;
          std::string text = BoxText(w.hwnd);
          // The caption must be equal in full even with --prefix; only the text may go on.
          if (w.caption == a[1] && (text == a[2] || (prefix && text.rfind(a[2], 0) == 0))) {
            found = w.hwnd;
            return true;
          }
          seen += (seen.empty() ? "" : "; ") + std::string("box ") + Quote(w.caption) +
                  " with text " + Quote(text);
        }
        return false;
      },
      timeout);
  if (!found) {
    *e = "expected a message box " + Quote(a[1]) + " with text " + Quote(a[2]) + "; came: " +
         (seen.empty() ? "no message box (windows now: " + DescribeTopLevel() + ")" : seen);
    return false;
  }
  PushDialog(found, Quote(a[1]));
  return true;
}

// Names are turned into ids and back, so "&yes" and "Yes" count alike, but their order must be the
// one on screen. The buttons are read once, without waiting.
bool Driver::ExpectButtons(const std::vector<std::string>& a, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  std::string want;
  for (size_t i = 1; i < a.size(); ++i) {
    std::optional<int> id = ButtonIdByName(a[i]);
    if (!id) {
      *e = "unknown button " + Quote(a[i]) + " (OK, Cancel, Abort, Retry, Ignore, Yes, No, Help)";
      return false;
    }
    if (!want.empty()) want += ' ';
    // ButtonNameById must know every id that ButtonIdByName returns, since appending a null
    // pointer is undefined.
    want += ButtonNameById(*id);
  }
  std::string have = BoxButtons(c);
  if (have != want) {
    *e = "expected buttons " + want + " in " + ContainerName() + "; it has " + have;
    return false;
  }
  return true;
}

bool Driver::ExpectIcon(const std::vector<std::string>& a, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  std::string want = Lower(a[1]);
  // Each alias must lead to the word BoxIcon reports: "Warning" becomes "warning", then
  // "exclamation". Other words are compared as they are, so "none" can be expected too.
  static const std::map<std::string, std::string> aliases = {{"hand", "stop"},
                                                             {"error", "stop"},
                                                             {"warning", "exclamation"},
                                                             {"asterisk", "information"},
                                                             {"info", "information"}};
  auto al = aliases.find(want);
  if (al != aliases.end()) want = al->second;
  std::string have = BoxIcon(c);
  if (have != want) {
    *e = "expected the " + want + " icon in " + ContainerName() + "; it shows " + have;
    return false;
  }
  return true;
}

}  // namespace uidrive
