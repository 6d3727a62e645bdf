// The decisions of a package import, one crafted package for each: every refusal in the order
// the checks are made, the edges of the window, replays; the kernel writes of a configuration
// block; key files. Under Windows the packages are signed and checked with CNG; the native
// build signs with a stand-in that only tells whether the bytes signed are the bytes checked.
#include <gtest/gtest.h>

#include <functional>

#include "package_import.h"
#include "package_test_util.h"
#ifdef _WIN32
#include "cng.h"
#endif

using namespace kstore::package;
using namespace package_test;

namespace {

#ifdef _WIN32
struct Keys {
  PublicKey pub{};
  std::array<std::uint8_t, 32> d{};
  // NewKeyPair fills both halves in place. An EXPECT in a constructor records a failure but does
  // not stop the test, so a failed key generation is followed by further failures.
  Keys() { EXPECT_TRUE(kstore::cng::NewKeyPair(pub, d)); }
  // The returned function holds a pointer to this object, so the Keys must outlive every Signer
  // taken from it. The fixture's members do.
  Signer signer() const {
    return [this](const Digest& g, Signature& s) { return kstore::cng::Sign(pub, d, g, s); };
  }
};
Crypto TestCrypto() { return kstore::cng::Crypto(); }
#else
// Stand-in: the "digest" is four FNV-1a hashes of the bytes (not CRCs: a block ending in its
// own CRC-32 would give every block the same CRC), the "signature" the digest beside the key's
// first half. It checks which bytes are signed, nothing more.
Crypto TestCrypto() {
  Crypto c;
  c.sha256 = [](const std::uint8_t* p, std::size_t n, Digest& out) {
    // Four passes over the same bytes, each from its own start value, fill the 32 bytes of the
    // digest, 8 to a pass. The last byte written is out[8 * 3 + 7], which is out[31].
    for (std::uint64_t i = 0; i < 4; ++i) {
      std::uint64_t h = 1469598103934665603ull ^ (i * 0x9E3779B97F4A7C15ull);
      for (std::size_t k = 0; k < n; ++k) h = (h ^ p[k]) * 1099511628211ull;
      for (int b = 0; b < 8; ++b) out[8 * i + b] = static_cast<std::uint8_t>(h >> (8 * b));
    }
    return true;
  };
  c.verify = [](const PublicKey& k, const Digest& g, const Signature& s) {
    // Both halves must agree. A changed block alters the digest and fails the first comparison;
    // another key's signature carries that key's bytes and fails the second.
    return std::equal(g.begin(), g.end(), s.begin()) &&
           std::equal(k.begin(), k.begin() + 32, s.begin() + 32);
  };
  return c;
}
struct Keys {
  PublicKey pub{};
  Keys() {
    // The counter is shared by all objects, so two Keys made one after the other always differ,
    // even where it wraps from 255 to 0. That keeps trusted and stranger apart in every fixture.
    static std::uint8_t next = 1;
    pub.fill(next++);
  }
  Signer signer() const {
    return [this](const Digest& g, Signature& s) {
      std::copy(g.begin(), g.end(), s.begin());
      std::copy(pub.begin(), pub.begin() + 32, s.begin() + 32);
      return true;
    };
  }
};
#endif

struct Import : ::testing::Test {
  Keys trusted, stranger;
  Crypto crypto = TestCrypto();
  Facts facts;
  // The table tests call this again before each row. It assigns just these four facts: what a row
  // puts into lastCreated, lastBuilt or acceptUnsigned stays for the rows after it, so a new row
  // must be placed with that in mind.
  void SetUp() override {
    facts.installation = "STATION2";
    facts.productType = 4;
    // The order is minutes of the day, day, seconds: 600 / 60 gives 10:00. The window rows of both
    // tables are set one second around this moment, so changing it moves their edges.
    facts.now = {600, 200, 30};  // day 200, 10:00:30
    facts.trusted = {trusted.pub};
  }
  // Signs whatever blocks the parts give, so a package with wrong contents still has a good
  // signature and is refused for its contents alone.
  Bytes Signed(const PackageParts& s) {
    return Package(Blocks(s), crypto, &trusted.pub, trusted.signer());
  }
  Decision Check(const Bytes& p) { return CheckPackage(p.data(), p.size(), facts, crypto); }
};

TEST_F(Import, ASignedPackageForThisMachineIsAccepted) {
  PackageParts s;
  Decision d = Check(Signed(s));
  ASSERT_EQ(d.refusal, Refusal::kNone) << d.reason;
  EXPECT_TRUE(d.reason.empty());
  EXPECT_TRUE(d.signedBy);
  KeyId id;
  // The ID is worked out afresh from the key, so the comparison does not depend on what the
  // package says about its signer.
  ASSERT_TRUE(MakeKeyId(trusted.pub, crypto, id));
  EXPECT_EQ(d.keyId, KeyIdText(id));
  EXPECT_EQ(d.keyId.size(), 16u);
  EXPECT_EQ(d.header.comment, "site rules");
  EXPECT_EQ(d.header.administrator, "SYSADM");
  EXPECT_EQ(d.header.configuration, "SITE-CONFIG");
  EXPECT_EQ(d.header.created, 1000u);
  // Block numbers count from 0 in package order: header 0, qualification 1, configuration 2, rules
  // 3, signature 4.
  EXPECT_EQ(d.configBlock, 2);
  EXPECT_EQ(d.ruleBlocks, std::vector<int>{3});
}

// Every refusal, each with its package or its kernel.
TEST_F(Import, EveryRefusalFromATable) {
  struct Case {
    const char* name;
    // Takes the fixture so that a row can change the kernel's facts as well as build a package. It
    // has to run before Check reads those facts.
    std::function<Bytes(Import&)> make;
    Refusal want;
    const char* reason;  // a part of the reason given
  };
  const Case cases[] = {
      {"a damaged block",
       [](Import& t) {
         Bytes p = t.Signed(PackageParts());
         // Byte 30 lies in the header block's comment. No checksum is made right here, so the
         // framing refuses the package before its signature matters; the later row that calls
         // Reframe gets as far as the signature.
         p[30] ^= 1;
         return p;
       },
       Refusal::kDamaged, "not a valid package"},
      {"cut short",
       [](Import& t) {
         Bytes p = t.Signed(PackageParts());
         p.resize(p.size() - 7);
         return p;
       },
       Refusal::kDamaged, "not a valid package"},
      {"empty file", [](Import&) { return Bytes(); }, Refusal::kDamaged, "not a valid package"},
      {"qualification first",
       [](Import& t) {
         auto b = Blocks(PackageParts());
         // The blocks are swapped before signing, so the signature covers the wrong order and only
         // the order check can refuse it.
         std::swap(b[0], b[1]);
         return Package(b, t.crypto, &t.trusted.pub, t.trusted.signer());
       },
       Refusal::kOrder, "header block"},
      {"rules before the configuration",
       [](Import& t) {
         auto b = Blocks(PackageParts());
         std::swap(b[2], b[3]);
         return Package(b, t.crypto, &t.trusted.pub, t.trusted.signer());
       },
       Refusal::kOrder, "out of place"},
      {"no qualification",
       [](Import& t) {
         auto b = Blocks(PackageParts());
         // Index 1 is the qualification block. The configuration then follows the header directly.
         b.erase(b.begin() + 1);
         return Package(b, t.crypto, &t.trusted.pub, t.trusted.signer());
       },
       Refusal::kOrder, "qualification"},
      {"a block after the signature",
       [](Import& t) {
         Bytes p = t.Signed(PackageParts());
         // Package always puts the signature last, so a finished package is taken apart into its
         // blocks and framed again with one more behind the signature. The framing is whole; only
         // the place of the block is wrong.
         pkg::ParsedPackage pp = pkg::ParsePackage(p.data(), p.size());
         std::vector<Bytes> b;
         for (const auto& v : pp.blocks)
           b.emplace_back(p.data() + v.offset, p.data() + v.offset + v.length);
         b.push_back(RuleBlock(7, RuleSet(1)));
         return pkg::MakePackage(b);
       },
       Refusal::kOrder, "out of place"},
      {"neither configuration nor rules",
       [](Import& t) {
         PackageParts s;
         s.config = s.rules = false;
         return t.Signed(s);
       },
       Refusal::kNoContent, "neither"},
      {"unsigned",
       [](Import& t) { return Package(Blocks(PackageParts()), t.crypto, nullptr, nullptr); },
       Refusal::kUnsigned, "not signed"},
      {"signed by an untrusted key",
       [](Import& t) {
         // The ID and the signature belong to the same key, so they agree with each other. The
         // refusal comes from that key not being in facts.trusted.
         return Package(Blocks(PackageParts()), t.crypto, &t.stranger.pub, t.stranger.signer());
       },
       Refusal::kUntrusted, "does not trust"},
      {"the trusted key's ID over another key's signature",
       [](Import& t) {
         // Package takes the key for the ID and the signer separately, which lets this row name
         // the trusted key while the stranger signs.
         return Package(Blocks(PackageParts()), t.crypto, &t.trusted.pub, t.stranger.signer());
       },
       Refusal::kBadSignature, "does not match"},
      {"the signature's last byte flipped",
       [](Import& t) {
         Bytes p = t.Signed(PackageParts());
         // The signature block ends where the trailer starts, and its last 4 bytes are its check
         // value. The fifth byte from that end is therefore the last one of the signature.
         p[p.size() - pkg::kTrailerSize - 5] ^= 0x01;
         Reframe(p);
         return p;
       },
       Refusal::kBadSignature, "does not match"},
      {"the comment changed and the checksums made right",
       [](Import& t) {
         Bytes p = t.Signed(PackageParts());
         // The block's data starts at byte 20 and the comment 8 bytes into it, so this turns the
         // first letter of the comment into a capital.
         p[20 + 8] ^= 0x20;  // "Site rules"
         Reframe(p);
         return p;
       },
       Refusal::kBadSignature, "does not match"},
      {"another machine",
       [](Import& t) {
         PackageParts s;
         s.machines = {"STATION3", "STATION4"};
         return t.Signed(s);
       },
       Refusal::kOtherMachine, "not for this machine (STATION2)"},
      {"an empty entry among named ones",
       [](Import& t) {
         PackageParts s;
         // An empty name means any machine only when it is the single entry. Here it must not open
         // the package to STATION2; the other table has the single empty entry accepted.
         s.machines = {"STATION3", ""};
         return t.Signed(s);
       },
       Refusal::kOtherMachine, "not for this machine"},
      {"another product type",
       [](Import& t) {
         PackageParts s;
         s.productType = 3;
         return t.Signed(s);
       },
       Refusal::kProductType, "product type 3"},
      {"not yet active (one second early)",
       [](Import& t) {
         PackageParts s;
         s.activation = {600, 200, 31};
         return t.Signed(s);
       },
       Refusal::kNotYetActive, "not active before day 200 10:00:31"},
      {"expired at this second",
       [](Import& t) {
         PackageParts s;
         // Equal to facts.now: the expiration second is itself outside the window. With second 31
         // instead, the other table expects acceptance.
         s.expiration = {600, 200, 30};
         return t.Signed(s);
       },
       Refusal::kExpired, "expired at day 200 10:00:30"},
      {"expired the day before",
       [](Import& t) {
         PackageParts s;
         // Day 199 at 23:59:59. The day has to be compared before the minutes, as 1439 is more
         // than the current 600 and would otherwise look like a time still to come.
         s.expiration = {1439, 199, 59};
         return t.Signed(s);
       },
       Refusal::kExpired, "expired"},
      {"imported before",
       [](Import& t) {
         // Both marks equal those of the default package, created 1000 and built on day 100 at
         // minute 600, so this is the same package a second time.
         t.facts.lastCreated = 1000;
         t.facts.lastBuilt = {600, 100, 0};
         return t.Signed(PackageParts());
       },
       Refusal::kReplayed, "imported before"},
      {"older than the last one imported",
       [](Import& t) {
         // One more than the package's 1000. The creation value alone makes it older, whatever the
         // built stamp says.
         t.facts.lastCreated = 1001;
         return t.Signed(PackageParts());
       },
       Refusal::kReplayed, "older"},
  };
  for (const Case& c : cases) {
    SetUp();
    // Built in a statement of its own, since make may change the facts that Check uses.
    Bytes p = c.make(*this);
    Decision d = Check(p);
    EXPECT_EQ(d.refusal, c.want) << c.name << ": " << d.reason;
    EXPECT_NE(d.reason.find(c.reason), std::string::npos) << c.name << ": " << d.reason;
  }
}

// What goes in, from a table: the window's edges, any machine, unsigned by policy, a newer
// package after an older one.
TEST_F(Import, AcceptedAtTheEdgesFromATable) {
  struct Case {
    const char* name;
    std::function<Bytes(Import&)> make;
  };
  const Case cases[] = {
      {"active from this second",
       [](Import& t) {
         PackageParts s;
         // Equal to facts.now: the activation second is inside the window, unlike the expiration
         // second.
         s.activation = {600, 200, 30};
         return t.Signed(s);
       }},
      {"the last valid second of the window",
       [](Import& t) {
         PackageParts s;
         s.activation = {0, 150, 0};
         s.expiration = {600, 200, 31};
         return t.Signed(s);
       }},
      {"any machine (the single empty entry)",
       [](Import& t) {
         PackageParts s;
         // QualBlock writes a single empty entry for an empty list, which is the form that admits
         // any machine.
         s.machines.clear();
         return t.Signed(s);
       }},
      {"this machine among others",
       [](Import& t) {
         PackageParts s;
         s.machines = {"STATION1", "STATION2", "STATION3"};
         return t.Signed(s);
       }},
      {"unsigned, with unsigned packages accepted",
       [](Import& t) {
         t.facts.acceptUnsigned = true;
         return Package(Blocks(PackageParts()), t.crypto, nullptr, nullptr);
       }},
      {"rules only",
       [](Import& t) {
         PackageParts s;
         s.config = false;
         return t.Signed(s);
       }},
      {"a configuration only",
       [](Import& t) {
         PackageParts s;
         s.rules = false;
         return t.Signed(s);
       }},
      {"built later at the same creation second",
       [](Import& t) {
         t.facts.lastCreated = 1000;
         // The creation values tie, so the built stamps decide: day 99 10:00:59 is before the
         // package's day 100 10:00:00. The day outweighs the seconds, 59 against 0.
         t.facts.lastBuilt = {600, 99, 59};
         return t.Signed(PackageParts());
       }},
      {"newer than the last one",
       [](Import& t) {
         t.facts.lastCreated = 999;
         // The last built stamp, day 300, is later than the package's day 100, yet the package
         // goes in: 1000 is above 999, and the built stamps count only on a tie.
         t.facts.lastBuilt = {700, 300, 0};
         return t.Signed(PackageParts());
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    Decision d = Check(c.make(*this));
    EXPECT_EQ(d.refusal, Refusal::kNone) << c.name << ": " << d.reason;
  }
}

// A byte flipped anywhere, the checksums made right again: never accepted.
TEST_F(Import, AFlippedByteAnywhereAfterSigningIsRefused) {
  const Bytes p = Signed(PackageParts());
  std::size_t signedLength = 0;
  {
    pkg::ParsedPackage pp = pkg::ParsePackage(p.data(), p.size());
    ASSERT_EQ(pp.fault, pkg::Fault::kOk);
    // The signature block is last, so its offset is the length of all the blocks before it.
    signedLength = pp.blocks.back().offset;
  }
  std::size_t badSignature = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    Bytes q = p;
    q[i] ^= 0x40;
    // Without this nearly every flip would be refused as damage and the signature would not be put
    // to the test. A flip in a length field can still break the framing, which is why any refusal
    // counts below.
    Reframe(q);
    if (q == p) continue;  // a check value: made right again, the package is the signed one
    Decision d = Check(q);
    ASSERT_NE(d.refusal, Refusal::kNone) << "byte " << i;
    if (d.refusal == Refusal::kBadSignature) ++badSignature;
  }
  // Most flips keep the framing whole: the signature is what refuses them.
  EXPECT_GT(badSignature, signedLength / 2);
}

TEST(ImportPlan, ConfigurationWritesInTheOrderOfSaveCurrentConfiguration) {
  // Slot 2 is left empty on purpose. The plan still writes its user and groups, but no access
  // record; slot 3 is in use but lies above L, so it gets none either.
  Bytes block = ConfigBlock({"SECOFF", "ADMIN2", "", "USER2"});
  Bytes p = pkg::MakePackage({block});
  pkg::ParsedPackage pp = pkg::ParsePackage(p.data(), p.size());
  ASSERT_EQ(pp.fault, pkg::Fault::kOk);
  std::vector<ConfigWrite> w;
  std::string why;
  ASSERT_TRUE(PlanConfigWrites(pp.blocks[0], 4, 2, 1, w, why)) << why;
  std::vector<std::string> seen;
  // Each write becomes a short text, so one comparison checks the kinds, slots and codes together
  // with their order. The block holds its records in another order, and some of them, such as 33
  // and 37, are not written at all.
  for (const ConfigWrite& x : w)
    seen.push_back(x.kind == ConfigWrite::kUser        ? "user " + std::to_string(x.slot)
                   : x.kind == ConfigWrite::kGroups    ? "groups " + std::to_string(x.slot)
                   : x.kind == ConfigWrite::kAccess    ? "access " + std::to_string(x.slot)
                   : x.kind == ConfigWrite::kTokenPort ? std::string("port")
                                                       : "record " + std::to_string(x.code));
  // Slot 0 is not written (firstSlot 1); access records only up to L (2) and logon enabled.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"user 1", "groups 1", "access 1", "user 2", "groups 2",
                                      "user 3", "groups 3", "record 36", "record 32", "record 53",
                                      "record 63", "record 55", "record 59", "port", "record 12"}));
  // ConfigBlock gives this record as zeros, so the 15 is put in by the plan and not copied from
  // the package.
  EXPECT_EQ(w.back().data[18], 15) << "Logon Parameters byte 18";
  // The block has slots 0 to 3 and the kernel now only three, so slot 3 has no place and the whole
  // plan is refused.
  EXPECT_FALSE(PlanConfigWrites(pp.blocks[0], 3, 2, 0, w, why)) << "slot beyond the kernel's";
  EXPECT_NE(why.find("slot 3"), std::string::npos) << why;
}

