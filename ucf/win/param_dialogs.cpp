// Configuration Parameters, Audit Parameters and Edit Configuration ID. Each works on a form of
// the core (parameters.h) and stores it only when every check passes.
#include "ucf_app.h"  // first: it keeps Win32 macros off the core's names

#include "dialog_items.h"
#include "frame.h"
#include "identifiers.h"
#include "ksv.h"
#include "parameters.h"
#include "resource.h"
#include "ucf_bytes.h"

// Three modal dialogs that keep no state of their own: the controls hold the entries. Opening one
// fills the controls from the image; OK reads them back and has the core check them, and a failed
// check leaves the dialog open on the field concerned. Only Configuration Parameters compares its
// entries with the image on Cancel and asks before dropping them. Its OK may also pass the token
// port on to the kernel.
FRAME_PROC INT_PTR CALLBACK EDITAUTHENDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK AUDITDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK EDITCONFIGIDDLGPROC(HWND, UINT, WPARAM, LPARAM);

namespace ucf {

namespace {

// Port selection applies only to entry 1 of the method list, the second string loaded by
// InitAuthen. With nothing selected CB_GETCURSEL gives -1, and the port is disabled too.
void EnablePort(HWND dialog) {
  bool token = SendDlgItemMessageA(dialog, IDC_METHOD, CB_GETCURSEL, 0, 0) == 1;
  EnableWindow(GetDlgItem(dialog, IDC_PORT), token);
  EnableWindow(GetDlgItem(dialog, IDC_PORT_LABEL), token);
}

// Copies the controls as they stand. The numbers stay text here, so empty or out-of-range entries
// are left for BuildAuthen to judge.
AuthenForm ReadAuthen(HWND d) {
  AuthenForm f;
  // The value is the button's offset from IDC_AUDIO_NONE, the inverse of what InitAuthen does:
  // none is 0, beep 1, and the remaining button 2.
  f.audio = Checked(d, IDC_AUDIO_NONE) ? 0 : Checked(d, IDC_AUDIO_BEEP) ? 1 : 2;
  f.encryption = Checked(d, IDC_ENCRYPTION);
  f.disk = Checked(d, IDC_DISK);
  f.secureDelete = Checked(d, IDC_SECURE_DELETE);
  f.hideFiles = Checked(d, IDC_HIDE_FILES);
  f.controlBreak = Checked(d, IDC_CONTROL_BREAK);
  f.criticalFiles = Checked(d, IDC_CRITICAL);
  f.length = ItemText(d, IDC_LENGTH);
  f.minLife = ItemText(d, IDC_MIN_LIFE);
  f.maxLife = ItemText(d, IDC_MAX_LIFE);
  f.autoLock = ItemText(d, IDC_AUTO_LOCK);
  f.method = static_cast<int>(SendDlgItemMessageA(d, IDC_METHOD, CB_GETCURSEL, 0, 0));
  f.port = static_cast<int>(SendDlgItemMessageA(d, IDC_PORT, CB_GETCURSEL, 0, 0));
  f.clearPasswords = Checked(d, IDC_CLEAR_PASSWORDS);
  f.colorScreen = Checked(d, IDC_COLOR_SCREEN);
  f.integrity = Checked(d, IDC_INTEGRITY);
  f.delayed = Checked(d, IDC_DELAYED);
  return f;
}

void InitAuthen(HWND d) {
  App& a = A();
  AuthenForm f = AuthenFormOf(a.image);
  CheckRadioButton(d, IDC_AUDIO_NONE, IDC_AUDIO_JINGLE, IDC_AUDIO_NONE + f.audio);
  SetChecked(d, IDC_ENCRYPTION, f.encryption);
  SetChecked(d, IDC_DISK, f.disk);
  SetChecked(d, IDC_SECURE_DELETE, f.secureDelete);
  SetChecked(d, IDC_HIDE_FILES, f.hideFiles);
  SetChecked(d, IDC_CONTROL_BREAK, f.controlBreak);
  SetChecked(d, IDC_CRITICAL, f.criticalFiles);
  SetChecked(d, IDC_CLEAR_PASSWORDS, f.clearPasswords);
  SetChecked(d, IDC_COLOR_SCREEN, f.colorScreen);
  SetChecked(d, IDC_INTEGRITY, f.integrity);
  SetChecked(d, IDC_DELAYED, f.delayed);
  const int limits[][2] = {
      {IDC_LENGTH, 2}, {IDC_MIN_LIFE, 3}, {IDC_MAX_LIFE, 3}, {IDC_AUTO_LOCK, 3}};
  for (const auto& l : limits) {
    SendDlgItemMessageA(d, l[0], EM_LIMITTEXT, l[1], 0);
    FilterNumeric(d, l[0]);
  }
  SetItemText(d, IDC_LENGTH, f.length);
  SetItemText(d, IDC_MIN_LIFE, f.minLife);
  SetItemText(d, IDC_MAX_LIFE, f.maxLife);
  SetItemText(d, IDC_AUTO_LOCK, f.autoLock);
  char text[32];
  for (UINT id = IDS_METHOD_PASSWORD; id <= IDS_METHOD_OTHER; ++id)
    SendDlgItemMessageA(d, IDC_METHOD, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(frame::LoadText(id, text, sizeof text)));
  for (UINT id = IDS_PORT_LPT1; id <= IDS_PORT_LPT4; ++id)
    SendDlgItemMessageA(d, IDC_PORT, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(frame::LoadText(id, text, sizeof text)));
  SendDlgItemMessageA(d, IDC_METHOD, CB_SETCURSEL, f.method, 0);
  SendDlgItemMessageA(d, IDC_PORT, CB_SETCURSEL, f.port, 0);
  EnablePort(d);
  CenterOnScreen(d);
  frame::SubclassHelpButton(d);
  SetFocus(GetDlgItem(d, IDC_AUDIO_NONE + f.audio));
}

void AuthenOk(HWND d) {
  App& a = A();
  AuthenForm f = ReadAuthen(d);
  AuthenResult r = BuildAuthen(a.image, f);
  if (!r.ok()) {
    Say(d, r.msg);
    FocusItem(d, r.field);
    return;
  }
  if (StoreAuthen(a.image, r, f.clearPasswords)) {
    uint8_t port[2];
    lay::Put16(port, static_cast<uint16_t>(a.image.tokenPort));
    KSVRESULT result = KsvQuery(KSVQ_TOKEN_PORT, 1, port);
    if (KSV_STATUS(result)) {
      MessageBoxNotices notices(d);
      ReportKernelError(a.kernel, notices, true, static_cast<uint16_t>(result), 0, "TokenPort()");
    }
  }
  EndDialog(d, 1);
}

// Maps a control to its help topic. The ranges depend on the order of the control IDs, so a
// renumbered or inserted control can land in the wrong topic. IDs outside the tests get 4077, the
// topic of the dialog as a whole.
UINT AuthenContext(int id, void*) {
  if (id >= IDC_AUDIO_NONE && id <= IDC_AUDIO_JINGLE) return 4078;
  if (id >= IDC_ENCRYPTION && id <= IDC_SECURE_DELETE) return 4079;
  if (id >= IDC_LENGTH && id <= IDC_MAX_LIFE) return 4080;
  if (id == IDC_PORT_LABEL || (id >= IDC_METHOD && id <= IDC_CLEAR_PASSWORDS)) return 4081;
  if (id == IDC_AUTO_LOCK || id == IDC_COLOR_SCREEN || id == IDC_INTEGRITY || id == IDC_DELAYED)
    return 4082;
  return 4077;
}

// Reads the controls without checking them; StoreAudit does that on OK.
AuditForm ReadAudit(HWND d) {
  AuditForm f;
  f.primary = ItemText(d, IDC_PRIMARY_LOG);
  f.cascade = ItemText(d, IDC_CASCADE_LOG);
  f.fileOpens = Checked(d, IDC_FILE_OPENS);
  f.failedLogons = Checked(d, IDC_FAILED_LOGONS);
  f.userEvent = Checked(d, IDC_USER_EVENT);
  f.flushing = Checked(d, IDC_FLUSHING);
  f.stopWhenFull = Checked(d, IDC_STOP_FULL);
  return f;
}

// USER_EVENT to STOP_FULL is tested as a range, so those IDs must stay together. Controls not
// listed get the dialog's own topic, 4073.
UINT AuditContext(int id, void*) {
  if (id == IDC_PRIMARY_LOG || id == IDC_CASCADE_LOG) return 4074;
  if (id == IDC_FILE_OPENS || id == IDC_FAILED_LOGONS) return 4075;
  if (id >= IDC_USER_EVENT && id <= IDC_STOP_FULL) return 4076;
  return 4073;
}

}  // namespace

void EditConfigurationParameters(HWND owner) { RunModal(owner, "AUTHEN", EDITAUTHENDLGPROC, 0); }
void EditAuditParameters(HWND owner) { RunModal(owner, "Audit", AUDITDLGPROC, 0); }
// True when the dialog was closed with OK, even if the ID was left as it was.
bool EditConfigurationId(HWND owner) {
  return RunModal(owner, "CONFIG_ID", EDITCONFIGIDDLGPROC, 0) == 1;
}

}  // namespace ucf

