// Configuration file blocks and records: exact bytes, DES blocks, the round trip through the
// package framing, and files that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <type_traits>

#include "config_blocks.h"
#include "fake_key_manager.h"
#include "image_fixture.h"
#include "pkg_format.h"
#include "ucf_bytes.h"

namespace ucf {
namespace {

namespace L = ksvlayout;

// An image whose every record byte is filled, so that a round trip shows any byte lost.
ConfigImage FilledImage(int slots = 80) {
  // The arguments are the groups per user, the loggable users and the number of slots, in the
  // order in which Reload takes them from an image.
  ConfigImage image = MakeImage(8, 10, slots);
  // A fixed seed gives the same bytes in each run, and two images of the same size come out equal.
  // Tests rely on this when they call FilledImage or ImageWithKeys more than once.
  std::mt19937 rng(42);
  auto fill = [&](auto& rec) {
    for (auto& b : rec) b = static_cast<uint8_t>(rng());
  };
  fill(image.clearanceNames);
  fill(image.customNames);
  fill(image.timeZone);
  fill(image.auditProfile);
  fill(image.auditControl);
  fill(image.auditCascade);
  fill(image.accessTuples);
  fill(image.accessMatrix);
  fill(image.sessionControl);
  fill(image.logonParams);
  // From here on, fields with rules of their own replace the random bytes. The logon method is set
  // twice, in the authentication record and in the image's field, because the two are stored
  // separately.
  image.SetConfigId("FILLED ID");
  StoreLogonMethod(image.authentication.data(), kMethodTokenV4);
  image.logonMethod = kMethodTokenV4;
  image.tokenPort = -5;
  for (int i = 0; i < image.SlotCount(); ++i) {
    Slot& s = image.slots[i];
    fill(s.bytes);
    // Identifiers the editor takes, around every other byte random.
    s.SetPid("U" + std::to_string(i));
    s.SetSid("Sid " + std::to_string(i));
    // Of the random UUID only the group bit is kept, so some slots are groups and the others
    // users. The number i + 1 is never zero and differs from slot to slot, as the loader's
    // identifier rules demand.
    s.SetUuid((s.Uuid() & lay::kUuidGroupBit) | static_cast<uint32_t>(i + 1));
    // Even slots get kind 1 with a password such as pw4, odd slots kind 2 without one. Random
    // kinds would not do, because the builder writes zeros for a record of any other kind and the
    // round trip would differ.
    s.SetAccess(static_cast<uint16_t>(1 + i % 2), i % 2 ? "" : "pw" + std::to_string(i));
  }
  return image;
}

const PackageRecord* FindRecord(const PackageBlock& b, uint16_t type, uint16_t id, int nth = 0) {
  for (const PackageRecord& r : b.records) {
    // The count goes down only on a record whose type and id both match, since && stops before it
    // otherwise. With nth 2 the third match is returned. As per-slot records are written in slot
    // order, nth is then the slot number.
    if (Get16(r.header.data()) == type && Get16(r.header.data() + 10) == id && nth-- == 0)
      return &r;
  }
  return nullptr;
}

TEST(ConfigFileBytes, BlockHeaderAndRecordHeader) {
  auto h = MakeBlockHeader(kCfgDescription);
  EXPECT_EQ(Get16(h.data() + 0), 3333);
  EXPECT_EQ(Get16(h.data() + 2), 128);
  EXPECT_EQ(Get16(h.data() + 4), 921);
  EXPECT_EQ(Get16(h.data() + 6), 272);
  EXPECT_EQ(Get16(h.data() + 8), 0);
  EXPECT_EQ(Get32(h.data() + 10), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(h.data() + 14),
               "Global User Setup built configuration package.");
  // The text has 46 characters and a NUL, 47 bytes from offset 14, so everything from offset 61 to
  // the end of the header must be zero.
  for (size_t i = 14 + 47; i < 128; ++i) EXPECT_EQ(h[i], 0) << i;

  auto r = MakeRecordHeader(0xAA03, 7, 30);
  // Words are stored low byte first, so type 0xAA03 begins with 03 AA. The second argument, 7,
  // goes to offset 8 and the third, 30, to offset 10; the tests below find slot numbers and record
  // ids at these offsets.
  const uint8_t expected[14] = {0x03, 0xAA, 0, 0, 0, 0, 0, 0, 7, 0, 30, 0, 0, 0};
  EXPECT_EQ(std::memcmp(r.data(), expected, 14), 0);

  // Read low byte first, each tag spells its name: 0x20474643 is the bytes 43 46 47 20, which is
  // CFG and a blank.
  EXPECT_EQ(PKG_TAG_CFG, 0x20474643u);
  EXPECT_EQ(PKG_TAG_ECFG, 0x47464345u);
  EXPECT_EQ(PKG_TAG_REPO, 0x4F504552u);
}

TEST(ConfigFileBytes, CfgBlockHoldsTheRecordsInOrder) {
  ConfigImage image = FilledImage(70);
  BuildResult built = BuildConfigurationBlocks(image);
  ASSERT_TRUE(built.ok);
  ASSERT_EQ(built.blocks.size(), 1u);
  const PackageBlock& cfg = built.blocks[0];
  EXPECT_EQ(cfg.tag, PKG_TAG_CFG);
  // Three records for each of 70 slots and 12 single ones make 222. User records take 0 to 69, the
  // single records 70 to 81, the records with id 31 take 82 to 151 and those with id 56 take 152
  // to 221.
  ASSERT_EQ(cfg.records.size(), 70u * 3 + 12);
  struct Single {
    uint16_t type, id;
    size_t size;
    const char* name;
  } singles[] = {
      {33, 0, 136, "Clearance Names"}, {36, 0, 85, "Custom Names"},  {37, 0, 16, "Time Zone"},
      {53, 0, 62, "Audit Profile"},    {32, 0, 44, "Audit Control"}, {63, 0, 66, "Audit Cascade"},
      {35, 0, 16, "Access Tuples"},    {38, 0, 8, "Access Matrix"},  {55, 0, 32, "Session Control"},
      {12, 0, 28, "Logon Parameters"}, {59, 0, 4, "Authentication"}, {48, 1, 2, "TokenPort()"}};
  for (int i = 0; i < 70; ++i) {
    const PackageRecord& r = cfg.records[i];
    EXPECT_EQ(Get16(r.header.data()), 0xAA03);
    EXPECT_EQ(Get16(r.header.data() + 8), i);
    EXPECT_EQ(Get16(r.header.data() + 10), 30);
    EXPECT_EQ(r.data.size(), 36u);
  }
  for (int k = 0; k < 12; ++k) {
    const PackageRecord& r = cfg.records[70 + k];
    EXPECT_EQ(Get16(r.header.data()), singles[k].type) << singles[k].name;
    EXPECT_EQ(Get16(r.header.data() + 10), singles[k].id) << singles[k].name;
    EXPECT_EQ(r.data.size(), singles[k].size) << singles[k].name;
    EXPECT_STREQ(r.name, singles[k].name);
  }
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(Get16(cfg.records[82 + i].header.data() + 10), 31);
    EXPECT_EQ(Get16(cfg.records[82 + i].header.data() + 8), i);
    EXPECT_EQ(cfg.records[82 + i].data.size(), 15u);
    EXPECT_EQ(Get16(cfg.records[152 + i].header.data() + 10), 56);
    EXPECT_EQ(cfg.records[152 + i].data.size(), 128u);
  }
  // Record 79 is Logon Parameters. The image holds a random byte at offset 18, yet the builder
  // writes 15, so the value in the image does not reach the file.
  EXPECT_EQ(cfg.records[70 + 9].data[18], 15);                 // Logon Parameters byte 18
  // As a 16-bit word, -5 is 65536 - 5 = 65531, or 0xFFFB.
  EXPECT_EQ(Get16(cfg.records[70 + 11].data.data()), 0xFFFB);  // token port -5
}

TEST(ConfigFileBytes, AccessRecordsAreZeroUnlessKeptOrSet) {
  ConfigImage image = FilledImage(66);
  // Slot 4 gets a real kind that must not be written and slot 5 a number that is no kind; both
  // must come out as 15 zero bytes. Slot 2 keeps kind 1 and serves as the comparison, its bytes
  // unchanged.
  image.slots[4].SetAccess(L::kAccessClear);
  L::Put16(image.slots[5].access(), 7);  // not a kind
  BuildResult built = BuildConfigurationBlocks(image);
  const PackageBlock& cfg = built.blocks[0];
  auto access = [&](int slot) { return FindRecord(cfg, 0xAA03, 31, slot)->data; };
  EXPECT_TRUE(access(2) ==
              std::vector<uint8_t>(image.slots[2].access(), image.slots[2].access() + 15));
  EXPECT_TRUE(access(4) == std::vector<uint8_t>(15, 0));
  EXPECT_TRUE(access(5) == std::vector<uint8_t>(15, 0));

  // The switch for the whole image outranks the kind of each slot, so even the records that were
  // written in full above are now zero.
  image.clearAccessPasswords = true;
  built = BuildConfigurationBlocks(image);
  for (int i = 0; i < 66; ++i) {
    EXPECT_TRUE(FindRecord(built.blocks[0], 0xAA03, 31, i)->data == std::vector<uint8_t>(15, 0))
        << "slot " << i;
  }
}

ConfigImage ImageWithKeys() {
  ConfigImage image = FilledImage(66);
  FormKey1(KeyFormat::Hex, "0123456789ABCD", image.des.key1.data());
  FormKey2(KeyFormat::Hex, "FEDCBA9876543210", image.des.key2.data());
  // Install comes before the stream is generated, and BuildConfigurationBlocks refuses installed
  // keys whose stream is not complete, so both steps are needed for an image that can be built.
  image.des.Install();
  FakeKeyManager kernel;
  // EXPECT is used because the fatal ASSERT macros return without a value and do not compile in a
  // function that returns an image.
  EXPECT_TRUE(GenerateKeyStream(image.des, keyreq::kFromDialog, kernel));
  return image;
}

TEST(ConfigFileBytes, DesKeysAddThreeBlocks) {
  ConfigImage image = ImageWithKeys();
  BuildResult built = BuildConfigurationBlocks(image);
  ASSERT_TRUE(built.ok);
  ASSERT_EQ(built.blocks.size(), 4u);
  EXPECT_EQ(built.blocks[1].tag, PKG_TAG_ECFG);
  EXPECT_EQ(built.blocks[2].tag, PKG_TAG_REPO);
  EXPECT_EQ(built.blocks[3].tag, PKG_TAG_ECFG);
  EXPECT_EQ(built.blocks[1].header[14], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(built.blocks[2].header.data() + 14),
               "DES Keystream installation beginning");
  EXPECT_STREQ(reinterpret_cast<const char*>(built.blocks[3].header.data() + 14),
               "DES Keystream installation complete");

  const PackageRecord& failed = built.blocks[1].records.at(0);
  EXPECT_EQ(Get16(failed.header.data()), 0xB103);
  // The low byte of this word is 1 and the high byte the data length, 23: 22 characters and the
  // NUL, together 5889. The string is built with an explicit length so that the NUL takes part in
  // the comparison.
  EXPECT_EQ(Get16(failed.header.data() + 10), 1 + 256 * 23);
  EXPECT_EQ(std::string(failed.data.begin(), failed.data.end()),
            std::string("DES Repo update failed", 23));

  const PackageRecord& repo = built.blocks[2].records.at(0);
  EXPECT_EQ(Get16(repo.header.data()), 0xBA09);
  // The header counts only the 1024 bytes of the stream. The data is 1032 bytes long, because an
  // 8-byte head with the name :#K1 stands before it; hence the offset 8 wherever the stream is
  // compared.
  EXPECT_EQ(Get16(repo.header.data() + 10), 1024);
  ASSERT_EQ(repo.data.size(), 1032u);
  const uint8_t head[8] = {0, 6, 4, ':', '#', 'K', '1', 0};
  EXPECT_EQ(std::memcmp(repo.data.data(), head, 8), 0);
  EXPECT_TRUE(std::memcmp(repo.data.data() + 8, image.des.stream.data(), 1024) == 0);

  const auto& done = built.blocks[3].records;
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(Get16(done[0].header.data()), 0xB103);
  EXPECT_EQ(Get16(done[0].header.data() + 10), 1 + 256 * 22);
  EXPECT_EQ(done[0].data.size(), 22u);
  EXPECT_EQ(Get16(done[1].header.data()), 0xB508);
  EXPECT_TRUE(done[1].data.size() == 44 &&
              std::memcmp(done[1].data.data(), image.des.request.data(), 44) == 0);
  EXPECT_EQ(Get16(done[2].header.data()), 0xB501);
  EXPECT_TRUE(done[2].data.empty());
  EXPECT_STREQ(done[1].name, "DES Key Stream.");
}

TEST(ConfigFileBytes, InstalledKeysWithoutACompleteStreamAreNotWritten) {
  ConfigImage image = FilledImage(66);
  // Installed keys with an incomplete stream must fail the whole build, instead of giving a file
  // that has the slots but lacks the DES blocks.
  image.des.Install();
  image.des.streamComplete = false;
  EXPECT_FALSE(BuildConfigurationBlocks(image).ok);
}

ConfigImage Reload(const std::vector<uint8_t>& bytes, const ConfigImage& like, LoadResult* out) {
  // The fresh image has the dimensions of like but none of its contents, so bytes found in it
  // afterwards came from the file. The image is returned whatever the load gave; a caller that
  // passes nullptr for out does not see the status.
  ConfigImage image = MakeImage(like.GroupsPerUser(), like.Loggable(), like.SlotCount());
  PackageBytesSource source(bytes);
  LoadResult r = LoadConfigurationBlock(source, image);
  if (out) *out = r;
  return image;
}

TEST(ConfigFileRoundTrip, EveryKeptByteComesBack) {
  ConfigImage image = ImageWithKeys();
  std::vector<uint8_t> bytes = ToPackageBytes(BuildConfigurationBlocks(image).blocks);
  ASSERT_FALSE(bytes.empty());
  // The package parser checks the framing on its own before the loader is tried, so a fault in
  // writing shows here and not as a failed load.
  pkg::ParsedPackage parsed = pkg::ParsePackage(bytes.data(), bytes.size());
  ASSERT_EQ(parsed.fault, pkg::Fault::kOk);
  ASSERT_EQ(parsed.blocks.size(), 4u);
  EXPECT_EQ(parsed.blocks[0].tag, PKG_TAG_CFG);
  EXPECT_EQ(parsed.blocks[1].tag, PKG_TAG_ECFG);
  EXPECT_EQ(parsed.blocks[2].tag, PKG_TAG_REPO);
  EXPECT_EQ(parsed.blocks[3].tag, PKG_TAG_ECFG);

  LoadResult r;
  ConfigImage back = Reload(bytes, image, &r);
  ASSERT_EQ(r.status, LoadResult::Loaded);
  EXPECT_TRUE(r.missing.empty());
  for (int i = 0; i < image.SlotCount(); ++i) {
    EXPECT_TRUE(back.slots[i].bytes == image.slots[i].bytes) << "slot " << i;
  }
  // The builder writes 15 into this byte whatever the image holds, so the expected record is
  // adjusted before it is compared.
  image.logonParams[18] = 15;
  EXPECT_EQ(back.logonParams, image.logonParams);
  EXPECT_EQ(back.clearanceNames, image.clearanceNames);
  EXPECT_EQ(back.customNames, image.customNames);
  EXPECT_EQ(back.timeZone, image.timeZone);
  EXPECT_EQ(back.auditProfile, image.auditProfile);
  EXPECT_EQ(back.auditControl, image.auditControl);
  EXPECT_EQ(back.auditCascade, image.auditCascade);
  EXPECT_EQ(back.accessTuples, image.accessTuples);
  EXPECT_EQ(back.accessMatrix, image.accessMatrix);
  EXPECT_EQ(back.sessionControl, image.sessionControl);
  EXPECT_EQ(back.authentication, image.authentication);
  EXPECT_EQ(back.tokenPort, -5);
  EXPECT_EQ(back.logonMethod, kMethodTokenV4);
  EXPECT_FALSE(back.des.HoldsKeys());  // the DES blocks are never read
}

// A package holding one "CFG " block with the given records.
std::vector<uint8_t> CfgPackage(const std::vector<PackageRecord>& records) {
  PackageBlock b;
  b.tag = PKG_TAG_CFG;
  b.header = MakeBlockHeader(kCfgDescription);
  b.records = records;
  return ToPackageBytes({b});
}

TEST(ConfigFileRead, FewerSlotRecordsFillTheFirstSlotsAndTheRestIsEmpty) {
  ConfigImage small = FilledImage(65);
  std::vector<uint8_t> bytes = ToPackageBytes(BuildConfigurationBlocks(small).blocks);
  // The target starts with all 80 slots filled, so the empty slots from 65 on prove that the
  // loader clears what the file does not cover.
  ConfigImage image = FilledImage(80);  // an image with other slots beyond 65
  PackageBytesSource source(bytes);
  ASSERT_EQ(LoadConfigurationBlock(source, image).status, LoadResult::Loaded);
  EXPECT_TRUE(image.slots[64].bytes == small.slots[64].bytes);
  for (int i = 65; i < 80; ++i) EXPECT_TRUE(image.slots[i].bytes == Slot{}.bytes) << i;
}

TEST(ConfigFileRead, MissingSingleRecordsAreNamedAndKeepTheirContents) {
  ConfigImage image = FilledImage(66);
  BuildResult built = BuildConfigurationBlocks(image);
  std::vector<PackageRecord> records;
  for (const PackageRecord& r : built.blocks[0].records) {
    uint16_t type = Get16(r.header.data());
    // The three types are 37, 59 and 48 in decimal. User records have type 0xAA03 and are not
    // affected, so the file still loads.
    if (type == 0x0025 || type == 0x003B || type == 0x0030) continue;  // time zone, auth, port
    records.push_back(r);
  }
  ConfigImage target = MakeImage(8, 10, 66);
  // The target gets recognisable values first, to tell a kept value from a default. The time zone
  // keeps its 0x5A bytes and the port its -6, while the logon method does not stay at
  // kMethodOther.
  target.timeZone.fill(0x5A);
  StoreLogonMethod(target.authentication.data(), kMethodOther);
  target.tokenPort = -6;
  PackageBytesSource source(CfgPackage(records));
  LoadResult r = LoadConfigurationBlock(source, target);
  ASSERT_EQ(r.status, LoadResult::Loaded);
  // The token port is missing as well but is not reported; only two of the three records left out
  // are named.
  EXPECT_EQ(r.missing, (std::vector<std::string>{"Time Zone", "Authentication"}));
  EXPECT_EQ(target.timeZone[3], 0x5A);
  EXPECT_EQ(target.logonMethod, kMethodPassword);  // a missing record means Password
  EXPECT_EQ(target.tokenPort, -6);
  EXPECT_EQ(FormatMessage(Msg::FileMissingRecord, "A.CFG", r.missing[0]),
            "Configuration file A.CFG\ndoes not contain Time Zone data.");
}

TEST(ConfigFileRead, BadTokenPortIsReplaced) {
  uint8_t port[2];
  Put16(port, 7);
  PackageRecord r;
  r.header = MakeRecordHeader(0x0030, 0, 1);
  r.data.assign(port, port + 2);
  ConfigImage target = MakeImage();
  target.tokenPort = -4;
  PackageBytesSource source(CfgPackage({r}));
  ASSERT_EQ(LoadConfigurationBlock(source, target).status, LoadResult::Loaded);
  // The port becomes -3, neither the 7 of the file nor the -4 the image held before: a bad record
  // sets a default, where a missing one keeps the old value.
  EXPECT_EQ(target.tokenPort, -3);
}

TEST(ConfigFileRead, RefusedFilesLeaveTheImageAloneButTheAuthenticationWords) {
  ConfigImage image = FilledImage(66);
  std::vector<uint8_t> good = ToPackageBytes(BuildConfigurationBlocks(image).blocks);

  // Cutting off 30 bytes damages the framing and flipping one bit in the middle damages the
  // content. In both cases the source does not open, so the loader finds no CFG block.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 30);
  std::vector<uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x01;

  PackageBlock other;
  other.tag = TagValue("RULE");
  std::vector<uint8_t> noCfg = ToPackageBytes({other});

  PackageRecord shortUser;
  shortUser.header = MakeRecordHeader(0xAA03, 0, 30);
  // The two bad records miss their sizes by a single byte, 35 for 36 and 63 for 62. Their framing
  // is right, so the source opens and the refusal must come from the loader's own size check.
  shortUser.data.assign(35, 1);
  PackageRecord longAudit;
  longAudit.header = MakeRecordHeader(0x0035, 0, 0);
  longAudit.data.assign(63, 1);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;
    LoadResult::Status status;
  } cases[] = {
      {"truncated", truncated, false, LoadResult::NoConfigBlock},
      {"bit flipped", flipped, false, LoadResult::NoConfigBlock},
      {"no CFG block", noCfg, true, LoadResult::NoConfigBlock},
      {"short user record", CfgPackage({shortUser}), true, LoadResult::NotValid},
      {"long audit profile", CfgPackage({longAudit}), true, LoadResult::NotValid},
  };
  for (const Case& c : cases) {
    ConfigImage target = FilledImage(66);
    ConfigImage before = target;
    PackageBytesSource source(c.bytes);
    EXPECT_EQ(source.Opened(), c.opens) << c.name;
    EXPECT_EQ(LoadConfigurationBlock(source, target).status, c.status) << c.name;
    // The first authentication word must be 2 after each refusal, even when the source did not
    // open. The authentication record is the one exception, so it is put back and takes no part in
    // the comparison below.
    EXPECT_EQ(L::Get16(target.authentication.data()), 2) << c.name;
    target.authentication = before.authentication;
    bool same =
        target.logonParams == before.logonParams && target.auditProfile == before.auditProfile;
    for (int i = 0; i < 66; ++i) same = same && target.slots[i].bytes == before.slots[i].bytes;
    EXPECT_TRUE(same) << c.name;
  }
  EXPECT_EQ(FormatMessage(Msg::FileNotValid, "X.CFG"),
            "Configuration file X.CFG does not contain valid data.");
}

