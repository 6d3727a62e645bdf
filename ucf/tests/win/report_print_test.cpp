// Printing a configuration report to the prefix's PDF printer and reading the PDF back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "frame.h"
#include "print.h"
#include "printed_pdf.h"
#include "report_print.h"

namespace {

using suite_test::FindPrintedPdf;
using suite_test::PdfPageCount;
using suite_test::PdfText;

std::string TempReport(const std::string& name, const std::string& text) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  std::string path = std::string(dir) + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::string();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

class ReportPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    frame::G().instance = GetModuleHandleA(nullptr);
    lstrcpyA(frame::G().caption, "Global User Setup");
    lstrcpyA(frame::G().className, "UCF");
  }
};

TEST_F(ReportPrinting, FormFeedsMakePagesAndTheJobIsNamedAfterTheClass) {
  const std::string token = "ucfrep" + std::to_string(GetCurrentProcessId());
  std::string report =
      "Configuration report first line\r\n\r\nsecond page follows\r\n"
      "\fpage two\r\nCONFIG-ID DEMO\r\n";
  std::string path = TempReport(token + ".txt", report);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(frame::kPrintDone, ucf::PrintReportFile(nullptr, path, "REPORT.CFG"));
  std::string pdf = FindPrintedPdf(token, 60000);
  ASSERT_NE("", pdf) << "no PDF for " << token;
  EXPECT_NE(std::string::npos, pdf.find("UCF_-_" + token)) << pdf;
  EXPECT_EQ(2, PdfPageCount(pdf));
  std::string text = PdfText(pdf);
  EXPECT_NE(std::string::npos, text.find("Configuration report first line")) << text;
  EXPECT_NE(std::string::npos, text.find("CONFIG-ID DEMO")) << text;
  EXPECT_EQ(std::string::npos, text.find("page two")) << "the form-feed line is not drawn";
  DeleteFileA(pdf.c_str());
  DeleteFileA(path.c_str());
}

TEST_F(ReportPrinting, AReportThatCannotBeReadPrintsNothing) {
  EXPECT_EQ(frame::kPrintFailed, ucf::PrintReportFile(nullptr, "C:\\no\\such\\report.txt", "X"));
  // A device is not a report.
  EXPECT_EQ(frame::kPrintFailed, ucf::PrintReportFile(nullptr, "NUL", "X"));
}

}  // namespace
