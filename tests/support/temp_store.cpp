#include "temp_store.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "ksv.h"

namespace suite_test {
namespace {

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &f);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = f.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = dir + "\\" + name;
      if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
      else DeleteFileA(path.c_str());
    } while (FindNextFileA(h, &f));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

}  // namespace

std::string ExeDir() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string s(buf, n);
  return s.substr(0, s.find_last_of('\\'));
}

unsigned long RunWait(const std::string& commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<char> cl(commandLine.begin(), commandLine.end());
  cl.push_back(0);
  if (!CreateProcessA(nullptr, cl.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return 0xFFFFFFFFul;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TempStore::TempStore(bool demo) {
  // Short, so that the demo's audit log names fit their 41-character field.
  static int n = 0;
  char name[64];
  std::snprintf(name, sizeof name, "C:\\kst%lx_%d", GetCurrentProcessId(), ++n);
  root_ = name;
  SetEnvironmentVariableA("KSVROOT", root_.c_str());
  ok_ = Ksvctl(demo ? "create --demo" : "create") == 0;
}

TempStore::~TempStore() {
  KsvClose();
  RemoveTree(root_);
}

unsigned long TempStore::Ksvctl(const std::string& args) const {
  return RunWait("\"" + ExeDir() + "\\ksvctl.exe\" " + args);
}

std::string ScratchDir(const TempStore& store, const std::string& name) {
  std::string dir = store.root() + "\\" + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

}  // namespace suite_test
