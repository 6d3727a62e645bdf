// The commands on the main window's menu: choosing an item, listing and checking the items, and
// opening and closing the menu as a person would.
#include "driver.h"
#include "uidrive_core.h"
#include "uihook.h"

namespace uidrive {

bool Driver::ReadMenu(bool init, MenuDump* dump, std::string* e) {
  if (!NeedMain(e)) return false;
  std::string text;
  if (!HookQuery(main_, init ? uihook::kOpMenuInit : uihook::kOpMenuPeek, 0, &text, e)) {
    *e = "reading the menu of " + mainName_ + ": " + *e;
    return false;
  }
  *dump = ParseMenuDump(text);
  if (!dump->ok) {
    *e = dump->error;
    return false;
  }
  return true;
}

// Chooses a menu item as a person would once it can be chosen: an item that is greyed now
// (a dialog that has just closed has not yet told the main window) is waited for.
bool Driver::Menu(const std::vector<std::string>& a, std::string* e) {
  std::vector<std::string> path(a.begin() + 1, a.end());
  MenuDump dump;
  const MenuItem* item = nullptr;
  bool ready = WaitFor(
      [&] {
        // A person cannot choose from the menu while a modal dialog or box is open over the
        // window (one that is closing, too: the next dialog must not be taken for it).
        if (main_ && !IsWindowEnabled(main_)) {
          *e = "expected " + mainName_ + " to be enabled (no modal dialog over it) within " +
               std::to_string(timeout).substr(0, 4) + " s; it is disabled";
          return false;
        }
        std::string err;
        if (!ReadMenu(true, &dump, &err)) {
          *e = err;
          item = nullptr;
          return false;
        }
        std::string missing;
        std::vector<std::string> seen;
        item = FindMenuPath(dump.bar, path, &missing, &seen);
        if (!item) {
          *e = "expected a menu item " + Quote(missing) + " in the menu of " + mainName_ +
               "; items there: " + Join(seen);
          return false;
        }
        if (item->popup) {
          *e = "menu item " + Quote(item->text) + " opens a pop-up; name an item inside it";
          return true;
        }
        if (item->greyed || item->disabled) {
          *e = "expected menu item " + Quote(item->text) + " to be enabled within " +
               std::to_string(timeout).substr(0, 4) + " s; it is " + item->FlagsText();
          return false;
        }
        return true;
      },
      timeout);
  if (!ready || !item || item->popup) return false;
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(item->id, 0), 0);
  return true;
}

bool Driver::MenuItems(const std::vector<std::string>& a, std::string* e) {
  MenuDump dump;
  if (!ReadMenu(true, &dump, e)) return false;
  const std::vector<MenuItem>* level = &dump.bar;
  if (a.size() > 1) {
    std::vector<std::string> path(a.begin() + 1, a.end());
    std::string missing;
    std::vector<std::string> seen;
    const MenuItem* item = FindMenuPath(dump.bar, path, &missing, &seen);
    if (!item) {
      *e = "expected a menu item " + Quote(missing) + "; items there: " + Join(seen);
      return false;
    }
    level = &item->children;
  }
  for (const MenuItem& m : *level)
    Out(m.separator ? std::string("-")
                    : Quote(m.text) + " " + (m.popup ? std::string("-") : std::to_string(m.id)) +
                          " " + m.FlagsText());
  return true;
}

bool Driver::ExpectMenu(const std::vector<std::string>& a, std::string* e) {
  if (a.size() < 3) {
    *e = "expect-menu needs item texts and a state";
    return false;
  }
  const std::string want = a.back();
  static const char* states[] = {"enabled",   "greyed",  "disabled", "checked",
                                 "unchecked", "present", "absent"};
  bool known = false;
  for (const char* s : states) known = known || want == s;
  if (!known) {
    *e = "unknown menu state " + Quote(want) +
         " (enabled, greyed, disabled, checked, unchecked, present, absent)";
    return false;
  }
  std::vector<std::string> path(a.begin() + 1, a.end() - 1);
  std::string last;
  bool ok = WaitFor(
      [&] {
        MenuDump dump;
        std::string err;
        if (!ReadMenu(true, &dump, &err)) {
          last = err;
          return false;
        }
        std::string missing;
        std::vector<std::string> seen;
        const MenuItem* item = FindMenuPath(dump.bar, path, &missing, &seen);
        if (!item) {
          last = "no item " + Quote(missing) + " (items there: " + Join(seen) + ")";
          return want == "absent";
        }
        last = Quote(item->text) + " is " + item->FlagsText();
        if (want == "present") return true;
        if (want == "absent") return false;
        if (want == "enabled") return !item->greyed && !item->disabled;
        if (want == "greyed") return item->greyed;
        if (want == "disabled") return item->greyed || item->disabled;
        if (want == "checked") return item->checked;
        return !item->checked;
      },
      timeout);
  if (!ok) *e = "expected menu item " + Join(path, " > ") + " to be " + want + "; " + last;
  return ok;
}

