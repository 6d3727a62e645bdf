/*
 * Runs the commands of a UI test script against programs in other processes. Exec takes one
 * command as a list of words, turns a resource id name into its number, finds the command in a
 * table, checks the number of arguments and calls a Driver method, which returns true or returns
 * false with the reason in *e. The methods share the list of started programs, the current main
 * window and a stack of open dialogs, so a script starts a program, waits for its window and then
 * works on it. What plain window messages cannot tell is asked through a hook DLL, with a shared
 * memory block for question and answer. Expectations about windows, files and controls are tried
 * again until they hold or `timeout` seconds have passed.
 */
#include "driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "uidrive_core.h"
#include "uihook.h"

namespace uidrive {

// Converts in two passes: the first call only returns the number of bytes, the second fills a
// string of that size. The length is passed explicitly, so no terminator is counted; a single L"é"
// gives n = 2. Empty input returns early because the API treats a length of 0 as an error.
std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

// The reverse of Utf8, with the same two passes; here n counts UTF-16 units, so a character
// outside the basic plane takes two.
std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

// When the window is already gone the call fails, the buffer keeps its initial empty string and
// the result is "".
std::string ClassOf(HWND h) {
  wchar_t buf[256] = L"";
  GetClassNameW(h, buf, 256);
  return Utf8(buf);
}

// Text of a window of any process: WM_GETTEXT is marshalled across processes, GetWindowText
// is not for controls.
std::string TextOf(HWND h) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &len))
    return {};
  // WM_GETTEXT takes a size that includes the terminator, hence len + 1; the further zero keeps
  // the buffer terminated whatever the control writes. For a text of 5 characters the buffer has 7
  // units and the control is told 6.
  std::wstring buf(len + 2, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&buf[0]),
                           SMTO_ABORTIFHUNG, kTextTimeoutMs, &got))
    return {};
  // Cut at the first terminator and not at len: WM_GETTEXTLENGTH may report more than the text
  // really has, and the rest of the buffer is zeros.
  buf.resize(wcslen(buf.c_str()));
  return Utf8(buf);
}

// Flushed after each line, because a caller reading through a pipe waits for it; Ready prints its
// line and then blocks until that caller answers.
void Out(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// r starts at 0, which is BST_UNCHECKED, so a window that does not answer within the time limit
// reads as "unchecked".
std::string CheckState(HWND h) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(h, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
  return r == BST_CHECKED ? "checked" : r == BST_INDETERMINATE ? "indeterminate" : "unchecked";
}

// For a window of another process GetWindowTextW reads the stored caption without sending a
// message, so listing the top-level windows does not block on a hung program. Captions are cut at
// 1023 characters.
std::string Caption(HWND h) {
  wchar_t buf[1024] = L"";
  GetWindowTextW(h, buf, 1024);
  return Utf8(buf);
}

// "#32770" is the class Windows itself gives to dialogs, message boxes included.
bool IsDialogClass(const std::string& cls) { return cls == "#32770"; }

std::string Join(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += sep;
    s += Quote(v[i]);
  }
  return s;
}

// Returning TRUE keeps the enumeration going; FALSE would end it at the first child.
static BOOL CALLBACK CollectChild(HWND h, LPARAM lp) {
  auto* v = reinterpret_cast<std::vector<HWND>*>(lp);
  v->push_back(h);
  return TRUE;
}

// EnumChildWindows walks all descendants, not just direct children, so the edit inside a combo box
// is listed too. The handles are gathered first and asked for their texts afterwards; a control
// destroyed in between just yields empty strings.
std::vector<ControlInfo> ControlsOf(HWND container) {
  std::vector<HWND> hs;
  EnumChildWindows(container, CollectChild, reinterpret_cast<LPARAM>(&hs));
  std::vector<ControlInfo> out;
  for (HWND h : hs) out.push_back({h, GetDlgCtrlID(h), ClassOf(h), TextOf(h)});
  return out;
}

// WM_NULL has no effect of its own, but the send returns only once the window's thread takes
// messages again. That makes it a cheap way to wait, for up to a second, until the program has
// finished what it was busy with.
void Settle(HWND h) {
  DWORD_PTR r;
  if (h && IsWindow(h)) SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &r);
}

// Goes into the system's input queue as a real key press would, so it reaches whichever window has
// the focus. A press stays down until a matching call with `up` set, which is why CmdHold keeps a
// list of what it pressed.
void SendKeyEvent(WORD vk, bool up, WORD scan, DWORD flags) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  // A scan code of 0 means the caller has none, and the one belonging to the virtual key is looked
  // up.
  in.ki.wScan = scan ? scan : static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = flags | (up ? KEYEVENTF_KEYUP : 0);
  SendInput(1, &in, sizeof in);
}

namespace {

std::string ExeNameOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return Utf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

std::wstring OwnDir() {
  wchar_t buf[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf);
  size_t slash = p.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : p.substr(0, slash);
}

// The path of a program named on a command line: a bare name is looked for beside the driver,
// and a name without an extension gets ".exe".
std::wstring ProgramPath(const std::string& name) {
  std::wstring path = Wide(name);
  if (path.find_first_of(L"\\/:") == std::wstring::npos) path = OwnDir() + L"\\" + path;
  size_t dot = path.find_last_of(L'.');
  size_t slash = path.find_last_of(L"\\/");
  // A dot counts as an extension only after the last separator: "app" and "..\app" both get
  // ".exe", while "app.com" stays as it is.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) path += L".exe";
  return path;
}

// Quotes one argument so that the usual Windows command line parsing gives back the same text.
// Backslashes are special there only in front of a quote, so they are counted and written once it
// is known what follows. An empty argument becomes "", since otherwise it would vanish from the
// command line.
std::wstring QuoteArg(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each backslash is doubled and one more escapes the quote itself: one
    // backslash and a quote become three backslashes and the quote. Before other characters the
    // backslashes are written unchanged.
    if (c == L'"')
      q.append(backslashes * 2 + 1, L'\\');
    else
      q.append(backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  // Trailing backslashes stand before the closing quote, so they are doubled too; with a single
  // one the closing quote would be read as part of the argument.
  q.append(backslashes * 2, L'\\');
  return q + L"\"";
}

}  // namespace

Driver::Driver() {
  wchar_t every[16] = L"";
  DWORD n = GetEnvironmentVariableW(L"UIDRIVE_CHECK_LAYOUT", every, 16);
  // With a buffer that is too small the call returns the needed size, 16 or more here, and leaves
  // no usable text; hence the upper bound before the comparison.
  layoutEveryDialog_ = n > 0 && n < 16 && std::wstring(every) == L"every";
  queryMsg_ = RegisterWindowMessageW(uihook::kUiQueryMessage);
  // The name ends in this process's id, so drivers running at the same time have separate blocks.
  // HookQuery sends the same id along with its message.
  std::wstring name = std::wstring(uihook::kMappingPrefix) + std::to_wstring(GetCurrentProcessId());
  // A failure here does not stop the driver: shared_ stays null, and only commands that go through
  // HookQuery report it.
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                uihook::kMappingSize, name.c_str());
  if (mapping_)
    shared_ = static_cast<unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
}

