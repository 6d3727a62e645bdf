// Entry routine and main window of Global User Setup: start-up, the fixed-size window whose
// client area is the user list, every menu command, and the activation.
#include "ucf_app.h"  // first: it keeps Win32 macros off the core's names

#include <cstdio>
#include <cstring>
#include "ucf_bytes.h"

#include "config_records.h"
#include "file_dialog.h"
#include "frame.h"
#include "ksv.h"
#include "main_class.h"
#include "pkg.h"
#include "print.h"
#include "report_print.h"
#include "resource.h"
#include "text_tools.h"
#include "ucf_tokens.h"
#include "user_editor_model.h"

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK USERDLGPROC(HWND, UINT, WPARAM, LPARAM);

namespace ucf {

namespace {

constexpr char kDefaultFile[] = "Bulwark.Dft";
constexpr char kUntitledPackage[] = "c:\\untitled.$$$";
constexpr char kPrintText[] = "c:\\printc.$$$";
constexpr char kUntitledTitle[] = "c:\\untitled";
constexpr char kActivationWarning[] =
    "WARNING: This procedure will change the "
    "currently installed kernel configuration "
    "(if any). This process also requires the "
    "machine to be REBOOTED UPON COMPLETION "
    "to activate the new configuration. If "
    "you have any other active applications "
    "that might prompt for changes to be "
    "saved then perform the following:\n\n"
    "1) Cancel this procedure now.\n"
    "2) Minimize the UCF application.\n"
    "3) Close all other active applications.\n"
    "4) Maximize UCF and retry this operation.";

// Set when the start-up gate or the slot array fails, so that WinMain ends without adding the main
// window error box.
bool g_gateFailed = false;

struct BoxPrompts : TokenPrompts {
  HWND owner = nullptr;
  bool Insert(Msg prompt) override {
    return MessageBoxA(owner, MessageText(prompt), "Insert Token",
                       MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
  }
  bool OtherUser() override {
    return MessageBoxA(owner, MessageText(Msg::TokenOtherUser), "Token Error",
                       MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
  }
  void Denied() override {
    MessageBoxA(owner, MessageText(Msg::TokenDenied), "Access Violation", MB_OK | MB_ICONHAND);
  }
  void UpdateError(int status) override {
    char text[128];
    std::snprintf(text, sizeof text, MessageText(Msg::TokenUpdateError), status);
    MessageBoxA(owner, text, "Token Read/Write Error", MB_OK | MB_ICONEXCLAMATION);
  }
  void Remove() override {
    MessageBoxA(owner, MessageText(Msg::TokenRemove), "Remove Token", MB_OK | MB_ICONINFORMATION);
  }
};

// Builds "caption - text" and keeps it in the frame's fixed buffer, where lstrcpynA cuts a long
// title and still terminates it. FitProgramTitle comes last because it works after the new title
// is in place.
void SetTitle(const std::string& text) {
  frame::Globals& g = frame::G();
  std::string t = std::string(g.caption) + " - " + text;
  lstrcpynA(g.fullTitle, t.c_str(), sizeof g.fullTitle);
  SetWindowTextA(g.mainWindow, g.fullTitle);
  frame::FitProgramTitle();
}

void FileTitle() { SetTitle(A().fileName + " (ID - " + A().image.ConfigId() + ")"); }

// A dot counts only after the last separator: "c:\a.b\site" has no extension, "c:\a.b\site.cfg"
// has one.
bool HasExtension(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Replaces or appends the extension; `ext` brings its own dot. "c:\x\site.CFG" with ".PRN" gives
// "c:\x\site.PRN", and "c:\a.b\site" gives "c:\a.b\site.PRN".
std::string WithExtension(const std::string& path, const char* ext) {
  size_t slash = path.find_last_of("\\/:");
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return path.substr(0, dot) + ext;
  return path + ext;
}

std::string NameAndExtension(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The default configuration: where the security files are, else beside the program.
std::string DefaultFilePath() {
  std::string path = FindSecurityFile(kDefaultFile);
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  char module[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  if (n == 0 || n >= sizeof module) return path;
  std::string beside(module, n);
  size_t slash = beside.find_last_of('\\');
  beside =
      (slash == std::string::npos ? std::string() : beside.substr(0, slash + 1)) + kDefaultFile;
  return GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES ? beside : path;
}

bool Guard(HWND window) { return !A().image.changed || LoseChanges(window, MB_OKCANCEL); }

// Both conditions of a save: the token check comes first, and only then is the configuration ID
// edited. False means the caller must write nothing.
bool SaveChecks(HWND window) {
  if (!SaveAllowedByTokens(A().image)) {
    Say(window, Msg::TokenSaveCheck);
    return false;
  }
  return EditConfigurationId(window);
}

WriteOptions Options() {
  WriteOptions o;
  o.archive = &A().archive;
  o.installationId = A().info.InstallationId();
  return o;
}

// Shows the hourglass for the life of the object. Callers that go on to dialogs or further work
// put it in a block of its own, so the old cursor is back by then.
struct WaitCursor {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ~WaitCursor() { SetCursor(old); }
};

// Starts an untitled configuration from the default file. The names are cleared first, so that a
// later Save asks for a file name.
void CommandNew(HWND window) {
  App& a = A();
  if (!Guard(window)) return;
  SetTitle("(untitled)");
  a.fileName.clear();
  a.reportName.clear();
  MessageBoxNotices notices(window);
  bool ok = ReadConfigurationFile(a.image, DefaultFilePath(), notices);
  if (ok) {
    AfterFileLoad(a.image, true, false);
    ShowList(-1);
  }
  a.image.officerTokenProgrammed = false;
  // With neither a default file nor an active configuration there is nothing to edit, so the
  // program closes. `changed` is reset first to keep Guard from asking, and the message is posted
  // so that this command finishes before the window goes.
  if (!ok && !a.info.ActiveConfiguration()) {
    a.image.changed = false;
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

void CommandOpen(HWND window) {
  App& a = A();
  if (!Guard(window)) return;
  a.fileName.clear();
  char path[260] = "*.CFG";
  bool clear = false;
  frame::ChooseFileOptions o;
  o.title = "Open Configuration File";
  o.filter = "*.CFG";
  o.mustExist = true;
  o.defaultExtension = ".CFG";  // "users" is looked for as "users.CFG"
  o.fallbackVariable = "SECURITY";
  o.extraCheck = "C&lear ALL User Default Passwords";
  o.extraChecked = &clear;
  if (!frame::ChooseFile(window, path, o)) return;
  std::string file = path;
  if (!HasExtension(file)) file += ".CFG";
  MessageBoxNotices notices(window);
  WaitCursor wait;
  if (!ReadConfigurationFile(a.image, file, notices)) return;
  a.fileName = file;
  a.reportName = WithExtension(file, ".PRN");
  AfterFileLoad(a.image, false, clear);
  FileTitle();
  ShowList(-1);
}

// The report is made from the saved package, not from the image, so it must follow a successful
// write and the setting of both names.
void WriteBesideReport() {
  App& a = A();
  WaitCursor wait;
  WriteReport(a.fileName, a.fileName, a.reportName);
}

void CommandSaveAs(HWND window) {
  App& a = A();
  if (!SaveChecks(window)) return;
  std::string file;
  while (true) {
    char path[260] = "*.CFG";
    frame::ChooseFileOptions o;
    o.title = "Save Configuration File As";
    o.filter = "*.CFG";
    if (!frame::ChooseFile(window, path, o)) return;
    file = path;
    if (!HasExtension(file)) file += ".CFG";
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    std::string question = FormatMessage(Msg::OverwriteFile, file);
    if (SayText(window, question, MB_YESNO | MB_ICONQUESTION) == IDYES) break;
  }
  MessageBoxNotices notices(window);
  bool ok;
  {
    WaitCursor wait;
    ok = WriteConfigurationFile(a.image, file, notices, Options());
  }
  if (!ok) return;  // the old file, if any, is as it was
  a.fileName = ksvlayout::text::Upper(file);
  a.reportName = WithExtension(a.fileName, ".PRN");
  WriteBesideReport();
  a.image.changed = false;
  FileTitle();
}

void CommandSave(HWND window) {
  App& a = A();
  // Goes to Save As before SaveChecks, because Save As runs those checks itself and the user would
  // otherwise meet them twice.
  if (a.fileName.empty()) {
    CommandSaveAs(window);
    return;
  }
  if (!SaveChecks(window)) return;
  MessageBoxNotices notices(window);
  bool ok;
  {
    WaitCursor wait;
    ok = WriteConfigurationFile(a.image, a.fileName, notices, Options());
  }
  // After a failure `changed` stays set, so Guard still warns before the edits are lost.
  if (!ok) return;
  WriteBesideReport();
  a.image.changed = false;
}

// The report of the image under a title, written through a temporary package.
bool ReportOfImage(HWND window, const std::string& output) {
  // WriteReport works from a package file, so the image is first written to a temporary one. A
  // failed write skips the report, and the temporary package is deleted either way. The title is
  // the current file name, or the untitled one.
  App& a = A();
  MessageBoxNotices notices(window);
  WaitCursor wait;
  bool ok = WriteConfigurationFile(a.image, kUntitledPackage, notices, Options()) &&
            WriteReport(kUntitledPackage, a.fileName.empty() ? kUntitledTitle : a.fileName, output);
  DeleteFileA(kUntitledPackage);
  return ok;
}

void CommandPrint(HWND window) {
  if (!A().printer.Present()) return;
  if (ReportOfImage(window, kPrintText)) {
    const std::string& file = A().fileName;
    PrintReportFile(window, kPrintText, NameAndExtension(file.empty() ? kUntitledTitle : file));
  }
  DeleteFileA(kPrintText);
}

void CommandReport(HWND window) {
  char path[260] = "*.prn";
  frame::ChooseFileOptions o;
  o.title = "Report Configuration File Name";
  o.filter = "*.prn";
  if (!frame::ChooseFile(window, path, o)) return;
  std::string file = path;
  if (NameAndExtension(file).find('.') == std::string::npos) file += ".PRN";
  if (!ReportOfImage(window, file)) return;
  std::string command = "notepad " + file;
  WinExec(command.c_str(), SW_SHOW);
}

void CommandGetCurrent(HWND window) {
  App& a = A();
  if (!Guard(window)) return;
  // Without an active configuration the command ends here, and the image, title and list stay as
  // they are.
  if (!a.info.ActiveConfiguration()) {
    std::string text = FormatMessage(Msg::NotConfigured, a.info.ProductName());
    MessageBoxA(window, text.c_str(), "No Active Configuration.",
                MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
    return;
  }
  MessageBoxNotices notices(window);
  {
    WaitCursor wait;
    GetCurrentConfiguration(a.kernel, notices, a.image);
  }
  AfterKernelLoad(a.image);
  SetTitle("Active Kernel (ID - " + a.image.ConfigId() + ")");
  ShowList(-1);
}

void CommandSaveCurrent(HWND window) {
  App& a = A();
  if (!SaveChecks(window)) return;
  char warning[1024];
  lstrcpynA(warning, kActivationWarning, sizeof warning);
  if (SayText(window, warning, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  if (!DirectDesUpdate(window)) return;
  MessageBoxNotices notices(window);
  bool ok;
  {
    WaitCursor wait;
    ok = WriteConfigurationToKernel(a.kernel, notices, a.image, a.info, a.archive);
  }
  if (!ok) return;
  // The kernel holds the configuration now: nothing is left to lose when the session ends.
  a.image.changed = false;
  KsvQuery(KSVQ_END_SESSION, 1, nullptr);
  if (!frame::EndWindowsSession()) {
    Say(window, Msg::SessionNotEnded, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
  }
}

// Print is offered while WIN.INI names a usable printer: asked when the menu opens.
void TestPrinter(HMENU menu) { frame::EnableCommand(menu, IDM_PRINT, A().printer.Present()); }

void HelpRequest(HWND window) {
  frame::Globals& g = frame::G();
  UINT context = g.menuContext;
  if (context == IDM_HELP_INDEX || context == IDM_HELP_PROCEDURES || context == IDM_HELP_USING ||
      context == IDM_ABOUT) {
    PostMessageA(window, WM_COMMAND, context, 0);
    return;
  }
  if (context == KSV_IDM_TRACE_SETTINGS || context == KSV_IDM_TRACE_VIEW) {
    SayText(window, "Help is not available for this item...", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (context == IDM_SEARCH_PID || context == IDM_SEARCH_SID) context = HC_SEARCH_MENU;
  g.helpShown = true;
  frame::Help(window, g.helpFile, HELP_CONTEXT, context);
}

void Command(HWND window, UINT id) {
  frame::Globals& g = frame::G();
  if (frame::HandleTraceCommand(window, id, IDS_TRACE_VIEWER, 4)) {
    if (A().currentList) {
      // The counts line follows the trace settings' text.
      int list = A().currentList;
      A().currentList = 0;
      ShowList(list);
    }
    return;
  }
  switch (id) {
    case IDM_NEW:
      CommandNew(window);
      return;
    case IDM_OPEN:
      CommandOpen(window);
      return;
    case IDM_SAVE:
      CommandSave(window);
      return;
    case IDM_SAVE_AS:
      CommandSaveAs(window);
      return;
    case IDM_PRINT:
      CommandPrint(window);
      return;
    case IDM_REPORT:
      CommandReport(window);
      return;
    case IDM_GET_CURRENT:
      CommandGetCurrent(window);
      return;
    case IDM_SAVE_CURRENT:
      CommandSaveCurrent(window);
      return;
    case IDM_EXIT:
      SendMessageA(window, WM_CLOSE, 0, 0);
      return;
    case IDM_SEARCH_PID:
      SearchUser(window, false);
      return;
    case IDM_SEARCH_SID:
      SearchUser(window, true);
      return;
    case IDM_AUDIT:
      EditAuditParameters(window);
      return;
    case IDM_CONFIGURATION:
      EditConfigurationParameters(window);
      return;
    case IDM_DES_KEYS:
      EditDesKeys(window);
      return;
    case IDM_HELP_INDEX:
      frame::Help(window, g.helpFile, HELP_CONTEXT, HC_INDEX);
      return;
    case IDM_HELP_PROCEDURES:
      frame::Help(window, g.helpFile, HELP_CONTEXT, HC_PROCEDURES);
      return;
    case IDM_HELP_USING:
      frame::Help(window, g.helpFile, HELP_HELPONHELP, 0);
      return;
    case IDM_ABOUT:
      PkgAbout(window, "About Global User Setup", "Global User Setup Version 1.0");
      return;
    case IDM_TRACE_MENU_BACK:
      KsvTraceMenu(window, g.traceState, 4);
      DrawMenuBar(window);
      return;
  }
}

// The window's size from the user list's, centred; fixed from then on.
void FitToUserList(HWND window) {
  App& a = A();
  RECT r;
  GetWindowRect(a.userList, &r);
  // The client area must equal the dialog's outer size; AdjustWindowRectEx then adds the borders,
  // the caption and, through TRUE, one menu line.
  RECT w = {0, 0, r.right - r.left, r.bottom - r.top};
  AdjustWindowRectEx(&w, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), TRUE, 0);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int width = w.right - w.left, height = w.bottom - w.top;
  if (width > sw) width = sw;
  if (height > sh) height = sh;
  // Leaves an icon's height free at the bottom. On a 768-pixel screen with 32-pixel icons 736
  // remain: a height of 600 gives y = 68, while 750 does not fit and gives 0.
  int usable = sh - GetSystemMetrics(SM_CYICON);
  int x = (sw - width) / 2;
  int y = height > usable ? 0 : (usable - height) / 2;
  // Set before the window is resized, because a nonzero width switches on the fixed limits in
  // WM_GETMINMAXINFO.
  a.windowSize = SIZE{width, height};
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
  SetWindowPos(a.userList, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Runs inside WM_CREATE, and false makes the window creation fail. The gate comes first because it
// fills `info`, whose parameters size the slot array; the user list is created once that array
// exists.
bool Create(HWND window) {
  App& a = A();
  frame::Globals& g = frame::G();
  g.mainWindow = window;
  frame::AttachKernel(window, 4, IDS_TRACE_NAME);
  MessageBoxNotices notices(window);
  if (!StartupGate(a.kernel, notices, a.image, a.info,
                   [&a] { return OpenArchiveFile(a.archiveStorage); })) {
    g_gateFailed = true;
    return false;
  }
  // The slot array, N slots of 179 bytes; the token port the gate read stays.
  int16_t port = a.image.tokenPort;
  if (!a.image.Create(a.info.params)) {
    g_gateFailed = true;
    return false;
  }
  a.image.tokenPort = port;
  a.userList = CreateDialogParamA(g.instance, "SELECT_USER", window, USERDLGPROC, 0);
  // g_gateFailed stays false here, so WinMain reports that the main window could not be created.
  if (!a.userList) return false;
  g.modeless = a.userList;
  FitToUserList(window);
  frame::InstallHelpHook();
  frame::LoadText(IDS_HELP_FILE, g.helpFile, sizeof g.helpFile);
  a.fileName.clear();
  // Posted, so that the first configuration loads after creation is complete: from the kernel if
  // one is active, otherwise from the default file.
  PostMessageA(window, WM_COMMAND, a.info.ActiveConfiguration() ? IDM_GET_CURRENT : IDM_NEW, 0);
  return true;
}

// Ends the program unless the user keeps the changes. The mark is set while the library is still
// open, and the archive is closed while the window can still own an error box.
void Close(HWND window) {
  App& a = A();
  if (!Guard(window)) return;
  const uint8_t mark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  KsvSetMark(mark);
  KsvClose();
  a.image.slots.clear();
  if (a.archiveStorage.IsOpen() && !a.archiveStorage.Close()) Say(window, Msg::ArchiveCloseError);
  frame::Help(window, frame::G().helpFile, HELP_QUIT, 0);
  frame::RemoveHelpHook();
  DestroyWindow(window);
}

}  // namespace

// One object serves all callers, so a new call also changes the owner for references handed out
// earlier.
TokenPrompts& Prompts(HWND owner) {
  static BoxPrompts prompts;
  prompts.owner = owner;
  return prompts;
}

}  // namespace ucf

using namespace ucf;

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  frame::Globals& g = frame::G();
  switch (message) {
    case WM_CREATE:
      return Create(window) ? 0 : -1;
    case WM_GETMINMAXINFO: {
      SIZE s = A().windowSize;
      if (s.cx > 0) {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMinTrackSize.x = mm->ptMaxTrackSize.x = mm->ptMaxSize.x = s.cx;
        mm->ptMinTrackSize.y = mm->ptMaxTrackSize.y = mm->ptMaxSize.y = s.cy;
        mm->ptMaxPosition.x = (GetSystemMetrics(SM_CXSCREEN) - s.cx) / 2;
        mm->ptMaxPosition.y = (GetSystemMetrics(SM_CYSCREEN) - s.cy) / 2;
      }
      return 0;
    }
    case WM_ACTIVATE:
      // The user list's focus is kept while another window is active, and given back after.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && A().userList && IsChild(A().userList, f)) A().savedFocus = f;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_NEXTDLGCTL:
      // The main window's controls are the user list's.
      if (A().userList) {
        SendMessageA(A().userList, WM_NEXTDLGCTL, wParam, lParam);
        HWND f = GetFocus();
        if (f && IsChild(A().userList, f)) A().savedFocus = f;
      }
      return 0;
    case WM_SETFOCUS: {
      App& a = A();
      if (!a.userList) return 0;
      HWND f = a.savedFocus;
      SetFocus(f && IsWindow(f) && IsChild(a.userList, f) ? f : a.userList);
      return 0;
    }
    case WM_SIZE:
      frame::FitProgramTitle();
      return 0;
    case WM_COMMAND:
      Command(window, LOWORD(wParam));
      return 0;
    case WM_MENUSELECT:
      frame::TrackMenuSelect(wParam, lParam, A().userList);
      if ((HIWORD(wParam) & MF_POPUP) && HIWORD(wParam) != 0xFFFF) g.menuContext = HC_MENU_POPUP;
      return 0;
    case WM_ENTERIDLE:
      frame::EnterIdle(wParam, lParam);
      return 0;
    case frame::kHelpRequest:
      HelpRequest(window);
      return 0;
    case WM_HELP: {
      // F1 on a control of the user list gives that control's context; elsewhere Procedures.
      auto* info = reinterpret_cast<HELPINFO*>(lParam);
      HWND control = info && info->iContextType == HELPINFO_WINDOW
                         ? static_cast<HWND>(info->hItemHandle)
                         : nullptr;
      HWND focus = GetFocus();
      if ((!control || !IsChild(A().userList, control)) && focus && IsChild(A().userList, focus))
        control = focus;
      // The main window itself has the focus for a moment after it is activated: the user
      // list's control that will get it back is meant.
      HWND saved = A().savedFocus;
      if ((!control || !IsChild(A().userList, control)) && saved && IsWindow(saved) &&
          IsChild(A().userList, saved))
        control = saved;
      if (control && A().userList && IsChild(A().userList, control)) {
        PostMessageA(A().userList, frame::kHelpRequest, reinterpret_cast<WPARAM>(control), 0);
        return TRUE;
      }
      frame::Help(window, g.helpFile, HELP_CONTEXT, HC_PROCEDURES);
      return TRUE;
    }
    case WM_WININICHANGE:
      A().printer.Forget();
      return 0;
    case WM_INITMENUPOPUP:
      TestPrinter(GetMenu(window));
      return 0;
    case WM_QUERYENDSESSION:
      return !A().image.changed || LoseChanges(window, MB_OKCANCEL);
    case WM_CLOSE:
      Close(window);
      return 0;
    case WM_DESTROY:
      g.modeless = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  frame::Globals& g = frame::G();
  frame::LoadNames(instance, IDS_CLASS_NAME, IDS_TITLE);
  g.menuNoneContext = g.menuContext = HC_INDEX;
  // A running copy is brought forward; a copy whose window is already gone is ending, and this
  // one starts once it has (within a few seconds).
  for (int tries = 0; frame::PreviousInstanceRuns(); ++tries) {
    HWND running = frame::FindPreviousWindow();
    if (running) {
      ShowWindow(running, SW_SHOWNORMAL);
      BringWindowToTop(running);
      SetForegroundWindow(running);
      return 0;
    }
    if (tries >= 100) return 0;
    Sleep(50);
  }
  if (!frame::RegisterMainClass({MAINWNDPROC, "UCF", "UCF", CS_HREDRAW | CS_VREDRAW,
                                 reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)}))
    return 0;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // A fixed-size window: a caption with its system menu and minimize box, no sizing border and no
  // maximize box.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  HWND window = frame::CreateMainWindow(style, sw / 16, sh / 16, sw * 3 / 4 + 50, sh * 3 / 4 + 20);
  if (!window) {
    if (!g_gateFailed)
      MessageBoxA(nullptr, MessageText(Msg::MainWindowError), g.caption,
                  MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  g.accelerators = LoadAcceleratorsA(instance, "UcfKeys");
  ShowWindow(window, show);
  UpdateWindow(window);
  std::string letters = A().info.OptionLetters();
  if (letters.find('g') != std::string::npos) {
    DeleteMenu(GetMenu(window), IDM_DES_KEYS, MF_BYCOMMAND);
    DrawMenuBar(window);
  }
  return frame::MessageLoop();
}
