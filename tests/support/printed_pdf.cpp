/*
 * Finds a printed job's PDF by polling the output folder for a file name that holds the job's
 * token, and reads the finished file back with Unix tools started from the Windows test. RunUnix
 * is the bridge between the two sides: it collects a command's output through a temporary file,
 * and the page count and text readers are built on it. Failures come back as an empty string or
 * -1.
 */
#include "printed_pdf.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace suite_test {

namespace {

// Drops the drive and turns the slashes, so Z:\var\a.pdf becomes /var/a.pdf; this suits a drive
// that maps the Unix root, as Z: does here.
std::string UnixPath(const std::string& winPath) {
  std::string p = winPath.size() > 2 && winPath[1] == ':' ? winPath.substr(2) : winPath;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

// True when the file ends with the PDF end marker: ghostscript writes the output file in place,
// so a file that exists may still be growing.
bool PdfComplete(const std::string& path) {
  // Shares everything, since the writer may still have the file open.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bool ok = false;
  // The five-character marker may be followed by a line end of one or two bytes, so the last 7
  // bytes are searched: a file of 1000 bytes is read from offset 993. Requiring more than 8 bytes
  // keeps the offset positive.
  if (size.QuadPart > 8) {
    LARGE_INTEGER pos;
    pos.QuadPart = size.QuadPart - 7;
    SetFilePointerEx(h, pos, nullptr, FILE_BEGIN);
    char tail[8] = {};
    DWORD n = 0;
    ok = ReadFile(h, tail, 7, &n, nullptr) &&
         std::string(tail, n).find("%%EOF") != std::string::npos;
  }
  CloseHandle(h);
  return ok;
}

}  // namespace

std::string JobToken(const char* prefix, const char* what) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The time is two fixed-width groups of 8 hex digits.
  char t[96];
  std::snprintf(t, sizeof t, "%s%lux%08lx%08lx%s", prefix, GetCurrentProcessId(),
                now.dwHighDateTime, now.dwLowDateTime, what);
  return t;
}

const char* PdfFolder() { return "Z:\\var\\spool\\cups-pdf\\suite\\"; }

// Wine does not wait for a Unix process, so the output is written under a second name and
// renamed when the command is done; the caller polls for the final name.
std::string RunUnix(const std::string& commandLine) {
  static unsigned serial = 0;
  char out[96];
  std::snprintf(out, sizeof out, "/tmp/suite-unix-%lu-%lu-%u.txt", GetCurrentProcessId(),
                GetTickCount(), ++serial);
  // The command sits inside double quotes, so it must hold none itself; callers quote paths with
  // single quotes. The semicolon lets mv run after a failed command too, so its error text still
  // comes back.
  std::string cmd = "Z:\\bin\\sh -c \"" + commandLine + " >" + out + ".part 2>&1; mv " + out +
                    ".part " + out + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return "";
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::string winOut = std::string("Z:") + out;
  for (char& c : winOut) {
    if (c == '/') c = '\\';
  }
  HANDLE r = INVALID_HANDLE_VALUE;
  // Unsigned subtraction keeps the 60-second limit right when the tick count wraps.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(20)) {
    r = CreateFileA(winOut.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (r != INVALID_HANDLE_VALUE) break;
  }
  std::string result;
  if (r == INVALID_HANDLE_VALUE) return result;
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(r, buffer, sizeof buffer, &n, nullptr) && n > 0) result.append(buffer, n);
  CloseHandle(r);
  DeleteFileA(winOut.c_str());
  return result;
}

std::string FindPrintedPdf(const std::string& token, unsigned long waitMs) {
  DWORD start = GetTickCount();
  for (;;) {
    WIN32_FIND_DATAA fd;
    std::string pattern = std::string(PdfFolder()) + "*" + token + "*.pdf";
    HANDLE f = FindFirstFileA(pattern.c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
      FindClose(f);
      std::string path = std::string(PdfFolder()) + fd.cFileName;
      if (PdfComplete(path)) return path;
    }
    // Checked after the look, so even a wait of 0 looks once.
    if (GetTickCount() - start > waitMs) return "";
    Sleep(100);
  }
}

int PdfPageCount(const std::string& pdf) {
  std::string info = RunUnix("pdfinfo '" + UnixPath(pdf) + "'");
  std::size_t at = info.find("Pages:");
  if (at == std::string::npos) return -1;
  // Skips the 6 characters of "Pages:"; atoi passes over the blanks before the number.
  return std::atoi(info.c_str() + at + 6);
}

std::string PdfText(const std::string& pdf) {
  return RunUnix("pdftotext -layout '" + UnixPath(pdf) + "' -");
}

}  // namespace suite_test
