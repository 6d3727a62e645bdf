// The decisions of a package import (package_import.h).
#include "package_import.h"

#include <cstdio>

#include "config_records.h"

namespace kstore::package {
namespace {

using ksvlayout::Get16;
using ksvlayout::Get32;
using ksvlayout::KernelTime;

// Judges whether a package may be imported, turns its content into lists of writes, and codes the
// key files used for signing. CheckPackage parses the package and tests block order, signature,
// machine, time window and replay in turn, and the first failure ends it with a refusal and a
// reason. PlanConfigWrites and PlanRuleWrites take the blocks it located and list the writes in
// the order they are to be made, without making them. Time, trusted keys and the hash and
// signature functions come in as arguments, so the outcome depends on the input alone.
const std::uint32_t kTagHdr = pkg::MakeTag("HDR "), kTagQual = pkg::MakeTag("QUAL"),
                    kTagCfg = pkg::MakeTag("CFG "), kTagEcfg = pkg::MakeTag("ECFG"),
                    kTagRepo = pkg::MakeTag("REPO"), kTagRule = pkg::MakeTag("RULE"),
                    kTagSign = pkg::MakeTag("SIGN");
// Sizes in bytes. A stamp is two words and a seconds byte, its sixth byte not being read; a
// machine entry is nine characters of ID and one byte of product type.
constexpr std::size_t kHeaderSize = 128, kStampSize = 6, kMachineSize = 10;
constexpr std::uint8_t kKeyMagic[4] = {'K', 'S', 'V', 'K'};
constexpr std::uint16_t kKeyVersion = 1, kKindPublic = 1, kKindPrivate = 2;

// Reads a fixed-width field up to its first NUL or its full width. Bytes that are not printable
// become escapes, so the text can be longer than the field: a CR turns into the four characters
// "\x0D".
std::string FieldText(const std::uint8_t* p, std::size_t width) {
  std::string s;
  for (std::size_t i = 0; i < width && p[i]; ++i) {
    char c = static_cast<char>(p[i]);
    if (p[i] >= 0x20 && p[i] < 0x7F) {
      s += c;
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", p[i]);
      s += b;
    }
  }
  return s;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The first word counts the minutes of the day and the second the days. StampText shows day 3,
// minutes 605, seconds 7 as "day 3 10:05:07".
KernelTime Stamp(const std::uint8_t* p) {
  KernelTime t;
  t.minutes = Get16(p);
  t.day = Get16(p + 2);
  t.seconds = p[4];
  return t;
}
// Day and minutes both zero mean that no time was given; the seconds are not considered.
bool Unset(const KernelTime& t) { return t.minutes == 0 && t.day == 0; }

std::string StampText(const KernelTime& t) {
  char b[48];
  std::snprintf(b, sizeof b, "day %u %02u:%02u:%02u", t.day, t.minutes / 60u, t.minutes % 60u,
                t.seconds);
  return b;
}

// Moves d into the result, so the caller must return it at once and not touch d again. What was
// read before the refusal goes along with it.
Decision Refuse(Decision& d, Refusal r, std::string why) {
  d.refusal = r;
  d.reason = std::move(why);
  return std::move(d);
}

// A key file is the magic (4 bytes), version (2), kind (2), the body and a CRC-32 (4). The
// checksum covers everything before it, so it has to be appended last.
bool EncodeKeyFile(std::uint16_t kind, const std::uint8_t* body, std::size_t n,
                   std::vector<std::uint8_t>& out) {
  out.assign(kKeyMagic, kKeyMagic + 4);
  ksvlayout::Append16(out, kKeyVersion);
  ksvlayout::Append16(out, kind);
  out.insert(out.end(), body, body + n);
  ksvlayout::Append32(out, ksvlayout::Crc32(out.data(), out.size()));
  return true;
}

bool DecodeKeyFile(const std::uint8_t* data, std::size_t length, std::uint16_t kind,
                   std::size_t size, std::string& why) {
  // The other kind is looked for before the size is tested: a private key file is 32 bytes longer
  // than a public one, so a mix-up would otherwise be reported as "not a key file". Eight bytes
  // must be there for the kind to be read.
  if (length >= 8 && std::equal(kKeyMagic, kKeyMagic + 4, data) && Get16(data + 6) != kind &&
      (Get16(data + 6) == kKindPublic || Get16(data + 6) == kKindPrivate)) {
    why = kind == kKindPublic ? "a private key file, not a public key"
                              : "a public key file, not a private key";
    return false;
  }
  if (length != size || !std::equal(kKeyMagic, kKeyMagic + 4, data)) {
    why = "not a key file";
    return false;
  }
  if (Get16(data + 4) != kKeyVersion) {
    why = "a key file of another version";
    return false;
  }
  // The length equals size by now, so the checksum sits in the last four bytes. A wrong kind that
  // gets this far is neither of the two known ones.
  if (Get16(data + 6) != kind || Get32(data + size - 4) != ksvlayout::Crc32(data, size - 4)) {
    why = "a damaged key file";
    return false;
  }
  return true;
}

}  // namespace

// The id is the beginning of the SHA-256 digest of the public key, so anyone who holds the key can
// work it out. If hashing fails, id is left unchanged.
bool MakeKeyId(const PublicKey& key, const Crypto& crypto, KeyId& id) {
  Digest d;
  if (!crypto.sha256(key.data(), key.size(), d)) return false;
  std::copy(d.begin(), d.begin() + kKeyIdSize, id.begin());
  return true;
}

std::string KeyIdText(const KeyId& id) {
  std::string s;
  char b[4];
  for (std::uint8_t v : id) {
    std::snprintf(b, sizeof b, "%02X", v);
    s += b;
  }
  return s;
}

std::vector<std::uint8_t> EncodePublicKeyFile(const PublicKey& key) {
  std::vector<std::uint8_t> out;
  EncodeKeyFile(kKindPublic, key.data(), key.size(), out);
  return out;
}

// The body is the public key followed by the 32 private bytes, so reading a private key file
// yields both halves.
std::vector<std::uint8_t> EncodePrivateKeyFile(const PublicKey& key,
                                               const std::array<std::uint8_t, 32>& d) {
  std::vector<std::uint8_t> body(key.begin(), key.end());
  body.insert(body.end(), d.begin(), d.end());
  std::vector<std::uint8_t> out;
  EncodeKeyFile(kKindPrivate, body.data(), body.size(), out);
  std::fill(body.begin(), body.end(), 0);
  return out;
}

// The key starts at offset 8, behind magic, version and kind. It is copied after the checks have
// passed, so a bad file leaves key as it was and gives its reason in why.
bool DecodePublicKeyFile(const std::uint8_t* data, std::size_t length, PublicKey& key,
                         std::string& why) {
  if (!DecodeKeyFile(data, length, kKindPublic, kPublicKeyFileSize, why)) return false;
  std::copy(data + 8, data + 8 + kPublicKeySize, key.begin());
  return true;
}

bool DecodePrivateKeyFile(const std::uint8_t* data, std::size_t length, PublicKey& key,
                          std::array<std::uint8_t, 32>& d, std::string& why) {
  if (!DecodeKeyFile(data, length, kKindPrivate, kPrivateKeyFileSize, why)) return false;
  std::copy(data + 8, data + 8 + kPublicKeySize, key.begin());
  std::copy(data + 8 + kPublicKeySize, data + 8 + kPublicKeySize + 32, d.begin());
  return true;
}

// The block has no header and two records, the key id and then the signature. CheckPackage refuses
// any other number, order or size of these parts.
std::vector<std::uint8_t> SignBlock(const KeyId& id, const Signature& sig) {
  pkg::BlockBuilder b;
  b.Begin(kTagSign, nullptr, 0);
  b.AddRecord(nullptr, 0, id.data(), id.size());
  b.AddRecord(nullptr, 0, sig.data(), sig.size());
  return b.Finish();
}

// Gives 0 both for data that does not parse and for a package without blocks, so a caller must
// take 0 as nothing to sign.
std::size_t SignedLength(const std::uint8_t* data, std::size_t length) {
  pkg::ParsedPackage p = pkg::ParsePackage(data, length);
  return p.fault == pkg::Fault::kOk && !p.blocks.empty() ? p.blocksLength : 0;
}

// Compares day, then minutes, then seconds: day 5 at 00:00:00 is later than day 4 at 23:59:59.
// Equal times are not later, on which the window and replay tests in CheckPackage rely.
bool Later(const KernelTime& a, const KernelTime& b) {
  if (a.day != b.day) return a.day > b.day;
  if (a.minutes != b.minutes) return a.minutes > b.minutes;
  return a.seconds > b.seconds;
}

// The header and the machine list are read before the signature is checked. In a refused Decision
// they are therefore no more than what the package says of itself, fit for display but not for
// acting on.
Decision CheckPackage(const std::uint8_t* data, std::size_t length, const Facts& facts,
                      const Crypto& crypto) {
  Decision d;
  d.parsed = pkg::ParsePackage(data, length);
  if (d.parsed.fault != pkg::Fault::kOk)
    return Refuse(d, Refusal::kDamaged,
                  std::string("not a valid package (") + pkg::FaultText(d.parsed.fault) + ")");
  const auto& blocks = d.parsed.blocks;
  // The order Central Administration writes: HDR, QUAL, the configuration file's blocks, the
  // rule file's blocks, the signature last.
  std::size_t i = 0;
  // Gives 0 past the last block, which equals none of the tags, so the steps below can look ahead
  // without testing the bounds.
  auto tagAt = [&](std::size_t k) { return k < blocks.size() ? blocks[k].tag : 0u; };
  if (tagAt(0) != kTagHdr || blocks[0].headerLength != kHeaderSize || !blocks[0].records.empty())
    return Refuse(d, Refusal::kOrder, "the package does not begin with its header block");
  if (tagAt(1) != kTagQual)
    return Refuse(d, Refusal::kOrder, "the qualification block does not follow the header");
  // From here i is the next block not yet accounted for, and each step moves it past what it
  // accepts.
  i = 2;
  if (tagAt(i) == kTagCfg) {
    // ECFG and REPO blocks are accepted behind a CFG block alone; without one they fail the test
    // for leftover blocks below.
    d.configBlock = static_cast<int>(i++);
    while (tagAt(i) == kTagEcfg || tagAt(i) == kTagRepo) ++i;
  }
  while (tagAt(i) == kTagRule) d.ruleBlocks.push_back(static_cast<int>(i++));
  const bool hasSign = tagAt(i) == kTagSign;
  if (hasSign) ++i;
  // Every block must have been used up. This makes the signature block the last one, so that no
  // block can follow it outside the signed bytes. The message counts blocks from 1.
  if (i != blocks.size())
    return Refuse(d, Refusal::kOrder,
                  "block " + std::to_string(i + 1) + " (" + pkg::TagText(blocks[i].tag) +
                      ") is out of place");
  if (d.configBlock < 0 && d.ruleBlocks.empty())
    return Refuse(d, Refusal::kNoContent, "the package holds neither a configuration nor rules");

  const std::uint8_t* h = blocks[0].header;
  if (Get16(h) != 256) return Refuse(d, Refusal::kOrder, "the header block is of another format");
  // The fields lie back to back from offset 8 and fill the 128 bytes tested above: 8 + 80 = 88, 88
  // + 9 = 97, 97 + 9 = 106, 106 + 18 = 124, and four bytes for the creation number.
  d.header.built = Stamp(h + 2);
  d.header.comment = TrimRight(FieldText(h + 8, 80));
  d.header.administrator = FieldText(h + 88, 9);
  d.header.installation = FieldText(h + 97, 9);
  d.header.configuration = FieldText(h + 106, 18);
  d.header.created = Get32(h + 124);
  d.headerRead = true;

  const auto& q = blocks[1].records;
  // The first record is the expiration, the second the activation, and the rest are machines, of
  // which there must be at least one. The sizes are tested here because the stamps are read
  // further down without another check.
  if (q.size() < 3 || q[0].dataLength != kStampSize || q[1].dataLength != kStampSize)
    return Refuse(d, Refusal::kOrder, "the qualification block is incomplete");
  for (std::size_t k = 2; k < q.size(); ++k) {
    if (q[k].dataLength != kMachineSize)
      return Refuse(d, Refusal::kOrder, "a machine entry of the qualification block is damaged");
    MachineEntry m;
    m.id = FieldText(q[k].data, 9);
    m.productType = q[k].data[9];
    d.machines.push_back(m);
  }

  // The signature.
  if (hasSign) {
    const pkg::BlockView& s = blocks.back();
    // The exact sizes are required before the fixed-size copies below read from the records.
    if (s.headerLength != 0 || s.records.size() != 2 || s.records[0].dataLength != kKeyIdSize ||
        s.records[1].dataLength != kSignatureSize)
      return Refuse(d, Refusal::kBadSignature, "the signature block is damaged");
    KeyId id;
    std::copy(s.records[0].data, s.records[0].data + kKeyIdSize, id.begin());
    d.signedBy = true;
    d.keyId = KeyIdText(id);
    const PublicKey* key = nullptr;
    // The package names its key by id, so the id of every trusted key is worked out for
    // comparison. A key whose hashing fails is passed over.
    for (const PublicKey& k : facts.trusted) {
      KeyId kid;
      if (MakeKeyId(k, crypto, kid) && kid == id) key = &k;
    }
    if (!key)
      return Refuse(d, Refusal::kUntrusted,
                    "signed by key " + d.keyId + ", which this kernel does not trust");
    Digest digest;
    Signature sig;
    std::copy(s.records[1].data, s.records[1].data + kSignatureSize, sig.begin());
    // The digest covers the bytes from the start of the package up to the signature block, which
    // cannot cover itself. A failure to hash is refused like a signature that does not match.
    if (!crypto.sha256(data, s.offset, digest) || !crypto.verify(*key, digest, sig))
      return Refuse(d, Refusal::kBadSignature,
                    "the signature of key " + d.keyId + " does not match the package");
  } else if (!facts.acceptUnsigned) {
    // Accepting unsigned packages waives a missing signature and nothing more: one that is present
    // has been checked above whatever that setting says.
    return Refuse(d, Refusal::kUnsigned, "the package is not signed");
  }

  // This machine.
  const std::string me = TrimRight(facts.installation);
  // Entries with a blank ID are passed over here, so a kernel without an ID of its own does not
  // match them by accident.
  const MachineEntry* named = nullptr;
  for (const MachineEntry& m : d.machines)
    if (!m.id.empty() && m.id == me) named = &m;
  // A blank ID stands for whatever machine imports the package, but only as the sole entry; beside
  // others it names nobody. The product type still has to agree.
  if (!named && d.machines.size() == 1 && d.machines[0].id.empty()) named = &d.machines[0];
  if (!named)
    return Refuse(d, Refusal::kOtherMachine,
                  "the package is not for this machine (" + (me.empty() ? "no ID" : me) + ")");
  if (named->productType != facts.productType)
    return Refuse(d, Refusal::kProductType,
                  "the package is for product type " + std::to_string(named->productType) +
                      ", this kernel is of type " + std::to_string(facts.productType));

  // The window.
  KernelTime expiration = Stamp(q[0].data), activation = Stamp(q[1].data);
  // The window includes its start and excludes its end: a package active from 10:00:00 is accepted
  // at that second, and one expiring at 10:00:00 is refused at that second. An unset stamp sets no
  // limit on its side.
  if (!Unset(activation) && Later(activation, facts.now))
    return Refuse(d, Refusal::kNotYetActive,
                  "the package is not active before " + StampText(activation));
  if (!Unset(expiration) && !Later(expiration, facts.now))
    return Refuse(d, Refusal::kExpired, "the package expired at " + StampText(expiration));

  // Replays: every import is later than the one before.
  if (facts.lastCreated != 0 || !Unset(facts.lastBuilt)) {
    // The creation number decides, and the build time is consulted when the numbers are equal.
    // After an import with number 100, number 99 is refused, 101 passes, and 100 passes with a
    // later build time, so the same package cannot be imported twice.
    bool later = d.header.created != facts.lastCreated ? d.header.created > facts.lastCreated
                                                       : Later(d.header.built, facts.lastBuilt);
    if (!later)
      return Refuse(d, Refusal::kReplayed,
                    "the package was imported before, or is older than the last one imported");
  }
  d.refusal = Refusal::kNone;
  d.reason.clear();
  return d;
}

// Works in two passes: it first sorts the records by slot and type, then lists the writes in a
// fixed order, whatever the order in the package. On failure out may already hold part of the
// plan, so the caller must discard it.
bool PlanConfigWrites(const pkg::BlockView& cfg, std::uint16_t slotCount, std::uint8_t loggable,
                      std::uint16_t firstSlot, std::vector<ConfigWrite>& out, std::string& why) {
  namespace L = ksvlayout;
  // These point into cfg and are used during this call alone; the writes in out hold copies.
  struct SlotParts {
    const pkg::RecordView *user = nullptr, *access = nullptr, *groups = nullptr;
  };
  std::vector<SlotParts> slots(slotCount);
  // Indexed by record type, so types from 64 up are ignored, apart from the slot records handled
  // on their own. A repeated type leaves its last record here.
  std::vector<const pkg::RecordView*> records(64, nullptr);
  for (const pkg::RecordView& r : cfg.records) {
    if (!r.header) continue;
    std::uint16_t type = r.type(), id = r.id(), slot = Get16(r.header + 8);
    // A slot record has its slot number at offset 8 of the header. It is checked against slotCount
    // before it serves as an index.
    if (type == 0xAA03) {
      if (slot >= slotCount) {
        why = "the configuration names slot " + std::to_string(slot) + ", beyond this kernel's " +
              std::to_string(slotCount);
        return false;
      }
      // The id of a slot record fixes its exact size. An unknown id gives 0 and is refused like a
      // wrong size.
      std::size_t want = id == 30   ? L::kUserRecordSize
                         : id == 31 ? L::kUserAccessSize
                         : id == 56 ? L::kGroupRecordMax
                                    : 0;
      if (!want || r.dataLength != want) {
        why = "a slot record of the configuration is damaged";
        return false;
      }
      (id == 30 ? slots[slot].user : id == 31 ? slots[slot].access : slots[slot].groups) = &r;
    } else if (type < records.size()) {
      records[type] = &r;
    }
  }
  // Returns the record if it is there with exactly that size, which lets the code below copy it
  // without further tests. Otherwise it sets why, and the caller only has to return false.
  auto need = [&](std::uint16_t code, std::size_t size) -> const pkg::RecordView* {
    const pkg::RecordView* r = records[code];
    if (!r || r->dataLength != size) {
      why = "the configuration's record " + std::to_string(code) + " is missing or damaged";
      return nullptr;
    }
    return r;
  };
  // Slots below firstSlot are neither written nor required to be complete. From there on a user
  // and a groups record are a must, while a missing access record just means no access write.
  for (std::uint16_t i = firstSlot; i < slotCount; ++i) {
    const SlotParts& s = slots[i];
    if (!s.user || !s.groups) {
      why = "the configuration lacks the records of slot " + std::to_string(i);
      return false;
    }
    std::vector<std::uint8_t> user(s.user->data, s.user->data + s.user->dataLength);
    // The records are copied so that they can be changed. When the UUID has the group bit, the
    // groups are written as zeros, whatever the package holds, so a group is not itself put into
    // groups.
    std::vector<std::uint8_t> groups(s.groups->data, s.groups->data + s.groups->dataLength);
    if (Get32(user.data() + L::kUserUuidOffset) & L::kUuidGroupBit)
      std::fill(groups.begin(), groups.end(), 0);
    out.push_back({ConfigWrite::kUser, i, 0, user});
    out.push_back({ConfigWrite::kGroups, i, 0, groups});
    // Access data is planned for slots up to and including loggable, and only if the user's flags
    // allow a logon.
    if (i <= loggable && (user[L::kUserFlagsOffset] & L::kUserFlagLogon) && s.access) {
      std::vector<std::uint8_t> access(s.access->data, s.access->data + s.access->dataLength);
      // The kind decides what happens. Clearing is always passed on, but setting a password that
      // is blank after trimming gives no access write, so an empty password is not planned as a
      // new one.
      std::uint16_t kind = Get16(access.data());
      std::string pw =
          TrimRight(FieldText(access.data() + L::kAccessPasswordOffset, L::kAccessPasswordSize));
      if (kind == L::kAccessClear || (kind == L::kAccessSet && !pw.empty()))
        out.push_back({ConfigWrite::kAccess, i, 0, access});
      std::fill(pw.begin(), pw.end(), '\0');
      std::fill(access.begin(), access.end(), 0);
    }
  }
  // Record codes with their exact sizes, in the order in which they are to be written. All six
  // must be present, or the whole plan fails.
  struct Rec {
    std::uint16_t code;
    std::size_t size;
  } steps[] = {{36, 85}, {32, 44}, {53, 62}, {63, 66}, {55, 32}, {59, 4}};
  for (const Rec& s : steps) {
    const pkg::RecordView* r = need(s.code, s.size);
    if (!r) return false;
    out.push_back({ConfigWrite::kRecord, 0, s.code, {r->data, r->data + r->dataLength}});
  }
  // This record has a write kind of its own, so whoever carries out the plan can treat it apart
  // from the plain records.
  const pkg::RecordView* port = need(48, 2);
  if (!port) return false;
  out.push_back({ConfigWrite::kTokenPort, 0, 48, {port->data, port->data + 2}});
  const pkg::RecordView* logon = need(12, 28);
  if (!logon) return false;
  std::vector<std::uint8_t> lp(logon->data, logon->data + 28);
  // This byte is set to 15 whatever the package says; the other 27 go through as they came. That
  // is why the record is copied first.
  lp[18] = 15;
  out.push_back({ConfigWrite::kRecord, 0, 12, lp});
  return true;
}

// The numbers in blocks index p.blocks without a check, so they must be the rule blocks that
// CheckPackage found in the same package. As with the configuration, a failure can leave earlier
// rule sets in out.
bool PlanRuleWrites(const pkg::ParsedPackage& p, const std::vector<int>& blocks,
                    std::vector<RuleWrite>& out, std::string& why) {
  for (int b : blocks) {
    for (const pkg::RecordView& r : p.blocks[static_cast<std::size_t>(b)].records) {
      if (!r.header || r.type() != 0xA507) {
        why = "a rule block holds a record of type 0x" + [&] {
          char t[8];
          std::snprintf(t, sizeof t, "%04X", r.type());
          return std::string(t);
        }() + ", not a privileged rule set for new files";
        return false;
      }
      RuleWrite w;
      // The owner is stored as two words, the low one first: 0x0001 at offset 8 and 0x4000 at
      // offset 10 give 0x40000001.
      w.owner = Get16(r.header + 8) | (std::uint32_t(Get16(r.header + 10)) << 16);
      w.set.assign(r.data, r.data + r.dataLength);
      // The set's length word must equal the size of the record, so a shortened or padded set is
      // refused. Testing for four bytes first keeps Get16 within the data.
      if (w.set.size() < 4 || Get16(w.set.data()) != w.set.size()) {
        why = "a rule set of the package is damaged";
        return false;
      }
      out.push_back(std::move(w));
    }
  }
  return true;
}

}  // namespace kstore::package
