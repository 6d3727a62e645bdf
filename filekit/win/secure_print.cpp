// Secure print: the "Secure Print" dialog, the modeless "Printing..." dialog and the job that
// prints each file with its page headers, file by file, with cancel of the current file or of
// the remaining files.
#include "secure_print.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "byte_io.h"
#include "data_file.h"
#include "dialog_items.h"
#include "edit_file.h"
#include "file_ops.h"
#include "filekit_shell.h"
#include "filekit_texts.h"
#include "ksv.h"
#include "listing_view.h"
#include "print.h"
#include "print_layout.h"
#include "resource.h"

namespace filekit {

namespace {

struct Printer {
  HDC dc = nullptr;
  frame::PrinterDevice device;  // as WIN.INI names it, for the dialog's printer line
};

// The printer of the WIN.INI "device" entry (the frame finds it), or no device context.
Printer OpenPrinter() {
  Printer p;
  frame::Printer found;
  if (!frame::GetPrinterDC(&found)) return p;
  p.dc = found.dc;
  char value[80] = "";
  GetProfileStringA("windows", "device", "", value, sizeof value);
  frame::ParsePrinterDevice(value, &p.device);
  return p;
}

// Test hook shared with the frame's print jobs: SUITE_PRINT_HOLD=N holds the job after its N-th
// page until Cancel is pressed, so that a test can cancel in the middle without racing it.
int HoldAfterPage() {
  char value[16] = "";
  // An unset variable gives 0, which means no hold, since the page count is at least 1 when it is
  // compared.
  if (!GetEnvironmentVariableA("SUITE_PRINT_HOLD", value, sizeof value)) return 0;
  return std::atoi(value);
}

struct PrintState {
  Printer printer;
  HWND monitor = nullptr;
  bool skipFile = false;
  bool stopAll = false;
  int pages = 0;  // pages sent in this job
  int hold = 0;   // SUITE_PRINT_HOLD
};

// PrintAbortProc and PrintingProc find the running job here. It is set only while SecurePrintJob
// goes through its items and is null otherwise, so both test it first.
PrintState* g_job = nullptr;

BOOL CALLBACK PrintAbortProc(HDC, int) {
  MSG m;
  // Drains the queue without waiting. The Printing dialog is modeless, so IsDialogMessageA has to
  // see each message first for Tab, Enter and Esc to work in it; a message it handles must not be
  // dispatched again.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (g_job && g_job->monitor && IsDialogMessageA(g_job->monitor, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return TRUE;  // printing always goes on; a cancel is noticed line by line
}

INT_PTR CALLBACK PrintingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, IDC_CURRENT_FILE, IDC_REMAINING_FILES, IDC_CURRENT_FILE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL && g_job) {
        if (IsDlgButtonChecked(dialog, IDC_REMAINING_FILES) == BST_CHECKED)
          g_job->stopAll = true;
        else
          g_job->skipFile = true;
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// Messages waiting for the Printing dialog (its Cancel) between lines.
void Pump() { PrintAbortProc(nullptr, 0); }

struct HeaderFacts {
  std::string user;
  std::string project;
};

// Both facts stay empty when the session query fails, and the user alone when only the user lookup
// fails; the job goes on in either case.
HeaderFacts ReadHeaderFacts() {
  HeaderFacts f;
  std::uint8_t session[25] = {};
  if (KSV_STATUS(KsvQuery(KSVQ_GET_SESSION, 0, session)) == KSV_OK) {
    f.project = ksvlayout::GetText(session, 17);
    std::uint8_t names[85] = {};
    KsvQuery(KSVQ_GET_CUSTOM_NAMES, 0, names);
    std::uint8_t user[36] = {};
    if (KSV_STATUS(KsvGetUser(session[17], user)) == KSV_OK) f.user = ksvlayout::GetText(user, 32);
  }
  return f;
}

// The widest of the printable characters a text file holds (0x20 to 0x7E) in the DC's font;
// the font's own maximum counts glyphs a text never uses.
int WidestCharacter(HDC dc, int fallback) {
  INT widths[0x7F - 0x20] = {};
  if (!GetCharWidth32A(dc, 0x20, 0x7E, widths)) return fallback;
  int widest = 0;
  for (INT w : widths) widest = std::max(widest, int(w));
  return widest > 0 ? widest : fallback;
}

struct Geometry {
  int chars = 80;
  int lineHeight = 1;
  int linesPerPage = 60;
  int headerWidth = 80;
  int left = 0;
};

std::vector<std::string> FilesOf(const std::string& item) {
  std::vector<std::string> out;
  if (item.find_first_of("*?") == std::string::npos) {
    out.push_back(item);
    return out;
  }
  std::size_t cut = item.find_last_of("\\/:");
  std::string prefix = cut == std::string::npos ? std::string() : item.substr(0, cut + 1);
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(item.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (d.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
      continue;
    if (!MatchesLongName(item.substr(prefix.size()), d.cFileName)) continue;
    std::string path = prefix + d.cFileName;
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  return out;
}

std::string NameOf(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The caller's rights say whether it may read the file: the kernel's label decides, also where
// the file system would let any program read it.
bool MayRead(const std::string& path) {
  std::uint8_t block[8] = {};
  if (KSV_STATUS(KsvFileQuery(path.c_str(), block)) != KSV_OK) return false;
  std::uint32_t rights = ksvlayout::Get32(block);
  return !(rights & kRightsNone) && (rights & kRightsRead);
}

// Chooses the message after a failed read. It is not the plain opposite of MayRead: when the query
// itself fails both return false, and PrintFile then reports the file as not found.
bool NoAccess(const std::string& path) {
  std::uint8_t block[8] = {};
  if (KSV_STATUS(KsvFileQuery(path.c_str(), block)) != KSV_OK) return false;
  std::uint32_t rights = ksvlayout::Get32(block);
  return (rights & kRightsNone) || !(rights & kRightsRead);
}

void SetPageLine(HWND monitor, int page, const std::string& name) {
  char text[300];
  if (page == 1)
    std::snprintf(text, sizeof text, Text(kTxtPrintingFirst), name.c_str());
  else
    std::snprintf(text, sizeof text, Text(kTxtPrintingPage), page, name.c_str());
  SetDlgItemTextA(monitor, IDC_PAGE_LINE, text);
}

// Prints one file; false when the job must stop (a printer error).
bool PrintFile(PrintState& job, const std::string& path, const Geometry& g, HFONT bold,
               const HeaderFacts& facts) {
  HDC dc = job.printer.dc;
  std::string name = NameOf(path);
  SetPageLine(job.monitor, 1, name);
  // Only a disk file the caller may read is opened (never a device), and none too large.
  std::string text;
  frame::ReadResult r = frame::ReadResult::kCannotOpen;
  if (ksvfile::KindOf(path.c_str()) == ksvfile::FileKind::kDisk && MayRead(path))
    r = frame::ReadDataFile(path.c_str(), &text);
  if (r == frame::ReadResult::kTooLarge) {
    ShowText(job.monitor, Formatted(kTxtTooLarge, path), MB_OK | MB_ICONINFORMATION);
    return true;
  }
  if (r != frame::ReadResult::kRead) {
    std::uint16_t id = NoAccess(path) ? kTxtAccessDenied : kTxtFileNotFound;
    ShowText(job.monitor, Formatted(id, path), MB_OK | MB_ICONINFORMATION);
    return true;
  }
  std::vector<std::uint8_t> data(text.begin(), text.end());
  text.clear();

  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = name.c_str();
  if (StartDocA(dc, &doc) <= 0) return false;
  PageReader reader(data.data(), data.size(), g.chars, g.linesPerPage);
  std::vector<PageReader::Line> lines;
  int page = 1;
  bool error = false;
  HFONT body = HFONT(GetCurrentObject(dc, OBJ_FONT));
  while (!job.skipFile && !job.stopAll && reader.NextPage(lines)) {
    if (StartPage(dc) <= 0) {
      error = true;
      break;
    }
    HGDIOBJ old = SelectObject(dc, bold);
    std::vector<std::string> header =
        PageHeader(name, page, facts.user, facts.project, g.headerWidth);
    for (int i = 0; i < 3; ++i)
      TextOutA(dc, g.left, (i + 1) * g.lineHeight, header[std::size_t(i)].c_str(),
               int(header[std::size_t(i)].size()));
    SelectObject(dc, old);
    SelectObject(dc, body);
    for (const PageReader::Line& l : lines) {
      TextOutA(dc, g.left, l.position * g.lineHeight, l.text.c_str(), int(l.text.size()));
      Pump();
      if (job.skipFile || job.stopAll) break;
    }
    if (EndPage(dc) < 0) {
      error = true;
      break;
    }
    Pump();
    bool last = reader.AtEnd();
    if (!last) SetPageLine(job.monitor, ++page, name);
    if (++job.pages == job.hold) {
      while (!job.skipFile && !job.stopAll && IsWindow(job.monitor)) {
        WaitMessage();
        Pump();
      }
    }
    if (last) break;
  }
  if (error) {
    AbortDoc(dc);
    return false;
  }
  EndDoc(dc);
  return true;
}

void SecurePrintJob(HWND owner, PrintState& job, const std::string& text) {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HDC dc = job.printer.dc;
  HeaderFacts facts = ReadHeaderFacts();
  // The printer's current font is made a fixed-pitch one: the line width counts the widest
  // character, which for a proportional default font leaves room for only a few characters.
  HFONT fixed =
      CreateFontA(-MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                  FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  FIXED_PITCH | FF_MODERN, "Courier New");
  HGDIOBJ oldFont = fixed ? SelectObject(dc, fixed) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  Geometry g;
  int widest = WidestCharacter(dc, tm.tmMaxCharWidth);
  g.chars = widest > 0 ? GetDeviceCaps(dc, HORZRES) / widest : 80;
  g.lineHeight = tm.tmHeight + tm.tmExternalLeading;
  if (g.lineHeight <= 0) g.lineHeight = 1;
  g.linesPerPage = GetDeviceCaps(dc, VERTRES) / g.lineHeight;
  LOGFONTA lf{};
  char face[LF_FACESIZE] = "";
  GetTextFaceA(dc, sizeof face, face);
  lf.lfHeight = tm.tmHeight;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = tm.tmItalic;
  lf.lfUnderline = tm.tmUnderlined;
  lf.lfStrikeOut = tm.tmStruckOut;
  lf.lfCharSet = tm.tmCharSet;
  lf.lfPitchAndFamily = tm.tmPitchAndFamily;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
  HFONT bold = CreateFontIndirectA(&lf);
  {
    HGDIOBJ before = SelectObject(dc, bold);
    TEXTMETRICA btm{};
    GetTextMetricsA(dc, &btm);
    int widestBold = WidestCharacter(dc, btm.tmMaxCharWidth);
    SelectObject(dc, before);
    g.headerWidth = HeaderWidth(GetDeviceCaps(dc, PHYSICALWIDTH),
                                GetDeviceCaps(dc, PHYSICALOFFSETX), widestBold);
  }
  std::vector<std::string> items = SplitItems(text, false);
  if (!items.empty()) {
    EnableWindow(owner, FALSE);
    g_job = &job;
    job.monitor = CreateDialogParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_PRINTING), owner,
                                     PrintingProc, 0);
    SetAbortProc(dc, PrintAbortProc);
    for (const std::string& raw : items) {
      if (job.stopAll) break;
      std::string item = raw.substr(0, 66);
      for (const std::string& file : FilesOf(item)) {
        if (job.stopAll) break;
        if (!PrintFile(job, file, g, bold, facts)) job.stopAll = true;
        job.skipFile = false;
      }
    }
    EnableWindow(owner, TRUE);
    if (job.monitor) DestroyWindow(job.monitor);
    job.monitor = nullptr;
    g_job = nullptr;
  }
  if (oldFont) SelectObject(dc, oldFont);
  if (fixed) DeleteObject(fixed);
  DeleteObject(bold);
  SetCursor(old);
}

struct PrintDialog {
  Printer printer;
  std::string text;  // the list of 101 as OK found it
};

INT_PTR CALLBACK SecurePrintProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = frame::DialogState<PrintDialog>(dialog, message, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogHelp(dialog);
      state->printer = OpenPrinter();
      char text[300];
      std::snprintf(text, sizeof text, Text(kTxtCurrentPrinter),
                    state->printer.dc ? state->printer.device.device.c_str() : "(none)",
                    state->printer.dc ? state->printer.device.port.c_str() : "(none)");
      SetDlgItemTextA(dialog, IDC_PRINTER, text);
      std::snprintf(text, sizeof text, Text(kTxtCurrentDirectory), A().directory);
      SetDlgItemTextA(dialog, IDC_PRINT_DIR, text);
      SendDlgItemMessageA(dialog, IDC_PRINT_LIST, EM_LIMITTEXT, 255, 0);
      SetDlgItemTextA(dialog, IDC_PRINT_LIST,
                      JoinSelected(SelectedEntries()).substr(0, 255).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          if (LOWORD(wParam) == IDOK && state) {
            char text[256] = "";
            GetDlgItemTextA(dialog, IDC_PRINT_LIST, text, sizeof text);
            state->text = text;
          }
          KsvEndService(KSV_END_CONFIG);
          KsvEndService(KSV_END_LABELS);
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        case IDC_HELP_BUTTON:
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      break;
    case frame::kHelpRequest:
      return DialogHelp(dialog, wParam, lParam, IDM_SECURE_PRINT);
  }
  return FALSE;
}

}  // namespace

// Runs the dialog first and prints after it has closed. The checks go from the list to the kernel
// to the printer, and the first that fails gives the message. Cancel also passes the DeleteDC at
// the end, because the dialog opens the device context before the user decides.
void RunSecurePrint(HWND owner) {
  PrintDialog state;
  INT_PTR r = DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_SECURE_PRINT), owner,
                              SecurePrintProc, reinterpret_cast<LPARAM>(&state));
  if (r == IDOK) {
    std::string text = state.text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.empty()) {
      ShowText(owner, Text(kTxtPrintListEmpty), MB_OK | MB_ICONEXCLAMATION);
    } else if (!KsvPresent()) {
      KernelMessage(owner, MSG_NO_KERNEL);
    } else if (!state.printer.dc) {
      ShowText(owner, Text(kTxtNoPrinter), MB_OK | MB_ICONEXCLAMATION);
    } else {
      PrintState job;
      job.printer = state.printer;
      job.hold = HoldAfterPage();
      SecurePrintJob(owner, job, text);
    }
  }
  if (state.printer.dc) DeleteDC(state.printer.dc);
}

}  // namespace filekit
