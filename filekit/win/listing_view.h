// The three listing views of File Tools: the current directory read with each file's label and
// rights, the selection, the status lines and the Include dialog (listing_view.cpp).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace filekit {

void ShowView(UINT command);  // 3219, 3220, 3221, or 3223 for the current view
void Refresh();               // F5: read the directory anew and fill the current view
void RefreshAfterChange();    // fill the current view and the status lines, select the first entry
void UpdateStatusLines();
void SelectAllEntries(bool select);
void ApplyInitialSelection(HWND list);
// The selected entries of the current view, in list order.
std::vector<std::string> SelectedEntries();
void ReadCurrentDirectory();
// The Include dialog's procedure (shown through MainDialogProc).
INT_PTR IncludeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace filekit
