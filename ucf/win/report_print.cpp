#include "report_print.h"

#include <vector>

#include "edit_file.h"
#include "frame.h"
#include "print.h"
#include "report_pages.h"

namespace ucf {

namespace {

constexpr size_t kReportMax = 16 * 1024 * 1024;

void WritePages(frame::PrintJob& job, void* user) {
  const std::string& text = *static_cast<const std::string*>(user);
  // The widest line fits the page (a smaller fixed-pitch font when it must), and pages end at the
  // printer's lines per page in that font as well as at the report's form feeds.
  job.FitColumns(static_cast<int>(WidestLine(ReportPages(text))));
  const std::vector<ReportPage> pages = ReportPages(text, job.metrics().linesPerPage);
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
  if (frame::ReadDataFile(textFile.c_str(), &text, kReportMax) != frame::ReadResult::kRead)
    return frame::kPrintFailed;
  size_t slash = textFile.find_last_of("\\/:");
  const std::string textName = slash == std::string::npos ? textFile : textFile.substr(slash + 1);
  std::string document = std::string(frame::G().className) + " - " + textName;
  g_failure = "Could not print: " + textName;
  frame::PrintJobOptions o;
  o.owner = owner;
  o.fileName = shownName.c_str();
  o.writer = WritePages;
  o.user = &text;
  o.documentName = document.c_str();
  o.reportFailure = ReportFailure;
  return frame::RunPrintJob(o);
}

}  // namespace ucf
