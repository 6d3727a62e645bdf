// kernel_expect: a step of the UI tests of Lock and Logoff. Runs "ksvctl dump state" (from
// this program's directory, against the store in KSVROOT) and checks that every argument is
// one of its lines. Like the driver's expectations it polls: the program under test takes the
// input a step sent in its own time. Exit 0 when all lines are there within 4 s (inside the
// driver's 5 s for expect-exit); else 1, printing what was expected and the dump that came.
#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string OwnDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path, n);
  std::size_t slash = dir.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
}

bool RunDump(std::string* out) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::string exe = OwnDir() + "\\ksvctl.exe";
  std::string command = "\"" + exe + "\" dump state";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
    out->append(buffer, got);
  CloseHandle(readEnd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return code == 0;
}

// The arguments that are not lines of the dump.
std::vector<std::string> Missing(const std::string& dump, int argc, char** argv) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  std::vector<std::string> missing;
  for (int i = 1; i < argc; ++i) {
    bool found = false;
    for (const std::string& l : lines) found = found || l == argv[i];
    if (!found) missing.push_back(argv[i]);
  }
  return missing;
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD start = GetTickCount();
  while (true) {
    std::string dump;
    if (!RunDump(&dump)) {
      std::printf("kernel_expect: ksvctl dump state failed:\n%s\n", dump.c_str());
      return 1;
    }
    std::vector<std::string> missing = Missing(dump, argc, argv);
    if (missing.empty()) return 0;
    if (GetTickCount() - start >= 4000) {
      for (const std::string& m : missing)
        std::printf("kernel_expect: expected the kernel state line \"%s\"; it is not there\n",
                    m.c_str());
      std::printf("kernel state:\n%s", dump.c_str());
      return 1;
    }
    Sleep(100);
  }
}
