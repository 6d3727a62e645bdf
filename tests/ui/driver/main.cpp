// uidrive: command-line front end of the UI driver (see tests/ui/README.md).
//   uidrive CMD ARGS... [";" CMD ARGS...]     run commands, then leave started programs running
//   uidrive run [-v] FILE.ui|-                run a script; ends the programs it started
//   uidrive screenshot-run PROGRAM ARGS...    start, print "ready" when up, wait for a line, end
//   uidrive cleanup PIDFILE                   end programs listed by an earlier run
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "uidrive_core.h"

using uidrive::Utf8;
using uidrive::Wide;

namespace {

// Returns nullopt for a variable that is not set. The first call only asks for the size, which
// counts the terminator: for "abc" n is 4, and the buffer is cut back to 3 after the second call.
std::optional<std::string> EnvVar(const std::string& name) {
  std::wstring w = uidrive::Wide(name);
  DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring buf(n, L'\0');
  GetEnvironmentVariableW(w.c_str(), &buf[0], n);
  buf.resize(n - 1);
  return Utf8(buf);
}

// Reads a whole file, or standard input for "-". The file branch appends to *out, so callers pass
// an empty string. False means that the file could not be opened.
bool ReadAll(const std::string& path, std::string* out) {
  if (path == "-") {
    std::ostringstream ss;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0)
      ss.write(buf, static_cast<std::streamsize>(n));
    *out = ss.str();
    return true;
  }
  // The path is UTF-8 and goes through the wide open call, so names outside the ANSI code page
  // work. Binary mode leaves the \r of CRLF lines in the text; RunScript strips it.
  FILE* f = _wfopen(Wide(path).c_str(), L"rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  std::fclose(f);
  return true;
}

// Exit codes: 0 when every line ran, 1 at the first line that fails, 2 for wrong usage or an
// unreadable script. The script is read completely before its first line runs.
int RunScript(const std::vector<std::string>& args) {
  bool verbose = false;
  size_t i = 0;
  if (i < args.size() && args[i] == "-v") {
    verbose = true;
    ++i;
  }
  if (i + 1 != args.size()) {
    std::fprintf(stderr, "usage: uidrive run [-v] FILE.ui|-\n");
    return 2;
  }
  const std::string path = args[i];
  std::string text;
  if (!ReadAll(path, &text)) {
    std::fprintf(stderr, "uidrive: cannot read %s\n", path.c_str());
    return 2;
  }
  // "tests/ui/a.ui" gives "tests/ui"; a bare file name, or "-", gives the current directory.
  std::string dir = ".";
  size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) dir = path.substr(0, slash);
  // BIN_DIR: uidrive's own directory, where the built programs and their data files are.
  char self[MAX_PATH] = {};
  // GetModuleFileNameA fills self and returns the length before the string constructor copies from
  // it, so both arguments fit together.
  std::string bin(self, GetModuleFileNameA(nullptr, self, sizeof self));
  bin = bin.substr(0, bin.find_last_of('\\') == std::string::npos ? 0 : bin.find_last_of('\\'));
  // Secrets (passwords, keys) a script types: never echoed, never given to started programs.
  std::map<std::string, std::string> secrets;
  // The two built-in names come first, so neither a secret nor the environment can replace them; a
  // secret in turn hides an environment variable of the same name. The map is captured by
  // reference, so a secret is known from the line after its definition.
  auto vars = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "SCRIPT_DIR") return dir;
    if (name == "BIN_DIR") return bin;
    auto s = secrets.find(name);
    if (s != secrets.end()) return s->second;
    return EnvVar(name);
  };
  uidrive::Driver driver;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  int status = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Variables are expanded line by line, just before the line runs, because earlier lines may
    // have defined the secrets it uses.
    uidrive::TokenizeResult t = uidrive::Tokenize(line, vars);
    std::string where = path + ":" + std::to_string(lineNo) + ": ";
    if (!t.ok) {
      std::fprintf(stderr, "%s%s\n", where.c_str(), t.error.c_str());
      status = 1;
      break;
    }
    if (t.tokens.empty()) continue;
    // Handled here and not passed to Exec: the value stays in this map and is not put into the
    // environment.
    if (t.tokens[0] == "secret") {
      if (t.tokens.size() != 3) {
        std::fprintf(stderr, "%ssecret: needs a NAME and a VALUE\n", where.c_str());
        status = 1;
        break;
      }
      secrets[t.tokens[1]] = t.tokens[2];
      if (verbose)
        std::printf("> secret %s (not shown)\n", t.tokens[1].c_str()), std::fflush(stdout);
      continue;
    }
    // Prints the line as written, not the expanded tokens, so a variable shows as its reference.
    // The comma makes the flush part of the if.
    if (verbose) std::printf("> %s\n", line.c_str()), std::fflush(stdout);
    std::string error;
    if (!driver.Exec(t.tokens, &error)) {
      std::fprintf(stderr, "%s%s: %s\n", where.c_str(), t.tokens[0].c_str(), error.c_str());
      status = 1;
      break;
    }
  }
  // Errors inside the loop break instead of returning, so that this runs after a failure too.
  driver.EndStarted(status != 0);
  return status;
}

