// Edit DES Keys: the two keys typed and verified in one dialog, then the key stream generated
// with the kernel's key manager; and the direct update of the station's keys at activation.
// Key text lives only in the masked fields and in buffers wiped after use.
#include "ucf_app.h"  // first: it keeps Win32 macros off the core's names

#include <cstring>
#include "ucf_bytes.h"

#include "des_keys.h"
#include "dialog_items.h"
#include "frame.h"
#include "resource.h"

// Key entry uses one dialog twice, for key 1 and then key 2, with its DesDialog reached through
// the window's user data. Each text that passes CheckKeyText is typed again in a nested modal
// dialog, and only a match is formed into the image's DesKeyState. After key 2 the state is
// installed and the key stream generated. DirectDesUpdate needs no typing: it takes both keys from
// the installed bytes and ends in the same GenerateKeyStream call.
FRAME_PROC INT_PTR CALLBACK EDITDESDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK VERIFYDESKEYDLGPROC(HWND, UINT, WPARAM, LPARAM);

namespace ucf {

namespace {

// Lives on the stack of EditDesKeys, which outlasts the modal dialog. The format chosen for key 1
// carries over to key 2, because KeyOk changes only `key`.
struct DesDialog {
  int key = 1;
  KeyFormat format = KeyFormat::Ascii;
};

// KeyOk fills `format` and `length` before the dialog opens; the dialog fills `typed` on OK only,
// and KeyOk wipes it after comparing.
struct VerifyKey {
  KeyFormat format = KeyFormat::Ascii;
  size_t length = 7;
  std::string typed;
};

// clear() alone would leave the characters in the buffer, and the compiler may drop a plain memset
// of memory that is not read again; SecureZeroMemory is kept.
void Wipe(std::string& s) {
  if (!s.empty()) SecureZeroMemory(&s[0], s.size());
  s.clear();
}

// The limit depends on both the key number and the format, so call this after changing either one.
void SetFieldFormat(HWND d, DesDialog& s) {
  SendDlgItemMessageA(d, IDC_DES_KEY, EM_LIMITTEXT, KeyTextLength(s.key, s.format), 0);
  FilterHex(d, IDC_DES_KEY, s.format == KeyFormat::Hex);
}

void SwitchFormat(HWND d, DesDialog& s, KeyFormat to) {
  if (s.format == to) return;
  std::string text = TrimTrailingSpaces(ItemText(d, IDC_DES_KEY));
  std::string converted = to == KeyFormat::Hex ? AsciiToHexText(text) : HexToAsciiText(text);
  s.format = to;
  SetFieldFormat(d, s);
  SetItemText(d, IDC_DES_KEY, converted);
  Wipe(text);
  Wipe(converted);
}

void KeyOk(HWND d, DesDialog& s) {
  App& a = A();
  std::string text = ItemText(d, IDC_DES_KEY);
  Msg m = CheckKeyText(s.key, s.format, text);
  if (m != Msg::None) {
    Wipe(text);
    Say(d, m);
    FocusItem(d, IDC_DES_KEY);
    return;
  }
  VerifyKey v;
  v.format = s.format;
  v.length = KeyTextLength(s.key, s.format);
  INT_PTR r = RunModal(d, "VERIFY_DES_KEY", VERIFYDESKEYDLGPROC, reinterpret_cast<LPARAM>(&v));
  bool match = r == 1 && KeyTextsMatch(s.format, text, v.typed);
  Wipe(v.typed);
  if (!match) {
    Wipe(text);
    if (r == 1) Say(d, Msg::KeyNotVerified);
    FocusItem(d, IDC_DES_KEY);
    return;
  }
  DesKeyState& des = a.image.des;
  if (s.key == 1) {
    FormKey1(s.format, text, des.key1.data());
    des.requestFlags |= keyreq::kKey1Formed;
    Wipe(text);
    s.key = 2;
    SetDlgItemTextA(d, IDC_DES_LABEL, "Key 2:");
    SetFieldFormat(d, s);
    SetDlgItemTextA(d, IDC_DES_KEY, "");
    SetFocus(GetDlgItem(d, IDC_DES_KEY));
    return;
  }
  FormKey2(s.format, text, des.key2.data());
  Wipe(text);
  des.requestFlags |= keyreq::kKey2Formed;
  des.Install();
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool ok = GenerateKeyStream(des, keyreq::kFromDialog, a.keyManager);
  SetCursor(old);
  if (!ok) {
    Say(d, Msg::KeyStreamFailure);
    return;
  }
  a.image.changed = true;
  EndDialog(d, 1);
}

}  // namespace

void EditDesKeys(HWND owner) {
  App& a = A();
  if (a.image.des.HoldsKeys() &&
      MessageBoxA(owner, MessageText(Msg::DesKeysExist), "Overwrite DES Keys Warning",
                  MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  DesDialog s;
  RunModal(owner, "DES_PARMS", EDITDESDLGPROC, reinterpret_cast<LPARAM>(&s));
}

// True also when the image holds no keys, since there is nothing to update. False means either
// that the user declined or that generation failed; only the failure shows a message.
bool DirectDesUpdate(HWND owner) {
  App& a = A();
  if (!a.image.des.HoldsKeys()) return true;
  if (MessageBoxA(owner, MessageText(Msg::DesDirectUpdate), "Direct update of DES keys",
                  MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return false;
  DesKeyState& des = a.image.des;
  des.requestFlags = keyreq::kKey1Formed | keyreq::kKey2Formed;
  // The installed bytes hold the keys back to back: bytes 0 to 7 are key 1, bytes 8 to 15 key 2.
  std::memcpy(des.key1.data(), des.installed.data(), 8);
  std::memcpy(des.key2.data(), des.installed.data() + 8, 8);
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool ok = GenerateKeyStream(des, keyreq::kDirectUpdate, a.keyManager);
  SetCursor(old);
  if (!ok) Say(owner, Msg::KeyStreamFailure);
  return ok;
}

}  // namespace ucf

using namespace ucf;

FRAME_PROC INT_PTR CALLBACK EDITDESDLGPROC(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = frame::DialogState<DesDialog>(d, message, lParam);
  switch (message) {
    case WM_INITDIALOG:
      A().image.des.requestFlags = 0;
      CheckRadioButton(d, IDC_DES_ASCII, IDC_DES_HEX, IDC_DES_ASCII);
      SetFieldFormat(d, *s);
      frame::SubclassHelpButton(d);
      SetFocus(GetDlgItem(d, IDC_DES_KEY));
      return FALSE;
    case frame::kHelpRequest:
      frame::DialogHelpRequest(d, wParam, lParam, HC_DES,
                               [](int, void*) -> UINT { return HC_DES; });
      return TRUE;
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_DES_ASCII:
          SwitchFormat(d, *s, KeyFormat::Ascii);
          return TRUE;
        case IDC_DES_HEX:
          SwitchFormat(d, *s, KeyFormat::Hex);
          return TRUE;
        case IDOK:
          KeyOk(d, *s);
          return TRUE;
      }
      return frame::StandardButton(d, LOWORD(wParam));
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK VERIFYDESKEYDLGPROC(HWND d, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(d, lParam);
      auto* v = reinterpret_cast<VerifyKey*>(lParam);
      SendDlgItemMessageA(d, IDC_DES_VERIFY, EM_LIMITTEXT, v->length, 0);
      FilterHex(d, IDC_DES_VERIFY, v->format == KeyFormat::Hex);
      SetFocus(GetDlgItem(d, IDC_DES_VERIFY));
      return FALSE;
    }
    case WM_COMMAND: {
      auto* v = frame::DialogState<VerifyKey>(d);
      if (LOWORD(wParam) == IDOK && v) {
        v->typed = ItemText(d, IDC_DES_VERIFY);
        SetDlgItemTextA(d, IDC_DES_VERIFY, "");
        EndDialog(d, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(d, 0);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
