// The UI driver: starts programs under test and drives their windows the way a person does.
// One Driver keeps the state a script builds up: the programs it started, the current main
// window, the current dialog. Every command is a list of words (see README.md); Exec runs one
// and returns false with a message saying what was expected and what came.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "text_tools.h"

namespace uidrive {

struct Started {
  DWORD pid = 0;
  HANDLE process = nullptr;
  std::string name;    // as written, e.g. "rlm"
  std::wstring image;  // full path of the executable
};

class Driver {
 public:
  Driver();
  ~Driver();

  // Runs one command; on failure *error says what was expected and what came.
  bool Exec(const std::vector<std::string>& words, std::string* error);
  // Ends every started program that still runs (script end).
  void EndStarted(bool quiet);
  // For screenshot-run: the program's first visible top-level window.
  bool ScreenshotRun(const std::vector<std::string>& words, std::string* error);

  double timeout = 5.0;  // seconds every wait and expectation allows

 private:
  struct Win {
    HWND hwnd;
    DWORD pid;
    std::string cls, caption;
    bool visible;
  };
  // Commands.
  bool Start(const std::vector<std::string>& a, std::string* e);
  bool ExpectOutput(const std::vector<std::string>& a, std::string* e);
  // wait-window (setMain), expect-window, or expect-above-main (aboveMain: the window must lie
  // above the main window in the z-order).
  bool WaitWindow(const std::vector<std::string>& a, bool setMain, std::string* e,
                  bool aboveMain = false);
  bool ExpectNoWindow(const std::vector<std::string>& a, std::string* e);
  bool ExpectExit(const std::vector<std::string>& a, std::string* e);
  bool Menu(const std::vector<std::string>& a, std::string* e);
  bool MenuItems(const std::vector<std::string>& a, std::string* e);
  bool ExpectMenu(const std::vector<std::string>& a, std::string* e);
  bool MenuOpen(const std::vector<std::string>& a, bool f1, std::string* e);
  bool MenuClose(std::string* e);
  bool Keys(const std::vector<std::string>& a, std::string* e);
  bool TypeText(const std::string& text, std::string* e);
  bool PostKeys(const std::vector<std::string>& a, std::string* e);
  bool Dialog(const std::vector<std::string>& a, std::string* e);
  bool ExpectNoDialog(const std::vector<std::string>& a, std::string* e);
  bool Controls(std::string* e);
  bool Box(std::string* e);
  bool ExpectBox(const std::vector<std::string>& a, std::string* e);
  bool ExpectButtons(const std::vector<std::string>& a, std::string* e);
  bool ExpectIcon(const std::vector<std::string>& a, std::string* e);
  bool Items(const std::vector<std::string>& a, bool expect, std::string* e);
  bool Select(const std::vector<std::string>& a, bool activate, std::string* e);
  bool ExpectSelected(const std::vector<std::string>& a, std::string* e);
  bool ExpectHelp(const std::vector<std::string>& a, std::string* e);
  bool Ready(const std::vector<std::string>& a, std::string* e);
  bool CheckLayoutCommand(const std::vector<std::string>& a, std::string* e);
  bool CheckLayout(HWND container, std::string* e);

  // The table of commands (dispatch) and the commands written out in it.
  struct Command {
    const char* name;
    size_t minArgs, maxArgs;
    bool (*run)(Driver& d, const std::vector<std::string>& a, std::string* e);
  };
  static const std::vector<Command>& Commands();
  // The commands on one control (control_commands.cpp): the control is found first, then
  // the row's handler runs on it.
  struct ControlCommandRow {
    const char* name;
    size_t args;
    bool (Driver::*run)(HWND container, HWND ctrl, const std::vector<std::string>& a,
                        std::string* e);
  };
  static const std::vector<ControlCommandRow>& ControlCommands();
  bool ControlCommand(const ControlCommandRow& row, const std::vector<std::string>& a,
                      std::string* e);
  bool CtlText(HWND container, HWND ctrl, const std::vector<std::string>& a, std::string* e);
  bool CtlExpectText(HWND container, HWND ctrl, const std::vector<std::string>& a, std::string* e);
  bool CtlSetText(HWND container, HWND ctrl, const std::vector<std::string>& a, std::string* e);
  bool CtlPress(HWND container, HWND ctrl, const std::vector<std::string>& a, std::string* e);
  bool CtlCheck(HWND container, HWND ctrl, const std::vector<std::string>& a, std::string* e);
  bool CtlExpectChecked(HWND container, HWND ctrl, const std::vector<std::string>& a,
                        std::string* e);
  bool CtlExpectEnabled(HWND container, HWND ctrl, const std::vector<std::string>& a,
                        std::string* e);
  bool CtlFocus(HWND container, HWND ctrl, const std::vector<std::string>& a, std::string* e);
  bool CtlExpectFocus(HWND container, HWND ctrl, const std::vector<std::string>& a, std::string* e);
  bool CmdCd(const std::vector<std::string>& a, std::string* e);
  bool CmdHold(const std::vector<std::string>& a, std::string* e);
  bool CmdEnv(const std::vector<std::string>& a, std::string* e);
  bool CmdWinIni(const std::vector<std::string>& a, std::string* e);
  bool CmdTimeout(const std::vector<std::string>& a, std::string* e);
  bool CmdSleep(const std::vector<std::string>& a, std::string* e);
  bool CmdEcho(const std::vector<std::string>& a, std::string* e);
  bool CmdWindows(const std::vector<std::string>& a, std::string* e);
  bool CmdClose(const std::vector<std::string>& a, std::string* e);
  bool CmdKill(const std::vector<std::string>& a, std::string* e);
  bool CmdCaption(const std::vector<std::string>& a, std::string* e);
  bool CmdExpectCaption(const std::vector<std::string>& a, std::string* e);
  bool ExpectActive(std::string* e);
  bool CmdGeometry(const std::vector<std::string>& a, std::string* e);
  bool CmdExpectFrame(const std::vector<std::string>& a, std::string* e);
  bool CmdResize(const std::vector<std::string>& a, std::string* e);
  bool CmdCommand(const std::vector<std::string>& a, std::string* e);
  bool Unhook();
  bool KeysTaken(HWND top, std::string* e);
  bool CmdMouseDrag(const std::vector<std::string>& a, std::string* e);
  bool CmdUseMain(const std::vector<std::string>& a, std::string* e);
  bool CmdExpectNoControl(const std::vector<std::string>& a, std::string* e);
  bool CmdExpectFile(const std::vector<std::string>& a, std::string* e);

