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
#include <cstring>

namespace logview {

enum AccountField {
    kPrimaryName, kSecondaryName, kUserClearance, kConfigurationId, kMachineId, kProjectId,
    kActivityCode, kActivityCommand, kActivityText, kDateIn, kDateOut, kTimeIn, kTimeOut,
    kElapsedTime, kAccountFieldCount
};

constexpr std::size_t kAccountFieldWidth[kAccountFieldCount] = {9, 17, 17, 17, 9, 17, 4,
                                                                9, 161, 9, 9, 10, 10, 10};
constexpr std::size_t kAccountFieldOffset[kAccountFieldCount] = {
    0, 9, 26, 43, 60, 69, 86, 90, 99, 260, 269, 278, 288, 298};
constexpr std::size_t kAccountRecordSize = 308;

struct AccountingRecord {
    char bytes[kAccountRecordSize] = {};

    const char *Get(AccountField f) const { return bytes + kAccountFieldOffset[f]; }
    std::size_t Length(AccountField f) const {
        const char *p = Get(f);
        const void *z = std::memchr(p, 0, kAccountFieldWidth[f]);
        return z ? static_cast<std::size_t>(static_cast<const char *>(z) - p) : kAccountFieldWidth[f] - 1;
    }
    void Set(AccountField f, const char *text, std::size_t length) {
        char *p = bytes + kAccountFieldOffset[f];
        std::size_t w = kAccountFieldWidth[f];
        if (length > w - 1) length = w - 1;
        if (p != text) std::memmove(p, text, length);
        std::memset(p + length, 0, w - length);
    }
    void Set(AccountField f, const char *text) { Set(f, text, std::strlen(text)); }
    void Append(AccountField f, const char *text) {
        std::size_t have = Length(f);
        std::size_t w = kAccountFieldWidth[f];
        std::size_t add = std::strlen(text);
        if (add > w - 1 - have) add = w - 1 - have;
        std::memcpy(bytes + kAccountFieldOffset[f] + have, text, add);
    }
    void Clear(AccountField f) { std::memset(bytes + kAccountFieldOffset[f], 0, kAccountFieldWidth[f]); }
};

}  // namespace logview
