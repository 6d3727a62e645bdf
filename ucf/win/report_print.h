// Printing a configuration report: the report text file through the frame's print job, its
// widest line fitted to the page and its pages ended at the printer's lines and at form feeds.
#pragma once

#include <windows.h>

#include <string>

namespace ucf {

// Prints the text file; the monitor shows `shownName`, the spooler gets the document
// "UCF - <name of the text file>". Returns the frame's outcome (kPrintDone, ...); a report that
// cannot be read prints nothing (kPrintFailed, no message).
int PrintReportFile(HWND owner, const std::string& textFile, const std::string& shownName);

}  // namespace ucf