  // Helpers.
  std::vector<Win> TopLevel(bool all) const;
  std::string DescribeTopLevel() const;
  Started* Current();
  bool NeedMain(std::string* e);
  HWND Container(std::string* e);
  void PushDialog(HWND h, const std::string& name);
  void DropClosed();
  void ForgetDialogs();  // current dialog, else main window
  std::string ContainerName() const;
  HWND FindControl(HWND container, const std::string& ref, std::string* e);
  bool ResolveIdName(std::string* word, std::string* e);
  std::string DescribeControls(HWND container) const;
  bool EnsureHook(HWND hwnd, std::string* e);
  bool HookQuery(HWND hwnd, uint32_t op, uint64_t arg, std::string* answer, std::string* e);
  bool ReadMenu(bool init, struct MenuDump* dump, std::string* e);
  std::string BoxText(HWND box) const;
  std::string BoxButtons(HWND box) const;
  std::string BoxIcon(HWND box);
  bool ListItems(HWND ctrl, std::vector<std::string>* items, int* selected, std::string* e);
  // Polls cond every 20 ms until it holds or the timeout passes.
  template <class F>
  bool WaitFor(F cond, double seconds) const;

  std::vector<Started> started_;
  std::vector<unsigned short> held_;  // keys held down by `hold`, let go at the end
  int current_ = -1;
  HWND main_ = nullptr;
  std::string mainName_;
  HWND dialog_ = nullptr;
  std::string dialogName_;
  std::vector<std::pair<HWND, std::string>> outer_;  // dialogs beneath the current one
  HMODULE hookDll_ = nullptr;
  HOOKPROC hookProc_ = nullptr;
  std::vector<HHOOK> hooks_;
  std::set<DWORD> hookedThreads_;
  HANDLE mapping_ = nullptr;
  unsigned char* shared_ = nullptr;
  UINT queryMsg_ = 0;
  // The id names of each "<program>.ids" (a copy of its resource headers) and of frame.ids,
  // read at the first name a script uses.
  std::map<std::wstring, std::map<std::string, long>> idNames_;
  bool layoutEveryDialog_ = false;  // check-layout every: each dialog when it first comes
  std::set<HWND> checkedDialogs_;
};

std::string Utf8(const std::wstring& w);
std::wstring Wide(const std::string& s);

// Window texts and states of any process (messages with a timeout, so a hung program fails
// the command instead of the driver).
constexpr UINT kTextTimeoutMs = 2000;
std::string ClassOf(HWND h);
std::string TextOf(HWND h);
std::string CheckState(HWND h);  // "checked", "unchecked" or "indeterminate"
using ksvlayout::text::Lower;
void Out(const std::string& s);  // a line on standard output, flushed
std::string Caption(HWND h);     // a window's own caption (GetWindowText)
// Waits until the thread of a window has handled everything sent so far; posted messages are
// caught by the polling of the expectation that follows.
void Settle(HWND h);
bool IsDialogClass(const std::string& cls);
// The texts quoted and joined by sep.
std::string Join(const std::vector<std::string>& v, const char* sep = ", ");

// The child windows of a container, with their ids, classes and texts.
struct ControlInfo {
  HWND hwnd;
  int id;
  std::string cls, text;
};
std::vector<ControlInfo> ControlsOf(HWND container);
// One key press or release through SendInput (scan 0: the key's own scan code).
void SendKeyEvent(WORD vk, bool up, WORD scan = 0, DWORD flags = 0);

template <class F>
bool Driver::WaitFor(F cond, double seconds) const {
  DWORD start = GetTickCount();
  DWORD limit = static_cast<DWORD>(seconds * 1000);
  while (true) {
    if (cond()) return true;
    if (GetTickCount() - start >= limit) return cond();
    Sleep(20);
  }
}

}  // namespace uidrive
