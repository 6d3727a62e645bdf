// Context help: the message-filter hook, the Help-button subclass, menu context tracking, the
// dialog side of the help request, and the frame's help viewer that stands in for Windows Help.
#include <cstdio>
#include <string>
#include <vector>

#include "edit_file.h"
#include "frame.h"
#include "help_text.h"

namespace frame {

namespace {

constexpr char kViewerClass[] = "SuiteHelpViewer";
// At most one viewer exists. Both handles are set in ShowViewer and cleared in ViewerProc on
// WM_DESTROY, so a null g_viewer means that the next request must create the window again.
HWND g_viewer = nullptr;
HWND g_viewerText = nullptr;

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // The size message carries the client width and height in the two words of lParam. The test
      // covers a size message that comes before the edit control exists.
      if (g_viewerText) MoveWindow(g_viewerText, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // The edit control is a child and goes down with this window, so only the handles need
      // clearing. A stale g_viewer would make ShowViewer write to a dead window.
      g_viewer = nullptr;
      g_viewerText = nullptr;
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A help file named without a directory lives beside the program.
std::string HelpFilePath(const char* helpFile) {
  std::string name = helpFile ? helpFile : "";
  // A name with a backslash or a colon is used as given, so "C:\DOC\A.HLP" comes back unchanged,
  // while "A.HLP" gets the program's directory in front.
  if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) return name;
  char module[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  std::string dir(module, n);
  std::size_t slash = dir.find_last_of('\\');
  // The trailing backslash is kept so that the name can simply be appended: "C:\APP\RUN.EXE" gives
  // "C:\APP\".
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  return dir + name;
}

void ShowViewer(HWND owner, const std::string& caption, const std::string& body) {
  (void)owner;
  if (!g_viewer) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ViewerProc;
    wc.hInstance = G().instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kViewerClass;
    RegisterClassA(&wc);  // fails harmlessly when registered already
    g_viewer = CreateWindowExA(0, kViewerClass, caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, 560, 420, nullptr, nullptr, G().instance, nullptr);
    if (!g_viewer) return;
    g_viewerText = CreateWindowExA(
        0, "edit", "",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0,
        0, g_viewer, reinterpret_cast<HMENU>(kHelpTextId), G().instance, nullptr);
    RECT r;
    GetClientRect(g_viewer, &r);
    MoveWindow(g_viewerText, 0, 0, r.right, r.bottom, TRUE);
  }
  SetWindowTextA(g_viewer, caption.c_str());
  // The box wraps words itself: paragraphs go in as one line each.
  SetWindowTextA(g_viewerText, frame::ReflowHelpBody(body).c_str());
  ShowWindow(g_viewer, SW_SHOWNORMAL);
  SetForegroundWindow(g_viewer);
}

const char kUsingHelp[] =
    "Using Help\r\n\r\nHelp opens at the topic of the menu item, dialog or control you asked "
    "about. Press F1 in a menu, a dialog or the main window, or choose the Help button of a "
    "dialog. Close the help window, or press Esc, to return.";

}  // namespace

void Help(HWND owner, const char* helpFile, UINT command, ULONG_PTR data) {
  if (command == HELP_QUIT) {
    if (g_viewer) DestroyWindow(g_viewer);
    return;
  }
  if (command == HELP_HELPONHELP) {
    ShowViewer(owner, "Help - Using Help", kUsingHelp);
    return;
  }
  std::string path = HelpFilePath(helpFile);
  std::string text;
  if (!ReadWholeFile(path.c_str(), &text)) {
    ShowViewer(owner, "Help - " + path, "Unable to open the help file " + path + ".");
    return;
  }
  frame::HelpFile file = frame::ParseHelpText(text);
  if (command == HELP_KEY) {
    const char* key = reinterpret_cast<const char*>(data);
    std::string k = key ? key : "";
    for (const auto& entry : file.topics) {
      if (lstrcmpiA(entry.second.title.c_str(), k.c_str()) == 0) {
        ShowViewer(owner, "Help - " + k + " - " + entry.second.title, entry.second.body);
        return;
      }
    }
    const frame::HelpTopic* index = file.index ? &*file.index : nullptr;
    ShowViewer(owner, "Help - " + k, index ? index->body : std::string());
    return;
  }
  std::uint32_t context = command == HELP_CONTEXT ? std::uint32_t(data) : 0;
  bool isIndex = true;
  const frame::HelpTopic* topic = command == HELP_CONTEXT
                                      ? frame::FindHelpTopic(file, context, &isIndex)
                                      : (file.index ? &*file.index : nullptr);
  std::string caption = command == HELP_CONTEXT ? "Help - " + std::to_string(context) : "Help";
  if (topic) caption += " - " + topic->title;
  ShowViewer(owner, caption, topic ? topic->body : std::string());
}

void InstallHelpHook() {
  Globals& g = G();
  // The hook covers the calling thread alone, so this must run on the thread that owns the menus
  // and dialogs.
  g.filterHook = SetWindowsHookExA(WH_MSGFILTER, HELPFILTERPROC, nullptr, GetCurrentThreadId());
  // SubclassHelpButton takes the procedure from here, so InstallHelpHook has to run before a
  // dialog subclasses its button. Otherwise a null procedure would be set.
  g.helpButtonProc = SUBCLASSHELPBUTTON;
}

void RemoveHelpHook() {
  Globals& g = G();
  if (g.filterHook) UnhookWindowsHookEx(g.filterHook);
  // Clearing the handle makes a second call do nothing.
  g.filterHook = nullptr;
}

// Sends the control remembered by SUBCLASSHELPBUTTON. If that is null, DialogHelpRequest falls
// back to the current focus. The request is posted, so the button's own message finishes first.
void HelpButtonPressed(HWND dialog) {
  PostMessageA(dialog, kHelpRequest, reinterpret_cast<WPARAM>(G().focusedControl), 0);
}

void SubclassHelpButton(HWND dialog) {
  HWND button = GetDlgItem(dialog, kHelpButton);
  if (button)
    SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(G().helpButtonProc));
}

