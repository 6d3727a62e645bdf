#include "driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "layout.h"
#include "uidrive_core.h"
#include "uihook.h"

namespace uidrive {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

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
  std::wstring buf(len + 2, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&buf[0]),
                           SMTO_ABORTIFHUNG, kTextTimeoutMs, &got))
    return {};
  buf.resize(wcslen(buf.c_str()));
  return Utf8(buf);
}

void Out(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string CheckState(HWND h) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(h, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
  return r == BST_CHECKED ? "checked" : r == BST_INDETERMINATE ? "indeterminate" : "unchecked";
}

namespace {

std::string Caption(HWND h) {
  wchar_t buf[1024] = L"";
  GetWindowTextW(h, buf, 1024);
  return Utf8(buf);
}

std::string Hex(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}

bool IsDialogClass(const std::string& cls) { return cls == "#32770"; }

// Waits until the thread of a window has handled everything sent so far; posted messages are
// caught by the polling of the expectation that follows.
void Settle(HWND h) {
  DWORD_PTR r;
  if (h && IsWindow(h)) SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &r);
}

std::string Join(const std::vector<std::string>& v, const char* sep = ", ") {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += sep;
    s += Quote(v[i]);
  }
  return s;
}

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
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) path += L".exe";
  return path;
}

std::wstring QuoteArg(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      q.append(backslashes * 2 + 1, L'\\');
    else
      q.append(backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(backslashes * 2, L'\\');
  return q + L"\"";
}

struct ControlInfo {
  HWND hwnd;
  int id;
  std::string cls, text;
};

BOOL CALLBACK CollectChild(HWND h, LPARAM lp) {
  auto* v = reinterpret_cast<std::vector<HWND>*>(lp);
  v->push_back(h);
  return TRUE;
}

std::vector<ControlInfo> ControlsOf(HWND container) {
  std::vector<HWND> hs;
  EnumChildWindows(container, CollectChild, reinterpret_cast<LPARAM>(&hs));
  std::vector<ControlInfo> out;
  for (HWND h : hs) out.push_back({h, GetDlgCtrlID(h), ClassOf(h), TextOf(h)});
  return out;
}

void SendKeyEvent(WORD vk, bool up, WORD scan = 0, DWORD flags = 0) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = scan ? scan : static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = flags | (up ? KEYEVENTF_KEYUP : 0);
  SendInput(1, &in, sizeof in);
}

}  // namespace

Driver::Driver() {
  wchar_t every[16] = L"";
  DWORD n = GetEnvironmentVariableW(L"UIDRIVE_CHECK_LAYOUT", every, 16);
  layoutEveryDialog_ = n > 0 && n < 16 && std::wstring(every) == L"every";
  queryMsg_ = RegisterWindowMessageW(uihook::kUiQueryMessage);
  std::wstring name = std::wstring(uihook::kMappingPrefix) + std::to_wstring(GetCurrentProcessId());
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                uihook::kMappingSize, name.c_str());
  if (mapping_)
    shared_ = static_cast<unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
}

Driver::~Driver() {
  for (HHOOK h : hooks_) UnhookWindowsHookEx(h);
  if (shared_) UnmapViewOfFile(shared_);
  if (mapping_) CloseHandle(mapping_);
  for (Started& s : started_)
    if (s.process) CloseHandle(s.process);
}

Started* Driver::Current() {
  return current_ >= 0 ? &started_[static_cast<size_t>(current_)] : nullptr;
}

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
  DropClosed();
  if (dialog_ && dialog_ != h) outer_.push_back({dialog_, dialogName_});
  dialog_ = h;
  dialogName_ = name;
}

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

void Driver::ForgetDialogs() {
  dialog_ = nullptr;
  outer_.clear();
}

HWND Driver::Container(std::string* e) {
  DropClosed();
  if (dialog_) return dialog_;
  if (!NeedMain(e)) return nullptr;
  return main_;
}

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

// A control or command named by its resource id name (IDC_SAVE_EXISTING) becomes its number,
// from the current program's resource header; the program's own names come before the
// frame's. An unknown name fails, so a misspelt name never passes as a control's text.
bool Driver::ResolveIdName(std::string* word, std::string* e) {
  Started* cur = Current();
  if (!cur) {
    *e = "the id name " + Quote(*word) + " needs a started program, whose resource header names it";
    return false;
  }
  auto it = idNames_.find(cur->image);
  if (it == idNames_.end()) {
    std::wstring base = cur->image;
    size_t dot = base.find_last_of(L".\\/");
    if (dot != std::wstring::npos && base[dot] == L'.') base.erase(dot);
    size_t slash = cur->image.find_last_of(L"\\/");
    std::wstring dir = slash == std::wstring::npos ? L"." : cur->image.substr(0, slash);
    std::map<std::string, long> names = ParseIdDefines(ReadTextFile(base + L".ids"));
    names.merge(ParseIdDefines(ReadTextFile(dir + L"\\frame.ids")));
    it = idNames_.emplace(cur->image, std::move(names)).first;
  }
  auto id = it->second.find(*word);
  if (id == it->second.end()) {
    *e = "the id name " + Quote(*word) + " is not in the resource header of " + cur->name + " (" +
         std::to_string(it->second.size()) + " names known)";
    return false;
  }
  *word = std::to_string(id->second);
  return true;
}

// Hooks the thread of a window once; from then on the hook also sees what the program tells
// its controls (the tab stops of its lists).
bool Driver::EnsureHook(HWND hwnd, std::string* e) {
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
  for (HHOOK h : hooks_) UnhookWindowsHookEx(h);
  hooks_.clear();
  hookedThreads_.clear();
  return true;
}