// The bytes of each block of a package, in file order.
std::vector<std::vector<uint8_t>> BlockBytes(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> out;
  pkg::ParsedPackage parsed = pkg::ParsePackage(file.data(), file.size());
  for (const pkg::BlockView& b : parsed.blocks) {
    out.emplace_back(file.begin() + static_cast<long>(b.offset),
                     file.begin() + static_cast<long>(b.offset + b.length));
  }
  return out;
}

TEST(ConfigFileDesBlocks, OpenThenSaveCarriesTheFilesKeyStreamUnchanged) {
  std::vector<uint8_t> original = ToPackageBytes(BuildConfigurationBlocks(ImageWithKeys()).blocks);
  ConfigImage opened = Reload(original, ImageWithKeys(), nullptr);
  ASSERT_FALSE(opened.des.HoldsKeys());  // the keys are never read back
  ASSERT_EQ(opened.fileDesBlocks.size(), 3u);

  // Saved again without new keys: the three DES blocks are the file's, byte for byte.
  BuildResult again = BuildConfigurationBlocks(opened);
  ASSERT_TRUE(again.ok);
  std::vector<uint8_t> saved = ToPackageBytes(again.blocks);
  std::vector<std::vector<uint8_t>> before = BlockBytes(original), after = BlockBytes(saved);
  ASSERT_EQ(after.size(), 4u);
  // Block 0 is the CFG block; the comparison starts at 1 to cover the two ECFG blocks and the REPO
  // block between them.
  for (size_t k = 1; k < 4; ++k) EXPECT_TRUE(after[k] == before[k]) << "block " << k;
  // And so on for every further Open and Save.
  ConfigImage twice = Reload(saved, opened, nullptr);
  // The second round compares the whole file, CFG block included, so opening and saving must have
  // settled: nothing may change from one save to the next.
  EXPECT_TRUE(ToPackageBytes(BuildConfigurationBlocks(twice).blocks) == saved);

  // New keys replace the file's blocks with their own stream.
  FormKey1(KeyFormat::Hex, "11111111111111", opened.des.key1.data());
  FormKey2(KeyFormat::Hex, "2222222222222222", opened.des.key2.data());
  // From here the image holds keys of its own as well as the blocks kept from the file. The build
  // must still give four blocks, so the new ones take the place of the old and are not added to
  // them.
  opened.des.Install();
  FakeKeyManager kernel;
  ASSERT_TRUE(GenerateKeyStream(opened.des, keyreq::kFromDialog, kernel));
  BuildResult rekeyed = BuildConfigurationBlocks(opened);
  ASSERT_EQ(rekeyed.blocks.size(), 4u);
  std::vector<std::vector<uint8_t>> fresh = BlockBytes(ToPackageBytes(rekeyed.blocks));
  EXPECT_FALSE(fresh[2] == before[2]) << "the new stream, not the file's";
  EXPECT_TRUE(std::memcmp(rekeyed.blocks[2].records.at(0).data.data() + 8, opened.des.stream.data(),
                          1024) == 0);
}

