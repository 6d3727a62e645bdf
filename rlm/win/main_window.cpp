// The main window of File Rules: the frame's messages, context help on menus, the menu
// commands and their enabling.
#include "frame.h"
#include "ksv.h"
#include "pkg.h"
#include "resource.h"
#include "rlm_dialogs.h"
#include "rlm_state.h"
#include "rule_sources.h"

namespace rlm {
namespace {

constexpr std::uint8_t kCloseMark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void InitMenu(HMENU menu) {
  frame::InitEditMenu(menu, {IDM_SAVE, IDM_SAVE_AS, IDM_CUT, IDM_COPY, IDM_DELETE, IDM_PASTE});
}

// The close step, after the user confirmed.
void CloseStep(HWND window) {
  // With a modeless dialog open the question is asked once more here, and a refusal leaves the
  // window and its data as they are. The State is freed after that point, because nothing can
  // cancel the close any longer.
  frame::Globals& g = frame::G();
  KsvSetMark(kCloseMark);
  if (g.modeless && !frame::ConfirmDiscard()) return;
  FreeRulesManager();
  DestroyWindow(window);
}

// Help for the highlighted menu item, in three cases: the help commands themselves are run as if
// chosen, the trace items get a message that no help exists, and the rest open the help file at
// the item's own id as context number.
void HelpRequest(HWND window) {
  frame::Globals& g = frame::G();
  UINT context = g.menuContext;
  if (context >= IDM_ABOUT && context <= IDM_HELP_USING) {
    PostMessageA(window, WM_COMMAND, context, 0);
    return;
  }
  if (context == KSV_IDM_TRACE_SETTINGS || context == KSV_IDM_TRACE_VIEW) {
    frame::ReportStatus(g.instance, window,
                        frame::MakeStatus(IDS_HELP_NOT_AVAIL, frame::kSevWarning), 0,
                        frame::kArgNone, MB_OK, nullptr);
    return;
  }
  if (g.editWindow) SetFocus(g.editWindow);
  // Keeps WM_PAINT from pulling the focus back to the edit box while help is in front; WM_SETFOCUS
  // clears it.
  g.helpShown = true;
  frame::Help(window, g.helpFile, HELP_CONTEXT, context);
}

// Commands that first close the modeless dialog and then run, once it reported its end.
bool WaitsForModeless(UINT id) {
  // The last test is a range, so any command id placed between these two also waits for the
  // dialog.
  return id == IDM_OPEN || id == IDM_SAVE || id == IDM_TRY ||
         (id >= IDM_NEW_FILE_RULES && id <= IDM_PROTECT_MULTIPLE);
}

// Message 1038: the modeless dialog has ended.
void ModelessEnded(HWND window) {
  // Second half of the hand-over begun in Command: picks up the command that was put aside and
  // posts it again. Both slots are cleared first, so it runs once; if both were filled,
  // pendingCommand wins and the other is dropped. With nothing waiting, the edit box gets the
  // focus.
  frame::Globals& g = frame::G();
  State& s = S();
  frame::ModelessEnded(window);
  UINT pending = s.pendingCommand ? s.pendingCommand : s.pendingModelessCommand;
  s.pendingCommand = 0;
  s.pendingModelessCommand = 0;
  if (pending)
    PostMessageA(window, WM_COMMAND, pending, 0);
  else if (g.editWindow)
    SetFocus(g.editWindow);
}

// Trace commands are offered to the frame first, then commands that cannot run beside a modeless
// dialog are put aside, and the rest are carried out at once.
void Command(HWND window, UINT id) {
  frame::Globals& g = frame::G();
  State& s = S();
  if (frame::HandleTraceCommand(window, id, IDS_TRACE_VIEWER, 5)) return;
  // The dialog is asked to cancel, and the command waits in the State until kModelessEnded
  // arrives. Commands outside this test, such as Cut or Paste, run while the dialog stays open. A
  // second choice of the same kind made before the dialog ends replaces the first.
  if (g.modeless && (WaitsForModeless(id) || id == IDM_REPORT_DISPLAY || id == IDM_BUILD_RULE)) {
    if (WaitsForModeless(id))
      s.pendingCommand = id;
    else
      s.pendingModelessCommand = id;
    PostMessageA(g.modeless, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  switch (id) {
    case IDM_IGNORED:
      return;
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
    case IDM_EXIT:
      // Goes through WM_CLOSE so that Exit asks the same question about unsaved text as closing
      // the window does.
      SendMessageA(window, WM_CLOSE, 0, 0);
      return;
    case IDM_NEW:
      if (!frame::ConfirmDiscard()) return;
      SetWindowTextA(g.editWindow, "");
      // The emptied box counts as unchanged, and the file name is forgotten below, so the new text
      // has no tie to the old file.
      SendMessageA(g.editWindow, EM_SETMODIFY, FALSE, 0);
      frame::SetProgramTitle(IDS_UNTITLED, nullptr);
      s.currentFile[0] = '\0';
      return;
    case IDM_OPEN:
      OpenRules(window);
      return;
    case IDM_SAVE:
      SaveRules(window);
      return;
    case IDM_SAVE_AS:
      SaveRulesAs(window);
      return;
    case IDM_CUT:
      SendMessageA(g.editWindow, WM_CUT, 0, 0);
      return;
    case IDM_COPY:
      SendMessageA(g.editWindow, WM_COPY, 0, 0);
      return;
    case IDM_PASTE:
      SendMessageA(g.editWindow, WM_PASTE, 0, 0);
      return;
    case IDM_DELETE:
      // TRUE makes the deletion undoable; unlike Cut, it leaves the clipboard alone.
      SendMessageA(g.editWindow, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
      return;
    case IDM_REPORT_FORMAT:
      // Affects later retrievals and remote reads; text already in the edit box is not
      // reformatted.
      s.reportOption = !s.reportOption;
      CheckMenuItem(GetMenu(window), IDM_REPORT_FORMAT,
                    MF_BYCOMMAND | (s.reportOption ? MF_CHECKED : MF_UNCHECKED));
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
    case IDM_HELP_KEYS: {
      char file[64], key[32];
      frame::Help(window, frame::LoadText(IDS_HELP_KEYS_FILE, file, sizeof file), HELP_KEY,
                  reinterpret_cast<ULONG_PTR>(frame::LoadText(IDS_HELP_KEYS_KEY, key, sizeof key)));
      return;
    }
    case IDM_TRY:
      TryActiveRules(window);
      return;
    case IDM_REPORT_DISPLAY:
      ShowReportDisplay(window);
      return;
    case IDM_BUILD_RULE:
      ShowBuildRuleLine(window);
      return;
    case IDM_OWNERS_LIST:
      ShowOwnersList(window);
      return;
    case IDM_USERS_LIST:
      ShowUsersList(window);
      return;
    case IDM_ACCESS_RIGHTS:
      ShowAccessRights(window);
      return;
    case frame::kHelpButton:
      frame::Help(window, g.helpFile, HELP_CONTEXT, HC_EDIT);
      return;
    case IDM_NEW_FILE_RULES:
      EditNewFileRules(window);
      return;
    case IDM_EXISTING_RULES:
      EditExistingFileRules(window);
      return;
    case IDM_DIR_RULES:
      EditDirectoryRules(window);
      return;
    case IDM_DIR_PERMITS:
      EditDirectoryPermits(window);
      return;
    case IDM_PROTECT_MULTIPLE:
      ProtectMultipleFiles(window);
      return;
    default:
      if (RuleSourceCommand(window, id)) return;
      // Commands of the rule sources, the rule-building dialogs and the editors are handled
      // by their own modules as they are added.
      return;
  }
}

}  // namespace
}  // namespace rlm

// Receives every message of the main window and passes the larger jobs to the functions above. The
// edit box does not exist yet while the window is being created, hence the tests of editWindow.
// Handled messages return here; the others, and a focus change without a visible edit box, go on
// to DefWindowProcA.
FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  frame::Globals& g = frame::G();
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_SIZE:
      // The low word is the new width and the high word the height: 0x01E00280 makes the box 640
      // by 480.
      if (g.editWindow) MoveWindow(g.editWindow, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      frame::FitProgramTitle();
      return 0;
    case WM_SETFOCUS:
      // The main window is only a frame around the edit box: the focus it gets back when a
      // dialog or a message box closes goes on to the edit box, so typing lands there.
      g.helpShown = false;
      if (g.editWindow && IsWindowVisible(g.editWindow)) {
        SetFocus(g.editWindow);
        return 0;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but this pair marks the area as painted; without it Windows would keep
      // sending WM_PAINT.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      if (!g.helpShown && !g.modeless && g.editWindow) SetFocus(g.editWindow);
      return 0;
    }
    case WM_INITMENU:
      rlm::InitMenu(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_MENUSELECT:
      frame::TrackMenuSelect(wParam, lParam, g.editWindow);
      return 0;
    case WM_ENTERIDLE:
      frame::EnterIdle(wParam, lParam);
      return 0;
    case frame::kHelpRequest:
      rlm::HelpRequest(window);
      return 0;
    case frame::kModelessEnded:
      rlm::ModelessEnded(window);
      return 0;
    case WM_COMMAND:
      // Only the id in the low word is passed on; the notification code in the high word is
      // dropped.
      rlm::Command(window, LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      // Returning 0 without destroying the window is what keeps the program open after a refusal.
      if (!frame::ConfirmDiscard()) return 0;
      rlm::CloseStep(window);
      return 0;
    case WM_QUERYENDSESSION:
      // Zero tells Windows not to end the session, so a refusal here holds up logging off.
      return frame::ConfirmDiscard() ? 1 : 0;
    case WM_DESTROY:
      // The hook and the help window go first, then the kernel library is closed and the working
      // files are deleted. PostQuitMessage ends the message loop, and with it the program's normal
      // run.
      frame::RemoveHelpHook();
      frame::Help(window, g.helpFile, HELP_QUIT, 0);
      KsvClose();
      DeleteFileA(rlm::S().responseFile);
      DeleteFileA(rlm::S().holdFile);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