// Releases the driver's handles and hooks but ends no program; that is the work of EndStarted,
// which needs the process handles still open and so has to run earlier.
Driver::~Driver() {
  for (HHOOK h : hooks_) UnhookWindowsHookEx(h);
  if (shared_) UnmapViewOfFile(shared_);
  if (mapping_) CloseHandle(mapping_);
  for (Started& s : started_)
    if (s.process) CloseHandle(s.process);
}

// Null until the first Start. The pointer leads into started_, so do not keep it across a Start,
// which adds to that list.
Started* Driver::Current() {
  return current_ >= 0 ? &started_[static_cast<size_t>(current_)] : nullptr;
}

// Lists top-level windows in z-order, topmost first, which WaitWindow relies on for its "above
// main" test. Windows of the driver's own process are left out, and hidden ones too unless `all`
// is set.
std::vector<Driver::Win> Driver::TopLevel(bool all) const {
  struct Ctx {
    std::vector<Win> wins;
    DWORD self;
  } ctx{{}, GetCurrentProcessId()};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == c->self) return TRUE;
        c->wins.push_back({h, pid, ClassOf(h), Caption(h), IsWindowVisible(h) != FALSE});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  if (all) return ctx.wins;
  std::vector<Win> visible;
  for (const Win& w : ctx.wins)
    if (w.visible) visible.push_back(w);
  return visible;
}

std::string Driver::DescribeTopLevel() const {
  std::vector<Win> wins = TopLevel(false);
  std::string s;
  for (const Win& w : wins) {
    if (w.cls == "#32769" || w.cls == "Shell_TrayWnd") continue;  // the desktop and its bar
    if (!s.empty()) s += "; ";
    s += Quote(w.caption) + " (" + w.cls + ", pid " + std::to_string(w.pid) + ")";
  }
  return s.empty() ? "no windows" : s;
}

// Guards the commands that need a main window. A handle outlives its window, so besides null it
// also checks that the window still exists, and it lists the present windows in the error to show
// what came instead.
bool Driver::NeedMain(std::string* e) {
  if (!main_) {
    *e = "no main window yet (use wait-window first)";
    return false;
  }
  if (!IsWindow(main_)) {
    *e = "the main window " + mainName_ + " is gone; windows now: " + DescribeTopLevel();
    return false;
  }
  return true;
}

// A dialog or box opened from the current dialog becomes current; when it closes, the one
// beneath is current again, as a person sees it.
void Driver::PushDialog(HWND h, const std::string& name) {
  // Closed dialogs are dropped before the push, so a dead one is not put on the stack as the outer
  // dialog. Pushing the dialog that is already current only renames it.
  DropClosed();
  if (dialog_ && dialog_ != h) outer_.push_back({dialog_, dialogName_});
  dialog_ = h;
  dialogName_ = name;
}

// Goes back through the stack until a dialog is found that exists and is visible, or none is left.
// With A, then B, then C opened and both B and C closed, two rounds make A current again. A hidden
// dialog counts as closed, since some programs hide a dialog instead of destroying it.
void Driver::DropClosed() {
  while (dialog_ && (!IsWindow(dialog_) || !IsWindowVisible(dialog_))) {
    dialog_ = nullptr;
    if (!outer_.empty()) {
      dialog_ = outer_.back().first;
      dialogName_ = outer_.back().second;
      outer_.pop_back();
    }
  }
}

// Only forgets the dialogs; they stay open on the screen, and commands then address the main
// window.
void Driver::ForgetDialogs() {
  dialog_ = nullptr;
  outer_.clear();
}

// The window that commands on controls work in: the innermost open dialog, or else the main
// window. Returns null with *e set when there is neither.
HWND Driver::Container(std::string* e) {
  DropClosed();
  if (dialog_) return dialog_;
  if (!NeedMain(e)) return nullptr;
  return main_;
}

// Uses dialog_ as it stands, so call it after Container, which has dropped the closed dialogs
// first.
std::string Driver::ContainerName() const {
  return dialog_ ? "dialog " + dialogName_ : "main window " + mainName_;
}

std::string Driver::DescribeControls(HWND container) const {
  std::string s;
  for (const ControlInfo& c : ControlsOf(container)) {
    if (!s.empty()) s += "; ";
    s += std::to_string(c.id) + " " + c.cls + " " + Quote(c.text);
  }
  return s.empty() ? "no controls" : s;
}

// Finds a control by number, by text or by a button name, in that order of decision. A number is
// compared with ids only; any other word is compared with the texts first, and only when none
// matches is it tried as the name of a standard button. On failure the message lists the controls
// that are there.
HWND Driver::FindControl(HWND container, const std::string& ref, std::string* e) {
  std::vector<ControlInfo> all = ControlsOf(container);
  std::optional<long> id = ParseNumber(ref);
  if (!id) {
    for (const ControlInfo& c : all)
      if (TextMatches(ref, c.text)) return c.hwnd;
    id = ButtonIdByName(ref);
  }
  if (id) {
    // A direct child first: nested controls (a combo box's edit) may reuse ids.
    for (const ControlInfo& c : all)
      if (c.id == *id && GetParent(c.hwnd) == container) return c.hwnd;
    for (const ControlInfo& c : all)
      if (c.id == *id) return c.hwnd;
  }
  *e = "expected a control " + Quote(ref) + " in " + ContainerName() +
       "; controls there: " + DescribeControls(container);
  return nullptr;
}

// Reads a whole text file; empty when it is not there.
static std::string ReadTextFile(const std::wstring& path) {
  std::string text;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  CloseHandle(h);
  return text;
}

