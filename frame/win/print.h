// Printing: the printer named in WIN.INI, the print monitor dialog with its Cancel button, the
// abort procedure that keeps the program alive while the driver spools, and the frame of a print
// job. Each program lays out its own pages in a page writer.
//
// A program's resource script includes "print_dialog.rc" (the monitor template "Print").
#pragma once
#include <windows.h>

#include "frame.h"
#include "printer_device.h"

namespace frame {

// A printer device context and the metrics of its default font.
struct Printer {
  HDC dc = nullptr;
  frame::PrinterMetrics metrics;
};

// The printer of WIN.INI "windows"/"device"; false (and no context) when none is set up or its
// context cannot be made. The caller deletes out->dc.
bool GetPrinterDC(Printer* out);
// Whether a printer is set up (its context is made and deleted at once): for enabling Print.
bool PrinterExists();

// PrinterExists asked when first needed (a menu opened, Print chosen) rather than at start-up:
// making a printer context loads the spooler and the printer driver, most of a program's start.
// Forget() when WIN.INI changes.
class PrinterCheck {
 public:
  bool Present() {
    if (!known_) present_ = PrinterExists();
    known_ = true;
    return present_;
  }
  void Forget() { known_ = false; }
  bool known() const { return known_; }

 private:
  bool known_ = false;
  bool present_ = false;
};

// The job a page writer draws into. Lines are numbered from 0 at the top of the page; text is
// drawn at the left margin and never cut or wrapped.
class PrintJob {
 public:
  HDC dc() const { return dc_; }
  const frame::PrinterMetrics& metrics() const { return metrics_; }
  // Draws one line of the current page, starting the page when it is the first line drawn.
  // False after an error.
  bool DrawLine(int line, const char* text, int length);
  // NEWFRAME: ends the current page. A page on which nothing was drawn is not emitted, so a
  // writer's closing NEWFRAME after its last page adds no blank page. False on an error.
  bool NewFrame();
  // Lines of the given number of characters would run off the page in the printer's default
  // font: a fixed-pitch font small enough for them is taken instead (never larger than the
  // default), and the metrics follow it. Call before the first line is drawn.
  void FitColumns(int columns);
  // Cancel was pressed in the monitor: the writer stops.
  bool Aborted() const;
  bool Failed() const { return failed_; }
  // The writer could not produce a page (its data did not read): the job fails.
  void Fail() { failed_ = true; }
  int PagesEmitted() const { return pages_; }

 private:
  friend int RunPrintJob(const struct PrintJobOptions& options);
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;  // the font of FitColumns, selected again on every page
  frame::PrinterMetrics metrics_;
  bool pageOpen_ = false;
  bool failed_ = false;
  int pages_ = 0;
};

using PageWriter = void (*)(PrintJob& job, void* user);

struct PrintJobOptions {
  HWND owner = nullptr;
  const char* fileName = "";  // a path; the monitor and the document name show its name part
  PageWriter writer = nullptr;
  void* user = nullptr;
  // Shows "Could not print: <name>" after an error or a cancel. Null: a message box with the
  // program's caption and the exclamation icon.
  void (*reportFailure)(HWND owner, const char* text) = nullptr;
  // The document's name for the spooler when the program names it otherwise than
  // "<program title> - <name>" (Global User Setup names it after its class).
  const char* documentName = nullptr;
};

// Outcomes of RunPrintJob.
enum PrintOutcome { kPrintNoPrinter = 0, kPrintDone = 1, kPrintFailed = 2, kPrintCancelled = 3 };

// The frame of a job: gets the printer (nothing happens without one), disables the owner, shows
// the monitor, starts the document "<program title> - <name>", lets the writer draw its pages,
// ends the document unless it failed or was cancelled (a failed or cancelled document is
// aborted, so the spooler gets no partial output), and reports a failure or a cancel.
//
// Test hook: with SUITE_PRINT_HOLD=N in the environment the job waits after its N-th page until
// Cancel is pressed, so a test can cancel a job in the middle without racing it.
int RunPrintJob(const PrintJobOptions& options);

// The monitor dialog of the job that runs now (null when none).
HWND PrintMonitor();

// The monitor dialog and the abort procedure (declared in the namespace: <wingdi.h> has a type
// of the abort procedure's name).
FRAME_PROC INT_PTR CALLBACK PRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
FRAME_PROC BOOL CALLBACK ABORTPROC(HDC dc, int code);

}  // namespace frame
