// Password hashes of slots through CNG (password_hash.h).
#include "password_hash.h"

#include <windows.h>
#include <bcrypt.h>

#include <array>

namespace kstore {

namespace {

bool Pbkdf2(const std::string& pw, const std::uint8_t* salt, std::uint32_t iterations,
            std::uint8_t* out32) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr,
                                  BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
    return false;
  bool ok = BCryptDeriveKeyPBKDF2(alg, reinterpret_cast<PUCHAR>(const_cast<char*>(pw.data())),
                                  static_cast<ULONG>(pw.size()), const_cast<PUCHAR>(salt), 16,
                                  iterations, out32, 32, 0) == 0;
  BCryptCloseAlgorithmProvider(alg, 0);
  return ok;
}

// The hash of stores written before PBKDF2: SHA-256 of the salt, then the password.
bool SaltedSha256(const std::string& pw, const std::uint8_t* salt, std::uint8_t* out32) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return false;
  BCRYPT_HASH_HANDLE h = nullptr;
  bool ok = BCryptCreateHash(alg, &h, nullptr, 0, nullptr, 0, 0) == 0;
  ok = ok && BCryptHashData(h, const_cast<PUCHAR>(salt), 16, 0) == 0;
  ok = ok && BCryptHashData(h, reinterpret_cast<PUCHAR>(const_cast<char*>(pw.data())),
                            static_cast<ULONG>(pw.size()), 0) == 0;
  ok = ok && BCryptFinishHash(h, out32, 32, 0) == 0;
  if (h) BCryptDestroyHash(h);
  BCryptCloseAlgorithmProvider(alg, 0);
  return ok;
}

bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::uint8_t d = 0;
  for (std::size_t i = 0; i < n; ++i) d |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return d == 0;
}

}  // namespace

bool SetSlotPassword(Slot& sl, const std::string& password, std::uint32_t iterations) {
  if (iterations == 0) return false;
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 32> hash{};
  if (BCryptGenRandom(nullptr, salt.data(), static_cast<ULONG>(salt.size()),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    return false;
  if (!Pbkdf2(password, salt.data(), iterations, hash.data())) return false;
  sl.scheme = PasswordScheme::Pbkdf2Sha256;
  sl.iterations = iterations;
  sl.salt = salt;
  sl.hash = hash;
  SecureZeroMemory(hash.data(), hash.size());
  return true;
}

PasswordCheck CheckSlotPassword(const Slot& sl, const std::string& password,
                                std::uint32_t wantIterations) {
  std::array<std::uint8_t, 32> got{};
  bool ok = false;
  switch (sl.scheme) {
    case PasswordScheme::None:
      return password.empty() ? PasswordCheck::Right : PasswordCheck::Wrong;
    case PasswordScheme::SaltedSha256:
      ok = SaltedSha256(password, sl.salt.data(), got.data());
      break;
    case PasswordScheme::Pbkdf2Sha256:
      ok = Pbkdf2(password, sl.salt.data(), sl.iterations, got.data());
      break;
  }
  if (!ok) return PasswordCheck::Failed;
  bool right = SameBytes(got.data(), sl.hash.data(), got.size());
  SecureZeroMemory(got.data(), got.size());
  if (!right) return PasswordCheck::Wrong;
  bool old = sl.scheme != PasswordScheme::Pbkdf2Sha256 || sl.iterations < wantIterations;
  return old ? PasswordCheck::RightButOld : PasswordCheck::Right;
}

}  // namespace kstore
