#include "listing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "byte_io.h"
#include "filekit_texts.h"

namespace filekit {

namespace {

// The catalogue text is the format and may use up to five %s; arguments it does not use are
// ignored. Output is cut at 511 characters.
std::string Format(std::uint16_t id, const char* a = "", const char* b = "", const char* c = "",
                   const char* d = "", const char* e = "") {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, Text(id), a, b, c, d, e);
  return buffer;
}

// Leading blanks become tab characters (the view's stops one character apart align them).
std::string BlanksToTabs(std::string text) {
  for (char& ch : text) {
    if (ch != ' ') break;
    ch = '\t';
  }
  return text;
}

using ksvlayout::text::CompareNoCase;

}  // namespace

std::string FormatRightsText(std::uint16_t label, std::uint32_t rights) {
  if (label == kLabelUnreadable) return Text(kTxtLabelError);
  std::string text;
  if (label & kLabelRights) {
    if (rights == kRightsUnknown) {
      text = Text(kTxtLabelError);
    } else {
      const char* column = Text(kTxtColumn);
      if (rights & kRightsExport) text += Text(kTxtExport);
      text += column;
      if (rights & kRightsEmbedded) text += Text(kTxtEmbedded);
      text += column;
      if (rights & kRightsOwner) text += Text(kTxtOwned);
      text += column;
      text += Text(kTxtGrant);
      bool none = (rights & kRightsNone) || rights == 0 ||
                  (!(label & KSV_LABEL_BIT4_RIGHT) && (rights & kRightsBit4));
      if (none) {
        text += Text(kTxtNone);
      } else if ((rights & kRightsAll) == kRightsAll) {
        text += Text(kTxtAll);
      } else {
        if (rights & kRightsRead) text += Text(kTxtRead);
        if (rights & kRightsWrite) text += Text(kTxtWrite);
        if (rights & kRightsExecute) text += Text(kTxtExecute);
      }
      if (rights & (kRightsLockMachine | kRightsLockConfig)) {
        text += Text(kTxtLocks);
        if (rights & kRightsLockMachine) text += Text(kTxtLockMachine);
        if (rights & kRightsLockConfig) text += Text(kTxtLockConfig);
      }
    }
  }
  if (label & KSV_LABEL_ADMIN) text += Text(kTxtAdmin);
  return text;
}

ProtectionState FormatProtectionState(
    std::uint16_t label, std::uint32_t rights,
    const std::function<std::optional<std::string>()>& lookUpOwner) {
  if (label == kLabelUnreadable) return {Text(kTxtUnknown), Text(kTxtUnaccessible)};
  if (!(label & kLabelProtected)) return {"", Text(kTxtNotProtected)};
  if (label & KSV_LABEL_ADMIN) return {Text(kTxtAdmin), ""};
  std::optional<std::string> found = lookUpOwner ? lookUpOwner() : std::nullopt;
  std::string owner = found ? *found : Text(kTxtUnknown);
  if (rights == kRightsUnknown) return {Text(kTxtUnknown), Text(kTxtUnaccessible)};
  if (!(label & KSV_LABEL_CURRENT)) return {owner, Text(kTxtEarlierVersion)};
  if (!(label & KSV_LABEL_LOCAL)) return {owner, Text(kTxtExportMode)};
  std::uint32_t locks = rights & (kRightsLockMachine | kRightsLockConfig);
  std::uint32_t inForce = rights >> 30;
  if (locks == kRightsLockMachine && inForce == 2) return {owner, Text(kTxtLockedMachine)};
  if (locks == kRightsLockConfig && inForce == 1) return {owner, Text(kTxtLockedConfig)};
  if (locks == (kRightsLockMachine | kRightsLockConfig) && inForce == 3)
    return {owner, Text(kTxtLockedBoth)};
  return {owner, Text(kTxtProtected)};
}

std::string GroupedDecimal(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes where a multiple of three digits remains: 1234567 gets one with 6 left and one
    // with 3 left. Testing i > 0 keeps "123" from starting with a comma.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[std::size_t(i)];
  }
  return out;
}

// 1234 becomes "1,234" behind six tabs and 0 becomes eleven tabs. A longer number is not cut, it
// just gets no padding.
std::string SizeText(std::uint64_t size) {
  std::string digits = size == 0 ? std::string() : GroupedDecimal(size);
  if (digits.size() < 11) digits.insert(0, 11 - digits.size(), ' ');
  return BlanksToTabs(digits);
}

std::string DateText(std::uint16_t dosDate) {
  unsigned day = dosDate & 0x1F;
  unsigned month = (dosDate >> 5) & 0x0F;
  // Keeps the last two digits: a year field of 15 gives 1995, then 95.
  unsigned year = (1980u + (dosDate >> 9)) % 100u;
  // A month outside 1..12 shows as "Sep", as the month table has always read.
  std::string months = Text(kTxtMonths);
  // The table must be twelve three-letter names without separators; month 4 starts at offset 9.
  // With a shorter table, substr could throw.
  std::string name = month >= 1 && month <= 12 ? months.substr((month - 1) * 3, 3) : "Sep";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, Text(kTxtDate), day, name.c_str(), year);
  return buffer;
}

