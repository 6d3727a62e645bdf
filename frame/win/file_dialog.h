// The programs' own file selection dialog (FILEOPENDLGPROC) in its three modes: one file, one
// directory, and a list of many files with the owner of each (multiple mode).
#pragma once
#include <windows.h>

namespace frame {

struct ChooseFileOptions {
  const char* filter = "*.*";  // initial pattern
  const char* title = "File Selection";
  bool mustExist = false;
  bool secureStart = false;     // may start in the directory named by "SECURE"
  bool keepDirectory = false;   // restore the current directory afterwards
  bool acceptPatterns = false;  // OK returns a name holding "*" or "?"
  bool multiple = false;        // the "MultiFileSelect" template
  bool fileMode = true;         // false: a directory is chosen
  // Accepts a typed name: nonzero when valid (the rule grammar's object check in File Rules).
  int (*checkName)(const char* name) = nullptr;
  // Multiple mode: fills the owner column of one list item (the text up to a tab is the
  // full path); returns the new item text. Null: no owner column.
  void (*ownerOf)(const char* fullPath, char* owner, int ownerSize, void* user) = nullptr;
  // Multiple mode: "&Set Rules" with the listed paths, one after another, NUL-separated.
  void (*setRules)(HWND dialog, const char* paths, int count, void* user) = nullptr;
  // Called after the owner column of a list was filled (File Rules ends its kernel service).
  void (*ownerColumnDone)(void* user) = nullptr;
  void* user = nullptr;
  // A program's own template holding the dialog's controls and some of its own (null: the
  // frame's "GetFileName" or "MultiFileSelect"), and the help context of the dialog and every
  // control in it (0: by mode, controls by their ids).
  const char* templateName = nullptr;
  UINT helpContext = 0;
  // Called at the end of the dialog's opening, to fill the program's own controls.
  void (*initExtra)(HWND dialog, void* user) = nullptr;
  // Called when OK is pressed, before the name is looked at (the program reads its own controls
  // here); nonzero ends the dialog at once with 1 and an empty path.
  int (*beforeOk)(HWND dialog, void* user) = nullptr;
  // Lists the directory named by this environment variable when the current directory holds
  // no match for the pattern (Global User Setup offers "SECURITY" so).
  const char* fallbackVariable = nullptr;
  // An extra check box below the lists (one-file mode); its state on OK goes to *extraChecked.
  const char* extraCheck = nullptr;
  bool* extraChecked = nullptr;
  // Added to a chosen file name whose name part has no extension, before the name is checked
  // against mustExist (".CFG": "users" is looked for as "users.CFG"). Null: names as typed.
  const char* defaultExtension = nullptr;
};

// path: in the initial name, out the full path chosen (260 bytes). Returns the length of the
// chosen path, 0 on Cancel.
int ChooseFile(HWND owner, char* path, const ChooseFileOptions& options);

// Path utilities over the file system.
// The drive and directory of path (or the current directory, with "\\" when it is longer than
// 3 characters), then name.
void QualifyPath(const char* path, const char* name, char* out, int outSize);
// 1 when a file (kind 0), a directory (1) or either (2) exists.
int PathExists(const char* path, int kind);
// The value of "SECURE" followed by "\\", or "".
void SecureDirectory(char* out, int outSize);
// The name qualified in the current directory when it exists there, else in the secure
// directory when it exists there; false when not found.
bool FindFile(const char* name, char* out, int outSize);

}  // namespace frame

extern "C" __declspec(dllexport) INT_PTR CALLBACK
    FILEOPENDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
