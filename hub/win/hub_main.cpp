// Central Administration: entry routine, start-up checks, the main window with its directive
// editor (a child dialog holding one multi-line edit box), the menus and the file commands.
#include <cstring>

#include "byte_io.h"
#include "edit_file.h"
#include "file_dialog.h"
#include "frame.h"
#include "hub_messages.h"
#include "hub_state.h"
#include "ksv.h"
#include "main_class.h"
#include "path_utils.h"
#include "pkg.h"
#include "resource.h"
#include "system_ports.h"
#include "text_tools.h"

// Starts the program and runs its main window, a directive editor with menus. WinMain creates the
// window hidden, attaches the kernel and lets InitHub run the start-up checks before building the
// menu and editor; only then is the window shown. From there MAINWNDPROC hands messages to the
// functions in namespace hub, with Command carrying out the menu items. They share the State from
// S() and the window handles in frame::G(). Each way of closing passes through MayClose before the
// window is destroyed, and WM_DESTROY then cleans up.
FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK EDITORDLGPROC(HWND, UINT, WPARAM, LPARAM);

namespace hub {

// One state for the whole process, created on first use, so it does not depend on the order in
// which globals are initialized.
State& S() {
  static State state;
  return state;
}

int Show(HWND owner, std::uint16_t message, std::uint8_t severity, UINT style, const char* text) {
  return frame::ReportStatus(
      frame::G().instance, owner, frame::MakeStatus(message, severity, frame::kModuleHub),
      kStrCaptionEditor, text ? frame::kArgText : frame::kArgNone, style, text);
}

namespace {

constexpr std::uint8_t kCloseMark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The edit box's own procedure, saved when InitHub replaces it; EditProc needs it for nearly every
// message.
WNDPROC g_editProc = nullptr;

HWND Edit() { return frame::G().editWindow; }

// Posts the close instead of sending it, so the caller can return first and the message loop does
// the work. The constant false lets InitHub leave with a single return statement.
bool End(HWND window) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return false;
}

// A missing edit box counts as empty, so closing after the editor could not be created asks
// nothing.
bool EditorEmpty() { return !Edit() || GetWindowTextLengthA(Edit()) == 0; }

bool AskDiscard(HWND window) {
  return Show(window, kMsgConfirmDiscard, frame::kSevWarning, MB_OKCANCEL) == IDOK;
}

// The edit box: F1 opens the help topic of the main window.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_F1) {
    frame::Help(edit, frame::G().helpFile, HELP_CONTEXT, HC_MAIN);
    return 0;
  }
  return CallWindowProcA(g_editProc, edit, message, wParam, lParam);
}

void SetCurrentFile(const char* path) {
  lstrcpynA(S().currentFile, path ? path : "", sizeof S().currentFile);
  if (S().currentFile[0])
    frame::SetProgramTitle(0, S().currentFile);
  else
    frame::SetProgramTitle(IDS_UNTITLED, nullptr);
}

void OpenFile(HWND window, const char* initial) {
  char path[MAX_PATH] = {};
  frame::ChooseFileOptions o;
  o.filter = "*.drt";
  o.mustExist = true;
  o.secureStart = true;
  o.defaultExtension = ".DRT";  // "site1" is looked for as "site1.DRT", as Save As names it
  if (initial && *initial && frame::PathExists(initial, 0)) {
    lstrcpynA(path, initial, sizeof path);
  } else {
    if (initial && *initial) o.filter = initial;
    if (frame::ChooseFile(window, path, o) == 0) return;
  }
  frame::StatusCode c = frame::InsertTextFile(window, Edit(), path, frame::kModuleHub);
  if (frame::StatusOk(c)) SetCurrentFile(path);
  SetFocus(Edit());
}

void SaveTo(HWND window, const char* path, bool retitle) {
  frame::StatusCode c = frame::WriteEditText(window, Edit(), path, frame::kModuleHub);
  if (frame::WriteCancelled(c)) return;
  if (!frame::StatusOk(c)) {
    S().currentFile[0] = '\0';
    return;
  }
  S().modified = false;
  if (retitle) SetCurrentFile(path);
}

void SaveAs(HWND window) {
  char path[MAX_PATH] = {};
  lstrcpynA(path, S().currentFile, sizeof path);
  frame::ChooseFileOptions o;
  o.filter = "*.drt";
  o.secureStart = true;
  if (frame::ChooseFile(window, path, o) == 0) return;
  // A name without an extension gets ".DRT", so that Open (*.drt) lists it.
  std::string named = frame::WithDefaultExtension(path, ".DRT");
  if (named.size() >= sizeof path) {
    Show(window, kMsgCannotOpen, frame::kSevError);
    return;
  }
  SaveTo(window, named.c_str(), true);
}

void Save(HWND window) {
  if (!S().currentFile[0]) {
    SaveAs(window);
    return;
  }
  // SaveTo clears currentFile when writing fails, so it is given a copy of the path and not the
  // shared buffer itself.
  char path[MAX_PATH];
  lstrcpynA(path, S().currentFile, sizeof path);
  SaveTo(window, path, false);
}