std::string TimeText(std::uint16_t dosTime) {
  unsigned hour = (dosTime >> 11) & 0x1F;
  unsigned minute = (dosTime >> 5) & 0x3F;
  char half = hour < 12 ? 'a' : 'p';
  // Hours 0 and 12 both show as 12, told apart by the letter: 0x68A0 is hour 13, minute 5, shown
  // as 1, 05 and 'p'.
  unsigned shown = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, Text(kTxtTime), shown, minute, half);
  return BlanksToTabs(buffer);
}

std::string AttributeSuffix(const EntryInfo& e) {
  std::string out;
  if (e.hidden) out += Text(kTxtHidden);
  if (e.system) out += Text(kTxtSystem);
  return out;
}

std::string RightsDirectoryLine(const EntryInfo& e) {
  std::string name = Lower(e.name);
  std::string date = e.hasTime ? DateText(e.dosDate) : "";
  std::string time = e.hasTime ? TimeText(e.dosTime) : "";
  std::string line = Format(kTxtRightsDirLine, name.c_str(), date.c_str(), time.c_str(), "");
  if (e.name == "..") {
    std::size_t dir = line.find("<DIR>");
    // The 5 is the length of "<DIR>", so the marker stays and whatever follows it goes.
    if (dir != std::string::npos) line.resize(dir + 5);
  }
  return line;
}

std::string RightsFileLine(const EntryInfo& e, std::uint16_t label, std::uint32_t rights) {
  std::string name = Lower(e.name);
  std::string size = SizeText(e.size);
  std::string date = DateText(e.dosDate);
  std::string time = TimeText(e.dosTime);
  // The attributes share the last column with the rights text.
  std::string text = FormatRightsText(label, rights) + AttributeSuffix(e);
  return Format(kTxtRightsFileLine, name.c_str(), size.c_str(), date.c_str(), time.c_str(),
                text.c_str());
}

std::string OwnerDirectoryLine(const EntryInfo& e) {
  return Format(kTxtOwnerDirLine, Lower(e.name).c_str());
}

std::string OwnerFileLine(const EntryInfo& e, const ProtectionState& state) {
  std::string text = state.state + AttributeSuffix(e);
  return Format(kTxtOwnerFileLine, Lower(e.name).c_str(), state.owner.c_str(), text.c_str());
}

void SortLines(std::vector<std::string>& lines) {
  // Whole lines are compared, so text after equal names also counts; lines that differ in case
  // alone keep their order of arrival.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) < 0;
  });
}

int InitialSelection(std::size_t directoryLength, std::size_t count) {
  if (count == 0) return -1;
  // Three characters is a root such as "C:\", which has no parent entry to skip.
  if (directoryLength == 3 || count == 1) return 0;
  return 1;
}

View StoredView(const std::string& value, bool administrator) {
  long v = -1;
  // Fewer than eight digits cannot overflow a long. A sign, a blank or a letter leaves -1, which
  // falls through to the Name view.
  if (!value.empty() && value.size() < 8 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    v = std::strtol(value.c_str(), nullptr, 10);
  if (v == kViewRights) return kViewRights;
  if (v == kViewOwner) return administrator ? kViewOwner : kViewName;
  return kViewName;
}

std::string AbbreviatePath(const std::string& path, std::size_t limit) {
  if (path.size() < limit) return path;
  std::size_t slash = path.rfind('\\');
  std::string tail = slash == std::string::npos ? path : path.substr(slash);
  // Signed arithmetic, because a long file name can make this negative. With limit 25,
  // "C:\PROJECTS\SOURCES\README.TXT" has a tail of 11, leaving 10 for the head:
  // "C:\PROJECT...\README.TXT", 24 characters.
  long headLength = long(limit) - long(tail.size()) - 4;
  // At least four characters of the head stay, so a long tail can push the result past the limit.
  if (headLength < 4) headLength = 4;
  std::string head = path.substr(0, std::min(path.size(), std::size_t(headLength)));
  return head + "..." + tail;
}

std::string VolumeLine(char drive, const std::optional<std::string>& label) {
  char d = ksvlayout::text::UpperChar(drive);
  char buffer[128];
  if (label) {
    std::string text;
    for (char ch : *label)
      if (ch != '.') text += ch;
    std::snprintf(buffer, sizeof buffer, Text(kTxtVolumeLabel), d, text.c_str());
  } else {
    std::snprintf(buffer, sizeof buffer, Text(kTxtVolumeNoLabel), d);
  }
  return buffer;
}

std::string DirectoryLine(const std::string& directory) {
  return std::string(Text(kTxtDirectoryOf)) + AbbreviatePath(directory, 50);
}

std::string CountLine(std::uint32_t entries, std::uint64_t freeBytes) {
  char buffer[128];
  // The cast fixes the type passed through the variable arguments; it has to agree with the
  // specifier in the catalogue text.
  std::snprintf(buffer, sizeof buffer, Text(kTxtCountFree), static_cast<unsigned long>(entries),
                GroupedDecimal(freeBytes).c_str());
  return buffer;
}

std::string FirstField(const std::string& entry) {
  // Only a whole entry in brackets is a directory of the Name view: "[x].doc" is a file.
  if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']' &&
      entry.find('\t') == std::string::npos)
    return entry.substr(1, entry.size() - 2).substr(0, 14);
  std::size_t end = entry.find_first_of(" \t,");
  std::string field = entry.substr(0, end);
  return field.substr(0, 14);
}

