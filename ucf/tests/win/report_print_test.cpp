// Printing a configuration report to the prefix's PDF printer and reading the PDF back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "frame.h"
#include "print.h"
#include "printed_pdf.h"
#include "report_pages.h"
#include "report_print.h"
#include "ucf_files.h"

namespace {

using suite_test::FindPrintedPdf;
using suite_test::PdfPageCount;
using suite_test::PdfText;

// Binary mode keeps the \r\n and \f bytes exactly as the test spells them, since the page breaks
// depend on them. GetTempPathA ends its result with a backslash, so the name is appended directly.
// An empty return means that the file could not be opened.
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
  // The frame state is shared by the whole program. The class name has to stay UCF, because the
  // first test expects it in front of the report's token in the PDF's path.
  void SetUp() override {
    frame::G().instance = GetModuleHandleA(nullptr);
    lstrcpyA(frame::G().caption, "Global User Setup");
    lstrcpyA(frame::G().className, "UCF");
  }
};

TEST_F(ReportPrinting, FormFeedsMakePagesAndTheJobIsNamedAfterTheClass) {
  // The token is part of the report's file name and is also what the PDF is searched by, so the
  // file name has to reach the print job.
  const std::string token = suite_test::JobToken("ucfrep", "x");
  // One form feed makes two pages. The words behind it on the same line are dropped, so the second
  // page begins with the CONFIG-ID line.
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

// Runs of blanks as one blank, without leading and trailing ones: how a line compares with the
// PDF's text, whose spacing the extraction redoes.
std::string Squeezed(const std::string& text) {
  // For "  a \t b\r" the leading blanks are skipped because out is still empty, the run in the
  // middle adds a single blank, and the one left by \r is popped, which gives "a b". A form feed
  // does not count as a blank, so callers can still recognise its line by the first character.
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The cut falls after the last separator, so "C:\t\x.exe" gives "C:\t\" plus the name. Without a
// separator npos + 1 wraps to 0 and the bare name is returned.
std::string BesideTheProgram(const char* name) {
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string dir(exe, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

TEST_F(ReportPrinting, ARealReportPrintsEveryLineWholeOnPagesOfThePrintersLines) {
  const std::string token = suite_test::JobToken("ucfbig", "x");
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  const std::string report = std::string(dir) + token + ".prn";
  // The report of the shipped default configuration: hundreds of lines, the widest near 100.
  ASSERT_TRUE(ucf::WriteReport(BesideTheProgram("Bulwark.Dft"), "C:\\SITE\\DEFAULT.CFG", report));
  std::string text;
  {
    // Read in binary, so that ReportPages sees the same form feeds and line ends as the printing
    // code.
    FILE* f = std::fopen(report.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
  }
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::string s = Squeezed(line);
      // Blank lines leave nothing to look for, and form-feed lines are not drawn, so neither may
      // be expected in the PDF.
      if (!s.empty() && s[0] != '\f') lines.push_back(s);
    }
  }
  // This and the width check below keep the test from passing on a report too small to need
  // several pages or any fitting.
  ASSERT_GT(lines.size(), 200u) << "a real report";
  const size_t widest = ucf::WidestLine(ucf::ReportPages(text));
  ASSERT_GT(widest, 80u) << "with long lines";
  frame::Printer printer;
  // The device context is wanted only for its metrics, which stay in the struct after the context
  // is deleted. Having fewer columns than the widest line proves that the report does not fit the
  // page as it stands.
  ASSERT_TRUE(frame::GetPrinterDC(&printer));
  DeleteDC(printer.dc);
  ASSERT_LT(printer.metrics.columns, static_cast<int>(widest)) << "lines wider than the page";

  EXPECT_EQ(frame::kPrintDone, ucf::PrintReportFile(nullptr, report, "DEFAULT.CFG"));
  std::string pdf = FindPrintedPdf(token, 60000);
  ASSERT_NE("", pdf) << "no PDF for " << token;
  const int pages = PdfPageCount(pdf);
  EXPECT_GT(pages, 1) << "pages end at the printer's lines";
  std::string printed;
  {
    // Each PDF line keeps its own line end, so a report line that was wrapped onto two lines is
    // not found below and counts as missing.
    std::istringstream in(PdfText(pdf));
    std::string line;
    while (std::getline(in, line)) printed += Squeezed(line) + "\n";
  }
  size_t missing = 0;
  for (const std::string& line : lines) {
    // The count rises for each line not found, but only the first five are printed: seven missing
    // lines give five messages here and a total of 7 below.
    if (printed.find(line) == std::string::npos && ++missing <= 5)
      ADD_FAILURE() << "not printed whole: \"" << line << "\"";
  }
  EXPECT_EQ(missing, 0u) << "of " << lines.size() << " lines on " << pages << " pages";
  DeleteFileA(pdf.c_str());
  DeleteFileA(report.c_str());
}

TEST_F(ReportPrinting, AReportThatCannotBeReadPrintsNothing) {
  // The first path cannot be opened at all. NUL can be opened, so a successful open alone must not
  // be taken for a readable report.
  EXPECT_EQ(frame::kPrintFailed, ucf::PrintReportFile(nullptr, "C:\\no\\such\\report.txt", "X"));
  // A device is not a report.
  EXPECT_EQ(frame::kPrintFailed, ucf::PrintReportFile(nullptr, "NUL", "X"));
}

}  // namespace
