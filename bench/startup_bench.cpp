// Start-up benchmark under Wine (not a test): the time from starting a program to its main
// window shown and answering messages.
//   startup_bench PROGRAM [ARGS...]   starts PROGRAM, waits for its first visible top-level window
//                                     that is not a dialog box, then for that window to answer a
//                                     message; prints the ms, then closes the program
//   startup_bench --window            a trivial Win32 program: one window, shown, its message loop
//   startup_bench --exit              an empty Win32 program: returns at once
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK TrivialProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

int Trivial(HINSTANCE inst) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TrivialProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "StartupBenchTrivial";
  RegisterClassA(&wc);
  HWND w = CreateWindowA(wc.lpszClassName, "Trivial", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, 400, 300, nullptr, nullptr, inst, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  UpdateWindow(w);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindMain(HWND w, LPARAM lp) {
  Search* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (pid == s->pid && IsWindowVisible(w) && std::strcmp(cls, "#32770") != 0) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

std::string Quoted(const char* a) {
  std::string s = a;
  return s.find_first_of(" \t\"") == std::string::npos ? s : "\"" + s + "\"";
}

int Measure(int argc, char** argv) {
  std::string cl;
  for (int i = 1; i < argc; ++i) cl += (i > 1 ? " " : "") + Quoted(argv[i]);
  std::vector<char> buf(cl.begin(), cl.end());
  buf.push_back(0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "startup_bench: %s does not start\n", argv[1]);
    return 1;
  }
  Search s{pi.dwProcessId, nullptr};
  DWORD_PTR r;
  while (!s.found) {
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
      std::fprintf(stderr, "startup_bench: %s ended without a main window\n", argv[1]);
      return 1;
    }
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&s));
    if (!s.found) Sleep(1);
  }
  SendMessageTimeoutA(s.found, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &r);
  QueryPerformanceCounter(&b);
  std::printf("%.1f ms\n", 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) /
                               static_cast<double>(f.QuadPart));
  PostMessageA(s.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--exit") == 0) return 0;
  if (argc == 2 && std::strcmp(argv[1], "--window") == 0) return Trivial(GetModuleHandleA(nullptr));
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_bench PROGRAM [ARGS...] | --window | --exit\n");
    return 2;
  }
  return Measure(argc, argv);
}
