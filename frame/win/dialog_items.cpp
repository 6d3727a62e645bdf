// Controls and menus the programs read and set alike.
#include <cstring>
#include <string>

#include "frame.h"

namespace frame {

std::string ListBoxLine(HWND list, int index) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (n == LB_ERR || n < 0) return std::string();
  std::string text(std::size_t(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(std::strlen(text.c_str()));
  return text;
}

void EnableCommand(HMENU menu, UINT id, bool on) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void InitEditMenu(HMENU menu, const EditMenuIds& ids) {
  HWND edit = G().editWindow;
  bool text = edit && GetWindowTextLengthA(edit) > 0;
  EnableCommand(menu, ids.save, text);
  EnableCommand(menu, ids.saveAs, text);
  DWORD start = 0, end = 0;
  if (edit)
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EnableCommand(menu, ids.cut, start != end);
  EnableCommand(menu, ids.copy, start != end);
  EnableCommand(menu, ids.del, start != end);
  EnableCommand(menu, ids.paste, IsClipboardFormatAvailable(CF_TEXT) != 0);
}

}  // namespace frame