bool Driver::HookQuery(HWND hwnd, uint32_t op, uint64_t arg, std::string* answer, std::string* e) {
  if (!shared_) {
    *e = "no shared block for the hook (CreateFileMapping failed)";
    return false;
  }
  if (!EnsureHook(hwnd, e)) return false;
  auto put32 = [&](size_t off, uint32_t v) {
    for (int b = 0; b < 4; ++b) shared_[off + b] = static_cast<unsigned char>(v >> (8 * b));
  };
  auto get32 = [&](size_t off) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(shared_[off + b]) << (8 * b);
    return v;
  };
  put32(0, op);
  put32(4, uihook::kStatusPending);
  for (int b = 0; b < 8; ++b) shared_[8 + b] = static_cast<unsigned char>(arg >> (8 * b));
  put32(16, 0);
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
  if (len > uihook::kMappingSize - uihook::kHeaderSize) {
    *e = "the hook's answer is too long";
    return false;
  }
  answer->assign(reinterpret_cast<const char*>(shared_ + uihook::kHeaderSize), len);
  return true;
}

bool Driver::ReadMenu(bool init, MenuDump* dump, std::string* e) {
  if (!NeedMain(e)) return false;
  std::string text;
  if (!HookQuery(main_, init ? uihook::kOpMenuInit : uihook::kOpMenuPeek, 0, &text, e)) {
    *e = "reading the menu of " + mainName_ + ": " + *e;
    return false;
  }
  *dump = ParseMenuDump(text);
  if (!dump->ok) {
    *e = dump->error;
    return false;
  }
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
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(path.c_str(), cmd, nullptr, nullptr, inherit ? TRUE : FALSE, 0, nullptr,
                       nullptr, si, pi))
      return TRUE;
    DWORD error = GetLastError();
    std::fprintf(stderr, "uidrive: CreateProcess refused %s (error %lu, attempt %d)\n",
                 Utf8(path).c_str(), error, attempt);
    if (attempt == 5) {
      SetLastError(error);
      return FALSE;
    }
    Sleep(100 * attempt);
  }
}

bool Driver::ExpectOutput(const std::vector<std::string>& a, std::string* e) {
  const std::string& want = a[1];
  std::wstring path = ProgramPath(a[2]);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *e = "expected a program " + Quote(a[2]) + " at " + Quote(Utf8(path)) + "; no such file";
    return false;
  }
  std::wstring cmd = QuoteArg(path);
  for (size_t i = 3; i < a.size(); ++i) cmd += L" " + QuoteArg(Wide(a[i]));
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
    *e = "could not make a pipe for " + Quote(a[2]);
    return false;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmdBuf(cmd.begin(), cmd.end());
  cmdBuf.push_back(0);
  BOOL ok = StartProcess(path, cmdBuf.data(), true, &si, &pi);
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
  started_.push_back({pi.dwProcessId, pi.hProcess, a[1], path});
  current_ = static_cast<int>(started_.size()) - 1;
  main_ = nullptr;
  ForgetDialogs();
  // Record the program so that the test runner can end it even if this driver dies.
  char pidFile[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("UIDRIVE_PIDFILE", pidFile, MAX_PATH);
  if (n > 0 && n < MAX_PATH) {
    if (FILE* f = std::fopen(pidFile, "ab")) {
      std::fprintf(f, "%lu %s\n", static_cast<unsigned long>(pi.dwProcessId),
                   ExeNameOf(path).c_str());
      std::fclose(f);
    }
  }
  WaitForInputIdle(pi.hProcess, static_cast<DWORD>(timeout * 1000));
  return true;
}

bool Driver::WaitWindow(const std::vector<std::string>& a, bool setMain, std::string* e,
                        bool aboveMain) {
  if (aboveMain && !NeedMain(e)) return false;
  size_t used = 0;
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
          if (aboveMain && w.hwnd == main_) return false;
          if (anyOfCurrent ? w.pid == cur->pid : specifier->Matches(w.cls, w.caption)) {
            found = w.hwnd;
            foundCaption = w.caption;
            return true;
          }
        }
        return false;
      },
      timeout);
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
    EnsureHook(found, &ignored);
  }
  return true;
}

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
    if (static_cast<DWORD>(*want) != code) {
      *e = "expected " + cur->name + " to end with exit code " + a[1] + "; it ended with " +
           std::to_string(code);
      return false;
    }
  }
  return true;
}

// Chooses a menu item as a person would once it can be chosen: an item that is greyed now
// (a dialog that has just closed has not yet told the main window) is waited for.
bool Driver::Menu(const std::vector<std::string>& a, std::string* e) {
  std::vector<std::string> path(a.begin() + 1, a.end());
  MenuDump dump;
  const MenuItem* item = nullptr;
  bool ready = WaitFor(
      [&] {
        // A person cannot choose from the menu while a modal dialog or box is open over the
        // window (one that is closing, too: the next dialog must not be taken for it).
        if (main_ && !IsWindowEnabled(main_)) {
          *e = "expected " + mainName_ + " to be enabled (no modal dialog over it) within " +
               std::to_string(timeout).substr(0, 4) + " s; it is disabled";
          return false;
        }
        std::string err;
        if (!ReadMenu(true, &dump, &err)) {
          *e = err;
          item = nullptr;
          return false;
        }
        std::string missing;
        std::vector<std::string> seen;
        item = FindMenuPath(dump.bar, path, &missing, &seen);
        if (!item) {
          *e = "expected a menu item " + Quote(missing) + " in the menu of " + mainName_ +
               "; items there: " + Join(seen);
          return false;
        }
        if (item->popup) {
          *e = "menu item " + Quote(item->text) + " opens a pop-up; name an item inside it";
          return true;
        }
        if (item->greyed || item->disabled) {
          *e = "expected menu item " + Quote(item->text) + " to be enabled within " +
               std::to_string(timeout).substr(0, 4) + " s; it is " + item->FlagsText();
          return false;
        }
        return true;
      },
      timeout);
  if (!ready || !item || item->popup) return false;
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(item->id, 0), 0);
  return true;
}

bool Driver::MenuItems(const std::vector<std::string>& a, std::string* e) {
  MenuDump dump;
  if (!ReadMenu(true, &dump, e)) return false;
  const std::vector<MenuItem>* level = &dump.bar;
  if (a.size() > 1) {
    std::vector<std::string> path(a.begin() + 1, a.end());
    std::string missing;
    std::vector<std::string> seen;
    const MenuItem* item = FindMenuPath(dump.bar, path, &missing, &seen);
    if (!item) {
      *e = "expected a menu item " + Quote(missing) + "; items there: " + Join(seen);
      return false;
    }
    level = &item->children;
  }
  for (const MenuItem& m : *level)
    Out(m.separator ? std::string("-")
                    : Quote(m.text) + " " + (m.popup ? std::string("-") : std::to_string(m.id)) +
                          " " + m.FlagsText());
  return true;
}