// Opens a menu from the keyboard as a person does (Alt and the mnemonic letter), then moves
// the highlight down to the named item. The program sees WM_MENUSELECT for each step and its
// message-filter hook sees the keys as MSGF_MENU.
bool Driver::MenuOpen(const std::vector<std::string>& a, bool f1, std::string* e) {
  if (a.size() < 2 || a.size() > 3) {
    *e = "menu-open needs a menu bar item and at most one item in it";
    return false;
  }
  MenuDump dump;
  if (!ReadMenu(true, &dump, e)) return false;
  std::string missing;
  std::vector<std::string> seen;
  std::vector<std::string> path(a.begin() + 1, a.end());
  const MenuItem* top = FindMenuPath(dump.bar, {a[1]}, &missing, &seen);
  if (!top || !FindMenuPath(dump.bar, path, &missing, &seen)) {
    *e = "expected a menu item " + Quote(missing) + "; items there: " + Join(seen);
    return false;
  }
  char key = MnemonicOf(top->text);
  if (!key) {
    *e = "menu " + Quote(top->text) + " has no mnemonic letter to open it with";
    return false;
  }
  PostMessageW(main_, WM_SYSCOMMAND, SC_KEYMENU, key);
  std::string state;
  auto highlighted = [&](const std::vector<std::string>& want) {
    MenuDump d;
    std::string err;
    if (!ReadMenu(false, &d, &err)) return false;
    const MenuItem* it = FindMenuPath(d.bar, want, nullptr, nullptr);
    state.clear();
    const MenuItem* t = FindMenuPath(d.bar, {a[1]}, nullptr, nullptr);
    if (t)
      for (const MenuItem& c : t->children)
        if (c.hilite) state = Quote(c.text);
    return it && it->hilite && (want.size() == 1 || (t && t->hilite));
  };
  if (!WaitFor([&] { return highlighted({a[1]}); }, timeout)) {
    *e = "expected menu " + Quote(top->text) + " to open; it did not";
    return false;
  }
  if (a.size() == 3) {
    // The pop-up opens with its first item highlighted; step down until the wanted one is.
    size_t steps = top->children.size() + 1;
    bool there =
        WaitFor([&] { return highlighted(path) || !state.empty(); }, timeout) && highlighted(path);
    for (size_t i = 0; !there && i < steps; ++i) {
      std::string before = state;
      PostMessageW(main_, WM_KEYDOWN, VK_DOWN, 1);
      WaitFor([&] { return highlighted(path) || state != before; }, timeout);
      there = highlighted(path);
    }
    if (!there) {
      *e = "expected menu item " + Quote(a[2]) + " to be highlighted; highlighted is " +
           (state.empty() ? std::string("nothing") : state);
      return false;
    }
  }
  if (f1) {
    PostMessageW(main_, WM_KEYDOWN, VK_F1, 0x003B0001);
    PostMessageW(main_, WM_KEYUP, VK_F1, static_cast<LPARAM>(0xC03B0001u));
  }
  return true;
}

bool Driver::MenuClose(std::string* e) {
  if (!NeedMain(e)) return false;
  DWORD tid = GetWindowThreadProcessId(main_, nullptr);
  auto inMenu = [&] {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    return GetGUIThreadInfo(tid, &gti) && (gti.flags & GUI_INMENUMODE);
  };
  for (int i = 0; i < 3 && inMenu(); ++i) {
    PostMessageW(main_, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    WaitFor([&] { return !inMenu(); }, 0.5);
  }
  if (inMenu()) {
    PostMessageW(main_, WM_CANCELMODE, 0, 0);
    if (!WaitFor([&] { return !inMenu(); }, timeout)) {
      *e = "expected the menu of " + mainName_ + " to close; it stays open";
      return false;
    }
  }
  return true;
}

}  // namespace uidrive
