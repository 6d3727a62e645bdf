// The Audit Manager's file commands: Open (with the active audit log), Convert Audit Log, Save As
// (CDF copy, DIF, text report) and Print.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser.h"
#include "convert_win.h"
#include "data_file.h"
#include "dialog_items.h"
#include "file_dialog.h"
#include "file_replace.h"
#include "frame.h"
#include "ksv.h"
#include "pkg.h"
#include "print.h"
#include "resource.h"
#include "view_report.h"
#include "view_row.h"
#include "view_texts.h"

namespace logview {

namespace {

const char* T(std::uint16_t id) { return ViewText(id); }

// ---- the file dialogs' own controls ----

struct DialogExtra {
  bool showViewActive = false;
  bool viewActive = false;
  bool fromFleet = false;
  std::vector<std::uint16_t> types;  // text ids of the offered types
  int type = 1;                      // 1-based choice
};

void InitExtra(HWND dialog, void* user) {
  DialogExtra* x = static_cast<DialogExtra*>(user);
  if (HWND box = GetDlgItem(dialog, IDC_VIEW_ACTIVE)) {
    ShowWindow(box, x->showViewActive ? SW_SHOW : SW_HIDE);
    EnableWindow(box, x->showViewActive);
  }
  if (GetDlgItem(dialog, IDC_SAVE_TYPE)) {
    for (std::uint16_t id : x->types) {
      SendDlgItemMessageA(dialog, IDC_SAVE_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(T(id)));
    }
    SendDlgItemMessageA(dialog, IDC_SAVE_TYPE, CB_SETCURSEL, 0, 0);
  }
}

int BeforeOk(HWND dialog, void* user) {
  DialogExtra* x = static_cast<DialogExtra*>(user);
  if (GetDlgItem(dialog, IDC_SAVE_TYPE)) {
    LRESULT sel = SendDlgItemMessageA(dialog, IDC_SAVE_TYPE, CB_GETCURSEL, 0, 0);
    x->type = sel == CB_ERR ? 1 : static_cast<int>(sel) + 1;
  }
  if (x->showViewActive && IsDlgButtonChecked(dialog, IDC_VIEW_ACTIVE) == BST_CHECKED) {
    x->viewActive = true;
    return 1;
  }
  if (GetDlgItem(dialog, IDC_FROM_FLEET) &&
      IsDlgButtonChecked(dialog, IDC_FROM_FLEET) == BST_CHECKED) {
    x->fromFleet = true;
    return 1;
  }
  return 0;
}

// The "SaveFile" chooser of Convert and Save As, with the types of extra beside the name.
// path gets the chosen name; false when the user cancels.
bool ChooseSaveFile(HWND window, std::uint16_t title, UINT helpContext, DialogExtra& extra,
                    char (&path)[MAX_PATH]) {
  frame::ChooseFileOptions o;
  o.filter = T(kTxtCdfFilter);
  o.title = T(title);
  o.templateName = "SaveFile";
  o.helpContext = helpContext;
  o.initExtra = InitExtra;
  o.beforeOk = BeforeOk;
  o.user = &extra;
  return frame::ChooseFile(window, path, o) > 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && ksvfile::SameFile(a.c_str(), b.c_str());
}

// The viewed file or one of its work files.
bool IsViewOrWorkFile(const std::string& name) {
  Browser& b = B();
  for (Slot s : {kSlotViewed, kSlotIndex, kSlotTemporary, kSlotSaved, kSlotActiveLog}) {
    if (SameFile(name, b.slot[s])) return true;
  }
  return SameFile(name, b.fleetCdf);
}

// ---- the conversion behind its progress dialog ----

struct ConvertRun {
  std::vector<std::string> args;
  int result = 0;
};

}  // namespace

}  // namespace logview

using namespace logview;

// "Please wait.  Converting Audit log file...": the conversion starts from a one-shot timer once
// the dialog shows; Escape before that cancels it.
INT_PTR CALLBACK CONVERTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      frame::KeepDialogState(dialog, lParam);
      SetTimer(dialog, 101, 1000, nullptr);
      return TRUE;
    case WM_TIMER:
      if (wParam == 101 && IsWindowVisible(dialog)) {
        KillTimer(dialog, 101);
        ConvertRun* run = frame::DialogState<ConvertRun>(dialog);
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        std::vector<const char*> argv;
        for (const std::string& a : run->args) argv.push_back(a.c_str());
        run->result = logview::ConvertAuditLog(dialog, static_cast<int>(argv.size()), argv.data());
        SetCursor(old);
        EndDialog(dialog, 1);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        KillTimer(dialog, 101);
        EndDialog(dialog, 0);
      }
      return TRUE;
  }
  return FALSE;
}