// A control or command named by its resource id name (IDC_SAVE_EXISTING) becomes its number:
// from the current program's resource headers first, then those of the other programs the
// script started (latest first: a dialog may belong to a program started before a console
// command), then the frame's dialog headers (frame.ids beside the driver). An unknown name
// fails, so a misspelt name never passes as a control's text.
bool Driver::ResolveIdName(std::string* word, std::string* e) {
  // Each file is read and parsed once and then kept by its path, even when it was missing, so an
  // .ids file written later in the same run is not noticed.
  auto namesOf = [&](const std::wstring& idsFile) -> const std::map<std::string, long>& {
    auto it = idNames_.find(idsFile);
    if (it == idNames_.end())
      it = idNames_.emplace(idsFile, ParseIdDefines(ReadTextFile(idsFile))).first;
    return it->second;
  };
  auto idsOf = [](const std::wstring& image) {
    std::wstring base = image;
    // Searching for a dot or a separator together finds whichever comes last, so only a dot in the
    // file name itself is cut: C:\my.dir\app becomes C:\my.dir\app.ids, and C:\t\app.exe becomes
    // C:\t\app.ids.
    size_t dot = base.find_last_of(L".\\/");
    if (dot != std::wstring::npos && base[dot] == L'.') base.erase(dot);
    return base + L".ids";
  };
  std::vector<std::wstring> files;
  if (Started* cur = Current()) files.push_back(idsOf(cur->image));
  for (auto s = started_.rbegin(); s != started_.rend(); ++s) files.push_back(idsOf(s->image));
  files.push_back(OwnDir() + L"\\frame.ids");
  size_t known = 0;
  for (const std::wstring& f : files) {
    const std::map<std::string, long>& names = namesOf(f);
    known += names.size();
    if (auto id = names.find(*word); id != names.end()) {
      *word = std::to_string(id->second);
      return true;
    }
  }
  Started* cur = Current();
  *e = "the id name " + Quote(*word) + " is not in the resource header of " +
       (cur ? cur->name : std::string("any started program")) + " nor of the frame (" +
       std::to_string(known) + " names looked at)";
  return false;
}

// Hooks the thread of a window once; from then on the hook also sees what the program tells
// its controls (the tab stops of its lists).
bool Driver::EnsureHook(HWND hwnd, std::string* e) {
  // The DLL is loaded on first use and then kept, also across Unhook, so hooking a thread again
  // needs only the SetWindowsHookExW call.
  if (!hookDll_) {
    hookDll_ = LoadLibraryW((OwnDir() + L"\\uihook.dll").c_str());
    if (hookDll_)
      hookProc_ = reinterpret_cast<HOOKPROC>(
          reinterpret_cast<void*>(GetProcAddress(hookDll_, "UiHookCallWndProc")));
    if (!hookProc_) {
      *e = "uihook.dll (beside uidrive.exe) could not be loaded";
      return false;
    }
  }
  DWORD tid = GetWindowThreadProcessId(hwnd, nullptr);
  // Hooks are kept per thread, not per window: a second window of the same thread finds it hooked
  // already, and a second hook would let the DLL see each message twice.
  if (!hookedThreads_.count(tid)) {
    HHOOK h = SetWindowsHookExW(WH_CALLWNDPROC, hookProc_, hookDll_, tid);
    if (!h) {
      *e = "could not hook the program's thread (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    hooks_.push_back(h);
    hookedThreads_.insert(tid);
  }
  return true;
}

// Takes the hook off every hooked thread. Under Wine a hooked thread pays a server round trip
// for each message it sends itself, so a benchmark times its programs unhooked; a command that
// needs the hook (menus, icons, tab stops) hooks the thread again.
bool Driver::Unhook() {
  // The list of hooks and the set of thread ids must be emptied together; a thread id left behind
  // would make EnsureHook skip a thread that no longer has a hook.
  for (HHOOK h : hooks_) UnhookWindowsHookEx(h);
  hooks_.clear();
  hookedThreads_.clear();
  return true;
}

// Asks the hook inside the program one question. The block holds the operation at byte 0, the
// status at 4, a 64-bit argument at 8, the answer's length at 16 and the answer after the header.
// The question is written first, then a registered message is sent to the window, and when the
// send returns the answer is read from the same block. There is one block, so queries cannot
// overlap.
bool Driver::HookQuery(HWND hwnd, uint32_t op, uint64_t arg, std::string* answer, std::string* e) {
  if (!shared_) {
    *e = "no shared block for the hook (CreateFileMapping failed)";
    return false;
  }
  if (!EnsureHook(hwnd, e)) return false;
  auto put32 = [&](size_t off, uint32_t v) {
    // Written byte by byte, lowest first, so the layout depends on neither alignment nor the
    // bitness of the program: 0x01020304 is stored as 04 03 02 01.
    for (int b = 0; b < 4; ++b) shared_[off + b] = static_cast<unsigned char>(v >> (8 * b));
  };
  auto get32 = [&](size_t off) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(shared_[off + b]) << (8 * b);
    return v;
  };
  put32(0, op);
  // Set to pending before the message goes out. If the hook did not see the message, the window
  // still returns from it, and the unchanged status tells this apart from a real answer and from
  // one left by an earlier query.
  put32(4, uihook::kStatusPending);
  for (int b = 0; b < 8; ++b) shared_[8 + b] = static_cast<unsigned char>(arg >> (8 * b));
  put32(16, 0);
  // The block must be completely written before the message makes the other process read it; the
  // second barrier does the same for reading the answer.
  MemoryBarrier();
  DWORD_PTR r;
  if (!SendMessageTimeoutW(hwnd, queryMsg_, op, static_cast<LPARAM>(GetCurrentProcessId()),
                           SMTO_ABORTIFHUNG, 3000, &r)) {
    *e = "the program did not answer within 3 s (is it hung?)";
    return false;
  }
  MemoryBarrier();
  uint32_t status = get32(4);
  if (status != uihook::kStatusAnswered) {
    *e = status == uihook::kStatusRefused ? "the program's window has no such thing to read"
                                          : "the hook in the program did not answer";
    return false;
  }
  uint32_t len = get32(16);
  // The length comes from the other process, so it is checked against the room behind the header
  // before that many bytes are copied.
  if (len > uihook::kMappingSize - uihook::kHeaderSize) {
    *e = "the hook's answer is too long";
    return false;
  }
  answer->assign(reinterpret_cast<const char*>(shared_ + uihook::kHeaderSize), len);
  return true;
}

