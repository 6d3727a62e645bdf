// The import of a package on the machine it names: the checks that decide whether a package may
// go in, in the order they are made, and the kernel writes its configuration and rule blocks
// stand for. Pure code; hashing and signature checks come from the platform through Crypto.
//
// A package, in this order: "HDR " (the 128-byte package header as the block header, no
// records), "QUAL" (expiration, activation, machine entries), a configuration file's blocks
// ("CFG ", then the "ECFG"/"REPO" blocks of a DES key stream when it has them), a rule file's
// "RULE" blocks, and, when the building station holds a signing key, a last block "SIGN": no
// block header, record 1 the signer's key ID (8 bytes), record 2 the ECDSA P-256 signature
// (64 bytes, r then s) over the SHA-256 of every byte of the file before the "SIGN" block.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel_time.h"
#include "pkg_format.h"

namespace kstore::package {

constexpr std::size_t kPublicKeySize = 64, kPrivateKeySize = 32, kSignatureSize = 64;
constexpr std::size_t kKeyIdSize = 8, kDigestSize = 32;
using PublicKey = std::array<std::uint8_t, kPublicKeySize>;  // X then Y, big-endian each
using Digest = std::array<std::uint8_t, kDigestSize>;
using Signature = std::array<std::uint8_t, kSignatureSize>;
using KeyId = std::array<std::uint8_t, kKeyIdSize>;

// The platform's cryptography (CNG in ksv.dll and the programs).
struct Crypto {
  std::function<bool(const std::uint8_t* data, std::size_t length, Digest& out)> sha256;
  std::function<bool(const PublicKey& key, const Digest& digest, const Signature& sig)> verify;
};

// A key's ID: the first 8 bytes of the SHA-256 of its public half; as text 16 hex digits.
bool MakeKeyId(const PublicKey& key, const Crypto& crypto, KeyId& id);
std::string KeyIdText(const KeyId& id);

// Key files. Public: magic "KSVK", version 1 (2 bytes), kind 1 (2), the public key (64),
// CRC-32 of the bytes before it (4): 76 bytes. Private: the same with kind 2 and the private
// scalar d (32 bytes) after the public key: 108 bytes.
constexpr std::size_t kPublicKeyFileSize = 76, kPrivateKeyFileSize = 108;
std::vector<std::uint8_t> EncodePublicKeyFile(const PublicKey& key);
std::vector<std::uint8_t> EncodePrivateKeyFile(const PublicKey& key,
                                               const std::array<std::uint8_t, 32>& d);
// False (with the reason) for anything but a whole key file of the kind asked for.
bool DecodePublicKeyFile(const std::uint8_t* data, std::size_t length, PublicKey& key,
                         std::string& why);
bool DecodePrivateKeyFile(const std::uint8_t* data, std::size_t length, PublicKey& key,
                          std::array<std::uint8_t, 32>& d, std::string& why);

// The "SIGN" block for a signature over the bytes before it.
std::vector<std::uint8_t> SignBlock(const KeyId& id, const Signature& sig);
// The bytes a signature covers in a package that is to get one: its blocks without the trailer
// (the whole package minus its last 20 bytes); 0 when it is no valid package.
std::size_t SignedLength(const std::uint8_t* data, std::size_t length);

struct Facts {
  std::string installation;  // the store's installation ID (PlexaInfoRecord byte 12)
  std::uint8_t productType = 4;
  ksvlayout::KernelTime now;  // the kernel's clock
  bool acceptUnsigned = false;
  std::vector<PublicKey> trusted;
  std::uint32_t lastCreated = 0;  // the last package imported (0: none)
  ksvlayout::KernelTime lastBuilt;
};

struct MachineEntry {
  std::string id;
  std::uint8_t productType = 0;
};

struct Header {
  ksvlayout::KernelTime built;
  std::string comment, administrator, installation, configuration;
  std::uint32_t created = 0;
};

enum class Refusal {
  kNone,
  kDamaged,       // not a valid package (a block or checksum)
  kOrder,         // blocks missing or out of order
  kNoContent,     // neither a configuration nor rules
  kUnsigned,      // no signature, and unsigned packages are not accepted
  kUntrusted,     // signed by a key this kernel does not trust
  kBadSignature,  // the signature does not match the bytes
  kOtherMachine,  // no machine entry names this machine
  kProductType,   // the entry's product type is another one
  kNotYetActive,
  kExpired,
  kReplayed,  // imported before, or older than the last one imported
};

struct Decision {
  Refusal refusal = Refusal::kDamaged;
  std::string reason;  // why it was refused (printable), empty when accepted
  Header header;       // read when the framing was whole
  bool headerRead = false;
  bool signedBy = false;
  std::string keyId;  // of the signature, when there is one
  std::vector<MachineEntry> machines;
  pkg::ParsedPackage parsed;  // the views below point into the caller's bytes
  int configBlock = -1;       // index of the "CFG " block, -1 when none
  std::vector<int> ruleBlocks;
};

// Every check of an import, in order; the first failure decides.
Decision CheckPackage(const std::uint8_t* data, std::size_t length, const Facts& facts,
                      const Crypto& crypto);

// True when a is later than b (day, minutes, seconds).
bool Later(const ksvlayout::KernelTime& a, const ksvlayout::KernelTime& b);

// The kernel writes of a configuration block, in the order Global User Setup's Save Current
// Configuration makes them: per slot from firstSlot its User Record and Group Id Record (zeros
// for a group), its access record when the slot is at most loggable and logon enabled and the
// record clears the password or sets a non-blank one; then the configuration records 36, 32, 53,
// 63, 55, 59, the token port (48/1) and the Logon Parameters (12) last.
struct ConfigWrite {
  enum Kind { kUser, kGroups, kAccess, kRecord, kTokenPort } kind;
  std::uint16_t slot = 0;  // slot writes
  std::uint16_t code = 0;  // record writes: the write code
  std::vector<std::uint8_t> data;
};
// False (with the reason) when the block lacks a record the writes need or holds one of a
// wrong size.
bool PlanConfigWrites(const pkg::BlockView& cfg, std::uint16_t slotCount, std::uint8_t loggable,
                      std::uint16_t firstSlot, std::vector<ConfigWrite>& out, std::string& why);

// A rule set of a "RULE" block: a privileged new-file set of an owner, or a directory's
// privileged set (its directory path).
struct RuleWrite {
  bool directory = false;
  std::uint32_t owner = 0;
  std::string path;
  std::vector<std::uint8_t> set;
};
bool PlanRuleWrites(const pkg::ParsedPackage& p, const std::vector<int>& blocks,
                    std::vector<RuleWrite>& out, std::string& why);

}  // namespace kstore::package
