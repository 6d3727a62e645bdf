#include "hot_keys.h"

#include <cctype>
#include <cstdio>

namespace lock {

namespace {

// Indexed by scan code.
const char* const kKeyNames[kKeyNameCount] = {
    "",           "Escape",   "1",        "2",         "3",         "4",          "5",
    "6",          "7",        "8",        "9",         "0",         "-",          "=",
    "BackSpace",  "Tab",      "Q",        "W",         "E",         "R",          "T",
    "Y",          "U",        "I",        "O",         "P",         "[",          "]",
    "Enter",      "Ctrl",     "A",        "S",         "D",         "F",          "G",
    "H",          "J",        "K",        "L",         ";",         "'",          "`",
    "LeftShift",  "\\",       "Z",        "X",         "C",         "V",          "B",
    "N",          "M",        ",",        ".",         "/",         "RightShift", "PrtScr",
    "Alt",        "Spacebar", "CapsLock", "F1",        "F2",        "F3",         "F4",
    "F5",         "F6",       "F7",       "F8",        "F9",        "F10",        "NumLock",
    "ScrollLock", "Home",     "UpArrow",  "PgUp",      "GrayMinus", "LeftArrow",  "NumPad 5",
    "RightArrow", "GrayPlus", "End",      "DownArrow", "PgDn",      "Insert",     "Delete",
    "SysReq",
};

// Has to stay an array: ScanCodeOfLine takes the prefix length from sizeof, less one for the NUL.
constexpr char kLinePrefix[] = "Key #";

bool IsModifier(std::uint8_t key) {
  return key == kScanCtrl || key == kScanAlt || key == kScanLeftShift || key == kScanRightShift;
}

bool IsCtrlAltDelKey(std::uint8_t key) {
  return key == kScanCtrl || key == kScanAlt || key == kScanDelete;
}

}  // namespace

const char* KeyName(unsigned scanCode) {
  return scanCode < kKeyNameCount ? kKeyNames[scanCode] : nullptr;
}

std::string HotKeyLine(unsigned scanCode) {
  char number[16];
  std::snprintf(number, sizeof number, "%u", scanCode);
  std::string line = std::string(kLinePrefix) + number + "\t";
  // Tests the pointer, not the text: scan code 0 has an empty name and still gets " - ()".
  if (const char* name = KeyName(scanCode)) line += std::string(" - (") + name + ")";
  return line;
}

int ScanCodeOfLine(const std::string& line) {
  std::size_t i = 0;
  if (line.compare(0, sizeof kLinePrefix - 1, kLinePrefix) == 0) i = sizeof kLinePrefix - 1;
  while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  if (i == line.size()) return -1;
  // Only the first run of digits is read, so "Key #2\t - (1)" gives 2 and the digit in the name is
  // ignored.
  int value = 0;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
    value = value * 10 + (line[i] - '0');
    // Checking after each digit keeps the value at 2559 or less, so a long number cannot overflow
    // the int.
    if (value > 255) return -1;
  }
  return value;
}

std::array<std::uint8_t, kHotKeyBlockSize> EncodeHotKeyBlock(const HotKeyBlock& block) {
  return {block.keys[0], block.keys[1], block.keys[2], 0, block.mask};
}

HotKeyBlock DecodeHotKeyBlock(const std::uint8_t* bytes, std::size_t size) {
  HotKeyBlock block;
  // The default block has mask 0, so DefinedKeys finds no keys in it.
  if (!bytes || size < kHotKeyBlockSize) return block;
  for (std::size_t i = 0; i < kMaxHotKeys; ++i) block.keys[i] = bytes[i];
  block.mask = bytes[4];
  return block;
}

std::vector<std::uint8_t> DefinedKeys(const HotKeyBlock& block) {
  std::vector<std::uint8_t> keys;
  for (std::size_t i = 0; i < kMaxHotKeys; ++i)
    if (block.keys[i] != 0 && (block.mask & (1u << i))) keys.push_back(block.keys[i]);
  return keys;
}

HotKeyVerdict CheckHotKeys(const std::vector<std::uint8_t>& keys) {
  if (keys.size() < 2 || keys.size() > kMaxHotKeys) return HotKeyVerdict::kWrongCount;
  // Has to come before the modifier loop, which would accept the combination because of its Ctrl
  // or Alt.
  if (keys.size() == 3 && IsCtrlAltDelKey(keys[0]) && IsCtrlAltDelKey(keys[1]) &&
      IsCtrlAltDelKey(keys[2]))
    return HotKeyVerdict::kCtrlAltDel;
  for (std::uint8_t key : keys)
    if (IsModifier(key)) return HotKeyVerdict::kAccepted;
  return HotKeyVerdict::kNoModifier;
}

HotKeyBlock BlockOfKeys(const std::vector<std::uint8_t>& keys) {
  HotKeyBlock block;
  // Keys after the third are dropped. Three keys give mask 1 + 2 + 4 = 7.
  for (std::size_t i = 0; i < keys.size() && i < kMaxHotKeys; ++i) {
    block.keys[i] = keys[i];
    block.mask = std::uint8_t(block.mask | (1u << i));
  }
  return block;
}

NewHotKeyList::AddResult NewHotKeyList::Add(std::uint8_t scanCode) {
  // Looked up before the full test, so a key already in a full list is reported as a duplicate.
  for (std::uint8_t key : keys_)
    if (key == scanCode) return AddResult::kDuplicate;
  if (full()) return AddResult::kFull;
  keys_.push_back(scanCode);
  if (selected_ < 0) selected_ = 0;
  return AddResult::kAdded;
}

bool NewHotKeyList::RemoveSelected() {
  if (selected_ < 0 || selected_ >= int(keys_.size())) return false;
  keys_.erase(keys_.begin() + selected_);
  // Removing index 2 of three keys selects 1; removing the only key gives 0 - 1 = -1, no
  // selection.
  if (selected_ >= int(keys_.size())) selected_ = int(keys_.size()) - 1;
  return true;
}

void NewHotKeyList::Select(int index) {
  selected_ = (index >= 0 && index < int(keys_.size())) ? index : -1;
}

}  // namespace lock
