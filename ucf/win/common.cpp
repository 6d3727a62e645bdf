// Helpers shared by the dialogs of Global User Setup: message boxes, fields, centring, the key
// filters and the list lines.
#include "ucf_app.h"  // first: it keeps Win32 macros off the core's names

#include <cctype>
#include <vector>
#include "ucf_bytes.h"

#include "edit_file.h"
#include "frame.h"
#include "resource.h"
#include "user_editor_model.h"

// Declared here because the Filter functions below hand them to Subclass before they are defined.
FRAME_PROC LRESULT CALLBACK FILTERNONNUMKEYSPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC LRESULT CALLBACK FILTERNONHEXKEYSPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC LRESULT CALLBACK FILTERPASSWORDKEYSPROC(HWND, UINT, WPARAM, LPARAM);

namespace ucf {

namespace {
// Window property that keeps an edit's former procedure. Its presence also marks the control as
// filtered.
constexpr char kPrevProc[] = "UcfPrevProc";

void Subclass(HWND dialog, int id, WNDPROC proc) {
  HWND edit = GetDlgItem(dialog, id);
  // A second filter on the same edit is ignored. Otherwise the property could come to hold the
  // filter itself, and Chain would call it without end.
  if (!edit || GetPropA(edit, kPrevProc)) return;
  LONG_PTR prev = SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  SetPropA(edit, kPrevProc, reinterpret_cast<HANDLE>(prev));
}

// Does nothing on an edit without a filter, so FilterHex can be switched off at any time.
void Unsubclass(HWND dialog, int id) {
  HWND edit = GetDlgItem(dialog, id);
  if (!edit) return;
  HANDLE prev = GetPropA(edit, kPrevProc);
  if (!prev) return;
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
  RemovePropA(edit, kPrevProc);
}

LRESULT Chain(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // Fetched before the property is removed: WM_NCDESTROY is the last message, and it still has to
  // reach the former procedure.
  auto prev = reinterpret_cast<WNDPROC>(GetPropA(edit, kPrevProc));
  if (message == WM_NCDESTROY) {
    RemovePropA(edit, kPrevProc);
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
  }
  return prev ? CallWindowProcA(prev, edit, message, wParam, lParam)
              : DefWindowProcA(edit, message, wParam, lParam);
}

void Beeps(LPARAM lParam) {
  // The low word of a WM_CHAR lParam is the repeat count. It is held between 1 and 16, so a count
  // of 40 gives 16 beeps and 0 gives one.
  int n = LOWORD(lParam);
  if (n < 1) n = 1;
  if (n > 16) n = 16;
  for (int i = 0; i < n; ++i) MessageBeep(0);
}

}  // namespace

// Built on the first call and shared by all callers after that.
App& A() {
  static App app;
  return app;
}

int SayText(HWND owner, const std::string& text, UINT style, const char* caption) {
  if (!caption) return frame::MessageBoxTitled(owner, text.c_str(), style);
  return MessageBoxA(owner, text.c_str(), caption, style);
}

int Say(HWND owner, Msg msg, UINT style) { return SayText(owner, MessageText(msg), style); }

bool LoseChanges(HWND owner, UINT buttons) {
  UINT style = buttons | MB_ICONEXCLAMATION;
  int r = Say(owner, Msg::LoseChanges, style);
  // Takes OK as well as Yes, so the caller may ask with either set of buttons. Any other answer
  // keeps the changes.
  return r == IDOK || r == IDYES;
}

int ControlOfField(int field) {
  switch (static_cast<Field>(field)) {
    case Field::Pid:
      return IDC_PID;
    case Field::Sid:
      return IDC_SID;
    case Field::Uuid:
      return IDC_UUID;
    case Field::Password:
      return IDC_PASSWORD;
    case Field::GroupName:
      return IDC_GROUP_NAME;
    case Field::GroupId:
      return IDC_GROUP_ID;
    case Field::ConfigId:
      return IDC_CONFIG_ID;
    case Field::None:
      break;
  }
  return 0;
}

void FilterNumeric(HWND dialog, int id) { Subclass(dialog, id, FILTERNONNUMKEYSPROC); }
void FilterHex(HWND dialog, int id, bool on) {
  if (on)
    Subclass(dialog, id, FILTERNONHEXKEYSPROC);
  else
    Unsubclass(dialog, id);
}
void FilterPassword(HWND dialog, int id) { Subclass(dialog, id, FILTERPASSWORDKEYSPROC); }

int SelectedSlotOf(HWND list) {
  int i = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  // LB_GETCURSEL gives -1 when nothing is selected. The slot is taken from the line's text, since
  // a line's position need not be its slot number.
  if (i < 0) return -1;
  return SlotOfLine(frame::ListBoxLine(list, i));
}

// If no line belongs to the slot, the selection stays as it was.
void SelectSlotLine(HWND list, int slot) {
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    if (SlotOfLine(frame::ListBoxLine(list, i)) == slot) {
      SendMessageA(list, LB_SETCURSEL, i, 0);
      return;
    }
  }
}

INT_PTR RunModal(HWND owner, const char* templateName, DLGPROC proc, LPARAM param) {
  return DialogBoxParamA(frame::G().instance, templateName, owner, proc, param);
}

}  // namespace ucf

// Digits and control keys pass; any other character beeps once and is dropped.
FRAME_PROC LRESULT CALLBACK FILTERNONNUMKEYSPROC(HWND edit, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  // Characters below 0x20 go on to the edit, so backspace and Ctrl+C keep working. Returning 0
  // without Chain is what drops a character.
  if (message == WM_CHAR && wParam >= 0x20 && !(wParam >= '0' && wParam <= '9')) {
    MessageBeep(0);
    return 0;
  }
  return ucf::Chain(edit, message, wParam, lParam);
}

// Hexadecimal digits and control keys pass; anything else beeps as often as the key repeats.
FRAME_PROC LRESULT CALLBACK FILTERNONHEXKEYSPROC(HWND edit, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  // isxdigit is defined only for values that fit an unsigned char, so larger ones are refused by a
  // test of their own below.
  if (message == WM_CHAR && wParam >= 0x20 && wParam < 0x100 &&
      !std::isxdigit(static_cast<int>(wParam))) {
    ucf::Beeps(lParam);
    return 0;
  }
  if (message == WM_CHAR && wParam >= 0x100) {
    ucf::Beeps(lParam);
    return 0;
  }
  return ucf::Chain(edit, message, wParam, lParam);
}

// Letters, digits, blanks and backspace pass; anything else beeps as often as the key repeats.
FRAME_PROC LRESULT CALLBACK FILTERPASSWORDKEYSPROC(HWND edit, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
  if (message == WM_CHAR) {
    // Stricter than the other two filters: backspace is the only control character let through, so
    // Ctrl+V (0x16) beeps too. The limit of 0x80 keeps accented letters out in any locale.
    bool ok = wParam == '\b' || wParam == ' ' ||
              (wParam < 0x80 && std::isalnum(static_cast<int>(wParam)));
    if (!ok) {
      ucf::Beeps(lParam);
      return 0;
    }
  }
  return ucf::Chain(edit, message, wParam, lParam);
}