bool Driver::ExpectMenu(const std::vector<std::string>& a, std::string* e) {
  if (a.size() < 3) {
    *e = "expect-menu needs item texts and a state";
    return false;
  }
  const std::string want = a.back();
  static const char* states[] = {"enabled",   "greyed",  "disabled", "checked",
                                 "unchecked", "present", "absent"};
  bool known = false;
  for (const char* s : states) known = known || want == s;
  if (!known) {
    *e = "unknown menu state " + Quote(want) +
         " (enabled, greyed, disabled, checked, unchecked, present, absent)";
    return false;
  }
  std::vector<std::string> path(a.begin() + 1, a.end() - 1);
  std::string last;
  bool ok = WaitFor(
      [&] {
        MenuDump dump;
        std::string err;
        if (!ReadMenu(true, &dump, &err)) {
          last = err;
          return false;
        }
        std::string missing;
        std::vector<std::string> seen;
        const MenuItem* item = FindMenuPath(dump.bar, path, &missing, &seen);
        if (!item) {
          last = "no item " + Quote(missing) + " (items there: " + Join(seen) + ")";
          return want == "absent";
        }
        last = Quote(item->text) + " is " + item->FlagsText();
        if (want == "present") return true;
        if (want == "absent") return false;
        if (want == "enabled") return !item->greyed && !item->disabled;
        if (want == "greyed") return item->greyed;
        if (want == "disabled") return item->greyed || item->disabled;
        if (want == "checked") return item->checked;
        return !item->checked;
      },
      timeout);
  if (!ok) *e = "expected menu item " + Join(path, " > ") + " to be " + want + "; " + last;
  return ok;
}

// Opens a menu from the keyboard as a person does (Alt and the mnemonic letter), then moves
// the highlight down to the named item. The program sees WM_MENUSELECT for each step and its
// message-filter hook sees the keys as MSGF_MENU.
bool Driver::MenuOpen(const std::vector<std::string>& a, bool f1, std::string* e) {
  if (a.size() < 2 || a.size() > 3) {
    *e = "menu-open needs a menu bar item and at most one item in it";
    return false;
  }
  MenuDump dump;
  if (!ReadMenu(true, &dump, e)) return false;
  std::string missing;
  std::vector<std::string> seen;
  std::vector<std::string> path(a.begin() + 1, a.end());
  const MenuItem* top = FindMenuPath(dump.bar, {a[1]}, &missing, &seen);
  if (!top || !FindMenuPath(dump.bar, path, &missing, &seen)) {
    *e = "expected a menu item " + Quote(missing) + "; items there: " + Join(seen);
    return false;
  }
  char key = MnemonicOf(top->text);
  if (!key) {
    *e = "menu " + Quote(top->text) + " has no mnemonic letter to open it with";
    return false;
  }
  PostMessageW(main_, WM_SYSCOMMAND, SC_KEYMENU, key);
  std::string state;
  auto highlighted = [&](const std::vector<std::string>& want) {
    MenuDump d;
    std::string err;
    if (!ReadMenu(false, &d, &err)) return false;
    const MenuItem* it = FindMenuPath(d.bar, want, nullptr, nullptr);
    state.clear();
    const MenuItem* t = FindMenuPath(d.bar, {a[1]}, nullptr, nullptr);
    if (t)
      for (const MenuItem& c : t->children)
        if (c.hilite) state = Quote(c.text);
    return it && it->hilite && (want.size() == 1 || (t && t->hilite));
  };
  if (!WaitFor([&] { return highlighted({a[1]}); }, timeout)) {
    *e = "expected menu " + Quote(top->text) + " to open; it did not";
    return false;
  }
  if (a.size() == 3) {
    // The pop-up opens with its first item highlighted; step down until the wanted one is.
    size_t steps = top->children.size() + 1;
    bool there =
        WaitFor([&] { return highlighted(path) || !state.empty(); }, timeout) && highlighted(path);
    for (size_t i = 0; !there && i < steps; ++i) {
      std::string before = state;
      PostMessageW(main_, WM_KEYDOWN, VK_DOWN, 1);
      WaitFor([&] { return highlighted(path) || state != before; }, timeout);
      there = highlighted(path);
    }
    if (!there) {
      *e = "expected menu item " + Quote(a[2]) + " to be highlighted; highlighted is " +
           (state.empty() ? std::string("nothing") : state);
      return false;
    }
  }
  if (f1) {
    PostMessageW(main_, WM_KEYDOWN, VK_F1, 0x003B0001);
    PostMessageW(main_, WM_KEYUP, VK_F1, static_cast<LPARAM>(0xC03B0001u));
  }
  return true;
}