void New(HWND window) {
  // The question is skipped only for an empty and unchanged editor, so a text that was emptied by
  // hand still asks. MayClose is less strict and lets an empty editor go.
  if (!(EditorEmpty() && !S().modified) && !AskDiscard(window)) return;
  SetWindowTextA(Edit(), "");
  SetCurrentFile(nullptr);
  // Cleared last, because a change notification from the edit box would set it through
  // EDITORDLGPROC.
  S().modified = false;
}

// The menu command's ID is passed on as the keyword number, so the IDM and kStr values of the
// directives must stay equal.
void Insert(HWND window, UINT keyword) {
  std::string line;
  if (InsertDirective(window, keyword, line)) {
    // Replaces the selection, or inserts at the caret when nothing is selected; TRUE makes it
    // undoable.
    SendMessageA(Edit(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(line.c_str()));
    S().modified = true;
  }
  SetFocus(Edit());
}

void InitMenu(HMENU menu) {
  frame::InitEditMenu(menu, {IDM_SAVE, IDM_SAVE_AS, IDM_CUT, IDM_COPY, IDM_DELETE, IDM_PASTE});
  frame::EnableCommand(menu, IDM_BUILD, S().buildAllowed);
}

void HelpRequest(HWND window) {
  frame::Globals& g = frame::G();
  UINT context = g.menuContext;
  if (context >= IDM_ABOUT && context <= IDM_HELP_USING) {
    PostMessageA(window, WM_COMMAND, context, 0);
    return;
  }
  if (context == KSV_IDM_TRACE_SETTINGS || context == KSV_IDM_TRACE_VIEW) {
    Show(window, kMsgHelpNotAvailable, frame::kSevWarning);
    return;
  }
  if (Edit()) SetFocus(Edit());
  g.helpShown = true;
  frame::Help(window, g.helpFile, HELP_CONTEXT, context);
}

// Closing asks about a changed, non-empty text; false: keep running.
bool MayClose(HWND window) {
  KsvSetMark(kCloseMark);
  if (S().modified && !EditorEmpty()) return AskDiscard(window);
  return true;
}

void Command(HWND window, UINT id) {
  frame::Globals& g = frame::G();
  if (frame::HandleTraceCommand(window, id, IDS_TRACE_VIEWER, 5)) return;
  switch (id) {
    case IDM_TRACE_MENU_BACK:
      KsvTraceMenu(window, g.traceState, 5);
      DrawMenuBar(window);
      return;
    case IDM_ABOUT: {
      char caption[100], version[100];
      PkgAbout(window, frame::LoadText(IDS_ABOUT_CAPTION, caption, sizeof caption),
               frame::LoadText(IDS_ABOUT_VERSION, version, sizeof version));
      return;
    }
    case IDM_HELP_INDEX:
      frame::Help(window, g.helpFile, HELP_CONTEXT, HC_INDEX);
      return;
    case IDM_HELP_PROCEDURES:
      frame::Help(window, g.helpFile, HELP_CONTEXT, HC_PROCEDURES);
      return;
    case IDM_HELP_USING:
      frame::Help(window, g.helpFile, HELP_HELPONHELP, 0);
      return;
    case frame::kHelpButton:
      frame::Help(window, g.helpFile, HELP_CONTEXT, HC_MAIN);
      return;
    case IDM_NEW:
      New(window);
      return;
    case IDM_OPEN:
      OpenFile(window, nullptr);
      return;
    case IDM_SAVE:
      Save(window);
      return;
    case IDM_SAVE_AS:
      SaveAs(window);
      return;
    case IDM_EXIT:
      SendMessageA(window, WM_CLOSE, 0, 0);
      return;
    case IDM_CUT:
      SendMessageA(Edit(), WM_CUT, 0, 0);
      return;
    case IDM_COPY:
      SendMessageA(Edit(), WM_COPY, 0, 0);
      return;
    case IDM_PASTE:
      SendMessageA(Edit(), WM_PASTE, 0, 0);
      return;
    case IDM_DELETE:
      SendMessageA(Edit(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
      return;
    case IDM_ACTIVATE:
    case IDM_EXPIRE:
    case IDM_CONFIGFILE:
    case IDM_RULEFILE:
    case IDM_PACKAGEFILE:
    case IDM_COMMENT:
    case IDM_MACHINEID:
      Insert(window, id);
      return;
    case IDM_BUILD:
      if (S().buildAllowed) RunBuild(window);
      SetFocus(Edit());
      return;
  }
}

void Resize(int width, int height) {
  // WM_SIZE can arrive before the editor dialog exists. The dialog passes its new size on to the
  // edit box in its own WM_SIZE.
  if (S().editorDialog) MoveWindow(S().editorDialog, 0, 0, width, height, TRUE);
}

}  // namespace

// The start-up checks' messages as the program's message boxes.
class StartupBoxes : public KernelStartupPorts {
 public:
  explicit StartupBoxes(HWND window) : window_(window) {}
  void Message(std::uint16_t message, std::uint8_t severity) override {
    Show(window_, message, severity);
  }
  void KernelStatus(std::uint8_t status) override {
    frame::ReportStatus(frame::G().instance, window_,
                        frame::StatusFromKernel(status, frame::kModuleHub), kStrCaptionEditor,
                        frame::kArgNone, MB_OK, nullptr);
  }

 private:
  HWND window_;
};

bool InitHub(HWND window) {
  State& s = S();
  frame::Globals& g = frame::G();
  KsvSetMark(kCloseMark);
  StartupBoxes boxes(window);
  StartupResult r = RunStartupChecks(boxes);
  if (!r.run) return End(window);
  s.administrator = r.administrator;
  s.buildAllowed = r.buildAllowed;
  s.facts = r.facts;

  HMENU menu = LoadMenuA(g.instance, MAKEINTRESOURCEA(IDR_MENU));
  SetMenu(window, menu);
  if (!s.buildAllowed) EnableMenuItem(menu, IDM_BUILD, MF_BYCOMMAND | MF_GRAYED);
  // The trace commands went into the menu bar before this menu was attached.
  KsvTraceMenu(window, g.traceState, 5);
  s.editorDialog =
      CreateDialogParamA(g.instance, MAKEINTRESOURCEA(IDD_EDITOR), window, EDITORDLGPROC, 0);
  g.editWindow = s.editorDialog ? GetDlgItem(s.editorDialog, IDC_EDIT) : nullptr;
  if (!g.editWindow) {
    Show(window, kMsgOutOfMemory, frame::kSevError);
    return End(window);
  }
  g_editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(g.editWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  RECT rc;
  GetClientRect(window, &rc);
  Resize(rc.right, rc.bottom);
  ShowWindow(g.editWindow, SW_SHOW);
  SetCurrentFile(nullptr);
  frame::LoadText(IDS_HELP_FILE, g.helpFile, sizeof g.helpFile);
  DeleteFileA(MessageText(kStrWorkFile));  // a work file left by an earlier run
  return true;
}

}  // namespace hub

FRAME_PROC INT_PTR CALLBACK EDITORDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return FALSE;
    case WM_SIZE:
      MoveWindow(GetDlgItem(dialog, IDC_EDIT), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return TRUE;
    case WM_COMMAND:
      // This marks the text as modified for typing, cutting and pasting alike, without the
      // commands doing it themselves.
      if (LOWORD(wParam) == IDC_EDIT && HIWORD(wParam) == EN_CHANGE) hub::S().modified = true;
      return TRUE;  // Esc in the edit box (IDCANCEL) does not end the editor
  }
  return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  frame::Globals& g = frame::G();
  frame::LoadNames(instance, IDS_CLASS_NAME, IDS_TITLE);
  g.menuNoneContext = g.menuContext = HC_MAIN;
  if (frame::PreviousInstanceRuns()) {
    frame::ShowAlreadyRunning(IDS_ALREADY_RUNNING);
    return 0;
  }
  if (!frame::RegisterMainClass({MAINWNDPROC})) return 0;
  if (!frame::CreateMainWindow(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN)) return 0;
  frame::InstallHelpHook();
  frame::AttachKernel(g.mainWindow, 5, IDS_TRACE_NAME);
  if (hub::InitHub(g.mainWindow)) {
    ShowWindow(g.mainWindow, show);
    UpdateWindow(g.mainWindow);
    SetFocus(g.editWindow);
    // The command line names a directive file (blanks and quotes around it dropped).
    std::string name = ksvlayout::text::Trim(commandLine ? commandLine : "", " \t\"");
    if (!name.empty()) hub::OpenFile(g.mainWindow, name.c_str());
  }
  g.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_MAIN));
  return frame::MessageLoop();
}

