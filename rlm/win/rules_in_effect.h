// Pieces the rules-in-effect editors share (rules_in_effect.cpp): messages, kernel buffers,
// list texts, labels through ksv.dll, the directory chooser and the rights dialog ("Rules",
// rights_editor.cpp) that the pattern list (pattern_editor.cpp) opens.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"
#include "roster.h"
#include "rule_set.h"
#include "rules_model.h"

namespace rlm {
namespace editors {

// Messages and kernel statuses the editors give.
constexpr std::uint16_t kMsgGuestRefused = 5122;
constexpr std::uint16_t kMsgInvalidSpec = 5025;
constexpr std::uint16_t kMsgRuleSetTooLarge = 4093;
constexpr std::uint16_t kMsgGetActiveFailed = 4098;
constexpr std::uint16_t kMsgGetDirFailed = 4099;
constexpr std::uint16_t kMsgSetAppliedFailed = 4201;
constexpr std::uint8_t kStatusUnrecoverable = 54;
constexpr std::uint8_t kStatusIntegrity = 39;

using ksvlayout::Get16;  // byte_io.h
// A get call's buffer: word 0 preset to its size.
std::vector<std::uint8_t> GetBuffer(std::size_t size);
// The kernel's maximum rule-set length, and the size of a label buffer.
std::size_t MaxRuleSet();
std::size_t LabelBufferSize();
// An item's text, and the selected item, of a list box of a dialog.
std::string ListText(HWND dialog, int list, int index);
int Selection(HWND dialog, int list);
// The directory with a trailing backslash.
std::string WithBackslash(const std::string& dir);
// "Directory Selection": a directory that exists; false on Cancel.
bool ChooseDirectory(HWND window, std::string& dir);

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

// The files an entry of a file list stands for (a directory or bare drive: its "*.*"; a
// pattern: its matches; a file: itself), as full upper-case paths, directories left out.
std::vector<std::string> FilesOf(const std::string& entry);

}  // namespace editors
}  // namespace rlm

extern "C" __declspec(dllexport) INT_PTR CALLBACK USERRULESDLGPROC(HWND, UINT, WPARAM, LPARAM);
extern "C" __declspec(dllexport) INT_PTR CALLBACK RULESDLGPROC(HWND, UINT, WPARAM, LPARAM);