// Turns a posted kHelpRequest into a help context. A nonzero lParam passes the request up to the
// parent with no control named. Otherwise wParam is the control asked about, or null for the one
// that has the focus.
bool DialogHelpRequest(HWND dialog, WPARAM wParam, LPARAM lParam, UINT generalContext,
                       ContextMap map, void* user) {
  if (lParam) {
    PostMessageA(GetParent(dialog), kHelpRequest, 0, 0);
    return true;
  }
  HWND control = wParam ? reinterpret_cast<HWND>(wParam) : GetFocus();
  int id = control ? GetDlgCtrlID(control) : 0;
  UINT context;
  // OK, Cancel, Help and controls without an id have no topic of their own and get the dialog's
  // general context.
  if (id == 0 || id == IDOK || id == IDCANCEL || id == int(kHelpButton)) {
    context = generalContext;
  } else {
    // The map may translate an id. With no map, or when it returns 0, the id itself is the
    // context, so control 105 asks for topic 105.
    context = map ? map(id, user) : 0;
    if (context == 0) context = UINT(id);
  }
  // Clicking Help moved the focus to the button. It goes back to the control before the viewer
  // comes to the front.
  if (control) SetFocus(control);
  Help(dialog, G().helpFile, HELP_CONTEXT, context);
  return true;
}

void TrackMenuSelect(WPARAM wParam, LPARAM lParam, HWND focusTarget) {
  Globals& g = G();
  UINT flags = HIWORD(wParam);
  UINT item = LOWORD(wParam);
  // Flags of 0xFFFF with a null menu mean that the menu has closed. This must be tested first,
  // because 0xFFFF also contains the MF_POPUP and MF_SYSMENU bits and would otherwise match the
  // next branch.
  if (flags == 0xFFFF && lParam == 0) {
    g.menuContext = g.menuNoneContext;
    if (!g.helpShown) SetFocus(g.modeless ? g.modeless : focusTarget);
  } else if ((flags & MF_POPUP) || (flags & MF_SYSMENU)) {
    // For a popup the low word is a position, not a command id, so it cannot serve as a context.
    g.menuContext = g.menuNoneContext;
  } else {
    g.menuContext = item;
  }
}

void EnterIdle(WPARAM wParam, LPARAM lParam) {
  // While a modal dialog idles, lParam is the dialog's handle. A negative key state means F1 is
  // down, and the dialog then gets the same command as from its Help button.
  if (wParam == MSGF_DIALOGBOX && GetKeyState(VK_F1) < 0)
    PostMessageA(reinterpret_cast<HWND>(lParam), WM_COMMAND, kHelpButton, 0);
}

}  // namespace frame

using frame::G;

FRAME_PROC LRESULT CALLBACK HELPFILTERPROC(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (code >= 0 && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    if (code == MSGF_DIALOGBOX) {
      PostMessageA(GetParent(msg->hwnd), frame::kHelpRequest, reinterpret_cast<WPARAM>(GetFocus()),
                   0);
      return 1;
    }
    if (code == MSGF_MENU) {
      PostMessageA(G().mainWindow, frame::kHelpRequest, 0, 0);
      return 1;
    }
  }
  CallNextHookEx(G().filterHook, code, wParam, lParam);
  return 0;
}

// Remembers which control the user left for the Help button. On WM_SETFOCUS, wParam is the window
// that lost the focus. A key release clears it, so after tabbing to the button HelpButtonPressed
// sends null, DialogHelpRequest finds the button itself focused, and the general context is shown.
FRAME_PROC LRESULT CALLBACK SUBCLASSHELPBUTTON(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      G().focusedControl = reinterpret_cast<HWND>(wParam);
      break;
    case WM_KEYUP:
      G().focusedControl = nullptr;
      break;
    case WM_LBUTTONUP:
      // The mouse release is answered here and not passed on, so the button class does not also
      // report a click. The capture that the class took on the press must therefore be released by
      // hand.
      PostMessageA(GetParent(window), frame::kHelpRequest,
                   reinterpret_cast<WPARAM>(G().focusedControl), 0);
      ReleaseCapture();
      return 1;
  }
  WNDPROC buttonProc = reinterpret_cast<WNDPROC>(GetClassLongPtrA(window, GCLP_WNDPROC));
  return CallWindowProcA(buttonProc, window, message, wParam, lParam);
}