// Dispatches the main window's messages. Returning 0 without calling DefWindowProcA ends the
// handling of a message.
FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  frame::Globals& g = frame::G();
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_SIZE:
      hub::Resize(LOWORD(lParam), HIWORD(lParam));
      frame::FitProgramTitle();
      return 0;
    case WM_SETFOCUS:
      g.helpShown = false;
      // The main window does not keep the focus but hands it to the editor, once there is one, so
      // typing goes there after a switch back.
      if (g.editWindow) SetFocus(g.editWindow);
      return 0;
    case WM_INITMENU:
      hub::InitMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_MENUSELECT:
      frame::TrackMenuSelect(wParam, lParam, g.editWindow);
      return 0;
    case WM_ENTERIDLE:
      frame::EnterIdle(wParam, lParam);
      return 0;
    case frame::kHelpRequest:
      hub::HelpRequest(window);
      return 0;
    case WM_COMMAND:
      // The low word is the command ID for menu items and accelerators alike, so both take the
      // same path.
      hub::Command(window, LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      // Returning without DestroyWindow keeps the program running when the user declines to
      // discard the text.
      if (!hub::MayClose(window)) return 0;
      DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      // Zero refuses the end of the Windows session, one agrees to it.
      return hub::MayClose(window) ? 1 : 0;
    case WM_DESTROY:
      frame::RemoveHelpHook();
      frame::Help(window, g.helpFile, HELP_QUIT, 0);
      KsvClose();
      DeleteFileA(hub::MessageText(hub::kStrWorkFile));
      // Ends MessageLoop, and with it the program; without this the process would go on after its
      // window is gone.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
