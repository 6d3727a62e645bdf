// Packages for tests: built block by block as Central Administration writes them, signed with
// the crypto of the build (CNG under Windows).
#pragma once
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "package_import.h"
#include "pkg_format.h"

namespace package_test {

using Bytes = std::vector<std::uint8_t>;
using kstore::package::Crypto;
using kstore::package::PublicKey;
using kstore::package::Signature;

// A moment as minutes since midnight, day and seconds, in that order in a braced list: {600, 200,
// 30} is day 200, 10:00:30. All zeros as an expiration or activation sets no limit, as the default
// package shows.
struct Stamp {
  std::uint16_t minutes = 0, day = 0;
  std::uint8_t seconds = 0;
};

// The defaults make a package that the Import fixture accepts, so a test changes only the part it
// is about. Changing a default here shifts the expectations of the tests, such as created 1000 in
// the replay rows.
struct PackageParts {
  std::string comment = "site rules";
  std::string configuration = "SITE-CONFIG";
  std::uint32_t created = 1000;
  Stamp built{600, 100, 0};
  Stamp expiration, activation;
  std::vector<std::string> machines{"STATION2"};
  std::uint8_t productType = 4;
  bool config = true, rules = true;
};

inline Bytes HeaderBlock(const PackageParts& s) {
  // Zeroed first, so that shorter texts are padded with zeros and bytes not set below are known.
  std::uint8_t h[128] = {};
  ksvlayout::Put16(h, 256);
  ksvlayout::Put16(h + 2, s.built.minutes);
  ksvlayout::Put16(h + 4, s.built.day);
  h[6] = s.built.seconds;
  // Cut at 80 bytes so that it ends at byte 87, just before the administrator at 88. The
  // configuration name is likewise cut at 18, to end before the creation value at 124.
  std::memcpy(h + 8, s.comment.data(), std::min<std::size_t>(s.comment.size(), 80));
  std::memcpy(h + 88, "SYSADM", 6);
  std::memcpy(h + 97, "STATION1", 8);
  std::memcpy(h + 106, s.configuration.data(), std::min<std::size_t>(s.configuration.size(), 18));
  ksvlayout::Put32(h + 124, s.created);
  pkg::BlockBuilder b;
  b.Begin(pkg::MakeTag("HDR "), h, sizeof h);
  return b.Finish();
}

inline Bytes QualBlock(const PackageParts& s) {
  pkg::BlockBuilder b;
  b.Begin(pkg::MakeTag("QUAL"), nullptr, 0);
  // The two stamp records look alike and carry no key, so only their order tells them apart:
  // expiration first, then activation, then the machines.
  for (const Stamp& t : {s.expiration, s.activation}) {
    std::uint8_t r[6] = {};
    ksvlayout::Put16(r, t.minutes);
    ksvlayout::Put16(r + 2, t.day);
    r[4] = t.seconds;
    b.AddRecord(nullptr, 0, r, sizeof r);
  }
  // An empty list still yields one record, with an empty name. It stands for any machine and
  // carries the product type, which would otherwise have no record to be in.
  std::vector<std::string> machines =
      s.machines.empty() ? std::vector<std::string>{""} : s.machines;
  for (const std::string& m : machines) {
    std::uint8_t r[10] = {};
    // Names are cut at 8 bytes and padded with zeros, so byte 8 stays zero and the product type
    // follows at byte 9.
    std::memcpy(r, m.data(), std::min<std::size_t>(m.size(), 8));
    r[9] = s.productType;
    b.AddRecord(nullptr, 0, r, sizeof r);
  }
  return b.Finish();
}

// The text is copied without a length check and must fit the 114 bytes from 14 to the end of the
// header.
inline Bytes BlockHeader3333(const char* text) {
  Bytes h(128, 0);
  ksvlayout::Put16(h.data(), 3333);
  ksvlayout::Put16(h.data() + 2, 128);
  ksvlayout::Put16(h.data() + 4, 921);
  ksvlayout::Put16(h.data() + 6, 272);
  std::memcpy(h.data() + 14, text, std::strlen(text));
  return h;
}

inline Bytes RecordHeader(std::uint16_t type, std::uint16_t slot, std::uint16_t id) {
  Bytes r(14, 0);
  ksvlayout::Put16(r.data(), type);
  ksvlayout::Put16(r.data() + 8, slot);
  ksvlayout::Put16(r.data() + 10, id);
  return r;
}

// A privileged rule set for new files of owner: "*.DOC" with ALL (0x7FFFFFFF) given mask.
inline Bytes RuleSet(std::uint16_t mask) {
  Bytes set(4 + 24, 0);
  // The set starts with its whole length, 4 + 24 = 28, and the number of entries. A test spoils
  // that length to get a damaged set.
  ksvlayout::Put16(set.data(), static_cast<std::uint16_t>(set.size()));
  ksvlayout::Put16(set.data() + 2, 1);
  std::uint8_t* e = set.data() + 4;
  ksvlayout::Put16(e, 24);
  // The length of the pattern, whose characters follow at byte 3. It must change together with the
  // text copied below.
  e[2] = 5;
  std::memcpy(e + 3, "*.DOC", 5);
  ksvlayout::Put16(e + 16, 1);
  ksvlayout::Put32(e + 18, 0x7FFFFFFF);
  ksvlayout::Put16(e + 22, mask);
  return set;
}

inline Bytes RuleBlock(std::uint32_t owner, const Bytes& set) {
  Bytes h = BlockHeader3333("File Rules built rules block.");
  // The 32-bit owner is split over two 16-bit fields, low half in the slot and high half in the
  // ID: 0x4000000A gives 0x000A and 0x4000.
  Bytes r = RecordHeader(0xA507, static_cast<std::uint16_t>(owner & 0xFFFF),
                         static_cast<std::uint16_t>(owner >> 16));
  pkg::BlockBuilder b;
  b.Begin(pkg::MakeTag("RULE"), h.data(), h.size());
  b.AddRecord(r.data(), r.size(), set.data(), set.size());
  return b.Finish();
}

// A configuration block of the records an import needs (slots as given, in use where pid is
// not empty, of the user class given: 2 when none).
// records replaces the zero data of the records of those codes.
inline Bytes ConfigBlock(const std::vector<std::string>& pids,
                         const std::vector<std::uint8_t>& classes = {},
                         const std::map<std::uint16_t, Bytes>& records = {}) {
  Bytes h = BlockHeader3333("Global User Setup built configuration package.");
  pkg::BlockBuilder b;
  b.Begin(pkg::MakeTag("CFG "), h.data(), h.size());
  auto add = [&](std::uint16_t type, std::uint16_t slot, std::uint16_t id, const Bytes& data) {
    Bytes r = RecordHeader(type, slot, id);
    b.AddRecord(r.data(), r.size(), data.data(), data.size());
  };
  // Every slot gets a record, the empty ones with 36 zero bytes, so the slot number is always the
  // index in pids.
  for (std::size_t i = 0; i < pids.size(); ++i) {
    Bytes u(36, 0);
    if (!pids[i].empty()) {
      std::memcpy(u.data(), pids[i].data(), std::min<std::size_t>(pids[i].size(), 8));
      u[26] = i < classes.size() ? classes[i] : 2;
      u[27] = 0x04 | 0x08;
      ksvlayout::Put32(u.data() + 32, static_cast<std::uint32_t>(500 + i));
    }
    add(0xAA03, static_cast<std::uint16_t>(i), 30, u);
  }
  const std::pair<std::uint16_t, std::size_t> sizes[] = {{33, 136}, {36, 85}, {37, 16}, {53, 62},
                                                         {32, 44},  {63, 66}, {35, 16}, {38, 8},
                                                         {55, 32},  {12, 28}, {59, 4}};
  for (const auto& r : sizes) {
    // The data given replaces the default whole, its size included, so a caller has to pass the
    // full length of the record, such as 44 bytes for code 32.
    auto given = records.find(r.first);
    add(r.first, 0, 0, given != records.end() ? given->second : Bytes(r.second, 0));
  }
  Bytes port(2, 0);
  ksvlayout::Put16(port.data(), static_cast<std::uint16_t>(-3));
  add(48, 0, 1, port);
  // These records follow for all slots at once and not slot by slot, so a plan that writes per
  // slot has to gather them from several places in the block.
  for (std::size_t i = 0; i < pids.size(); ++i)
    add(0xAA03, static_cast<std::uint16_t>(i), 31, Bytes(15, 0));
  for (std::size_t i = 0; i < pids.size(); ++i)
    add(0xAA03, static_cast<std::uint16_t>(i), 56, Bytes(128, 0));
  return b.Finish();
}

inline std::vector<Bytes> Blocks(const PackageParts& s) {
  // Tests swap and erase blocks by index, so the order is fixed: header, qualification,
  // configuration, rules. With the configuration left out, the rules move up to index 2.
  std::vector<Bytes> blocks{HeaderBlock(s), QualBlock(s)};
  if (s.config) blocks.push_back(ConfigBlock({"SECOFF", "ADMIN2", "", "USER2"}));
  if (s.rules) blocks.push_back(RuleBlock(0x7FFFFFFF, RuleSet(0x0003)));
  return blocks;
}

// The package of blocks, with a "SIGN" block signed by sign (when given) over the blocks.
using Signer = std::function<bool(const kstore::package::Digest&, Signature&)>;
inline Bytes Package(std::vector<Bytes> blocks, const Crypto& crypto, const PublicKey* key,
                     const Signer& sign) {
  Bytes p = pkg::MakePackage(blocks);
  // Without a key the package stays unsigned and sign is never called, so it may be null too.
  if (!key) return p;
  // The signature covers the blocks and not the trailer, which changes once the signature block is
  // added.
  std::size_t n = kstore::package::SignedLength(p.data(), p.size());
  kstore::package::Digest d;
  Signature sig{};
  kstore::package::KeyId id;
  // If any step fails the result is empty, and an empty package is refused as damaged, so a test
  // expecting acceptance cannot pass by mistake.
  if (!crypto.sha256(p.data(), n, d) || !sign(d, sig) ||
      !kstore::package::MakeKeyId(*key, crypto, id))
    return {};
  blocks.push_back(kstore::package::SignBlock(id, sig));
  return pkg::MakePackage(blocks);
}

// Rewrites every block checksum and the trailer after a change of bytes: what an attacker who
// knows the framing does.
inline void Reframe(Bytes& p) {
  std::size_t off = 0;
  // The package must be at least as long as the trailer, or this subtraction wraps around.
  std::size_t end = p.size() - pkg::kTrailerSize;
  while (off < end) {
    std::uint32_t len = ksvlayout::Get32(p.data() + off + 16);
    // A test may have changed the length itself. Stopping here avoids writing outside the package,
    // or looping for ever on a length of 0; the blocks from here on keep their old checksums.
    if (len < pkg::kBlockPrefixSize + pkg::kCheckSize || len > end - off) break;
    ksvlayout::Put32(p.data() + off + len - 4, ksvlayout::Crc32(p.data() + off, len - 4));
    off += len;
  }
  // Comes last because it covers the block checksums just rewritten.
  ksvlayout::Put32(p.data() + p.size() - 4, ksvlayout::Crc32(p.data(), p.size() - 4));
}

}  // namespace package_test
