// Reading the controls of a dialog.
#include <cstring>
#include <string>

#include "frame.h"

namespace frame {

// Returns an empty string when the list box refuses the index. The buffer has one character more
// than the reported length, for the NUL.
std::string ListBoxLine(HWND list, int index) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (n == LB_ERR || n < 0) return std::string();
  std::string text(std::size_t(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace frame
