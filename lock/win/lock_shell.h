// Pieces of Lock shared by its main window and its dialogs.
#pragma once
#include "frame.h"

#include <cstdint>

namespace lock {

// Texts loaded once at start-up from the string table.
struct Texts {
  char iconName[32];
  char setKeysDialog[32];
  char acceptKeyDialog[32];
  char menuLockNow[64];
  char menuHotKeys[64];
  char question[64];
};
Texts& T();

// A message box captioned with the class name ("Lock 1.0"), as all of Lock's own texts are.
int LockBox(HWND owner, UINT textId, UINT style);
// A message of the kernel library's catalogue for Lock.
void KernelMessage(HWND owner, std::uint16_t number, UINT style);
// A failed kernel call: the status text of the kernel library, with the call's name.
void ShowKernelFailure(HWND owner, const char* call, std::uint16_t result);

// Locks the workstation now; a refusal of the kernel is shown.
void LockNow(HWND owner);
// "Lock machine NOW ?"; Yes locks.
void AskAndLock(HWND owner);

// The "View/Set Lock Hot Keys" dialog.
void RunHotKeysDialog(HWND owner);

}  // namespace lock

FRAME_PROC LRESULT CALLBACK MAINWNDPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK SETHOTKEYSDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK ACCEPTHOTKEYDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC LRESULT CALLBACK GETHOTKEYPROC(HWND, UINT, WPARAM, LPARAM);
