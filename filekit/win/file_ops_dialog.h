// The dialogs of File Tools' file operations (Export, Import, Unprotect, and Include through the
// same dialog procedure) and the Override switch (file_ops_dialog.cpp).
#pragma once
#include <windows.h>

#include "frame.h"

namespace filekit {

void RunFileOperation(HWND owner, UINT command);
void ToggleOverride(HWND owner);
void SetOverrideMenu(bool on);

void RunIncludeDialog(HWND owner);

// Dialog procedure of Export, Import, Unprotect and Include.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace filekit

FRAME_PROC INT_PTR CALLBACK MAINDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