namespace logview {

namespace {

// Runs the conversion with "/C..." or "/D..."; true on success. A target that is the viewed file
// is let go first (its index would no longer fit it) and shown again afterwards.
bool RunConversion(HWND window, const std::string& option, const std::string& target,
                   bool* viewedReplaced) {
  Browser& b = B();
  *viewedReplaced = b.view->loaded() && SameFile(target, b.slot[kSlotViewed]);
  if (*viewedReplaced) {
    b.view->Close();
    ResetScroll(window);
    RefreshView(window);
  }
  PrepareConversion();
  ConvertRun run;
  run.args = {"", option};
  DialogBoxParamA(frame::G().instance, "Converting", window, CONVERTDLGPROC,
                  reinterpret_cast<LPARAM>(&run));
  return run.result == 1;
}

}  // namespace

bool ConvertForViewing(HWND window, const std::string& arguments) {
  bool replaced = false;
  bool ok = RunConversion(window, arguments, B().slot[kSlotCdf], &replaced);
  if (ok) LoadViewFile(window, B().slot[kSlotCdf]);
  return ok;
}

void CommandOpen(HWND window) {
  Browser& b = B();
  DialogExtra extra;
  extra.showViewActive = b.convertAllowed;
  frame::ChooseFileOptions o;
  o.filter = T(kTxtCdfFilter);
  o.title = T(kTxtOpenCaption);
  o.mustExist = true;
  o.defaultExtension = ".CDF";  // "accountf" is looked for as "accountf.CDF"
  o.templateName = "OpenFile";
  o.helpContext = HC_OPEN;
  o.initExtra = InitExtra;
  o.beforeOk = BeforeOk;
  o.user = &extra;
  char path[MAX_PATH] = "";
  int n = frame::ChooseFile(window, path, o);
  if (extra.viewActive) {
    ConvertForViewing(window, "/C");
    return;
  }
  if (extra.fromFleet) {
    if (RunFleetQuery(window)) LoadViewFile(window, b.fleetCdf);
    return;
  }
  if (n <= 0) return;
  ksvfile::FileKind kind = ksvfile::FileKind::kMissing;
  std::FILE* f = ksvfile::OpenDataFile(path, &kind);
  if (!f) {
    MessageText(window, kind == ksvfile::FileKind::kDevice ? kTxtNotADiskFile : kTxtUnableToOpen,
                path);
    return;
  }
  char head[128];
  std::size_t got = std::fread(head, 1, sizeof head, f);
  bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    Message(window, MSG_READ_FAILED, "");
    return;
  }
  if (std::string(head, got).find("\",\"") != std::string::npos) {
    LoadViewFile(window, path);
    return;
  }
  if (SameFile(path, b.slot[kSlotActiveLog])) {
    if (b.convertAllowed)
      ConvertForViewing(window, "/C");
    else
      Message(window, MSG_NO_CONVERSION, "");
    return;
  }
  Message(window, MSG_NOT_ACCOUNTING, "");
}

void CommandConvert(HWND window) {
  DialogExtra extra;
  extra.types = {kTxtTypeCdf, kTxtTypeDif};
  char path[MAX_PATH] = "";
  if (!ChooseSaveFile(window, kTxtConvertCaption, HC_CONVERT, extra, path)) return;
  std::string name = WithTypeExtension(path, extra.type);
  bool replaced = false;
  bool ok = RunConversion(window, (extra.type == 2 ? "/D" : "/C") + name, name, &replaced);
  if (ok) Message(window, MSG_CONVERTED, "");
  if (replaced && ok && extra.type == 1) LoadViewFile(window, name);
  EnableFileCommands(window);
}

namespace {

FileStamp StampOf(const std::string& name) {
  FileStamp s;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) return s;
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &t))
    return s;
  s = {true, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  return s;
}

RowRange OutputRows() {
  Browser& b = B();
  // A click without a drag selects nothing.
  bool selection =
      b.sel.active && (b.sel.anchorRow != b.sel.endRow || b.sel.anchorCol != b.sel.endCol);
  return RowsToOutput(b.view->rows(), selection, b.sel.anchorRow, b.sel.endRow);
}

}  // namespace

