// The directory listing of File Tools: the label word and rights value as the views show them,
// the line of each view, the size, date and time texts, the status lines and the selection
// rules. Pure code, no <windows.h>.
//
// Label word (16 bits, GetFileLabel), as the listing reads it:
//   0x000F  any bit: the file carries a label with rights      0x0040  owned by "  ADMIN"
//   0x004F  none: not protected                                0x0080  labelled under this version
//   0x0010  clear (with 0x0080): export mode                   0x0020  rights bit 0x0004 is a right
//   0xFFFF  the label could not be read
// Rights value (32 bits, KsvFileQuery; 0xFFFFFFFF = unknown): 0x01 R, 0x02 W, 0x08 X, all of
// 0x7F A, 0x0200 N, 0x8000 lock to machine (M), 0x4000 lock to configuration (C),
// 0x08000000 EMB, 0x10000000 EXP, 0x20000000 O (the caller owns the file); bits 31..30 repeat
// the two lock bits when the lock is in force.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ksv_codes.h"
#include "text_tools.h"

namespace filekit {

constexpr std::uint16_t kLabelUnreadable = 0xFFFF;
constexpr std::uint16_t kLabelRights = 0x000F;
constexpr std::uint16_t kLabelProtected = 0x004F;

constexpr std::uint32_t kRightsUnknown = 0xFFFFFFFF;
constexpr std::uint32_t kRightsRead = 0x00000001;
constexpr std::uint32_t kRightsWrite = 0x00000002;
constexpr std::uint32_t kRightsBit4 = 0x00000004;
constexpr std::uint32_t kRightsExecute = 0x00000008;
constexpr std::uint32_t kRightsAll = 0x0000007F;
constexpr std::uint32_t kRightsNone = 0x00000200;
constexpr std::uint32_t kRightsLockConfig = 0x00004000;
constexpr std::uint32_t kRightsLockMachine = 0x00008000;
constexpr std::uint32_t kRightsEmbedded = 0x08000000;  // also: may be imported
constexpr std::uint32_t kRightsExport = 0x10000000;
constexpr std::uint32_t kRightsOwner = 0x20000000;

// The views: their command numbers.
enum View : std::uint16_t { kViewName = 3219, kViewRights = 3220, kViewOwner = 3221 };

// The caller's access rights as the Access Rights view shows them (columns EXP, EMB, O and the
// grant text, each column ended by a tab; "  ADMIN" for an administrator-owned file).
std::string FormatRightsText(std::uint16_t label, std::uint32_t rights);

struct ProtectionState {
  std::string owner;
  std::string state;
  bool operator==(const ProtectionState& o) const { return owner == o.owner && state == o.state; }
};
// The owner and state columns of the Owner view. lookUpOwner is called only for a protected
// file that is not administrator-owned (it reads the file's applied rules and the roster).
ProtectionState FormatProtectionState(
    std::uint16_t label, std::uint32_t rights,
    const std::function<std::optional<std::string>()>& lookUpOwner);

// The decimal number with "," between groups of three digits.
std::string GroupedDecimal(std::uint64_t value);
// The size right-aligned in 11 characters ("" digits for 0), its leading blanks made tabs.
std::string SizeText(std::uint64_t size);
// DOS date word (year since 1980 << 9 | month << 5 | day): "dd-Mon-yy".
std::string DateText(std::uint16_t dosDate);
// DOS time word (hour << 11 | minute << 5 | seconds / 2): "hh:mma" on a 12-hour clock, a
// leading blank made a tab.
std::string TimeText(std::uint16_t dosTime);

// One directory entry as the listing sees it.
struct EntryInfo {
  std::string name;  // as found; the lines show it in lower case
  bool directory = false;
  bool hidden = false;
  bool system = false;
  std::uint64_t size = 0;
  std::uint16_t dosDate = 0;
  std::uint16_t dosTime = 0;
  bool hasTime = true;  // false for the parent entry that the listing adds itself
};

using ksvlayout::text::Lower;

// Lines of the Access Rights view. The parent directory ".." is cut right after "<DIR>".
std::string RightsDirectoryLine(const EntryInfo& e);
std::string RightsFileLine(const EntryInfo& e, std::uint16_t label, std::uint32_t rights);
// Lines of the Owner view.
std::string OwnerDirectoryLine(const EntryInfo& e);
std::string OwnerFileLine(const EntryInfo& e, const ProtectionState& state);
// " Hidden " and " System " as the file's attributes say.
std::string AttributeSuffix(const EntryInfo& e);

// Sorts the collected file lines case-insensitively (stable).
void SortLines(std::vector<std::string>& lines);

// Index selected after a fill: 0 in a root (path of 3 characters) or a list of one entry,
// else 1 (the entry after the parent). -1 for an empty list.
int InitialSelection(std::size_t directoryLength, std::size_t count);

// The view stored in WIN.INI as read at start-up: anything but the three views becomes the
// Name view, and so does the Owner view for a user who is not of administrator class.
View StoredView(const std::string& value, bool administrator);

// The path shortened to the limit: head, "...", tail (from the last "\\").
std::string AbbreviatePath(const std::string& path, std::size_t limit);

// Status lines.
std::string VolumeLine(char drive, const std::optional<std::string>& label);
std::string DirectoryLine(const std::string& directory);
std::string CountLine(std::uint32_t entries, std::uint64_t freeBytes);

// The first field of a listing entry (the text before the first blank, tab or comma, at most
// 14 characters), a bracketed directory entry without its brackets.
std::string FirstField(const std::string& entry);
// Whether a typed character picks the entry: its name begins with it, in any case (a
// bracketed directory of the Name view by the name inside the brackets).
bool TypeAheadMatches(const std::string& entry, char typed);
// The entry a typed character moves to: the first after the caret that it picks, wrapping
// around; -1 when none. entryAt(i) gives entry i of count.
int TypeAheadIndex(int caret, int count, char typed,
                   const std::function<std::string(int)>& entryAt);
// The names of the selected entries for a dialog's edit: first fields joined by single blanks.
std::string JoinSelected(const std::vector<std::string>& entries);

// The owner entry of an applied-rules buffer: word 1 = the capabilities length C, entries of
// 6 bytes from offset 4 (32-bit user id, kind byte whose low three bits are 0 for the owner,
// one more byte); (C - 2) / 6 entries. nullopt when none, or the buffer does not hold them.
std::optional<std::uint32_t> OwnerEntry(const std::uint8_t* buffer, std::size_t size);

// The drive bar: buttons of 51 x 25 pixels, as many a row as fit (at least one).
struct DriveBarLayout {
  int perRow = 1;
  int rows = 0;
  int height = 0;  // rows x 25
};
constexpr int kDriveButtonWidth = 51;
constexpr int kDriveButtonHeight = 25;
DriveBarLayout LayOutDriveBar(int width, int drives);
// Heights of the window parts from top to bottom: volume line, drive bar, directory line, the
// listing (never negative), count line.
struct WindowLayout {
  int volumeTop, barTop, directoryTop, listTop, listHeight, countTop;
};
WindowLayout LayOutWindow(int clientHeight, int lineHeight, const DriveBarLayout& bar);

// Keyboard on a drive button: the index the focus moves to (wrapping Left and Right; Down a
// row down when a button is there; Up a row up unless on the first row).
enum class DriveKey { kLeft, kRight, kUp, kDown };
int MoveDriveFocus(int index, int count, int perRow, DriveKey key);

// Tab stops of the Access Rights view in character units: cw the average character width,
// lw the letter width (cw x 3 / 2 for a proportional font, cw for a fixed one).
std::vector<int> RightsTabStops(int cw, int lw);
std::vector<int> OwnerTabStops(int cw);

}  // namespace filekit
