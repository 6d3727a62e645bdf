// Where rules come from and where they go: the Open and Retrieve Rules and the Save Rules
// Buffer dialogs, transaction files and Save As.
#pragma once
#include <windows.h>

namespace rlm {

// Menu commands 4506 (Open...), 4507 (Save...) and 4508 (Save As...).
void OpenRules(HWND window);
void SaveRules(HWND window);
void SaveRulesAs(HWND window);
// Commands given by the dialogs (2410 ... 2630); true when the command was one of them.
bool RuleSourceCommand(HWND window, UINT command);

void ReadRuleFile(HWND window, const char* path);
// "File Selection" of a rule file (transaction, remote, or any file with "*.*"), possibly from
// the secure directory; a name without an extension gets defaultExtension (when given) before
// it must exist. The length of the chosen path, 0 on Cancel.
int ChooseRuleFile(HWND window, char* path, const char* filter, bool mustExist,
                   const char* defaultExtension = nullptr);
bool WriteRuleFile(HWND window, const char* path);

}  // namespace rlm

extern "C" __declspec(dllexport) INT_PTR CALLBACK OPENRULESDLGPROC(HWND, UINT, WPARAM, LPARAM);
extern "C" __declspec(dllexport) INT_PTR CALLBACK SAVERULESDLGPROC(HWND, UINT, WPARAM, LPARAM);
