// Lock hot keys: the key-name table, the lines of the hot-key lists, the five-byte hot-key
// block exchanged with the kernel and the rules a new combination must meet. No <windows.h>.
//
// Hot-key block (KsvQuery 40 reads it, 41 writes it), five bytes:
//   offset 0  u8  scan code of key 1
//   offset 1  u8  scan code of key 2
//   offset 2  u8  scan code of key 3
//   offset 3  u8  0
//   offset 4  u8  mask: bit i set when key i + 1 is defined
//
// A key is its keyboard scan code: bits 16-23 of a key message's lParam, without the
// extended-key bit (so right Ctrl is Ctrl and the gray arrows are the keypad ones).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lock {

constexpr std::size_t kHotKeyBlockSize = 5;
constexpr std::size_t kMaxHotKeys = 3;
constexpr unsigned kKeyNameCount = 85;  // names for scan codes 0..84

constexpr std::uint8_t kScanCtrl = 29;
constexpr std::uint8_t kScanLeftShift = 42;
constexpr std::uint8_t kScanRightShift = 54;
constexpr std::uint8_t kScanAlt = 56;
constexpr std::uint8_t kScanDelete = 83;

// Name of a scan code: "" for 0, nullptr above 84 (no name is known).
const char* KeyName(unsigned scanCode);

// Scan code of a key message's lParam (bits 16-23).
inline std::uint8_t ScanCodeOfKeyData(std::uint32_t lParam) {
  return std::uint8_t((lParam >> 16) & 0xFF);
}

// A hot-key list line: "Key #" and the scan code, a tab, then " - (" name ")" when the scan
// code has a name. Example: "Key #29\t - (Ctrl)".
std::string HotKeyLine(unsigned scanCode);
// The scan code written in a list line: skips "Key #" and any non-digits, takes the digits
// that follow. -1 when the line holds no digits or the number is not a scan code (above 255).
int ScanCodeOfLine(const std::string& line);

struct HotKeyBlock {
  std::array<std::uint8_t, kMaxHotKeys> keys{};
  std::uint8_t mask = 0;
};

std::array<std::uint8_t, kHotKeyBlockSize> EncodeHotKeyBlock(const HotKeyBlock& block);
HotKeyBlock DecodeHotKeyBlock(const std::uint8_t* bytes, std::size_t size);

// The keys a block defines, in order: key i when it is nonzero and its mask bit is set.
std::vector<std::uint8_t> DefinedKeys(const HotKeyBlock& block);

// Checks a new combination (the keys in list order) as OK does.
enum class HotKeyVerdict {
  kAccepted,
  kWrongCount,  // not 2 or 3 keys (kernel message 900)
  kCtrlAltDel,  // three keys, each Ctrl, Alt or Delete
  kNoModifier,  // none of Ctrl, Alt, LeftShift, RightShift
};
HotKeyVerdict CheckHotKeys(const std::vector<std::uint8_t>& keys);
// The block for an accepted combination: key i and mask bit i for each key, the rest 0.
HotKeyBlock BlockOfKeys(const std::vector<std::uint8_t>& keys);

// The "new hot keys" list of the dialog: at most three distinct keys and a selection.
class NewHotKeyList {
 public:
  enum class AddResult { kAdded, kDuplicate, kFull };
  AddResult Add(std::uint8_t scanCode);
  // Removes the selected line; false when nothing is selected. The same position stays
  // selected, or the new last line when the last one went (none when the list is empty).
  bool RemoveSelected();
  void Select(int index);  // -1: none
  int selected() const { return selected_; }
  bool full() const { return keys_.size() >= kMaxHotKeys; }
  const std::vector<std::uint8_t>& keys() const { return keys_; }

 private:
  std::vector<std::uint8_t> keys_;
  int selected_ = -1;
};

}  // namespace lock