// ---- Commands ----------------------------------------------------------------------------

// expect-output TEXT PROGRAM [ARGS...]: runs a console program (found as start finds it) to its
// end with its output captured; TEXT must stand in what it wrote. The current program, main
// window and dialogs stay as they were, so a message box can wait while the program runs.

// Under heavy load Wine now and then refuses to create a process at all (error 1359 and the
// like): such a start is tried again a few times, and each refusal is said on stderr.
static BOOL StartProcess(const std::wstring& path, wchar_t* cmd, bool inherit, STARTUPINFOW* si,
                         PROCESS_INFORMATION* pi) {
  // Tries at most five times with growing pauses of 100, 200, 300 and 400 ms, so a lasting refusal
  // costs about one second before it is reported.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(path.c_str(), cmd, nullptr, nullptr, inherit ? TRUE : FALSE, 0, nullptr,
                       nullptr, si, pi))
      return TRUE;
    DWORD error = GetLastError();
    std::fprintf(stderr, "uidrive: CreateProcess refused %s (error %lu, attempt %d)\n",
                 Utf8(path).c_str(), error, attempt);
    if (attempt == 5) {
      // The printing and the conversion in between may change the thread's last error, so it is
      // set again for the caller's message.
      SetLastError(error);
      return FALSE;
    }
    Sleep(100 * attempt);
  }
}

// Reads the pipe until the program closes its end, and only then waits for the process. Waiting
// first could lock up both sides, as a program with more output than the pipe holds blocks until
// someone reads. The exit code plays no part in the result.
bool Driver::ExpectOutput(const std::vector<std::string>& a, std::string* e) {
  const std::string& want = a[1];
  std::wstring path = ProgramPath(a[2]);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *e = "expected a program " + Quote(a[2]) + " at " + Quote(Utf8(path)) + "; no such file";
    return false;
  }
  std::wstring cmd = QuoteArg(path);
  for (size_t i = 3; i < a.size(); ++i) cmd += L" " + QuoteArg(Wide(a[i]));
  // The TRUE makes the pipe's handles inheritable, without which the program could not write to
  // them.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
    *e = "could not make a pipe for " + Quote(a[2]);
    return false;
  }
  // The read end stays with the driver: if the program inherited it as well, the pipe would still
  // have a reader after the driver closed its own handle, and further writes could block instead
  // of failing.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, so it gets a modifiable, terminated copy
  // instead of the string's own data.
  std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
  cmdBuf.push_back(0);
  BOOL ok = StartProcess(path, cmdBuf.data(), true, &si, &pi);
  // The driver's copy of the write end must be closed before reading. While it is open the pipe
  // has a writer, and ReadFile would not report the end after the program has exited.
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    *e = "could not start " + Quote(Utf8(path)) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(pi.hThread);
  std::string output;
  char buf[4096];
  DWORD got = 0;
  // Stops collecting at about 4 MiB (1 << 22 bytes). The size is tested before each read, so the
  // last one can go over by less than one buffer.
  while (output.size() < (1u << 22) && ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0)
    output.append(buf, got);
  CloseHandle(readEnd);
  bool ended =
      WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeout * 1000)) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  if (!ended) {
    *e = "expected " + Quote(a[2]) + " to end within the timeout; it did not";
    return false;
  }
  // Line ends compare as "\n".
  std::string text;
  for (char ch : output) {
    if (ch != '\r') text += ch;
  }
  if (text.find(want) == std::string::npos) {
    *e = "expected the output of " + Quote(a[2]) + " to hold " + Quote(want) + "; it is " +
         Quote(text);
    return false;
  }
  return true;
}