TEST(ImportPlan, RuleSetsOfTheRuleBlocks) {
  // The first owner needs more than 16 bits, so the test also shows that the two halves in the
  // record header are joined again.
  Bytes p = pkg::MakePackage({RuleBlock(0x4000000A, RuleSet(3)), RuleBlock(7, RuleSet(1))});
  pkg::ParsedPackage pp = pkg::ParsePackage(p.data(), p.size());
  std::vector<RuleWrite> w;
  std::string why;
  ASSERT_TRUE(PlanRuleWrites(pp, {0, 1}, w, why)) << why;
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].owner, 0x4000000Au);
  EXPECT_EQ(w[1].owner, 7u);
  EXPECT_EQ(w[0].set, RuleSet(3));
  Bytes bad = RuleSet(3);
  // Overwrites the set's own length, 28, with 99. The package is framed afterwards, so its
  // checksums are right and the plan itself must notice the damage.
  ksvlayout::Put16(bad.data(), 99);
  p = pkg::MakePackage({RuleBlock(7, bad)});
  pp = pkg::ParsePackage(p.data(), p.size());
  w.clear();
  EXPECT_FALSE(PlanRuleWrites(pp, {0}, w, why));
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

TEST(KeyFiles, RoundTripsAndRefusalsFromATable) {
  PublicKey pub;
  // Every byte differs from its neighbours, so a key decoded from the wrong offset would not
  // compare equal.
  for (std::size_t i = 0; i < pub.size(); ++i) pub[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint8_t, 32> d;
  d.fill(0xA5);
  Bytes pubFile = EncodePublicKeyFile(pub), privFile = EncodePrivateKeyFile(pub, d);
  ASSERT_EQ(pubFile.size(), kPublicKeyFileSize);
  ASSERT_EQ(privFile.size(), kPrivateKeyFileSize);
  PublicKey k;
  std::array<std::uint8_t, 32> dd;
  std::string why;
  ASSERT_TRUE(DecodePublicKeyFile(pubFile.data(), pubFile.size(), k, why)) << why;
  EXPECT_EQ(k, pub);
  ASSERT_TRUE(DecodePrivateKeyFile(privFile.data(), privFile.size(), k, dd, why)) << why;
  EXPECT_EQ(dd, d);
  Bytes damaged = pubFile;
  damaged[20] ^= 1;
  Bytes later = pubFile;
  // Nothing else in the file is adjusted, and the reason expected is the version and not damage.
  later[4] = 2;
  Bytes longer = pubFile;
  longer.push_back(0);
  Bytes package = pkg::MakePackage({RuleBlock(7, RuleSet(1))});
  struct Case {
    const char* name;
    Bytes bytes;
    const char* why;
  } cases[] = {{"a private key", privFile, "a private key file"},
               {"damaged", damaged, "damaged"},
               {"another version", later, "another version"},
               {"a byte longer", longer, "not a key file"},
               {"a package", package, "not a key file"},
               {"empty", Bytes(), "not a key file"}};
  for (const Case& c : cases) {
    // Emptied for each row, so that the text of an earlier refusal cannot satisfy the search.
    why.clear();
    EXPECT_FALSE(DecodePublicKeyFile(c.bytes.data(), c.bytes.size(), k, why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
  EXPECT_FALSE(DecodePrivateKeyFile(pubFile.data(), pubFile.size(), k, dd, why));
  // The whole text is compared. why still holds the last row's reason, so this also shows that a
  // refusal replaces the text and does not add to it.
  EXPECT_EQ(why, "a public key file, not a private key");
}

}  // namespace
