// CNG for packages (cng.h).
#include "cng.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <vector>

namespace kstore::cng {
namespace {

constexpr ULONG kPublicMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
constexpr ULONG kPrivateMagic = BCRYPT_ECDSA_PRIVATE_P256_MAGIC;

// An algorithm provider, closed at the end of its scope.
struct Provider {
  BCRYPT_ALG_HANDLE h = nullptr;
  explicit Provider(LPCWSTR alg) {
    // A failed open leaves h null, which is what the callers test and what keeps the destructor
    // from closing a handle that was never opened.
    if (BCryptOpenAlgorithmProvider(&h, alg, nullptr, 0) != 0) h = nullptr;
  }
  ~Provider() {
    if (h) BCryptCloseAlgorithmProvider(h, 0);
  }
};

// The functions below declare a Key after its Provider, so it is destroyed first: the key handle
// goes before the provider it came from is closed.
struct Key {
  BCRYPT_KEY_HANDLE h = nullptr;
  ~Key() {
    if (h) BCryptDestroyKey(h);
  }
};

// Lays out a CNG key blob: an 8-byte header (magic, then 32 as the size of one number), X and Y as
// 64 bytes, then d if given. That makes 72 bytes for a public key and 104 for a private one.
std::vector<std::uint8_t> Blob(ULONG magic, const package::PublicKey& pub, const std::uint8_t* d) {
  std::vector<std::uint8_t> b(sizeof(BCRYPT_ECCKEY_BLOB) + 64 + (d ? 32 : 0));
  BCRYPT_ECCKEY_BLOB head{magic, 32};
  std::memcpy(b.data(), &head, sizeof head);
  std::memcpy(b.data() + sizeof head, pub.data(), pub.size());
  if (d) std::memcpy(b.data() + sizeof head + 64, d, 32);
  return b;
}

bool Import(BCRYPT_ALG_HANDLE alg, LPCWSTR type, std::vector<std::uint8_t>& blob, Key& key) {
  NTSTATUS st = BCryptImportKeyPair(alg, nullptr, type, &key.h, blob.data(),
                                    static_cast<ULONG>(blob.size()), 0);
  // Wiped whether or not the import worked, because the blob may hold the private scalar; the
  // caller cannot use it again.
  SecureZeroMemory(blob.data(), blob.size());
  return st == 0;
}

}  // namespace

bool Sha256(const std::uint8_t* data, std::size_t length, package::Digest& out) {
  Provider p(BCRYPT_SHA256_ALGORITHM);
  if (!p.h) return false;
  BCRYPT_HASH_HANDLE h = nullptr;
  if (BCryptCreateHash(p.h, &h, nullptr, 0, nullptr, 0, 0) != 0) return false;
  bool ok = true;
  // BCryptHashData takes a ULONG length: hash in pieces.
  for (std::size_t off = 0; ok && off < length;) {
    // A piece is at most 2^30 bytes, so 2.5 GiB goes in as three: 1, 1 and 0.5 GiB. Length 0 skips
    // the loop and gives the digest of empty data.
    ULONG n = static_cast<ULONG>(std::min<std::size_t>(length - off, 1u << 30));
    ok = BCryptHashData(h, const_cast<PUCHAR>(data + off), n, 0) == 0;
    off += n;
  }
  // After a failed piece the digest is not fetched, but the hash object is still destroyed below.
  ok = ok && BCryptFinishHash(h, out.data(), static_cast<ULONG>(out.size()), 0) == 0;
  BCryptDestroyHash(h);
  return ok;
}

bool NewKeyPair(package::PublicKey& pub, std::array<std::uint8_t, 32>& d) {
  Provider p(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!p.h) return false;
  Key k;
  // CNG does not let a generated pair be used before it is finalized, so the export has to come
  // after both calls.
  if (BCryptGenerateKeyPair(p.h, &k.h, 256, 0) != 0 || BCryptFinalizeKeyPair(k.h, 0) != 0)
    return false;
  // Room for exactly X, Y and d, 32 bytes each; an export of any other length is taken as a
  // failure.
  std::vector<std::uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 96);
  ULONG got = 0;
  bool ok = BCryptExportKey(k.h, nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                            static_cast<ULONG>(blob.size()), &got, 0) == 0 &&
            got == blob.size();
  if (ok) {
    std::memcpy(pub.data(), blob.data() + sizeof(BCRYPT_ECCKEY_BLOB), 64);
    std::memcpy(d.data(), blob.data() + sizeof(BCRYPT_ECCKEY_BLOB) + 64, 32);
  }
  SecureZeroMemory(blob.data(), blob.size());
  return ok;
}

bool Sign(const package::PublicKey& pub, const std::array<std::uint8_t, 32>& d,
          const package::Digest& digest, package::Signature& sig) {
  Provider p(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!p.h) return false;
  Key k;
  std::vector<std::uint8_t> blob = Blob(kPrivateMagic, pub, d.data());
  if (!Import(p.h, BCRYPT_ECCPRIVATE_BLOB, blob, k)) return false;
  ULONG got = 0;
  package::Digest in = digest;
  // CNG gives the bare r and s, one after the other and without DER wrapping, and they must fill
  // sig exactly.
  return BCryptSignHash(k.h, nullptr, in.data(), static_cast<ULONG>(in.size()), sig.data(),
                        static_cast<ULONG>(sig.size()), &got, 0) == 0 &&
         got == sig.size();
}

bool Verify(const package::PublicKey& pub, const package::Digest& digest,
            const package::Signature& sig) {
  Provider p(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!p.h) return false;
  Key k;
  std::vector<std::uint8_t> blob = Blob(kPublicMagic, pub, nullptr);
  if (!Import(p.h, BCRYPT_ECCPUBLIC_BLOB, blob, k)) return false;
  package::Digest in = digest;
  package::Signature s = sig;
  // False stands for a signature that does not match as well as for a provider or import that
  // failed; the caller cannot tell them apart.
  return BCryptVerifySignature(k.h, nullptr, in.data(), static_cast<ULONG>(in.size()), s.data(),
                               static_cast<ULONG>(s.size()), 0) == 0;
}

package::Crypto Crypto() {
  package::Crypto c;
  c.sha256 = Sha256;
  c.verify = Verify;
  return c;
}

}  // namespace kstore::cng
