// The dialogs of File Rules that the main window opens, one module each.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rlm {

// The window that owns the small dialogs (users, owners, access rights): the modeless dialog
// when one is open, else the main window.
HWND DialogOwner();

// Modeless dialogs. Each greys its menu item while open, keeps its handle in the frame's
// modeless global, and posts message 1038 to the main window when it ends.
void ShowReportDisplay(HWND window);  // 4523 "Report Form Rules Display"
void ShowBuildRuleLine(HWND window);  // 4525 "Build Rule Line"

// 4527, 4528, 4529: the users dialog in owners or users mode, the access rights dialog.
void ShowOwnersList(HWND window);
void ShowUsersList(HWND window);
void ShowAccessRights(HWND window);

// "Owners of Rule Set" (dialog 1005): one owner, or several. Gives the chosen roster names
// and their UUIDs; false on Cancel. `groups`: "ALL" and the groups are offered among several
// owners (the privileged new-file retrieval, command 2440).
bool ChooseOwners(HWND owner, bool several, std::vector<std::string>* names,
                  std::vector<std::uint32_t>* uuids, bool groups = false);

// 4509 "&Try Active Rules...".
void TryActiveRules(HWND window);

// The rules-in-effect editors: 4516 new-file rules of an owner, 4517 an existing file, 4518
// directory rules of an owner, 4519 directory permits, 4520 multiple files.
void EditNewFileRules(HWND window);
void EditExistingFileRules(HWND window);
void EditDirectoryRules(HWND window);
void EditDirectoryPermits(HWND window);
void ProtectMultipleFiles(HWND window);

}  // namespace rlm
