// Access passwords of slots, through Windows CNG (bcrypt.dll): new ones as
// PBKDF2-HMAC-SHA256 over a random 16-byte salt, with the iteration count kept beside the hash;
// those of older stores (SHA-256 of salt and password) are still checked, and replaced by the
// caller at the next successful logon.
#pragma once

#include <cstdint>
#include <string>

#include "kernel_model.h"

namespace kstore {

// Gives sl a new password hash; false (sl unchanged) when CNG fails or iterations is 0.
bool SetSlotPassword(Slot& sl, const std::string& password, std::uint32_t iterations);

enum class PasswordCheck {
  Wrong,
  Right,
  RightButOld,  // right, kept in the old form or with fewer iterations than wanted: hash anew
  Failed,       // CNG could not compute the hash
};
// Checks password against sl's hash (in constant time); wantIterations: the store's count for
// new hashes. A slot without password takes none: only the empty password is right.
PasswordCheck CheckSlotPassword(const Slot& sl, const std::string& password,
                                std::uint32_t wantIterations);

}  // namespace kstore
