/*
 * Gives tests throwaway stores and scratch folders, and runs programs to their end with input and
 * output passed through temporary files. StoreDir publishes its root in KSVROOT, which child
 * processes such as ksvctl inherit, so it must be set before a store is created. The destructors
 * remove what was made, including the sibling folders that ScratchDir names after the root.
 */
#include "temp_store.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "ksv.h"

namespace suite_test {

std::string ExeDir() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string s(buf, n);
  return s.substr(0, s.find_last_of('\\'));
}

bool StartProcess(char* commandLine, bool inheritHandles, STARTUPINFOA* si,
                  PROCESS_INFORMATION* pi) {
  // Five attempts with growing pauses of 100, 200, 300 and 400 ms, so a lasting refusal costs
  // about one second.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(nullptr, commandLine, nullptr, nullptr, inheritHandles ? TRUE : FALSE, 0,
                       nullptr, nullptr, si, pi))
      return true;
    // Read before printing, which could change the last error.
    unsigned long error = GetLastError();
    std::fprintf(stderr, "CreateProcess refused %s (error %lu, attempt %d)\n", commandLine, error,
                 attempt);
    if (attempt == 5) return false;
    Sleep(100 * attempt);
  }
}

// Returns the exit code, or 0xFFFFFFFF when the process could not be started. Files instead of
// pipes mean that the child never blocks on a full pipe while this side only waits for its end.
unsigned long RunWait(const std::string& commandLine, std::string* output,
                      const std::string* input) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  char outFile[MAX_PATH] = "", inFile[MAX_PATH] = "";
  HANDLE out = INVALID_HANDLE_VALUE, in = INVALID_HANDLE_VALUE;
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  // TRUE makes the handles opened with it inheritable; the child gets them only because
  // StartProcess is also told to inherit.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  if (input) {
    GetTempFileNameA(dir, "in", 0, inFile);
    HANDLE w = CreateFileA(inFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    DWORD done = 0;
    if (w != INVALID_HANDLE_VALUE) {
      if (!input->empty())
        WriteFile(w, input->data(), static_cast<DWORD>(input->size()), &done, nullptr);
      CloseHandle(w);
    }
    in = CreateFileA(inFile, GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (output) {
    GetTempFileNameA(dir, "out", 0, outFile);
    out = CreateFileA(outFile, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (input || output) {
    // The flag covers all three streams, so those not redirected are filled with this process's
    // own. Output and error share one handle, and so one file position, which keeps their text in
    // the order written.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = input ? in : GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = output ? out : GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = output ? out : GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  std::vector<char> cl(commandLine.begin(), commandLine.end());
  cl.push_back(0);
  DWORD code = 0xFFFFFFFFul;
  if (StartProcess(cl.data(), output != nullptr || input != nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  if (output) {
    // Must be closed before the file is reopened: the reader shares only reading, so the open
    // would fail while a write handle exists.
    CloseHandle(out);
    output->clear();
    HANDLE in =
        CreateFileA(outFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in != INVALID_HANDLE_VALUE) {
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) output->append(buf, got);
      CloseHandle(in);
    }
    DeleteFileA(outFile);
  }
  if (input) {
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    DeleteFileA(inFile);
  }
  return code;
}

// Works depth first, because RemoveDirectoryA takes only an empty directory. Errors are not
// reported, and a missing directory is simply passed over.
void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &f);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = f.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = dir + "\\" + name;
      if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only files too
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(h, &f));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

unsigned long Ksvctl(const std::string& args) {
  return RunWait("\"" + ExeDir() + "\\ksvctl.exe\" " + args);
}

// Only chooses the name and does not create the directory. With prefix "t" and process id 0x1a4
// the first root is C:\t1a4_1; the counter separates the stores of one process.
StoreDir::StoreDir(const char* prefix) {
  // Short, so that the demo's audit log names fit their 41-character field.
  static int n = 0;
  char name[64];
  std::snprintf(name, sizeof name, "C:\\%s%lx_%d", prefix, GetCurrentProcessId(), ++n);
  root_ = name;
  SetEnvironmentVariableA("KSVROOT", root_.c_str());
}

StoreDir::~StoreDir() {
  // Closed first, since Windows can refuse to delete files that are still open.
  KsvClose();
  RemoveTree(root_);
  // The scratch directories beside it (ScratchDir).
  WIN32_FIND_DATAA f;
  // The dash keeps C:\t1a4_1 from also matching C:\t1a4_10, the root of another store.
  HANDLE h = FindFirstFileA((root_ + "-*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return;
  // The search gives bare names, so the parent, with its backslash, is put back in front.
  const std::string parent = root_.substr(0, root_.find_last_of('\\') + 1);
  do {
    if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(parent + f.cFileName);
  } while (FindNextFileA(h, &f));
  FindClose(h);
}

TempStore::TempStore(bool demo) {
  // A failure is only recorded in ok_, not thrown.
  ok_ = suite_test::Ksvctl(demo ? "create --demo" : "create") == 0;
}

TempDir::TempDir(const char* prefix) {
  static int n = 0;
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  char name[MAX_PATH];
  // GetTempPathA ends its path with a backslash, so no separator is added.
  std::snprintf(name, sizeof name, "%s%s%lx_%d", base, prefix, GetCurrentProcessId(), ++n);
  path_ = name;
  CreateDirectoryA(path_.c_str(), nullptr);
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string ScratchDir(const StoreDir& store, const std::string& name) {
  // The root plus "-" is the pattern ~StoreDir searches for; another form of name would be left
  // behind.
  std::string dir = store.root() + "-" + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

}  // namespace suite_test