// Makes the new program current and clears the main window and dialogs, which belonged to the one
// before, so wait-window must follow before commands on windows work. Earlier programs stay in
// started_ and keep running.
bool Driver::Start(const std::vector<std::string>& a, std::string* e) {
  std::wstring path = ProgramPath(a[1]);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *e = "expected a program " + Quote(a[1]) + " at " + Quote(Utf8(path)) + "; no such file";
    return false;
  }
  std::wstring cmd = QuoteArg(path);
  for (size_t i = 2; i < a.size(); ++i) cmd += L" " + QuoteArg(Wide(a[i]));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
  cmdBuf.push_back(0);
  if (!StartProcess(path, cmdBuf.data(), false, &si, &pi)) {
    *e = "could not start " + Quote(Utf8(path)) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(pi.hThread);
  // The process handle is kept open in started_: it serves for waiting and for the exit code, and
  // while it is open Windows does not give the process id to another process.
  started_.push_back({pi.dwProcessId, pi.hProcess, a[1], path});
  current_ = static_cast<int>(started_.size()) - 1;
  main_ = nullptr;
  ForgetDialogs();
  // Record the program so that the test runner can end it even if this driver dies.
  char pidFile[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("UIDRIVE_PIDFILE", pidFile, MAX_PATH);
  // n is 0 when the variable is not set, and MAX_PATH or more when the path does not fit. The file
  // is opened for appending and closed at once, so each start adds a line and the line is on file
  // even if the driver ends abruptly.
  if (n > 0 && n < MAX_PATH) {
    if (FILE* f = std::fopen(pidFile, "ab")) {
      std::fprintf(f, "%lu %s\n", static_cast<unsigned long>(pi.dwProcessId),
                   ExeNameOf(path).c_str());
      std::fclose(f);
    }
  }
  // Returns when the program first waits for input or the time is up. The result is not looked at,
  // since wait-window does the real waiting.
  WaitForInputIdle(pi.hProcess, static_cast<DWORD>(timeout * 1000));
  return true;
}

bool Driver::WaitWindow(const std::vector<std::string>& a, bool setMain, std::string* e,
                        bool aboveMain) {
  if (aboveMain && !NeedMain(e)) return false;
  size_t used = 0;
  // setMain is passed on as the last argument: only wait-window, which sets the main window, goes
  // without a caption or class and then means any window of the current program.
  std::optional<WindowSpec> specifier = ParseWindowSpec(a, 1, &used, e, setMain);
  if (!specifier) return false;
  if (1 + used != a.size()) {
    *e = "unexpected word " + Quote(a[1 + used]);
    return false;
  }
  Started* cur = Current();
  bool anyOfCurrent = !specifier->caption && !specifier->cls;
  if (anyOfCurrent && !cur) {
    *e = "wait-window without a caption needs a started program";
    return false;
  }
  HWND found = nullptr;
  std::string foundCaption;
  WaitFor(
      [&] {
        // Top-level windows come in z-order, the topmost first.
        for (const Win& w : TopLevel(false)) {
          // The windows come topmost first, so reaching the main window means that no match lies
          // above it; this try fails and the next one looks again.
          if (aboveMain && w.hwnd == main_) return false;
          if (anyOfCurrent ? w.pid == cur->pid : specifier->Matches(w.cls, w.caption)) {
            found = w.hwnd;
            foundCaption = w.caption;
            return true;
          }
        }
        // A program that has ended shows no window of its own any more.
        return anyOfCurrent && WaitForSingleObject(cur->process, 0) == WAIT_OBJECT_0;
      },
      timeout);
  // Tests `found` and not the result of the wait, because the wait also succeeds early when the
  // current program has ended without showing a window.
  if (!found) {
    std::string exited;
    DWORD code;
    if (cur && GetExitCodeProcess(cur->process, &code) && code != STILL_ACTIVE)
      exited = "; " + cur->name + " has ended with exit code " + std::to_string(code);
    *e = "expected a window with " +
         (anyOfCurrent ? std::string("any caption of ") + cur->name : specifier->Describe()) +
         (aboveMain ? " above the main window " + mainName_ : std::string()) + " within " +
         std::to_string(timeout).substr(0, 4) + " s; windows now: " + DescribeTopLevel() + exited;
    return false;
  }
  if (setMain) {
    main_ = found;
    mainName_ = Quote(foundCaption);
    ForgetDialogs();
    // Hooked before any dialog opens, so the hook sees how its controls are set up.
    std::string ignored;
    // A failure is ignored here, as most commands work without the hook; HookQuery tries again and
    // reports the error when the hook is really needed.
    EnsureHook(found, &ignored);
  }
  return true;
}

// The counterpart of WaitWindow: succeeds as soon as one look finds no matching window. Without a
// caption or class it means all visible windows of the current program.
bool Driver::ExpectNoWindow(const std::vector<std::string>& a, std::string* e) {
  size_t used = 0;
  std::optional<WindowSpec> specifier = ParseWindowSpec(a, 1, &used, e, true);
  if (!specifier) return false;
  Started* cur = Current();
  bool ofCurrent = !specifier->caption && !specifier->cls;
  if (ofCurrent && !cur) {
    *e = "expect-no-window without a caption needs a started program";
    return false;
  }
  std::string left;
  bool ok = WaitFor(
      [&] {
        // Rebuilt on every look, so that the message names the windows still there at the last
        // look and not those that closed in the meantime.
        left.clear();
        for (const Win& w : TopLevel(false))
          if (ofCurrent ? w.pid == cur->pid : specifier->Matches(w.cls, w.caption))
            left += (left.empty() ? "" : "; ") + Quote(w.caption) + " (" + w.cls + ")";
        return left.empty();
      },
      timeout);
  if (!ok)
    *e = "expected no window " +
         (ofCurrent ? std::string("of ") + cur->name : "with " + specifier->Describe()) +
         " within " + std::to_string(timeout).substr(0, 4) + " s; still there: " + left;
  // For the messages the timeout is cut to four characters: 2.5 becomes "2.500000" and is shown as
  // "2.50".
  return ok;
}

bool Driver::ExpectExit(const std::vector<std::string>& a, std::string* e) {
  Started* cur = Current();
  if (!cur) {
    *e = "no started program";
    return false;
  }
  if (WaitForSingleObject(cur->process, static_cast<DWORD>(timeout * 1000)) != WAIT_OBJECT_0) {
    *e = "expected " + cur->name + " to end within " + std::to_string(timeout).substr(0, 4) +
         " s; it still runs; windows now: " + DescribeTopLevel();
    return false;
  }
  DWORD code = 0;
  GetExitCodeProcess(cur->process, &code);
  if (a.size() > 1) {
    std::optional<long> want = ParseNumber(a[1]);
    if (!want) {
      *e = "exit code must be a number, not " + Quote(a[1]);
      return false;
    }
    // Exit codes are unsigned 32-bit values, so the wanted number is converted before comparing:
    // -1 compares as 4294967295.
    if (static_cast<DWORD>(*want) != code) {
      *e = "expected " + cur->name + " to end with exit code " + a[1] + "; it ended with " +
           std::to_string(code);
      return false;
    }
  }
  return true;
}

bool Driver::ExpectHelp(const std::vector<std::string>& a, std::string* e) {
  std::optional<long> ctx = ParseNumber(a[1]);
  if (!ctx) {
    *e = "help context must be a number, not " + Quote(a[1]);
    return false;
  }
  std::string helps;
  bool ok = WaitFor(
      [&] {
        helps.clear();
        for (const Win& w : TopLevel(false)) {
          if (HelpCaptionShows(w.caption, static_cast<unsigned>(*ctx))) return true;
          // Help windows for other topics are collected for the message, so a wrong topic can be
          // told from no help at all. sizeof counts the terminator of the prefix, hence the - 1; a
          // caption shorter than the prefix simply compares unequal.
          if (w.caption.compare(0, sizeof kHelpCaptionPrefix - 1, kHelpCaptionPrefix) == 0)
            helps += (helps.empty() ? "" : "; ") + Quote(w.caption);
        }
        return false;
      },
      timeout);
  if (!ok)
    *e = "expected help topic " + a[1] + " (a window " +
         Quote(std::string(kHelpCaptionPrefix) + a[1]) + "); came: " +
         (helps.empty() ? "no help window (windows now: " + DescribeTopLevel() + ")" : helps);
  return ok;
}

// Brings the current window to the front, has it repainted, prints "ready" and then blocks until
// the caller has taken its picture and sent a line. The innermost dialog goes before the main
// window, and with neither it still prints and waits.
bool Driver::Ready(const std::vector<std::string>& a, std::string* e) {
  HWND top = main_ && IsWindow(main_) ? main_ : nullptr;
  if (dialog_ && IsWindow(dialog_)) top = dialog_;
  if (top) {
    SetForegroundWindow(top);
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Settle(top);
  }
  Sleep(300);  // let the X server draw what the programs painted
  Out("ready" + (a.size() > 1 ? " " + a[1] : std::string()));
  // Wait for the caller (the shell that takes the picture) to answer with a line or EOF.
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char ch;
  DWORD got;
  // Reads one byte at a time so that nothing after the line end is taken from the input; at the
  // end of the input, got is 0 and the wait ends as well.
  while (ReadFile(in, &ch, 1, &got, nullptr) && got == 1 && ch != '\n') {
  }
  (void)e;
  return true;
}

// Releases held keys first, since a key pressed through SendInput stays down for the whole session
// even after the driver has ended. Then it ends each started program that still runs, not just the
// current one, and says so on stderr unless `quiet` is set.
void Driver::EndStarted(bool quiet) {
  // A key still held (a script that failed before `release`) is let go.
  for (unsigned short vk : held_) SendKeyEvent(vk, true);
  held_.clear();
  for (Started& s : started_) {
    DWORD code;
    if (s.process && GetExitCodeProcess(s.process, &code) && code == STILL_ACTIVE) {
      TerminateProcess(s.process, 1);
      // TerminateProcess only begins the end of the process, so this waits up to 2 s for it to be
      // really gone.
      WaitForSingleObject(s.process, 2000);
      if (!quiet)
        std::fprintf(stderr, "uidrive: ended %s (pid %lu), still running at the end\n",
                     s.name.c_str(), static_cast<unsigned long>(s.pid));
    }
  }
}

// Runs a program just for its picture, by calling the same methods a script would: start, wait for
// any window of the program, ready, close. Start expects the command name in front of its
// arguments, so "start" is put before the given words.
bool Driver::ScreenshotRun(const std::vector<std::string>& words, std::string* e) {
  std::vector<std::string> start = {"start"};
  start.insert(start.end(), words.begin(), words.end());
  if (!Start(start, e)) return false;
  if (!WaitWindow({"wait-window"}, true, e)) return false;
  Started* cur = Current();
  // Show whatever came up on top (the main window, or a message box it opened first).
  Sleep(200);
  for (const Win& w : TopLevel(false))
    if (w.pid == cur->pid && IsDialogClass(w.cls)) dialog_ = w.hwnd;
  if (!Ready({"ready", Quote(Caption(dialog_ ? dialog_ : main_))}, e)) return false;
  // Posted and not sent, because a program may answer WM_CLOSE with a question box and a send
  // would wait until that is closed. If the program is still there after 2 s, it is ended by
  // force.
  PostMessageW(main_, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(cur->process, 2000) != WAIT_OBJECT_0) EndStarted(true);
  return true;
}

// ---- Dispatch ----------------------------------------------------------------------------

// ---- Dispatch ----------------------------------------------------------------------------

namespace {
// Stands for "no upper limit" in the command table; Exec writes any limit above 99 as "any" in its
// message.
constexpr size_t kAny = 1000;
}

// The commands of a script: each name with the numbers of arguments it takes and what runs it.
const std::vector<Driver::Command>& Driver::Commands() {
  using A = const std::vector<std::string>&;
  // Built once, at the first call. The two numbers are the least and most arguments without the
  // command's own name, and Exec checks them before it runs the entry, so a method may read that
  // many words unchecked. Where two names share a method, as hold and release do, the method tells
  // them apart by a[0].
  static const std::vector<Command> table = {
      {"start", 1, kAny, [](Driver& d, A a, std::string* e) { return d.Start(a, e); }},
      {"expect-output", 2, kAny,
       [](Driver& d, A a, std::string* e) { return d.ExpectOutput(a, e); }},
      {"cd", 1, 1, [](Driver& d, A a, std::string* e) { return d.CmdCd(a, e); }},
      {"hold", 1, 1, [](Driver& d, A a, std::string* e) { return d.CmdHold(a, e); }},
      {"release", 1, 1, [](Driver& d, A a, std::string* e) { return d.CmdHold(a, e); }},
      {"env", 1, 2, [](Driver& d, A a, std::string* e) { return d.CmdEnv(a, e); }},
      {"win-ini", 2, 3, [](Driver& d, A a, std::string* e) { return d.CmdWinIni(a, e); }},
      {"timeout", 1, 1, [](Driver& d, A a, std::string* e) { return d.CmdTimeout(a, e); }},
      {"sleep", 1, 1, [](Driver& d, A a, std::string* e) { return d.CmdSleep(a, e); }},
      {"echo", 0, kAny, [](Driver& d, A a, std::string* e) { return d.CmdEcho(a, e); }},
      {"wait-window", 0, kAny,
       [](Driver& d, A a, std::string* e) { return d.WaitWindow(a, true, e); }},
      {"expect-window", 1, 4,
       [](Driver& d, A a, std::string* e) { return d.WaitWindow(a, false, e); }},
      {"expect-above-main", 1, 4,
       [](Driver& d, A a, std::string* e) { return d.WaitWindow(a, false, e, true); }},
      {"expect-no-window", 0, kAny,
       [](Driver& d, A a, std::string* e) { return d.ExpectNoWindow(a, e); }},
      {"expect-exit", 0, 1, [](Driver& d, A a, std::string* e) { return d.ExpectExit(a, e); }},
      {"windows", 0, 1, [](Driver& d, A a, std::string* e) { return d.CmdWindows(a, e); }},
      {"close", 0, 0, [](Driver& d, A a, std::string* e) { return d.CmdClose(a, e); }},
      {"kill", 0, kAny, [](Driver& d, A a, std::string* e) { return d.CmdKill(a, e); }},
      {"caption", 0, 0, [](Driver& d, A a, std::string* e) { return d.CmdCaption(a, e); }},
      {"expect-caption", 1, 2,
       [](Driver& d, A a, std::string* e) { return d.CmdExpectCaption(a, e); }},
      {"expect-active", 0, 0, [](Driver& d, A, std::string* e) { return d.ExpectActive(e); }},
      {"geometry", 0, 0, [](Driver& d, A a, std::string* e) { return d.CmdGeometry(a, e); }},
      {"expect-frame", 1, kAny,
       [](Driver& d, A a, std::string* e) { return d.CmdExpectFrame(a, e); }},
      {"resize", 2, 2, [](Driver& d, A a, std::string* e) { return d.CmdResize(a, e); }},
      {"menu", 1, kAny, [](Driver& d, A a, std::string* e) { return d.Menu(a, e); }},
      {"command", 1, 1, [](Driver& d, A a, std::string* e) { return d.CmdCommand(a, e); }},
      {"unhook", 0, 0, [](Driver& d, A, std::string*) { return d.Unhook(); }},
      {"mouse-drag", 4, 5, [](Driver& d, A a, std::string* e) { return d.CmdMouseDrag(a, e); }},
      {"mouse-dblclick", 2, 2, [](Driver& d, A a, std::string* e) { return d.CmdMouseDrag(a, e); }},
      {"menu-items", 0, kAny, [](Driver& d, A a, std::string* e) { return d.MenuItems(a, e); }},
      {"expect-menu", 0, kAny, [](Driver& d, A a, std::string* e) { return d.ExpectMenu(a, e); }},
      {"menu-open", 0, kAny,
       [](Driver& d, A a, std::string* e) { return d.MenuOpen(a, false, e); }},
      {"menu-help", 0, kAny, [](Driver& d, A a, std::string* e) { return d.MenuOpen(a, true, e); }},
      {"menu-close", 0, 0, [](Driver& d, A, std::string* e) { return d.MenuClose(e); }},
      {"keys", 1, kAny, [](Driver& d, A a, std::string* e) { return d.Keys(a, e); }},
      {"type", 1, 1, [](Driver& d, A a, std::string* e) { return d.TypeText(a[1], e); }},
      {"post-key", 1, kAny, [](Driver& d, A a, std::string* e) { return d.PostKeys(a, e); }},
      {"dialog", 1, 4, [](Driver& d, A a, std::string* e) { return d.Dialog(a, e); }},
      {"use-main", 0, 0, [](Driver& d, A a, std::string* e) { return d.CmdUseMain(a, e); }},
      {"expect-no-dialog", 0, 1,
       [](Driver& d, A a, std::string* e) { return d.ExpectNoDialog(a, e); }},
      {"controls", 0, 0, [](Driver& d, A, std::string* e) { return d.Controls(e); }},
      {"box", 0, 0, [](Driver& d, A, std::string* e) { return d.Box(e); }},
      {"expect-box", 0, kAny, [](Driver& d, A a, std::string* e) { return d.ExpectBox(a, e); }},
      {"expect-buttons", 1, 8,
       [](Driver& d, A a, std::string* e) { return d.ExpectButtons(a, e); }},
      {"expect-icon", 1, 1, [](Driver& d, A a, std::string* e) { return d.ExpectIcon(a, e); }},
      {"expect-help", 1, 1, [](Driver& d, A a, std::string* e) { return d.ExpectHelp(a, e); }},
      {"items", 1, 1, [](Driver& d, A a, std::string* e) { return d.Items(a, false, e); }},
      {"expect-items", 1, kAny, [](Driver& d, A a, std::string* e) { return d.Items(a, true, e); }},
      {"select", 2, 2, [](Driver& d, A a, std::string* e) { return d.Select(a, false, e); }},
      {"activate", 2, 2, [](Driver& d, A a, std::string* e) { return d.Select(a, true, e); }},
      {"expect-selected", 2, 2,
       [](Driver& d, A a, std::string* e) { return d.ExpectSelected(a, e); }},
      {"ready", 0, 1, [](Driver& d, A a, std::string* e) { return d.Ready(a, e); }},
      {"check-layout", 0, 1,
       [](Driver& d, A a, std::string* e) { return d.CheckLayoutCommand(a, e); }},
      {"expect-no-control", 1, 1,
       [](Driver& d, A a, std::string* e) { return d.CmdExpectNoControl(a, e); }},
      {"expect-file", 1, 1, [](Driver& d, A a, std::string* e) { return d.CmdExpectFile(a, e); }},
      {"expect-no-file", 1, 1,
       [](Driver& d, A a, std::string* e) { return d.CmdExpectFile(a, e); }},
  };
  return table;
}

// Runs one command; an empty list is a blank script line and succeeds. The table of commands is
// searched before that of control commands, so a name found in both would run from the first.
bool Driver::Exec(const std::vector<std::string>& a, std::string* e) {
  if (a.empty()) return true;
  const std::string& c = a[0];
  // Counts without the command name: "start" alone gives "start takes 1 to any argument(s), not
  // 0".
  auto args = [&](size_t lo, size_t hi) {
    if (a.size() - 1 < lo || a.size() - 1 > hi) {
      *e = c + " takes " +
           (lo == hi ? std::to_string(lo)
                     : std::to_string(lo) + " to " +
                           (hi > 99 ? std::string("any") : std::to_string(hi))) +
           " argument(s), not " + std::to_string(a.size() - 1);
      return false;
    }
    return true;
  };
  // The first argument of the commands on a control, a list or a command id may be a resource
  // id name instead of the number.
  static const std::set<std::string> kNamedFirst = {
      "command",  "items",           "expect-items",     "select",
      "activate", "expect-selected", "expect-no-control"};
  bool control = false;
  for (const ControlCommandRow& row : ControlCommands()) control = control || c == row.name;
  // Only commands whose first argument names a control, a list or a command have it resolved. For
  // others, such as echo or type, a word that looks like an id name is plain text and has to stay
  // as written.
  if (a.size() > 1 && IsIdName(a[1]) && (control || kNamedFirst.count(c))) {
    std::vector<std::string> named = a;
    if (!ResolveIdName(&named[1], e)) return false;
    // Runs the copy from the top with the number in place of the name, so that the argument checks
    // and the lookup are written only once.
    return Exec(named, e);
  }
  for (const Command& cmd : Commands())
    if (c == cmd.name) return args(cmd.minArgs, cmd.maxArgs) && cmd.run(*this, a, e);
  for (const ControlCommandRow& row : ControlCommands())
    if (c == row.name) return args(row.args, row.args) && ControlCommand(row, a, e);
  *e = "unknown command " + Quote(c) + " (see tests/ui/README.md)";
  return false;
}

// Changes the driver's own current directory, which StartProcess passes on by giving
// CreateProcessW none. Relative paths in expect-file and expect-no-file follow it too.
bool Driver::CmdCd(const std::vector<std::string>& a, std::string* e) {
  // Programs started from now on start in this directory.
  if (!SetCurrentDirectoryW(Wide(a[1]).c_str())) {
    *e = "expected a directory " + Quote(a[1]) + " to start programs in; there is none";
    return false;
  }
  return true;
}

// Serves both hold and release. Held keys are noted in held_ so that EndStarted can let them go
// when a script stops before its release.
bool Driver::CmdHold(const std::vector<std::string>& a, std::string* e) {
  const std::string& c = a[0];
  // A key held down (as a person keeps Ctrl pressed during a long run), then let go.
  WORD vk = 0;
  std::string k = Lower(a[1]);
  // The modifier keys are handled by name first; any other word goes through the key chord parser,
  // of which only the key itself is used here.
  if (k == "ctrl")
    vk = VK_CONTROL;
  else if (k == "shift")
    vk = VK_SHIFT;
  else if (k == "alt")
    vk = VK_MENU;
  else if (std::optional<KeyChord> chord = ParseKeyChord(a[1]))
    vk = chord->vk;
  if (!vk) {
    *e = "unknown key " + Quote(a[1]) + " (write e.g. Ctrl, Shift, Alt, F1, A)";
    return false;
  }
  SendKeyEvent(vk, c == "release");
  if (c == "hold") {
    held_.push_back(vk);
  } else {
    // Removes every entry for the key, so one release also settles several holds of the same key.
    held_.erase(std::remove(held_.begin(), held_.end(), vk), held_.end());
  }
  return true;
}

// Sets the variable in the driver's own environment, which programs started later inherit; those
// already running do not see the change. Without a value a null pointer is passed, which deletes
// the variable, whereas an empty value is passed on as an empty string.
bool Driver::CmdEnv(const std::vector<std::string>& a, std::string*) {
  SetEnvironmentVariableW(Wide(a[1]).c_str(), a.size() > 2 ? Wide(a[2]).c_str() : nullptr);
  return true;
}

bool Driver::CmdWinIni(const std::vector<std::string>& a, std::string* e) {
  // WIN.INI as programs read it: prints a value, or sets it and tells every top-level window
  // (WM_WININICHANGE), as the control panel does.
  // "--remove" takes the key out, as a setting program does when it drops a setting.
  bool remove = a[1] == "--remove";
  // Checked before the reading case below: `--remove SECTION` has as many words as `SECTION KEY`
  // and would otherwise be read as a section called "--remove".
  if (remove && a.size() != 4) {
    *e = "win-ini --remove takes SECTION KEY";
    return false;
  }
  if (a.size() == 3) {
    wchar_t value[512] = L"";
    GetProfileStringW(Wide(a[1]).c_str(), Wide(a[2]).c_str(), L"", value, 512);
    Out(Utf8(value));
    return true;
  }
  // The number of words is 4 from here on, as the command table allows two or three arguments.
  // With --remove the section and key each stand one place further right.
  std::wstring section = Wide(a[remove ? 2 : 1]), key = Wide(a[remove ? 3 : 2]);
  std::wstring value = remove ? L"" : Wide(a[3]);
  // A null value deletes the key, while an empty string would leave the key in place with nothing
  // after it.
  if (!WriteProfileStringW(section.c_str(), key.c_str(), remove ? nullptr : value.c_str())) {
    *e = "WIN.INI could not be written";
    return false;
  }
  DWORD_PTR r = 0;
  // The message carries the section name, by which programs decide whether the change concerns
  // them. For a broadcast the 2 s limit applies to each window, and the result is ignored because
  // the value has already been written.
  SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(section.c_str()),
                      SMTO_ABORTIFHUNG, 2000, &r);
  return true;
}

