// The accounting record: fourteen NUL-terminated text fields in one 308-byte block.
//
//   #  field              width (with NUL)     #  field           width
//   1  Primary Name       9                    8  Activity Command 9
//   2  Secondary Name     17                   9  Activity Text    161
//   3  User Clearance     17                  10  Date In          9   "mm/dd/yy"
//   4  Configuration ID   17                  11  Date Out         9
//   5  Machine ID         9                   12  Time In          10  "hh:mm:ss"
//   6  Project ID         17                  13  Time Out         10
//   7  Activity Code      4                   14  Elapsed Time     10  "hh:mm:ss" or "**:**:**"
//
// A value longer than its field is cut to the field's width; the rest of a field is always zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace logview {

enum AccountField {
  kPrimaryName,
  kSecondaryName,
  kUserClearance,
  kConfigurationId,
  kMachineId,
  kProjectId,
  kActivityCode,
  kActivityCommand,
  kActivityText,
  kDateIn,
  kDateOut,
  kTimeIn,
  kTimeOut,
  kElapsedTime,
  kAccountFieldCount
};

constexpr std::size_t kAccountFieldWidth[kAccountFieldCount] = {9, 17,  17, 17, 9,  17, 4,
                                                                9, 161, 9,  9,  10, 10, 10};
constexpr std::size_t kAccountFieldOffset[kAccountFieldCount] = {0,  9,  26,  43,  60,  69,  86,
                                                                 90, 99, 260, 269, 278, 288, 298};
constexpr std::size_t kAccountRecordSize = 308;

// bytes is written only through the members below, which keep lengths[f] equal to the length of
// field f's text, so that writers never search for the end of a field.
struct AccountingRecord {
  char bytes[kAccountRecordSize] = {};
  std::uint8_t lengths[kAccountFieldCount] = {};

  const char* Get(AccountField f) const { return bytes + kAccountFieldOffset[f]; }
  std::size_t Length(AccountField f) const { return lengths[f]; }
  // text holds no NUL in its first length characters; it is this field's own text or lies
  // outside the field.
  void Set(AccountField f, const char* text, std::size_t length) {
    char* p = bytes + kAccountFieldOffset[f];
    std::size_t w = kAccountFieldWidth[f];
    if (length > w - 1) length = w - 1;
    if (p == text) {  // the field's own text, shortened
      std::memset(p + length, 0, w - length);
    } else {
      // Whole-width clear first: a size the compiler knows wherever f is a constant.
      std::memset(p, 0, w);
      std::memmove(p, text, length);
    }
    lengths[f] = static_cast<std::uint8_t>(length);
  }
  void Set(AccountField f, const char* text) { Set(f, text, std::strlen(text)); }
  // A text of the given length already NUL-padded to W bytes (W at most the field's width).
  template <std::size_t W>
  void SetPadded(AccountField f, const char (&padded)[W], std::size_t length) {
    char* p = bytes + kAccountFieldOffset[f];
    std::size_t w = kAccountFieldWidth[f];
    std::size_t n = W < w ? W : w;
    std::memcpy(p, padded, n);
    if (n < w) std::memset(p + n, 0, w - n);
    if (length > w - 1) length = w - 1;
    p[length] = 0;
    lengths[f] = static_cast<std::uint8_t>(length);
  }
  void Append(AccountField f, const char* text) {
    std::size_t have = lengths[f];
    std::size_t w = kAccountFieldWidth[f];
    std::size_t add = std::strlen(text);
    if (add > w - 1 - have) add = w - 1 - have;
    std::memcpy(bytes + kAccountFieldOffset[f] + have, text, add);
    lengths[f] = static_cast<std::uint8_t>(have + add);
  }
  void Clear(AccountField f) {
    std::memset(bytes + kAccountFieldOffset[f], 0, kAccountFieldWidth[f]);
    lengths[f] = 0;
  }
  // Copies the fields first..last (adjacent in the record) from another record.
  void CopyFields(const AccountingRecord& from, AccountField first, AccountField last) {
    std::size_t begin = kAccountFieldOffset[first];
    std::size_t end = kAccountFieldOffset[last] + kAccountFieldWidth[last];
    std::memcpy(bytes + begin, from.bytes + begin, end - begin);
    std::memcpy(lengths + first, from.lengths + first, static_cast<std::size_t>(last - first) + 1);
  }
};

}  // namespace logview