using namespace ucf;

FRAME_PROC INT_PTR CALLBACK EDITAUTHENDLGPROC(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitAuthen(d);
      return FALSE;
    case frame::kHelpRequest:
      frame::DialogHelpRequest(d, wParam, lParam, 4077, AuthenContext);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_METHOD:
          if (HIWORD(wParam) == CBN_SELCHANGE) EnablePort(d);
          return TRUE;
        case IDOK:
          AuthenOk(d);
          return TRUE;
        case IDCANCEL: {
          AuthenForm f = ReadAuthen(d);
          AuthenResult r = BuildAuthen(A().image, f, false);
          if (AuthenDiffers(A().image, r, f.clearPasswords) && !LoseChanges(d, MB_YESNO))
            return TRUE;
          EndDialog(d, 0);
          return TRUE;
        }
      }
      return frame::StandardButton(d, LOWORD(wParam));
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK AUDITDLGPROC(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      AuditForm f = AuditFormOf(A().image);
      SendDlgItemMessageA(d, IDC_PRIMARY_LOG, EM_LIMITTEXT, 41, 0);
      SendDlgItemMessageA(d, IDC_CASCADE_LOG, EM_LIMITTEXT, 65, 0);
      SetItemText(d, IDC_PRIMARY_LOG, f.primary);
      SetItemText(d, IDC_CASCADE_LOG, f.cascade);
      SetChecked(d, IDC_FILE_OPENS, f.fileOpens);
      SetChecked(d, IDC_FAILED_LOGONS, f.failedLogons);
      SetChecked(d, IDC_USER_EVENT, f.userEvent);
      SetChecked(d, IDC_FLUSHING, f.flushing);
      SetChecked(d, IDC_STOP_FULL, f.stopWhenFull);
      EnableWindow(GetDlgItem(d, IDC_STOP_FULL), f.flushing);
      CenterOnScreen(d);
      frame::SubclassHelpButton(d);
      return TRUE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(d, wParam, lParam, 4073, AuditContext);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_FLUSHING: {
          bool on = Checked(d, IDC_FLUSHING);
          if (!on) SetChecked(d, IDC_STOP_FULL, false);
          EnableWindow(GetDlgItem(d, IDC_STOP_FULL), on);
          return TRUE;
        }
        case IDOK: {
          AuditCheck c = StoreAudit(A().image, ReadAudit(d));
          if (!c.ok()) {
            Say(d, c.msg);
            FocusItem(d, c.field);
            return TRUE;
          }
          EndDialog(d, 1);
          return TRUE;
        }
      }
      return frame::StandardButton(d, LOWORD(wParam));
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK EDITCONFIGIDDLGPROC(HWND d, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(d, IDC_CONFIG_ID, EM_LIMITTEXT, 16, 0);
      SetItemText(d, IDC_CONFIG_ID, A().image.ConfigId());
      CenterOnScreen(d);
      frame::SubclassHelpButton(d);
      FocusItem(d, IDC_CONFIG_ID);
      return FALSE;
    case frame::kHelpRequest:
      frame::DialogHelpRequest(d, wParam, lParam, HC_CONFIG_ID,
                               [](int, void*) -> UINT { return HC_CONFIG_ID; });
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          std::string id = ItemText(d, IDC_CONFIG_ID);
          if (!CheckConfigId(id).ok()) {
            Say(d, Msg::InvalidConfigId);
            FocusItem(d, IDC_CONFIG_ID);
            return TRUE;
          }
          A().image.SetConfigId(TrimTrailingSpaces(id));
          EndDialog(d, 1);
          return TRUE;
        }
      }
      return frame::StandardButton(d, LOWORD(wParam));
  }
  return FALSE;
}
