// Windows tests that print: the PDF that the prefix's printer (the CUPS PDF queue, see
// scripts/lib/cups.sh) writes for a job, found by a word of its document name, and read back with
// the Unix tools pdfinfo and pdftotext.
#pragma once
#include <string>

namespace suite_test {

// The PDF output folder as a Windows path ("Z:\var\spool\cups-pdf\suite\").
const char* PdfFolder();
// The finished PDF (its end marker written) of the job whose document name holds token, waiting
// up to waitMs; "" when none came. Give every job a token of its own (the test's process id, the
// time and a name): runs in parallel never take each other's files, and a later run, whose
// processes Wine numbers the same again, never takes a file an earlier one left.
std::string FindPrintedPdf(const std::string& token, unsigned long waitMs);
// Such a token: prefix, the process id, the time and what (letters only around the numbers, so
// that no token is the start of another).
std::string JobToken(const char* prefix, const char* what);
// The page count pdfinfo reads (-1 when it cannot read the file) and the text pdftotext -layout
// gives.
int PdfPageCount(const std::string& pdf);
std::string PdfText(const std::string& pdf);
// Runs a Unix shell command (Wine starts ELF programs) and gives what it wrote to its standard
// output and error.
std::string RunUnix(const std::string& commandLine);

}  // namespace suite_test
