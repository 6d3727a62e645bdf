// The common application frame: the start-up steps, the message loop, the caption, the close
// confirmation, status reporting, tracing, context help and the end of the Windows session.
// Every program links it and calls these pieces in its own entry routine, in its own order.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "status_code.h"

// Window and dialog procedures are exported under their upper-case names.
#define FRAME_PROC extern "C" __declspec(dllexport)

namespace frame {

// The help request: wParam = the control (0: the focused one), lParam = 0 for help on a control,
// nonzero to pass the request on to the parent as a menu request.
constexpr UINT kHelpRequest = WM_USER + 13;  // 1037
// A modeless dialog reports its end to the main window.
constexpr UINT kModelessEnded = WM_USER + 14;  // 1038
constexpr UINT kHelpButton = 129;

// Frame globals, one instance per process.
struct Globals {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  char className[32] = {};
  char caption[100] = {};    // the program title; caption of every message box
  char fullTitle[260] = {};  // last title built by SetProgramTitle, before fitting
  HHOOK filterHook = nullptr;
  WNDPROC helpButtonProc = nullptr;      // SUBCLASSHELPBUTTON
  HWND editWindow = nullptr;             // the main edit box, when the program has one
  WNDPROC editPrevProc = nullptr;        // chained by SCWNDPROC
  std::uint16_t traceState[2] = {0, 0};  // [0]: trace state (2 = no trace file), [1]: handle
  char tracePath[128] = {};
  HACCEL accelerators = nullptr;
  HWND modeless = nullptr;    // at most one modeless dialog
  UINT modelessMenuItem = 0;  // its menu item, greyed while it is open
  char helpFile[128] = {};
  UINT menuContext = 0;      // help context of the menu item last selected
  UINT menuNoneContext = 0;  // the context used when no item is selected
  bool helpShown = false;
  HWND focusedControl = nullptr;  // remembered by the Help button subclass
  HANDLE instanceMutex = nullptr;
};

Globals& G();

// Keeps the instance, loads the class name and the program title from the string table.
void LoadNames(HINSTANCE instance, UINT classNameId, UINT titleId);

// True when another copy of the program (same class name) runs already. Decided once, with a
// named mutex; the running copy's main window is then found with FindWindow when needed.
bool PreviousInstanceRuns();
HWND FindPreviousWindow();
// Brings the running copy's main window forward and posts message to it; false when the
// running copy has no window (yet).
bool PostToRunningCopy(UINT message);

// Shows "<format from string id>" formatted with the title, no owner, exclamation icon.
void ShowAlreadyRunning(UINT formatId);

// The message-filter hook for context help; the Help-button subclass procedure.
void InstallHelpHook();
void RemoveHelpHook();

// Attaches to the kernel service library, puts the trace commands into the menu bar at the
// position and opens the trace channel named by the string id.
void AttachKernel(HWND window, int traceMenuPosition, UINT traceNameId, bool withTrace = true);

// The message loop with the accelerators and the modeless dialog. Returns the quit
// message's wParam.
int MessageLoop();

// Frame duties of the main window procedures.
void SetProgramTitle(UINT stringId, const char* text);
// Fits G().fullTitle to the main window's width, cut at its start; the caption is set only when
// the fitted text differs from the one shown.
void FitProgramTitle();
bool ConfirmDiscard();  // true: go on; asks only when the edit box is modified
// Trace commands 24012 and 24013; true when the command was one of them.
bool HandleTraceCommand(HWND window, UINT command, UINT viewerCommandLineId, int menuPosition);

// Formats a line (printf conversions) into 512 bytes and writes it to the trace channel.
void TraceLine(const char* format, int level, ...);

// Status reporting. Argument kinds: 0 none, 1 text, 2 32-bit number, 3 16-bit number.
enum ArgKind { kArgNone = 0, kArgText = 1, kArgNumber = 2, kArgWord = 3 };
int ReportStatus(HINSTANCE instance, HWND owner, frame::StatusCode code, UINT captionId,
                 int argKind, UINT style, const void* argument);
// The one message-box helper: a text, or a text of the program's string table, in a message box
// captioned with the program title (kTitle), the class name (kClassName, which Lock and Logoff
// show), or the system's default caption "Error" (kNone).
enum class Caption { kTitle, kClassName, kNone };
int MessageBoxTitled(HWND owner, const char* text, UINT style, Caption caption = Caption::kTitle);
int MessageBoxTitled(HWND owner, UINT textId, UINT style, Caption caption = Caption::kTitle);
// Loads a string of the program's string table ("" when there is none).
const char* LoadText(UINT id, char* buffer, int size);

// Context help (the frame's own viewer stands in for Windows Help). The viewer shows the topic
// in an edit box of id kHelpTextId, its paragraphs reflowed to the box's width.
constexpr int kHelpTextId = 100;
void Help(HWND owner, const char* helpFile, UINT command, ULONG_PTR data);
// The dialog side of a help request. map gives the context of a control id (return 0 for
// "use the id itself"); the dialog's own buttons (0, 1, 2, 129) get generalContext.
using ContextMap = UINT (*)(int controlId, void* user);
bool DialogHelpRequest(HWND dialog, WPARAM wParam, LPARAM lParam, UINT generalContext,
                       ContextMap map = nullptr, void* user = nullptr);
// The dialog's Help button (129) chosen from the keyboard: the help request goes to the dialog
// itself, for the control that had the focus before the button.
void HelpButtonPressed(HWND dialog);
// Puts SUBCLASSHELPBUTTON on the dialog's Help button (129), when it has one.
void SubclassHelpButton(HWND dialog);
// The main-window side: WM_MENUSELECT tracking. Returns true when handled.
void TrackMenuSelect(WPARAM wParam, LPARAM lParam, HWND focusTarget);
// WM_ENTERIDLE: F1 held while a dialog is idle gives it the Help command.
void EnterIdle(WPARAM wParam, LPARAM lParam);

// The text of line `index` of a list box ("" when there is no such line).
std::string ListBoxLine(HWND list, int index);

// Enables or greys a menu command.
void EnableCommand(HMENU menu, UINT id, bool on);
// The menu of an edit-box program (G().editWindow): Save and Save As while the edit box holds
// text; Cut, Copy and Delete while text is selected; Paste while the clipboard holds text.
struct EditMenuIds {
  UINT save, saveAs, cut, copy, del, paste;
};
void InitEditMenu(HMENU menu, const EditMenuIds& ids);

// The modeless dialog, at most one per program; the message loop passes it its keys.
// Creates it from the template (param reaches WM_INITDIALOG), owned by owner, and greys
// menuItem (0: none) in owner's menu while it is open. Null when one is open already or the
// dialog could not be made.
HWND OpenModeless(HWND owner, const char* templateName, DLGPROC proc, LPARAM param, UINT menuItem);
// From the dialog's WM_DESTROY: the frame forgets it and posts kModelessEnded to the main window.
void ModelessDestroyed(HWND dialog);
// From the main window's kModelessEnded: enables the dialog's menu item again.
void ModelessEnded(HWND window);
// The owner of the small dialogs: the modeless dialog when one is open, else the main window.
HWND DialogOwner();

// Icon programs (Lock, Logoff): a main window that lives as an icon, with commands in its
// system menu and a question it asks when started normally or opened.
// True when the program was started as a normal window: SW_SHOWNORMAL, or SW_SHOWDEFAULT,
// which a start without show information gets (it stands for the normal state).
bool NormalStart(int show);
enum class IconStart { kOk, kRegisterFailed, kCreateFailed };
// Registers the main class (the class name of LoadNames) with the named icon, a white
// background and the arrow cursor; creates the main window with the program title as an icon
// (style | WS_MINIMIZE), keeps it in G().mainWindow and shows it minimized.
IconStart StartIconWindow(WNDPROC proc, const char* iconName, DWORD style = WS_OVERLAPPEDWINDOW);
struct SystemMenuItem {
  UINT id;
  const char* text;
};
// Appends a separator and the items to the window's system menu.
void AddSystemMenuItems(HWND window, const SystemMenuItem* items, int count);
// True for the system commands that would open the icon into a window (maximize, restore).
bool IsOpenCommand(WPARAM wParam);
// The icon program's question: system modal, Yes and No with No the default, captioned with
// the class name. True when the answer is Yes.
bool AskIconQuestion(HWND owner, const char* question);

// Ends the Windows session. With SUITE_SESSION_END=record in the environment it only writes the
// request to the trace and returns false as if Windows refused.
bool EndWindowsSession();

}  // namespace frame

FRAME_PROC LRESULT CALLBACK HELPFILTERPROC(int code, WPARAM wParam, LPARAM lParam);
FRAME_PROC LRESULT CALLBACK SUBCLASSHELPBUTTON(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam);