bool Driver::CmdTimeout(const std::vector<std::string>& a, std::string* e) {
  // atof returns 0 for a word that is not a number, so the one test below refuses such words along
  // with zero and negative times.
  double t = std::atof(a[1].c_str());
  if (t <= 0) {
    *e = "timeout must be a positive number of seconds";
    return false;
  }
  timeout = t;
  return true;
}

// The argument is in milliseconds, unlike that of timeout, which is in seconds.
bool Driver::CmdSleep(const std::vector<std::string>& a, std::string*) {
  Sleep(static_cast<DWORD>(std::atol(a[1].c_str())));
  return true;
}

bool Driver::CmdEcho(const std::vector<std::string>& a, std::string*) {
  std::string s;
  for (size_t i = 1; i < a.size(); ++i) s += (i > 1 ? " " : "") + a[i];
  Out(s);
  return true;
}

bool Driver::CmdCommand(const std::vector<std::string>& a, std::string* e) {
  if (!NeedMain(e)) return false;
  std::optional<long> id = ParseNumber(a[1]);
  // A command id has only 16 bits in WM_COMMAND; without this test 65536 would be cut to 0 and a
  // different command sent.
  if (!id || *id > 0xFFFF) {
    *e = "command needs a command id (a number up to 65535)";
    return false;
  }
  // Posted, since the command may open a modal dialog and a send would not return before that
  // closes, leaving the script unable to work the dialog. The zero high word and zero lParam make
  // it look like a choice from a menu.
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(*id, 0), 0);
  return true;
}