bool TypeAheadMatches(const std::string& entry, char typed) {
  auto same = [typed](char c) {
    return ksvlayout::text::LowerChar(c) == ksvlayout::text::LowerChar(typed);
  };
  if (entry.empty()) return false;
  if (same(entry[0])) return true;
  return entry[0] == '[' && entry.size() > 1 && same(entry[1]);
}

int TypeAheadIndex(int caret, int count, char typed,
                   const std::function<std::string(int)>& entryAt) {
  if (count <= 0) return -1;
  int start = caret < 0 || caret >= count ? 0 : caret + 1;
  for (int step = 0; step < count; ++step) {
    int i = (start + step) % count;
    if (TypeAheadMatches(entryAt(i), typed)) return i;
  }
  return -1;
}

std::string JoinSelected(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) {
    std::string f = FirstField(e);
    // Skipping empty fields avoids doubled blanks in the joined text.
    if (f.empty()) continue;
    if (!out.empty()) out += ' ';
    out += f;
  }
  return out;
}

std::optional<std::uint32_t> OwnerEntry(const std::uint8_t* buffer, std::size_t size) {
  if (!buffer || size < 4) return std::nullopt;
  std::size_t capLength = ksvlayout::Get16(buffer + 2);
  // Guards the unsigned subtraction below, which would wrap to a huge entry count.
  if (capLength < 2) return std::nullopt;
  // A length of 14 means two entries, at offsets 4 and 10.
  std::size_t entries = (capLength - 2) / 6;
  for (std::size_t i = 0; i < entries; ++i) {
    std::size_t at = 4 + 6 * i;
    // The stated length is not relied on: an entry that would run past the buffer ends the search,
    // though an owner found before it has already been returned.
    if (at + 6 > size) return std::nullopt;
    std::uint32_t id = ksvlayout::Get32(buffer + at);
    if ((buffer[at + 4] & 0x07) == 0) return id;
  }
  return std::nullopt;
}

DriveBarLayout LayOutDriveBar(int width, int drives) {
  DriveBarLayout l;
  // At least one per row also keeps the division below from dividing by zero.
  l.perRow = std::max(1, width / kDriveButtonWidth);
  // Rounds up: width 640 fits 12 buttons, so 26 drives need (26 + 11) / 12 = 3 rows, 75 pixels
  // high.
  l.rows = drives <= 0 ? 0 : (drives + l.perRow - 1) / l.perRow;
  l.height = l.rows * kDriveButtonHeight;
  return l;
}

WindowLayout LayOutWindow(int clientHeight, int lineHeight, const DriveBarLayout& bar) {
  WindowLayout w{};
  w.volumeTop = 0;
  w.barTop = lineHeight;
  w.directoryTop = w.barTop + bar.height;
  w.listTop = w.directoryTop + lineHeight;
  // The list takes what the other parts leave: height 300, lines of 16 and a bar of 25 put it at
  // 57 with 227 pixels, and the count line at 284. In a window too small for that, the list
  // shrinks to 0 and the count line lies beyond the bottom edge.
  w.listHeight = std::max(0, clientHeight - w.listTop - lineHeight);
  w.countTop = w.listTop + w.listHeight;
  return w;
}

int MoveDriveFocus(int index, int count, int perRow, DriveKey key) {
  if (count <= 0) return index;
  switch (key) {
    case DriveKey::kLeft:
      return index == 0 ? count - 1 : index - 1;
    case DriveKey::kRight:
      return index + 1 >= count ? 0 : index + 1;
    case DriveKey::kDown:
      return index + perRow < count ? index + perRow : index;
    case DriveKey::kUp:
      return index >= perRow ? index - perRow : index;
  }
  return index;
}

std::vector<int> RightsTabStops(int cw, int lw) {
  std::vector<int> stops;
  int at = 15 * cw;
  stops.push_back(at);
  // Together with the first stop this makes eleven, one character apart, matching the
  // eleven-character size field: each leading tab advances as far as the blank it replaced.
  for (int i = 0; i < 10; ++i) stops.push_back(at += cw);
  for (int gap : {3, 11, 1, 9}) stops.push_back(at += gap * cw);
  // The rights columns are spaced by letter width. With cw 8 and lw 12 the last stop before them
  // is at 392, and these follow at 440, 488 and 512.
  for (int gap : {4, 4, 2}) stops.push_back(at += gap * lw);
  return stops;
}

std::vector<int> OwnerTabStops(int cw) { return {17 * cw, 27 * cw, 40 * cw}; }

}  // namespace filekit
