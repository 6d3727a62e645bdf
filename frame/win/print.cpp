// Printing support: WIN.INI printer, print monitor, abort procedure, job frame.
#include "print.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "path_utils.h"
#include "print_ids.h"

namespace frame {

namespace {

// Abort state of the job that runs now.
struct AbortState {
  bool aborted = false;
  HWND monitor = nullptr;
  HWND owner = nullptr;
};
AbortState g_abort;

}  // namespace

bool GetPrinterDC(Printer* out) {
  char value[65] = {};
  GetProfileStringA("windows", "device", "", value, sizeof value);
  frame::PrinterDevice device;
  if (!frame::ParsePrinterDevice(value, &device)) return false;
  HDC dc = CreateDCA(device.driver.c_str(), device.device.c_str(), device.port.c_str(), nullptr);
  if (!dc) return false;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  out->dc = dc;
  out->metrics =
      frame::ComputePrinterMetrics(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
                                   tm.tmHeight, tm.tmExternalLeading, tm.tmAveCharWidth);
  return true;
}

bool PrinterExists() {
  Printer printer;
  if (!GetPrinterDC(&printer)) return false;
  DeleteDC(printer.dc);
  return true;
}

HWND PrintMonitor() { return g_abort.monitor; }

void PrintJob::FitColumns(int columns) {
  if (columns <= 0 || columns <= metrics_.columns) return;
  const int horzRes = GetDeviceCaps(dc_, HORZRES);
  LOGFONTA lf{};
  lf.lfWidth = horzRes / columns;
  lf.lfHeight = -(lf.lfWidth * 5 / 3);
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpyA(lf.lfFaceName, "Courier New");
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return;
  HGDIOBJ old = SelectObject(dc_, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc_, &tm);
  if (tm.tmAveCharWidth <= 0 || tm.tmAveCharWidth * columns > horzRes) {
    // The font mapper gave something wider: keep the default font.
    SelectObject(dc_, old);
    DeleteObject(font);
    return;
  }
  if (font_) DeleteObject(font_);
  font_ = font;
  metrics_ = frame::ComputePrinterMetrics(horzRes, GetDeviceCaps(dc_, VERTRES), tm.tmHeight,
                                          tm.tmExternalLeading, tm.tmAveCharWidth);
}

bool PrintJob::DrawLine(int line, const char* text, int length) {
  if (failed_) return false;
  if (!pageOpen_) {
    if (StartPage(dc_) <= 0) {
      failed_ = true;
      return false;
    }
    pageOpen_ = true;
    if (font_) SelectObject(dc_, font_);  // a new page may start with the DC's defaults
  }
  TextOutA(dc_, 0, line * metrics_.lineHeight, text, length);
  return true;
}

bool PrintJob::NewFrame() {
  if (failed_) return false;
  if (pageOpen_) {
    pageOpen_ = false;
    if (EndPage(dc_) < 0) {
      failed_ = true;
      return false;
    }
    ++pages_;
    // The driver lets the program run while it spools a page: the abort procedure takes the
    // messages that wait (the monitor's Cancel among them).
    ABORTPROC(dc_, 0);
    // Test hook: hold the job here until Cancel.
    static const int hold = [] {
      const char* v = std::getenv("SUITE_PRINT_HOLD");
      return v ? std::atoi(v) : 0;
    }();
    if (hold > 0 && pages_ == hold) {
      while (!g_abort.aborted) {
        WaitMessage();
        ABORTPROC(dc_, 0);
      }
    }
  }
  return true;
}

bool PrintJob::Aborted() const { return g_abort.aborted; }

int RunPrintJob(const PrintJobOptions& options) {
  Printer printer;
  if (!GetPrinterDC(&printer)) return kPrintNoPrinter;
  const std::string name = frame::NameOfPath(options.fileName ? options.fileName : "");

  HWND owner = options.owner;
  if (owner) EnableWindow(owner, FALSE);
  g_abort = AbortState{};
  g_abort.owner = owner;
  CreateDialogParamA(G().instance, "Print", owner, PRINTDLGPROC,
                     reinterpret_cast<LPARAM>(name.c_str()));

  PrintJob job;
  job.dc_ = printer.dc;
  job.metrics_ = printer.metrics;

  SetAbortProc(printer.dc, frame::ABORTPROC);
  std::string docName = options.documentName ? std::string(options.documentName)
                                             : std::string(G().caption) + " - " + name;
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = docName.c_str();
  bool error = StartDocA(printer.dc, &doc) <= 0;
  if (!error) {
    if (options.writer) options.writer(job, options.user);
    error = job.Failed();
  }
  const bool cancelled = g_abort.aborted;
  if (!error && !cancelled) {
    if (EndDoc(printer.dc) <= 0) error = true;
  } else {
    // A failed or cancelled document never reaches the spooler half-written.
    AbortDoc(printer.dc);
  }
  if (!cancelled) {
    if (owner) EnableWindow(owner, TRUE);
    if (g_abort.monitor) DestroyWindow(g_abort.monitor);
    g_abort.monitor = nullptr;
  }
  int outcome = kPrintDone;
  if (error || cancelled) {
    outcome = cancelled ? kPrintCancelled : kPrintFailed;
    std::string text = "Could not print: " + name;
    if (options.reportFailure) {
      options.reportFailure(owner, text.c_str());
    } else {
      MessageBoxTitled(owner, text.c_str(), MB_ICONEXCLAMATION);
    }
  }
  DeleteDC(printer.dc);
  if (job.font_) DeleteObject(job.font_);
  g_abort.owner = nullptr;
  return outcome;
}

// The monitor: on opening it greys Close in its system menu and is remembered as the job's
// monitor; any command (Cancel) sets the abort flag, enables the owner again and ends it.
INT_PTR CALLBACK PRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, IDC_PRINT_FILE, reinterpret_cast<const char*>(lParam));
      EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      g_abort.monitor = dialog;
      return TRUE;
    case WM_COMMAND:
      g_abort.aborted = true;
      if (g_abort.owner) EnableWindow(g_abort.owner, TRUE);
      DestroyWindow(dialog);
      g_abort.monitor = nullptr;
      return TRUE;
  }
  (void)wParam;
  return FALSE;
}

// Takes the messages that wait (for the monitor as dialog messages) while the job is not
// cancelled; true (go on) while the abort flag is clear.
BOOL CALLBACK ABORTPROC(HDC dc, int code) {
  (void)dc;
  (void)code;
  MSG msg;
  while (!g_abort.aborted && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {  // left for the program's own loop
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (!g_abort.monitor || !IsDialogMessageA(g_abort.monitor, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return !g_abort.aborted;
}

}  // namespace frame
