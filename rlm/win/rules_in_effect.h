// Pieces the rules-in-effect editors share: the rights dialog ("Rules"), the roster it lists,
// messages, and reading and writing labels through ksv.dll.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "roster.h"
#include "rule_set.h"
#include "rules_model.h"

namespace rlm {
namespace editors {

// Message boxes through ReportStatus (severity 2 unless given).
void Show(HWND owner, std::uint16_t message, std::uint8_t severity = 2);
void ShowText(HWND owner, std::uint16_t message, const std::string& argument);
void ShowNumber(HWND owner, std::uint16_t message, std::uint32_t number, std::uint8_t severity = 2);
void ShowKernel(HWND owner, std::uint8_t status);

// Reads the label of path and gives the kernel's status as it is: 30 ("File has no label") with
// the empty label; a label that does not decode gives 39 (its integrity cannot be verified).
std::uint8_t ReadLabelStatus(const std::string& path, ksvlayout::Label& label);
// Reads the label of path. Status 30 ("File has no label") reads as the empty label and 0.
// A label that does not decode gives status 39 (its integrity cannot be verified).
std::uint8_t ReadLabel(const std::string& path, ksvlayout::Label& label);
// Writes a label; the kernel status (0 success).
std::uint8_t WriteLabel(const std::string& path, const ksvlayout::Label& label);

// The rights dialog for one pattern or path. `users` is edited in place on OK (true).
bool RunRightsDialog(HWND owner, RightsTarget target, const std::string& patternOrPath,
                     const EditorFacts& facts, std::vector<UserRights>& users);

// The name check of the file selection dialog: the rule grammar's object check on the name
// part (directory names here may hold dots, which 8.3 names could not).


// The files an entry of a file list stands for (a directory or bare drive: its "*.*"; a
// pattern: its matches; a file: itself), as full upper-case paths, directories left out.
std::vector<std::string> FilesOf(const std::string& entry);

// The propagation check box of the directory rules dialog, as read on its last OK.
bool PropagateToChildDirectories();

}  // namespace editors
}  // namespace rlm

extern "C" __declspec(dllexport) INT_PTR CALLBACK USERRULESDLGPROC(HWND, UINT, WPARAM, LPARAM);
extern "C" __declspec(dllexport) INT_PTR CALLBACK RULESDLGPROC(HWND, UINT, WPARAM, LPARAM);