void CommandSaveAs(HWND window) {
  Browser& b = B();
  if (!b.view->loaded()) return;
  DialogExtra extra;
  extra.types = {kTxtTypeCdf, kTxtTypeDif, kTxtTypeTxt};
  char path[MAX_PATH] = "";
  if (!ChooseSaveFile(window, kTxtSaveAsCaption, HC_SAVE_AS, extra, path)) return;
  const std::string target = WithTypeExtension(path, extra.type);
  if (IsViewOrWorkFile(target)) {
    MessageText(window, kTxtSameAsViewed, target);
    return;
  }
  // Neither audit log (whether it exists yet or not) nor the kernel store is ever written over.
  const ksvfile::KernelFiles kernel = frame::KernelFilesNow();
  if (ksvfile::IsKernelFile(target.c_str(), kernel)) {
    MessageText(window, kTxtUnableToOpen, target);
    return;
  }
  // Every type is written to a temporary beside the target and renamed over it when whole: an
  // error or a kill leaves the old file as it was.
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  if (extra.type == 1) {
    HCURSOR old = SetCursor(wait);
    frame::FileReplace copy;
    bool ok =
        copy.BeginNamed(target.c_str()) == frame::WriteResult::kOk &&
        PkgCopyFile(1, 0, 0, b.slot[kSlotViewed].c_str(), 5000000, copy.temporary().c_str()) &&
        copy.Commit();
    SetCursor(old);
    MessageText(window, ok ? kTxtSaveCdfDone : kTxtUnableToWrite, target);
    return;
  }
  if (extra.type == 2) {
    bool labels = KsvMessage(window, 1001, MSG_DIF_QUESTION, nullptr, MB_YESNO | MB_ICONEXCLAMATION,
                             nullptr) == IDYES;
    frame::StdioReplace out;
    if (out.Begin(target, kernel) != frame::WriteResult::kOk) {
      MessageText(window, kTxtUnableToOpen, target);
      return;
    }
    HCURSOR old = SetCursor(wait);
    bool ok = WriteDif(*b.view, labels, StampOf(b.slot[kSlotViewed]), out.stream());
    ok = ok && out.Commit();
    SetCursor(old);
    MessageText(window, ok ? kTxtDifDone : kTxtUnableToWrite, target);
    return;
  }
  RowRange rows = OutputRows();
  if (rows.empty) return;
  frame::StdioReplace out;
  if (out.Begin(target, kernel) != frame::WriteResult::kOk) {
    MessageText(window, kTxtUnableToOpen, target);
    return;
  }
  HCURSOR old = SetCursor(wait);
  bool ok = WriteTextReport(*b.view, b.settings, rows, out.stream());
  ok = ok && out.Commit();
  SetCursor(old);
  char text[1024];
  std::snprintf(text, sizeof text, T(ok ? kTxtTxtDone : kTxtUnableToWrite), target.c_str());
  KsvMessage(window, 1001, MSG_TEXT, nullptr, MB_ICONEXCLAMATION, text);
}

namespace {

struct PrintState {
  RowRange rows;
};

void WritePages(frame::PrintJob& job, void* user) {
  PrintState* p = static_cast<PrintState*>(user);
  Browser& b = B();
  // The whole report line on the page: a smaller fixed-pitch font when it is wider.
  job.FitColumns(b.lineWidth);
  int lines = job.metrics().linesPerPage;
  std::uint32_t pages = PageCount(p->rows.last - p->rows.first + 1, lines);
  std::vector<PageLine> page;
  for (std::uint32_t n = 0; n < pages && !job.Aborted(); ++n) {
    if (!PageLines(*b.view, b.settings, p->rows, lines, n, &page)) {
      job.Fail();
      return;
    }
    for (const PageLine& l : page) {
      if (!job.DrawLine(l.line, l.text.data(), static_cast<int>(l.text.size()))) return;
    }
    if (!job.NewFrame()) return;
  }
  if (!job.Aborted()) job.NewFrame();  // the closing page-end: no page of its own
}

void ReportPrintFailure(HWND owner, const char* text) { Message(owner, MSG_TEXT, text); }

}  // namespace

void CommandPrint(HWND window) {
  Browser& b = B();
  if (!b.view->loaded() || !b.printer.Present()) return;
  PrintState state;
  state.rows = OutputRows();
  if (state.rows.empty) return;
  frame::PrintJobOptions o;
  o.owner = window;
  o.fileName = b.slot[kSlotViewed].c_str();
  o.writer = WritePages;
  o.user = &state;
  o.reportFailure = ReportPrintFailure;
  b.printing = true;
  frame::RunPrintJob(o);
  b.printing = false;
  SetFocus(window);
  if (b.closePending) {
    b.closePending = false;
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

}  // namespace logview
