#include "report_print.h"

#include <vector>

#include "frame.h"
#include "print.h"
#include "report_pages.h"

namespace ucf {

namespace {

constexpr DWORD kReportMax = 16 * 1024 * 1024;

// The whole report: a disk file of bounded size, read in binary.
bool ReadReport(const std::string& path, std::string& text) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileType(f) == FILE_TYPE_DISK && GetFileSizeEx(f, &size) &&
            size.QuadPart <= static_cast<LONGLONG>(kReportMax);
  if (ok) {
    text.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    ok = text.empty() || (ReadFile(f, &text[0], static_cast<DWORD>(text.size()), &got, nullptr) &&
                          got == text.size());
  }
  CloseHandle(f);
  return ok;
}

void WritePages(frame::PrintJob& job, void* user) {
  const auto& pages = *static_cast<const std::vector<ReportPage>*>(user);
  for (const ReportPage& page : pages) {
    for (size_t i = 0; i < page.size(); ++i) {
      if (job.Aborted()) return;
      if (!job.DrawLine(static_cast<int>(i), page[i].c_str(), static_cast<int>(page[i].size())))
        return;
    }
    if (!job.NewFrame() || job.Aborted()) return;
  }
}

std::string g_failure;

void ReportFailure(HWND owner, const char*) {
  MessageBoxA(owner, g_failure.c_str(), frame::G().caption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

int PrintReportFile(HWND owner, const std::string& textFile, const std::string& shownName) {
  std::string text;
  if (!ReadReport(textFile, text)) return frame::kPrintFailed;
  std::vector<ReportPage> pages = ReportPages(text);
  size_t slash = textFile.find_last_of("\\/:");
  const std::string textName = slash == std::string::npos ? textFile : textFile.substr(slash + 1);
  std::string document = std::string(frame::G().className) + " - " + textName;
  g_failure = "Could not print: " + textName;
  frame::PrintJobOptions o;
  o.owner = owner;
  o.fileName = shownName.c_str();
  o.writer = WritePages;
  o.user = &pages;
  o.documentName = document.c_str();
  o.reportFailure = ReportFailure;
  return frame::RunPrintJob(o);
}

}  // namespace ucf
