// PkgAbout: the suite's modal About box (caption the title, the version text, an OK button).
#include <windows.h>

#include "ksv/pkg.h"
#include "pkg_about.h"

extern HINSTANCE g_pkgInstance;

namespace {

struct AboutTexts {
  LPCSTR title;
  LPCSTR version;
};

INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      const AboutTexts* t = reinterpret_cast<const AboutTexts*>(lParam);
      SetWindowTextA(dlg, t->title ? t->title : "");
      SetDlgItemTextA(dlg, IDC_PKG_ABOUT_VERSION, t->version ? t->version : "");
      return TRUE;  // focus on the default OK button
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

extern "C" short PKGAPI PkgAbout(HWND owner, LPCSTR title, LPCSTR version) {
  AboutTexts t{title, version};
  const INT_PTR r = DialogBoxParamA(g_pkgInstance, MAKEINTRESOURCEA(IDD_PKG_ABOUT), owner,
                                    AboutProc, reinterpret_cast<LPARAM>(&t));
  return r == -1 ? 0 : 1;
}