TEST(ConfigFileDesBlocks, AFileWithoutKeysCarriesNone) {
  ConfigImage keyed = Reload(ToPackageBytes(BuildConfigurationBlocks(ImageWithKeys()).blocks),
                             ImageWithKeys(), nullptr);
  // The image must hold blocks from an earlier file first, or the empty list expected below would
  // prove nothing.
  ASSERT_EQ(keyed.fileDesBlocks.size(), 3u);
  // Opening a file without DES blocks into the same image drops the earlier file's blocks.
  std::vector<uint8_t> plain = ToPackageBytes(BuildConfigurationBlocks(FilledImage(66)).blocks);
  PackageBytesSource source(plain);
  ASSERT_EQ(LoadConfigurationBlock(source, keyed).status, LoadResult::Loaded);
  EXPECT_TRUE(keyed.fileDesBlocks.empty());
  EXPECT_EQ(BuildConfigurationBlocks(keyed).blocks.size(), 1u);
  // A damaged file gives no blocks to carry.
  std::vector<uint8_t> damaged = plain;
  damaged.back() ^= 1;
  EXPECT_TRUE(DesBlocksOf(damaged.data(), damaged.size()).empty());
}

// A source owns its bytes and the key stream blocks it keeps: it is moved, never copied (a copy
// would free them twice), and a source moved from reads nothing.
static_assert(!std::is_copy_constructible_v<PackageBytesSource>);
static_assert(!std::is_copy_assignable_v<PackageBytesSource>);
static_assert(std::is_nothrow_move_constructible_v<PackageBytesSource>);