bool Driver::MenuClose(std::string* e) {
  if (!NeedMain(e)) return false;
  DWORD tid = GetWindowThreadProcessId(main_, nullptr);
  auto inMenu = [&] {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    return GetGUIThreadInfo(tid, &gti) && (gti.flags & GUI_INMENUMODE);
  };
  for (int i = 0; i < 3 && inMenu(); ++i) {
    PostMessageW(main_, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    WaitFor([&] { return !inMenu(); }, 0.5);
  }
  if (inMenu()) {
    PostMessageW(main_, WM_CANCELMODE, 0, 0);
    if (!WaitFor([&] { return !inMenu(); }, timeout)) {
      *e = "expected the menu of " + mainName_ + " to close; it stays open";
      return false;
    }
  }
  return true;
}

bool Driver::Keys(const std::vector<std::string>& a, std::string* e) {
  HWND target = Container(e);
  if (!target) return false;
  std::vector<KeyChord> chords;
  for (size_t i = 1; i < a.size(); ++i) {
    std::optional<KeyChord> k = ParseKeyChord(a[i]);
    if (!k) {
      *e = "unknown key " + Quote(a[i]) + " (write e.g. F1, Ctrl+O, Alt+F, Enter, Tab, Esc, A)";
      return false;
    }
    chords.push_back(*k);
  }
  HWND top = GetAncestor(target, GA_ROOT);
  SetForegroundWindow(top);
  WaitFor([&] { return GetForegroundWindow() == top; }, 1.0);
  // The program has taken its activation (and moved its focus) before the keys arrive.
  Settle(top);
  for (const KeyChord& k : chords) {
    for (uint8_t m : k.modifiers) SendKeyEvent(m, false);
    SendKeyEvent(k.vk, false);
    SendKeyEvent(k.vk, true);
    for (auto it = k.modifiers.rbegin(); it != k.modifiers.rend(); ++it) SendKeyEvent(*it, true);
  }
  return KeysTaken(top, e);
}

// Keys go through the input queue, which a program reads after its posted messages: until it
// has taken them, a press posted next would overtake the text typed before it.
bool Driver::KeysTaken(HWND top, std::string* e) {
  std::string answer, ignored;
  bool taken = WaitFor(
      [&] {
        if (!IsWindow(top)) return true;  // closed by the keys themselves
        // Without an answer (no hook, a program that does not answer) there is nothing to wait for.
        return !HookQuery(top, uihook::kOpKeysWaiting, 0, &answer, &ignored) || answer != "1";
      },
      timeout);
  if (!taken)
    *e = "expected the program to take the keys sent to it within the timeout; they still wait";
  return taken;
}

bool Driver::TypeText(const std::string& text, std::string* e) {
  HWND target = Container(e);
  if (!target) return false;
  HWND top = GetAncestor(target, GA_ROOT);
  SetForegroundWindow(top);
  WaitFor([&] { return GetForegroundWindow() == top; }, 1.0);
  // The program has taken its activation (and moved its focus) before the keys arrive.
  Settle(top);
  for (wchar_t c : Wide(text)) {
    if (c == L'\n') {
      SendKeyEvent(VK_RETURN, false);
      SendKeyEvent(VK_RETURN, true);
      continue;
    }
    SHORT scan = VkKeyScanW(c);
    if (scan == -1) {
      SendKeyEvent(0, false, c, KEYEVENTF_UNICODE);
      SendKeyEvent(0, true, c, KEYEVENTF_UNICODE);
      continue;
    }
    BYTE vk = LOBYTE(scan), shift = HIBYTE(scan);
    if (shift & 1) SendKeyEvent(VK_SHIFT, false);
    if (shift & 2) SendKeyEvent(VK_CONTROL, false);
    SendKeyEvent(vk, false);
    SendKeyEvent(vk, true);
    if (shift & 2) SendKeyEvent(VK_CONTROL, true);
    if (shift & 1) SendKeyEvent(VK_SHIFT, true);
  }
  return KeysTaken(top, e);
}

// Posts key messages to the control that has the focus in the program (or to the main window
// while a menu is open): a modal loop's message filter then sees them as a person's keys.
bool Driver::PostKeys(const std::vector<std::string>& a, std::string* e) {
  HWND container = Container(e);
  if (!container) return false;
  DWORD tid = GetWindowThreadProcessId(container, nullptr);
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  HWND target = container;
  if (GetGUIThreadInfo(tid, &gti)) {
    if ((gti.flags & GUI_INMENUMODE) && main_)
      target = main_;
    else if (gti.hwndFocus)
      target = gti.hwndFocus;
  }
  for (size_t i = 1; i < a.size(); ++i) {
    std::optional<KeyChord> k = ParseKeyChord(a[i]);
    if (!k || !k->modifiers.empty()) {
      *e = "post-key takes plain keys (no Ctrl/Shift/Alt; use keys for those), not " + Quote(a[i]);
      return false;
    }
    UINT scan = MapVirtualKeyW(k->vk, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, k->vk, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(target, WM_KEYUP, k->vk, static_cast<LPARAM>(1 | (scan << 16) | 0xC0000000u));
  }
  return true;
}

bool Driver::Dialog(const std::vector<std::string>& a, std::string* e) {
  size_t used = 0;
  std::optional<WindowSpec> specifier = ParseWindowSpec(a, 1, &used, e);
  if (!specifier) return false;
  if (!specifier->cls) specifier->cls = "#32770";
  HWND found = nullptr;
  std::string caption;
  WaitFor(
      [&] {
        for (const Win& w : TopLevel(false))
          if (specifier->Matches(w.cls, w.caption)) {
            found = w.hwnd;
            caption = w.caption;
            return true;
          }
        return false;
      },
      timeout);
  if (!found) {
    *e = "expected a dialog with " + specifier->Describe() + " within " +
         std::to_string(timeout).substr(0, 4) + " s; windows now: " + DescribeTopLevel();
    return false;
  }
  // A dialog beneath a modal one (a box, a chooser it opened) is disabled until that one has
  // gone; a person works with it only then. (One that stays disabled is taken after the wait.)
  WaitFor([&] { return IsWindowEnabled(found) != FALSE; }, timeout);
  PushDialog(found, Quote(caption));
  Settle(found);
  if (layoutEveryDialog_ && !checkedDialogs_.count(found)) {
    checkedDialogs_.insert(found);
    return CheckLayout(found, e);
  }
  return true;
}

// The layout check: every control's text fits the control in its font, every control lies in
// the client area, every list tab stop lies within the list (see layout.h).
bool Driver::CheckLayout(HWND container, std::string* e) {
  std::string text;
  if (!HookQuery(container, uihook::kOpLayout, reinterpret_cast<uintptr_t>(container), &text, e)) {
    *e = "reading the layout of " + ContainerName() + ": " + *e;
    return false;
  }
  LayoutDump dump = ParseLayout(text);
  if (!dump.ok) {
    *e = dump.error;
    return false;
  }
  std::vector<std::string> problems = uidrive::CheckLayout(dump);
  if (problems.empty()) return true;
  *e = "expected " + ContainerName() + " to show all it holds; " + std::to_string(problems.size()) +
       " problem(s):";
  for (const std::string& p : problems) *e += "\n  " + p;
  return false;
}

bool Driver::CheckLayoutCommand(const std::vector<std::string>& a, std::string* e) {
  if (a.size() == 2) {
    if (a[1] == "every") {
      layoutEveryDialog_ = true;
      return true;
    }
    if (a[1] == "off") {
      layoutEveryDialog_ = false;
      return true;
    }
    *e = "check-layout takes nothing (the current dialog), every or off, not " + Quote(a[1]);
    return false;
  }
  HWND c = Container(e);
  if (!c) return false;
  Settle(c);
  return CheckLayout(c, e);
}

bool Driver::ExpectNoDialog(const std::vector<std::string>& a, std::string* e) {
  if (a.size() == 1) {
    // A dialog that closed before this command ran has closed: that is what was expected.
    HWND before = dialog_;
    DropClosed();
    if (before && dialog_ != before) return true;
    if (!dialog_) {
      *e = "no current dialog";
      return false;
    }
    HWND d = dialog_;
    if (!WaitFor([&] { return !IsWindow(d) || !IsWindowVisible(d); }, timeout)) {
      *e = "expected dialog " + dialogName_ + " to close; it is still open";
      return false;
    }
    DropClosed();
    return true;
  }
  std::vector<std::string> b = a;
  b.insert(b.begin() + 1, {"--class", "#32770"});
  if (!ExpectNoWindow(b, e)) return false;
  DropClosed();
  return true;
}

bool Driver::Controls(std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  for (const ControlInfo& ci : ControlsOf(c)) {
    LONG style = GetWindowLongW(ci.hwnd, GWL_STYLE);
    std::string flags = IsWindowEnabled(ci.hwnd) ? "enabled" : "disabled";
    if (!(style & WS_VISIBLE)) flags += ",hidden";
    if (Lower(ci.cls) == "button") {
      LONG t = style & BS_TYPEMASK;
      if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON ||
          t == BS_AUTORADIOBUTTON || t == BS_3STATE || t == BS_AUTO3STATE)
        flags += "," + CheckState(ci.hwnd);
    }
    Out(std::to_string(ci.id) + " " + ci.cls + " " + Quote(ci.text) + " " + flags);
  }
  return true;
}

std::string Driver::BoxText(HWND box) const {
  HWND t = GetDlgItem(box, 0xFFFF);
  return t ? TextOf(t) : std::string();
}

// The buttons of a box from left to right, as a person reads them.
std::string Driver::BoxButtons(HWND box) const {
  std::vector<std::pair<LONG, std::string>> found;
  for (const ControlInfo& c : ControlsOf(box)) {
    if (Lower(c.cls) != "button" || !IsWindowVisible(c.hwnd) || GetParent(c.hwnd) != box) continue;
    RECT r{};
    GetWindowRect(c.hwnd, &r);
    const char* name = ButtonNameById(c.id);
    found.push_back({r.left, name ? name : Quote(c.text)});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::string s;
  for (const auto& f : found) s += (s.empty() ? "" : " ") + f.second;
  return s;
}

std::string Driver::BoxIcon(HWND box) {
  for (const ControlInfo& c : ControlsOf(box)) {
    if (Lower(c.cls) != "static") continue;
    if ((GetWindowLongW(c.hwnd, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    if (!IsWindowVisible(c.hwnd)) continue;
    std::string answer, err;
    if (HookQuery(c.hwnd, uihook::kOpIcon, reinterpret_cast<uintptr_t>(c.hwnd), &answer, &err))
      return answer;
    return "unknown";
  }
  return "none";
}

bool Driver::Box(std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  Out("caption " + Quote(Caption(c)));
  Out("text " + Quote(BoxText(c)));
  Out("buttons " + BoxButtons(c));
  Out("icon " + BoxIcon(c));
  return true;
}

bool Driver::ExpectBox(const std::vector<std::string>& args, std::string* e) {
  // --prefix: the text is the beginning of the box's text (a text that holds the time of day).
  bool prefix = args.size() == 4 && args[1] == "--prefix";
  std::vector<std::string> a = args;
  if (prefix) a.erase(a.begin() + 1);
  if (a.size() != 3) {
    *e = "expect-box needs a caption and a text";
    return false;
  }
  HWND found = nullptr;
  std::string seen;
  WaitFor(
      [&] {
        seen.clear();
        for (const Win& w : TopLevel(false)) {
          if (!IsDialogClass(w.cls) || !GetDlgItem(w.hwnd, 0xFFFF)) continue;
          std::string text = BoxText(w.hwnd);
          if (w.caption == a[1] && (text == a[2] || (prefix && text.rfind(a[2], 0) == 0))) {
            found = w.hwnd;
            return true;
          }
          seen += (seen.empty() ? "" : "; ") + std::string("box ") + Quote(w.caption) +
                  " with text " + Quote(text);
        }
        return false;
      },
      timeout);
  if (!found) {
    *e = "expected a message box " + Quote(a[1]) + " with text " + Quote(a[2]) + "; came: " +
         (seen.empty() ? "no message box (windows now: " + DescribeTopLevel() + ")" : seen);
    return false;
  }
  PushDialog(found, Quote(a[1]));
  return true;
}

bool Driver::ExpectButtons(const std::vector<std::string>& a, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  std::string want;
  for (size_t i = 1; i < a.size(); ++i) {
    std::optional<int> id = ButtonIdByName(a[i]);
    if (!id) {
      *e = "unknown button " + Quote(a[i]) + " (OK, Cancel, Abort, Retry, Ignore, Yes, No, Help)";
      return false;
    }
    if (!want.empty()) want += ' ';
    want += ButtonNameById(*id);
  }
  std::string have = BoxButtons(c);
  if (have != want) {
    *e = "expected buttons " + want + " in " + ContainerName() + "; it has " + have;
    return false;
  }
  return true;
}

bool Driver::ExpectIcon(const std::vector<std::string>& a, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  std::string want = Lower(a[1]);
  static const std::map<std::string, std::string> aliases = {{"hand", "stop"},
                                                             {"error", "stop"},
                                                             {"warning", "exclamation"},
                                                             {"asterisk", "information"},
                                                             {"info", "information"}};
  auto al = aliases.find(want);
  if (al != aliases.end()) want = al->second;
  std::string have = BoxIcon(c);
  if (have != want) {
    *e = "expected the " + want + " icon in " + ContainerName() + "; it shows " + have;
    return false;
  }
  return true;
}

bool Driver::ListItems(HWND ctrl, std::vector<std::string>* items, int* selected, std::string* e) {
  std::string cls = Lower(ClassOf(ctrl));
  bool combo = cls == "combobox";
  if (!combo && cls != "listbox" && cls != "combolbox") {
    *e = "control is a " + cls + ", not a list box or combo box";
    return false;
  }
  UINT getCount = combo ? CB_GETCOUNT : LB_GETCOUNT;
  UINT getLen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  UINT getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
  UINT getSel = combo ? CB_GETCURSEL : LB_GETCURSEL;
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutW(ctrl, getCount, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &count)) {
    *e = "the list did not answer";
    return false;
  }
  items->clear();
  for (DWORD_PTR i = 0; i<count&& static_cast<LONG_PTR>(count)> 0; ++i) {
    DWORD_PTR len = 0;
    SendMessageTimeoutW(ctrl, getLen, i, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &len);
    if (static_cast<LONG_PTR>(len) < 0) len = 0;
    std::wstring buf(len + 2, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(ctrl, getText, i, reinterpret_cast<LPARAM>(&buf[0]), SMTO_ABORTIFHUNG,
                        kTextTimeoutMs, &got);
    buf.resize(wcslen(buf.c_str()));
    items->push_back(Utf8(buf));
  }
  DWORD_PTR sel = static_cast<DWORD_PTR>(-1);
  SendMessageTimeoutW(ctrl, getSel, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &sel);
  *selected = static_cast<int>(static_cast<LONG_PTR>(sel));
  return true;
}

bool Driver::Items(const std::vector<std::string>& a, bool expect, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  HWND ctrl = FindControl(c, a[1], e);
  if (!ctrl) return false;
  std::vector<std::string> items;
  int sel = -1;
  if (!expect) {
    if (!ListItems(ctrl, &items, &sel, e)) return false;
    for (size_t i = 0; i < items.size(); ++i)
      Out((static_cast<int>(i) == sel ? "* " : "  ") + Quote(items[i]));
    return true;
  }
  std::vector<std::string> want(a.begin() + 2, a.end());
  std::string err;
  bool ok = WaitFor([&] { return ListItems(ctrl, &items, &sel, &err) && items == want; }, timeout);
  if (!ok)
    *e = err.empty() ? "expected items " + Join(want) + " in " + Quote(a[1]) + "; it holds " +
                           (items.empty() ? std::string("nothing") : Join(items))
                     : err;
  return ok;
}

// Selects an item as a click would: the selection changes and the dialog is told
// (LBN_SELCHANGE / CBN_SELCHANGE); activate adds the double click (LBN_DBLCLK).
bool Driver::Select(const std::vector<std::string>& a, bool activate, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  HWND ctrl = FindControl(c, a[1], e);
  if (!ctrl) return false;
  std::vector<std::string> items;
  int sel;
  if (!ListItems(ctrl, &items, &sel, e)) return false;
  int index = -1;
  if (a[2].size() > 1 && a[2][0] == '#') {
    std::optional<long> n = ParseNumber(a[2].substr(1));
    if (n && *n < static_cast<long>(items.size())) index = static_cast<int>(*n);
  } else {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == a[2]) {
        index = static_cast<int>(i);
        break;
      }
  }
  if (index < 0) {
    *e = "expected an item " + Quote(a[2]) + " in " + Quote(a[1]) + "; it holds " +
         (items.empty() ? std::string("nothing") : Join(items));
    return false;
  }
  bool combo = Lower(ClassOf(ctrl)) == "combobox";
  DWORD_PTR r;
  HWND parent = GetParent(ctrl);
  WORD id = static_cast<WORD>(GetDlgCtrlID(ctrl));
  if (combo) {
    SendMessageTimeoutW(ctrl, CB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
    PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(ctrl));
  } else {
    LONG style = GetWindowLongW(ctrl, GWL_STYLE);
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
      SendMessageTimeoutW(ctrl, LB_SETSEL, TRUE, index, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
    SendMessageTimeoutW(ctrl, LB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &r);
    PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(ctrl));
    if (activate)
      PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(ctrl));
  }
  return true;
}

bool Driver::ExpectSelected(const std::vector<std::string>& a, std::string* e) {
  HWND c = Container(e);
  if (!c) return false;
  HWND ctrl = FindControl(c, a[1], e);
  if (!ctrl) return false;
  std::vector<std::string> items;
  int sel = -1;
  std::string err, have;
  bool ok = WaitFor(
      [&] {
        if (!ListItems(ctrl, &items, &sel, &err)) return false;
        have = sel >= 0 && sel < static_cast<int>(items.size())
                   ? Quote(items[static_cast<size_t>(sel)])
                   : "nothing";
        return a[2] == "" ? sel < 0
                          : (sel >= 0 && sel < static_cast<int>(items.size()) &&
                             items[static_cast<size_t>(sel)] == a[2]);
      },
      timeout);
  if (!ok)
    *e = err.empty()
             ? "expected " + Quote(a[2]) + " selected in " + Quote(a[1]) + "; selected is " + have
             : err;
  return ok;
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
  while (ReadFile(in, &ch, 1, &got, nullptr) && got == 1 && ch != '\n') {
  }
  (void)e;
  return true;
}

void Driver::EndStarted(bool quiet) {
  // A key still held (a script that failed before `release`) is let go.
  for (unsigned short vk : held_) SendKeyEvent(vk, true);
  held_.clear();
  for (Started& s : started_) {
    DWORD code;
    if (s.process && GetExitCodeProcess(s.process, &code) && code == STILL_ACTIVE) {
      TerminateProcess(s.process, 1);
      WaitForSingleObject(s.process, 2000);
      if (!quiet)
        std::fprintf(stderr, "uidrive: ended %s (pid %lu), still running at the end\n",
                     s.name.c_str(), static_cast<unsigned long>(s.pid));
    }
  }
}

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
  PostMessageW(main_, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(cur->process, 2000) != WAIT_OBJECT_0) EndStarted(true);
  return true;
}

// ---- Dispatch ----------------------------------------------------------------------------

// ---- Dispatch ----------------------------------------------------------------------------

namespace {
constexpr size_t kAny = 1000;
}

// The commands of a script: each name with the numbers of arguments it takes and what runs it.
const std::vector<Driver::Command>& Driver::Commands() {
  using A = const std::vector<std::string>&;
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

bool Driver::Exec(const std::vector<std::string>& a, std::string* e) {
  if (a.empty()) return true;
  const std::string& c = a[0];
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
  if (a.size() > 1 && IsIdName(a[1]) && (control || kNamedFirst.count(c))) {
    std::vector<std::string> named = a;
    if (!ResolveIdName(&named[1], e)) return false;
    return Exec(named, e);
  }
  for (const Command& cmd : Commands())
    if (c == cmd.name) return args(cmd.minArgs, cmd.maxArgs) && cmd.run(*this, a, e);
  for (const ControlCommandRow& row : ControlCommands())
    if (c == row.name) return args(row.args, row.args) && ControlCommand(row, a, e);
  *e = "unknown command " + Quote(c) + " (see tests/ui/README.md)";
  return false;
}

bool Driver::CmdCd(const std::vector<std::string>& a, std::string* e) {
  // Programs started from now on start in this directory.
  if (!SetCurrentDirectoryW(Wide(a[1]).c_str())) {
    *e = "expected a directory " + Quote(a[1]) + " to start programs in; there is none";
    return false;
  }
  return true;
}

bool Driver::CmdHold(const std::vector<std::string>& a, std::string* e) {
  const std::string& c = a[0];
  // A key held down (as a person keeps Ctrl pressed during a long run), then let go.
  WORD vk = 0;
  std::string k = Lower(a[1]);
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
    held_.erase(std::remove(held_.begin(), held_.end(), vk), held_.end());
  }
  return true;
}

bool Driver::CmdEnv(const std::vector<std::string>& a, std::string*) {
  SetEnvironmentVariableW(Wide(a[1]).c_str(), a.size() > 2 ? Wide(a[2]).c_str() : nullptr);
  return true;
}

bool Driver::CmdWinIni(const std::vector<std::string>& a, std::string* e) {
  // WIN.INI as programs read it: prints a value, or sets it and tells every top-level window
  // (WM_WININICHANGE), as the control panel does.
  // "--remove" takes the key out, as a setting program does when it drops a setting.
  bool remove = a[1] == "--remove";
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
  std::wstring section = Wide(a[remove ? 2 : 1]), key = Wide(a[remove ? 3 : 2]);
  std::wstring value = remove ? L"" : Wide(a[3]);
  if (!WriteProfileStringW(section.c_str(), key.c_str(), remove ? nullptr : value.c_str())) {
    *e = "WIN.INI could not be written";
    return false;
  }
  DWORD_PTR r = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(section.c_str()),
                      SMTO_ABORTIFHUNG, 2000, &r);
  return true;
}

bool Driver::CmdTimeout(const std::vector<std::string>& a, std::string* e) {
  double t = std::atof(a[1].c_str());
  if (t <= 0) {
    *e = "timeout must be a positive number of seconds";
    return false;
  }
  timeout = t;
  return true;
}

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

bool Driver::CmdWindows(const std::vector<std::string>& a, std::string* e) {
  bool all = a.size() > 1 && a[1] == "--all";
  Started* cur = Current();
  if (!all && !cur) {
    *e = "windows needs a started program (or --all)";
    return false;
  }
  for (const Win& w : TopLevel(true)) {
    if (!all && w.pid != cur->pid) continue;
    RECT r{};
    GetWindowRect(w.hwnd, &r);
    Out(Hex(w.hwnd) + " " + w.cls + " " + Quote(w.caption) + " pid " + std::to_string(w.pid) +
        (w.visible ? " visible " : " hidden ") + std::to_string(r.left) + "," +
        std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
        std::to_string(r.bottom - r.top));
  }
  return true;
}

bool Driver::CmdClose(const std::vector<std::string>&, std::string* e) {
  if (!NeedMain(e)) return false;
  PostMessageW(main_, WM_CLOSE, 0, 0);
  return true;
}

bool Driver::CmdKill(const std::vector<std::string>&, std::string* e) {
  Started* cur = Current();
  if (!cur) {
    *e = "no started program";
    return false;
  }
  TerminateProcess(cur->process, 1);
  WaitForSingleObject(cur->process, 2000);
  return true;
}

bool Driver::CmdCaption(const std::vector<std::string>&, std::string* e) {
  HWND w = Container(e);
  if (!w) return false;
  Out(Caption(w));
  return true;
}

bool Driver::CmdExpectCaption(const std::vector<std::string>& a, std::string* e) {
  // expect-caption [--prefix|--suffix] TEXT
  if (!NeedMain(e)) return false;
  std::string mode = a.size() == 3 ? a[1] : "";
  if (!mode.empty() && mode != "--prefix" && mode != "--suffix") {
    *e = "expect-caption takes --prefix or --suffix before the text, not " + Quote(mode);
    return false;
  }
  const std::string& want = a.back();
  std::string have;
  auto matches = [&] {
    have = Caption(main_);
    if (mode == "--prefix") return have.compare(0, want.size(), want) == 0;
    if (mode == "--suffix")
      return have.size() >= want.size() &&
             have.compare(have.size() - want.size(), want.size(), want) == 0;
    return have == want;
  };
  bool ok = WaitFor(matches, timeout);
  if (!ok)
    *e = "expected the caption " +
         std::string(mode == "--prefix"   ? "to begin with "
                     : mode == "--suffix" ? "to end with "
                                          : "") +
         Quote(want) + "; it is " + Quote(have);
  return ok;
}

namespace {

int ColourDistance(COLORREF a, COLORREF b) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) +
         std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
         std::abs(int(GetBValue(a)) - int(GetBValue(b)));
}

