// The frame's printing support against the real printer of the Wine prefix: the CUPS PDF queue.
// Each job carries a document name unique to the test, and the PDF cups-pdf writes for it is
// found by that name and read back with pdftotext.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame.h"
#include "print.h"
#include "printed_pdf.h"

namespace {

using suite_test::FindPrintedPdf;
using suite_test::PdfPageCount;
using suite_test::PdfText;

// The output folder outlives the run and Wine gives the same process ids again in the next run,
// so the token holds the start time as well: a PDF left by an earlier run never matches.
std::string Token(const char* what) { return suite_test::JobToken("ptest", what); }

struct Writer {
  int pages = 0;
  int cancelAfter = 0;  // posts Cancel to the monitor after this page
  int pagesWritten = 0;
};

void WritePages(frame::PrintJob& job, void* user) {
  Writer* w = static_cast<Writer*>(user);
  for (int p = 1; p <= w->pages && !job.Aborted(); ++p) {
    char line[80];
    int n = std::snprintf(line, sizeof line, "Page %d heading", p);
    job.DrawLine(0, line, n);
    n = std::snprintf(line, sizeof line, "row of page %d", p);
    job.DrawLine(2, line, n);
    if (p == w->cancelAfter && frame::PrintMonitor()) {
      PostMessageA(frame::PrintMonitor(), WM_COMMAND, IDCANCEL, 0);
    }
    if (!job.NewFrame()) return;
    ++w->pagesWritten;
  }
  job.NewFrame();  // the closing page-end adds no blank page
}

std::string g_reported;
void Report(HWND, const char* text) { g_reported = text; }

class Printing : public ::testing::Test {
 protected:
  HWND owner = nullptr;
  void SetUp() override {
    frame::G().instance = GetModuleHandleA(nullptr);
    lstrcpyA(frame::G().caption, "Frame Test");
    owner = CreateWindowExA(0, "static", "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    g_reported.clear();
  }
  void TearDown() override { DestroyWindow(owner); }
  int Print(const std::string& name, Writer* w) {
    frame::PrintJobOptions o;
    o.owner = owner;
    o.fileName = name.c_str();
    o.writer = WritePages;
    o.user = w;
    o.reportFailure = Report;
    return frame::RunPrintJob(o);
  }
};

TEST_F(Printing, ThePdfPrinterIsFoundWithItsMetrics) {
  frame::Printer printer;
  ASSERT_TRUE(frame::GetPrinterDC(&printer)) << "no printer: is cupsd running (scripts/setup)?";
  EXPECT_GT(printer.metrics.lineHeight, 0);
  EXPECT_GT(printer.metrics.columns, 40);
  EXPECT_GT(printer.metrics.linesPerPage, 20);
  DeleteDC(printer.dc);
  EXPECT_TRUE(frame::PrinterExists());
}

TEST_F(Printing, AJobLeavesAPdfWithItsPages) {
  const std::string token = Token("done");
  Writer w;
  w.pages = 3;
  EXPECT_EQ(frame::kPrintDone, Print("C:\\some dir\\" + token + ".cdf", &w));
  EXPECT_EQ("", g_reported);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(nullptr, frame::PrintMonitor());
  std::string pdf = FindPrintedPdf(token, 60000);
  ASSERT_NE("", pdf) << "no PDF for " << token;
  // The document name is the program title, " - " and the file's name.
  EXPECT_NE(std::string::npos, pdf.find("Frame_Test_-_" + token)) << pdf;
  EXPECT_EQ(3, PdfPageCount(pdf));
  std::string text = PdfText(pdf);
  EXPECT_NE(std::string::npos, text.find("Page 1 heading")) << text;
  EXPECT_NE(std::string::npos, text.find("row of page 3")) << text;
  DeleteFileA(pdf.c_str());
}

TEST_F(Printing, CancelStopsTheJobAndLeavesNoOutput) {
  const std::string cancelled = Token("cancel");
  Writer w;
  w.pages = 5;
  w.cancelAfter = 2;
  EXPECT_EQ(frame::kPrintCancelled, Print(cancelled + ".cdf", &w));
  EXPECT_EQ("Could not print: " + cancelled + ".cdf", g_reported);
  EXPECT_EQ(2, w.pagesWritten);  // stopped after the page in progress
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(nullptr, frame::PrintMonitor());
  // A later job on the same queue comes out; the cancelled one never does.
  const std::string later = Token("after");
  Writer w2;
  w2.pages = 1;
  EXPECT_EQ(frame::kPrintDone, Print(later + ".cdf", &w2));
  std::string pdf = FindPrintedPdf(later, 60000);
  ASSERT_NE("", pdf);
  const std::string leaked = FindPrintedPdf(cancelled, 0);
  EXPECT_EQ("", leaked);
  if (!leaked.empty()) DeleteFileA(leaked.c_str());
  DeleteFileA(pdf.c_str());
}

}  // namespace