// Reads pairs of process id and image name, such as "1234 rlm.exe", and ends those that still run.
// A pair that no longer fits is skipped, and the result is still 0.
int Cleanup(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: uidrive cleanup PIDFILE\n");
    return 2;
  }
  std::string text;
  if (!ReadAll(args[0], &text)) return 0;  // nothing was started
  std::istringstream in(text);
  unsigned long pid;
  std::string image;
  while (in >> pid >> image) {
    // The three rights serve TerminateProcess, the exit code and image queries, and the wait.
    // Opening fails if no process has this id any more.
    HANDLE h = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                           FALSE, pid);
    if (!h) continue;
    // A process that has ended can still be opened while someone holds a handle to it; its exit
    // code then tells it from a running one.
    DWORD code;
    wchar_t buf[MAX_PATH];
    DWORD len = MAX_PATH;
    // Only the program that was recorded under this id, never a process that reused it.
    if (GetExitCodeProcess(h, &code) && code == STILL_ACTIVE &&
        QueryFullProcessImageNameW(h, 0, buf, &len)) {
      // Only the file name is compared, so "C:\bin\rlm.exe" matches a recorded "rlm.exe"; case is
      // ignored, as in Windows file names.
      std::wstring p(buf, len);
      size_t s = p.find_last_of(L"\\/");
      std::string name = Utf8(s == std::wstring::npos ? p : p.substr(s + 1));
      if (_stricmp(name.c_str(), image.c_str()) == 0) {
        TerminateProcess(h, 1);
        // TerminateProcess returns before the process is gone; the wait, two seconds at most,
        // gives it time to end.
        WaitForSingleObject(h, 2000);
        std::fprintf(stderr, "uidrive: ended leftover %s (pid %lu)\n", image.c_str(), pid);
      }
    }
    CloseHandle(h);
  }
  return 0;
}

}  // namespace

int main() {
  // Lines end in LF whatever reads them (the shell side of screenshot-run reads stdout).
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int argc = 0;
  // Taken from the wide command line so that characters outside the ANSI code page survive; from
  // here on the arguments are UTF-8. The array is one block, freed by a single LocalFree.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  LocalFree(argv);
  if (args.empty()) {
    std::fprintf(stderr,
                 "usage: uidrive CMD ARGS... [\";\" CMD ARGS...] | run [-v] FILE.ui | "
                 "screenshot-run PROGRAM ARGS... | cleanup PIDFILE\n");
    return 2;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "run") return RunScript(rest);
  if (args[0] == "cleanup") return Cleanup(rest);
  if (args[0] == "screenshot-run") {
    if (rest.empty()) {
      std::fprintf(stderr, "usage: uidrive screenshot-run PROGRAM ARGS...\n");
      return 2;
    }
    uidrive::Driver driver;
    // Raised from the default of 5 seconds before the program is started.
    driver.timeout = 15;
    std::string error;
    if (!driver.ScreenshotRun(rest, &error)) {
      std::fprintf(stderr, "uidrive: %s\n", error.c_str());
      driver.EndStarted(true);
      return 1;
    }
    return 0;
  }
  uidrive::Driver driver;
  std::vector<std::string> cmd;
  // Runs one step past the last argument, so that the end closes a command just as ";" does: for
  // `a b ; c`, {a, b} runs at i = 2 and {c} at i = 4. One Driver serves them all, so later
  // commands see the windows that earlier ones chose.
  for (size_t i = 0; i <= args.size(); ++i) {
    if (i < args.size() && args[i] != ";") {
      cmd.push_back(args[i]);
      continue;
    }
    std::string error;
    // Doubled or trailing ";" leave cmd empty and are passed over. The first failure ends the run,
    // and the commands after it are not tried.
    if (!cmd.empty() && !driver.Exec(cmd, &error)) {
      std::fprintf(stderr, "uidrive: %s: %s\n", cmd[0].c_str(), error.c_str());
      return 1;
    }
    cmd.clear();
  }
  return 0;
}