TEST(ConfigFileDesBlocks, ASourceMovesWithItsBlocks) {
  std::vector<uint8_t> keyed = ToPackageBytes(BuildConfigurationBlocks(ImageWithKeys()).blocks);
  PackageBytesSource first(keyed);
  ASSERT_EQ(first.DesBlocks().size(), 3u);
  PackageBytesSource moved(std::move(first));
  EXPECT_EQ(moved.DesBlocks().size(), 3u);
  EXPECT_TRUE(moved.Opened());
  EXPECT_FALSE(first.Opened());  // NOLINT(bugprone-use-after-move): moved from reads nothing
  EXPECT_TRUE(first.DesBlocks().empty());
  EXPECT_FALSE(first.FindBlock(PKG_TAG_CFG));

  PackageBytesSource other(ToPackageBytes(BuildConfigurationBlocks(FilledImage(66)).blocks));
  // The target of the assignment already owns a file without DES blocks, so a count of 3
  // afterwards shows that its old contents were replaced. The load that follows shows that the
  // bytes survived two moves.
  other = std::move(moved);
  EXPECT_EQ(other.DesBlocks().size(), 3u);
  ConfigImage image = MakeImage(8, 10, 66);
  EXPECT_EQ(LoadConfigurationBlock(other, image).status, LoadResult::Loaded);
}

