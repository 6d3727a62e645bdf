// run_minimized: a step of the UI tests of Lock and Logoff. Starts a program of its own
// directory with the show command SW_SHOWMINNOACTIVE (a minimized start), records it in the
// UI driver's list of started programs (UIDRIVE_PIDFILE, "pid image" lines) so the test runner
// ends it whatever happens, waits for it and exits with its exit code.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_minimized PROGRAM [ARGS...]\n");
    return 2;
  }
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string dir(self, n);
  dir = dir.substr(0, dir.find_last_of("\\/"));
  std::string image = argv[1];
  if (image.size() < 4 || _stricmp(image.c_str() + image.size() - 4, ".exe") != 0) image += ".exe";
  std::string path = dir + "\\" + image;
  std::string command = "\"" + path + "\"";
  for (int i = 2; i < argc; ++i) command += std::string(" \"") + argv[i] + "\"";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWMINNOACTIVE;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "run_minimized: cannot start %s (error %lu)\n", path.c_str(),
                 GetLastError());
    return 2;
  }
  char pidFile[MAX_PATH];
  DWORD m = GetEnvironmentVariableA("UIDRIVE_PIDFILE", pidFile, MAX_PATH);
  if (m > 0 && m < MAX_PATH) {
    if (FILE* f = std::fopen(pidFile, "ab")) {
      std::fprintf(f, "%lu %s\n", static_cast<unsigned long>(pi.dwProcessId), image.c_str());
      std::fclose(f);
    }
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return int(code);
}