COLORREF Blend(COLORREF a, COLORREF b, double t) {
  auto mix = [t](int x, int y) { return BYTE(x + (y - x) * t + 0.5); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
             mix(GetBValue(a), GetBValue(b)));
}

// Whether the caption bar shows the active colours rather than the inactive ones, read from
// the screen three quarters along the bar (past the title text, before the buttons).
bool CaptionDrawnActive(HWND w) {
  RECT r{};
  if (!GetWindowRect(w, &r)) return false;
  int frame = GetSystemMetrics(SM_CYFRAME);
  int x = r.left + (r.right - r.left) * 3 / 4;
  int y = r.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2;
  HDC dc = GetDC(nullptr);
  COLORREF seen = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  BOOL gradient = FALSE;
  SystemParametersInfoW(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
  double t = double(x - r.left) / double(std::max(1L, r.right - r.left));
  COLORREF active = GetSysColor(COLOR_ACTIVECAPTION);
  COLORREF inactive = GetSysColor(COLOR_INACTIVECAPTION);
  if (gradient) {
    active = Blend(active, GetSysColor(COLOR_GRADIENTACTIVECAPTION), t);
    inactive = Blend(inactive, GetSysColor(COLOR_GRADIENTINACTIVECAPTION), t);
  }
  return ColourDistance(seen, active) < ColourDistance(seen, inactive);
}

}  // namespace