// Hostile identifiers in a file whose framing and checksums are right: each refuses the file,
// naming the slot and the field, and leaves the image as it was.
TEST(ConfigFileRead, IdentifiersTheEditorRefusesRefuseTheFile) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything and work only on the
    // image they are given.
    void (*spoil)(ConfigImage&);
    int slot;
    Field field;
    Msg msg;
  };
  // Where two slots clash, the lower one is named: slot 11 takes the PID of slot 2 and slot 2 is
  // reported, while slot 15 takes the UUID of slot 16 and is reported itself. A fault in the
  // configuration ID belongs to no slot and gives -1.
  const Case cases[] = {
      {"PID with BEL and ESC", [](ConfigImage& im) { im.slots[3].SetPid("AB\a\x1b"); }, 3,
       Field::Pid, Msg::InvalidCharacter},
      {"PID of 0xFF bytes", [](ConfigImage& im) { im.slots[4].SetPid("\xff\xff\xff"); }, 4,
       Field::Pid, Msg::InvalidCharacter},
      {"non-ASCII PID", [](ConfigImage& im) { im.slots[5].SetPid("J\xc3\xbcrg"); }, 5, Field::Pid,
       Msg::InvalidCharacter},
      {"PID without its NUL",
       [](ConfigImage& im) {
         // Each character is valid by itself; only the missing NUL at the end of the field is
         // wrong, so this reaches a different check from the cases before it.
         std::memset(im.slots[6].user() + L::kUserPidOffset, 'A', L::kUserPidSize);
       },
       6, Field::Pid, Msg::InvalidCharacter},
      {"PID starting with a blank", [](ConfigImage& im) { im.slots[7].SetPid(" BOB"); }, 7,
       Field::Pid, Msg::InvalidCharacter},
      {"blank PID", [](ConfigImage& im) { im.slots[8].SetPid(""); }, 8, Field::Pid,
       Msg::FieldBlank},
      {"reserved PID", [](ConfigImage& im) { im.slots[9].SetPid("admin"); }, 9, Field::Pid,
       Msg::ReservedPid},
      {"duplicate PID", [](ConfigImage& im) { im.slots[11].SetPid(im.slots[2].Pid()); }, 2,
       Field::Pid, Msg::DuplicatePid},
      {"SID with a tab", [](ConfigImage& im) { im.slots[1].SetSid("Sid\t1"); }, 1, Field::Sid,
       Msg::InvalidCharacter},
      {"blank SID of a user", [](ConfigImage& im) { im.slots[1].SetSid(""); }, 1, Field::Sid,
       Msg::FieldBlank},
      {"officer's PID", [](ConfigImage& im) { im.slots[0].SetPid("SO\x7f"); }, 0, Field::Pid,
       Msg::InvalidCharacter},
      {"group name with a dash",
       [](ConfigImage& im) {
         // UUID 13 is the one slot 12 has anyway, so the group bit and the name are the only
         // changes. With the bit set the fault is reported as GroupName, not Pid.
         im.slots[12].SetUuid(13 | L::kUuidGroupBit);
         im.slots[12].SetPid("G-1");
       },
       12, Field::GroupName, Msg::InvalidCharacter},
      {"zero UUID", [](ConfigImage& im) { im.slots[13].SetUuid(0); }, 13, Field::Uuid,
       Msg::UuidZero},
      {"zero group ID", [](ConfigImage& im) { im.slots[14].SetUuid(L::kUuidGroupBit); }, 14,
       Field::GroupId, Msg::UuidZero},
      {"duplicate UUID", [](ConfigImage& im) { im.slots[15].SetUuid(im.slots[16].Uuid()); }, 15,
       Field::Uuid, Msg::DuplicateUuid},
      {"invalid class", [](ConfigImage& im) { im.slots[17].SetUuid(0x80000011u); }, 17, Field::Uuid,
       Msg::InvalidClass},
      {"configuration ID of 0xFF bytes",
       [](ConfigImage& im) { im.SetConfigId("\xff\xff\xff\xff"); }, -1, Field::ConfigId,
       Msg::InvalidConfigId},
      {"configuration ID without its NUL",
       [](ConfigImage& im) {
         std::memset(im.logonParams.data() + L::kLpConfigIdOffset, 'C', L::kLpConfigIdSize);
       },
       -1, Field::ConfigId, Msg::InvalidConfigId},
  };
  for (const Case& c : cases) {
    ConfigImage file = FilledImage(66);
    for (int i = 0; i < 66; ++i) {
      // Only slots 0 to 19 are in use, and the spoiled ones all lie among them. The new UUIDs drop
      // the random group bits, so a fault is reported against the user fields unless a case makes
      // its slot a group.
      file.slots[i].Set(L::kFlagWordInUse, i < 20);
      file.slots[i].SetUuid(static_cast<uint32_t>(i + 1));  // users
    }
    c.spoil(file);
    std::vector<uint8_t> bytes = ToPackageBytes(BuildConfigurationBlocks(file).blocks);
    ConfigImage target = FilledImage(66);
    ConfigImage before = target;
    LoadResult r;
    {
      // The source lives only in this block, so the checks below read the result and the target
      // after it is gone.
      PackageBytesSource source(bytes);
      r = LoadConfigurationBlock(source, target);
    }
    EXPECT_EQ(r.status, LoadResult::BadIdentifier) << c.name;
    EXPECT_EQ(r.identifier.slot, c.slot) << c.name;
    EXPECT_EQ(r.identifier.rule.field, c.field) << c.name;
    EXPECT_EQ(r.identifier.rule.msg, c.msg) << c.name;
    bool same = target.logonParams == before.logonParams;
    for (int i = 0; i < 66; ++i) same = same && target.slots[i].bytes == before.slots[i].bytes;
    EXPECT_TRUE(same) << c.name << ": the image is unchanged";
  }
  // Slots not in use and the guest's slot are not looked at; an empty configuration ID waits
  // for the save, which asks for one.
  ConfigImage file = FilledImage(66);
  // Slot 64 is the guest's and is put in use on purpose: its blank names and zero UUID would
  // refuse the file in an ordinary slot. Slot 30 holds a bad PID but is not in use.
  for (int i = 0; i < 66; ++i) file.slots[i].Set(L::kFlagWordInUse, i < 20 || i == 64);
  file.slots[30].SetPid("\a\a");
  file.slots[64].SetPid("");
  file.slots[64].SetSid("");
  file.slots[64].SetUuid(0);
  file.SetConfigId("");
  ConfigImage target = FilledImage(66);
  PackageBytesSource source(ToPackageBytes(BuildConfigurationBlocks(file).blocks));
  EXPECT_EQ(LoadConfigurationBlock(source, target).status, LoadResult::Loaded);

  LoadedIdentifierFault f;
  f.slot = 3;
  f.rule.msg = Msg::InvalidCharacter;
  f.rule.field = Field::Pid;
  EXPECT_EQ(BadIdentifierText("C:\\X.CFG", f),
            "Configuration file C:\\X.CFG\nholds an invalid Primary ID of slot 3:\n"
            "Field contains an invalid character.");
  // With slot -1 the text leaves out the words about a slot, so the configuration ID is named
  // alone.
  f.slot = -1;
  f.rule.msg = Msg::InvalidConfigId;
  f.rule.field = Field::ConfigId;
  EXPECT_EQ(BadIdentifierText("C:\\X.CFG", f),
            "Configuration file C:\\X.CFG\nholds an invalid Configuration ID:\n"
            "Invalid Configuration ID.");
}

TEST(ConfigFileMessages, WriteErrorNamesTheFileAndTheRecord) {
  EXPECT_EQ(FormatMessage(Msg::FileWriteError, "C:\\A.CFG", "Package Append Block"),
            "Configuration file C:\\A.CFG;\nWrite error on Package Append Block data.");
}

}  // namespace
}  // namespace ucf
