// "Fleet Database" (FLEETDLGPROC), opened from Open's "From &Fleet Database...": the connection
// and the criteria of a query of the fleet database. OK runs the query auditact /Q runs
// (fleet::QueryCdf) and writes its rows to a temporary CDF on the temporary drive, which the
// browser then shows like any opened file. A refused criterion, a failed query or no rows leave
// the dialog open for mending and the view as it was.
#include <windows.h>

#include <cstdio>
#include <string>

#include "browser.h"
#include "data_file.h"
#include "dialog_items.h"
#include "file_replace.h"
#include "fleet_command.h"
#include "frame.h"
#include "resource.h"
#include "stdio_replace.h"
#include "text_tools.h"
#include "view_texts.h"

namespace logview {

namespace {

// Each criterion's edit, its name in the query's criteria and the characters it takes.
struct FleetField {
  int id;
  const char* criterion;
  int limit;
};
const FleetField kFields[] = {
    {IDC_FLT_USER, "user", 8},  {IDC_FLT_MACHINE, "machine", 8},    {IDC_FLT_DATE_FROM, "from", 8},
    {IDC_FLT_DATE_TO, "to", 8}, {IDC_FLT_TIME_FROM, "timefrom", 8}, {IDC_FLT_TIME_TO, "timeto", 8},
    {IDC_FLT_CODE, "code", 3},  {IDC_FLT_TEXT, "text", 160},
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];
constexpr int kConnectionLimit = 1024;

// What the dialog holds. The last query's entries are offered again for the rest of the run
// (in memory only: a connection string may hold a password).
struct FleetEntry {
  std::string connection;
  std::string values[kFieldCount];
};
FleetEntry g_last;

struct FleetRun {
  HWND owner;
  FleetEntry entry;
};

// Shows TEXT and puts the focus on the edit to mend.
void Refuse(HWND dialog, const std::string& text, int focus) {
  Message(dialog, MSG_TEXT, text);
  frame::FocusItem(dialog, focus);
}

// Reads the criteria, runs the query and writes its rows; false (with the message shown and the
// focus on what to mend) when nothing was written.
bool RunQuery(HWND dialog, FleetRun* run) {
  FleetEntry& e = run->entry;
  e.connection = frame::ItemText(dialog, IDC_FLT_CONNECTION);
  fleet::Criteria criteria;
  for (int i = 0; i < kFieldCount; ++i) {
    e.values[i] = ksvlayout::text::Trim(frame::ItemText(dialog, kFields[i].id));
    if (e.values[i].empty()) continue;
    std::string error;
    if (!fleet::ParseCriterion(std::string(kFields[i].criterion) + "=" + e.values[i], criteria,
                               &error)) {
      Refuse(dialog, error, kFields[i].id);
      return false;
    }
  }
  std::string cdf, error;
  std::size_t count = 0;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool ok = fleet::QueryCdf(e.connection, criteria, &cdf, &count, &error);
  SetCursor(old);
  if (!ok) {
    Refuse(dialog, error, IDC_FLT_CONNECTION);
    return false;
  }
  if (count == 0) {
    Refuse(dialog, ViewText(kTxtFleetNoRows), IDC_FLT_USER);
    return false;
  }
  // An earlier query's rows may be in view: the view lets the file go before it is replaced, and
  // takes it back when the new one cannot be written (the replace leaves it as it was).
  Browser& b = B();
  const std::string& target = b.fleetCdf;
  bool viewed = b.view->loaded() && ksvfile::SameFile(target.c_str(), b.slot[kSlotViewed].c_str());
  if (viewed) b.view->Close();
  if (frame::ReplaceWithBytes(target, cdf, frame::KernelFilesNow()) != frame::WriteResult::kOk) {
    if (viewed) LoadViewFile(run->owner, target);
    char text[1024];
    std::snprintf(text, sizeof text, ViewText(kTxtUnableToWrite), target.c_str());
    Refuse(dialog, text, IDC_FLT_CONNECTION);
    return false;
  }
  return true;
}

UINT FleetContext(int, void*) { return HC_FLEET; }

}  // namespace

bool RunFleetQuery(HWND window) {
  FleetRun run{window, g_last};
  if (DialogBoxParamA(frame::G().instance, ViewText(kTxtFleetTemplate), window, FLEETDLGPROC,
                      reinterpret_cast<LPARAM>(&run)) != 1)
    return false;
  g_last = run.entry;
  return true;
}

}  // namespace logview

using namespace logview;

INT_PTR CALLBACK FLEETDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      frame::KeepDialogState(dialog, lParam);
      frame::SubclassHelpButton(dialog);
      FleetRun* run = frame::DialogState<FleetRun>(dialog);
      SendDlgItemMessageA(dialog, IDC_FLT_CONNECTION, EM_LIMITTEXT, kConnectionLimit, 0);
      frame::SetItemText(dialog, IDC_FLT_CONNECTION, run->entry.connection);
      for (int i = 0; i < kFieldCount; ++i) {
        SendDlgItemMessageA(dialog, kFields[i].id, EM_LIMITTEXT, WPARAM(kFields[i].limit), 0);
        frame::SetItemText(dialog, kFields[i].id, run->entry.values[i]);
      }
      return TRUE;
    }
    case frame::kHelpRequest:
      frame::DialogHelpRequest(dialog, wParam, lParam, HC_FLEET, FleetContext);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDOK) {
        if (RunQuery(dialog, frame::DialogState<FleetRun>(dialog))) EndDialog(dialog, 1);
        return TRUE;
      }
      return frame::StandardButton(dialog, id) ? TRUE : FALSE;
    }
  }
  return FALSE;
}