// The main window is the active window of its thread and the foreground window, and its
// caption is drawn so.
bool Driver::ExpectActive(std::string* e) {
  if (!NeedMain(e)) return false;
  HWND active = nullptr, foreground = nullptr;
  bool ok = WaitFor(
      [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        DWORD thread = GetWindowThreadProcessId(main_, nullptr);
        active = GetGUIThreadInfo(thread, &info) ? info.hwndActive : nullptr;
        foreground = GetForegroundWindow();
        return active == main_ && foreground == main_ && CaptionDrawnActive(main_);
      },
      timeout);
  if (!ok)
    *e = "expected the main window " + Quote(Caption(main_)) +
         " active (its caption drawn active); the active window of its thread is " +
         (active ? Quote(Caption(active)) : std::string("none")) + ", the foreground window " +
         (foreground ? Quote(Caption(foreground)) : std::string("none"));
  return ok;
}

bool Driver::CmdGeometry(const std::vector<std::string>&, std::string* e) {
  HWND w = Container(e);
  if (!w) return false;
  RECT r{};
  GetWindowRect(w, &r);
  Out(std::to_string(r.left) + " " + std::to_string(r.top) + " " +
      std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
  return true;
}

bool Driver::CmdExpectFrame(const std::vector<std::string>& a, std::string* e) {
  if (!NeedMain(e)) return false;
  static const struct {
    const char* name;
    LONG bit;
  } kParts[] = {{"sizing-border", WS_THICKFRAME},
                {"maximize-box", WS_MAXIMIZEBOX},
                {"minimize-box", WS_MINIMIZEBOX},
                {"system-menu", WS_SYSMENU}};
  const LONG style = GetWindowLongW(main_, GWL_STYLE);
  for (size_t i = 1; i < a.size(); ++i) {
    const bool absent = a[i].rfind("no-", 0) == 0;
    const std::string part = absent ? a[i].substr(3) : a[i];
    const auto* found = std::find_if(std::begin(kParts), std::end(kParts),
                                     [&](const auto& p) { return part == p.name; });
    if (found == std::end(kParts)) {
      *e = "unknown frame part " + a[i] +
           " (sizing-border, maximize-box, minimize-box, system-menu, each also with no-)";
      return false;
    }
    const bool has = (style & found->bit) != 0;
    if (has == absent) {
      *e = "expected " + a[i] + "; the main window has " + (has ? "a " : "no ") + part;
      return false;
    }
  }
  return true;
}

bool Driver::CmdResize(const std::vector<std::string>& a, std::string* e) {
  if (!NeedMain(e)) return false;
  std::optional<long> w = ParseNumber(a[1]), h = ParseNumber(a[2]);
  if (!w || !h) {
    *e = "resize needs a width and a height in pixels";
    return false;
  }
  SetWindowPos(main_, nullptr, 0, 0, static_cast<int>(*w), static_cast<int>(*h),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Settle(main_);
  return true;
}

bool Driver::CmdCommand(const std::vector<std::string>& a, std::string* e) {
  if (!NeedMain(e)) return false;
  std::optional<long> id = ParseNumber(a[1]);
  if (!id || *id > 0xFFFF) {
    *e = "command needs a command id (a number up to 65535)";
    return false;
  }
  PostMessageW(main_, WM_COMMAND, MAKEWPARAM(*id, 0), 0);
  return true;
}

bool Driver::CmdMouseDrag(const std::vector<std::string>& a, std::string* e) {
  const std::string& c = a[0];
  // The left button in the main window's client area, at pixel positions: pressed at the first
  // point, moved to the second and let go there (with "shift" held), or a double click.
  bool drag = c == "mouse-drag";
  if (!NeedMain(e)) return false;
  long v[4] = {};
  for (int i = 0; i < (drag ? 4 : 2); ++i) {
    std::optional<long> n = ParseNumber(a[std::size_t(i) + 1]);
    if (!n) {
      *e = c + " needs pixel positions";
      return false;
    }
    v[i] = *n;
  }
  WPARAM keys = (drag && a.size() > 5 && a[5] == "shift") ? MK_SHIFT : 0;
  if (drag) {
    PostMessageW(main_, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(v[0], v[1]));
    PostMessageW(main_, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(v[2], v[3]));
    PostMessageW(main_, WM_LBUTTONUP, keys, MAKELPARAM(v[2], v[3]));
  } else {
    PostMessageW(main_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(v[0], v[1]));
    PostMessageW(main_, WM_LBUTTONUP, 0, MAKELPARAM(v[0], v[1]));
    PostMessageW(main_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(v[0], v[1]));
    PostMessageW(main_, WM_LBUTTONUP, 0, MAKELPARAM(v[0], v[1]));
  }
  return true;
}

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
