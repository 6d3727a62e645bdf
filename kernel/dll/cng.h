// The platform's cryptography for packages: SHA-256, ECDSA P-256 key pairs, signing and
// verifying, all through CNG (bcrypt.dll).
#pragma once
#include <array>
#include <cstdint>

#include "package_import.h"

namespace kstore::cng {

bool Sha256(const std::uint8_t* data, std::size_t length, package::Digest& out);
// A new key pair: the public key (X, Y) and the private scalar d.
bool NewKeyPair(package::PublicKey& pub, std::array<std::uint8_t, 32>& d);
bool Sign(const package::PublicKey& pub, const std::array<std::uint8_t, 32>& d,
          const package::Digest& digest, package::Signature& sig);
bool Verify(const package::PublicKey& pub, const package::Digest& digest,
            const package::Signature& sig);
// Both, for CheckPackage.
package::Crypto Crypto();

}  // namespace kstore::cng