// Turns back to the main window even while a dialog is open, and fails when there is no main
// window to turn to.
bool Driver::CmdUseMain(const std::vector<std::string>&, std::string* e) {
  ForgetDialogs();
  return NeedMain(e);
}

bool Driver::CmdExpectNoControl(const std::vector<std::string>& a, std::string* e) {
  // A control the program removed (or never made) for this user.
  HWND cont = Container(e);
  if (!cont) return false;
  std::string ignored;
  HWND found = nullptr;
  // Inverts FindControl: the wait ends on the first look that does not find the control. The
  // message FindControl writes then describes the wanted outcome, so it goes into `ignored`.
  bool ok = WaitFor([&] { return !(found = FindControl(cont, a[1], &ignored)); }, timeout);
  if (!ok) *e = "expected no control " + Quote(a[1]) + " in " + ContainerName() + "; there is one";
  return ok;
}

bool Driver::CmdExpectFile(const std::vector<std::string>& a, std::string* e) {
  // A file a program writes (or removes) after its dialog has closed: waits for it.
  bool want = a[0] == "expect-file";
  std::wstring path = Wide(a[1]);
  bool ok =
      WaitFor([&] { return (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == want; },
              timeout);
  if (!ok)
    *e = "expected " + std::string(want ? "a file " : "no file ") + Quote(a[1]) + "; there is " +
         (want ? "none" : "one");
  return ok;
}

}  // namespace uidrive
