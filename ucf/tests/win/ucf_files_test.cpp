// Configuration files through pkg.dll, the report, the archive file and the lookup of security
// files, on temporary files.
#include <cstring>

#include "fake_key_manager.h"
#include "image_fixture.h"
#include "pkg.h"
#include "pkg_format.h"
#include "ucf_bytes.h"
#include "win_fixture.h"

namespace ucf {
namespace {

// Slots 0, 1, 2 and 20 are filled. The tests below use slot 5, empty here, as a marker that a
// wrongly accepted file would overwrite.
ConfigImage SampleImage() {
  ConfigImage im = MakeImage(8, 10, 80);
  Normalize(im);
  im.slots[0].SetPid("OFFICER");
  im.slots[0].SetSid("Security Officer");
  im.slots[0].SetUuid(1);
  PutUser(im, 1, "ALICE", 200).SetAccess(lay::kAccessSet, "PW1");
  Slot& bob = PutUser(im, 2, "BOB", 201);
  // This is the UUID of the STAFF group put into slot 20: 5 with the group bit is 0x40000005, or
  // 1073741829 in decimal, the number that the archive test expects for STAFF.
  AddGroup(bob, 5 | lay::kUuidGroupBit, 8);
  PutGroup(im, 20, "STAFF", 5);
  // Each table gets its own byte pattern, so that swapped or shifted records show up after a read.
  // Byte 1, for instance, is 0x01, 0xEF, 0x03 and 0x81 in the four tables.
  for (size_t i = 0; i < im.clearanceNames.size(); ++i) im.clearanceNames[i] = uint8_t(i);
  for (size_t i = 0; i < im.timeZone.size(); ++i) im.timeZone[i] = uint8_t(0xF0 - i);
  for (size_t i = 0; i < im.accessTuples.size(); ++i) im.accessTuples[i] = uint8_t(3 * i);
  for (size_t i = 0; i < im.accessMatrix.size(); ++i) im.accessMatrix[i] = uint8_t(0x80 | i);
  im.SetConfigId("FILECFG");
  // A negative port also checks that the sign survives the trip through the file.
  im.tokenPort = -4;
  return im;
}

// The order matters: both keys are formed and flagged before they are installed, and the stream is
// generated from them last. Installed keys without a stream make WriteConfigurationFile refuse the
// image. ASSERT_TRUE needs a void function and leaves only this one, so after a failure the
// calling test runs on with the failure recorded.
void AddKeys(ConfigImage& im) {
  FormKey1(KeyFormat::Ascii, "Key-one", im.des.key1.data());
  FormKey2(KeyFormat::Ascii, "Key--two", im.des.key2.data());
  im.des.requestFlags = keyreq::kKey1Formed | keyreq::kKey2Formed;
  im.des.Install();
  FakeKeyManager manager;
  ASSERT_TRUE(GenerateKeyStream(im.des, keyreq::kFromDialog, manager));
}

// The bytes of each block of a package file in file order, read from the library's framing (a
// block's tag at offset 8, its length at offset 16).
std::vector<std::vector<uint8_t>> BlocksOfFile(const std::string& path) {
  // The walk moves from block to block by the stored length, so blocks of 60 and 100 bytes are
  // read at offsets 0 and 60. It stops quietly at the first thing that is not a whole block, so
  // callers have to check how many they got.
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  size_t at = 0;
  while (at + 20 <= bytes.size() && std::memcmp(bytes.data() + at, "PkgB", 4) == 0) {
    size_t length = Get32(bytes.data() + at + 16);
    // A length below 20 cannot cover the header, and zero would keep the loop in place forever.
    // One that runs past the end would read outside the buffer.
    if (length < 20 || at + length > bytes.size()) break;
    blocks.emplace_back(bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(at + length));
    at += length;
  }
  return blocks;
}

std::vector<uint32_t> BlockTags(const std::string& path) {
  std::vector<uint32_t> tags;
  // The tag at offsets 8 to 11 is in range because BlocksOfFile returns no block shorter than 20
  // bytes.
  for (const std::vector<uint8_t>& block : BlocksOfFile(path)) tags.push_back(Get32(&block[8]));
  return tags;
}

// Each test gets a new fixture and so its own directory and an empty list of notices. Within one
// test the notices add up, so a test that provokes several failures clears them in between.
class FileTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingFileNotices notices;
  WriteOptions Options() {
    WriteOptions o;
    // The work file is placed in the test's own directory so that the tests can check that it is
    // gone after a write, whether that succeeded or failed.
    o.workFile = dir / "temp.blk";
    return o;
  }
};

TEST_F(FileTest, WrittenFileIsTheCoreBytesAndLeavesNoWorkFile) {
  for (bool keys : {false, true}) {
    SCOPED_TRACE(keys ? "with DES keys" : "without DES keys");
    ConfigImage im = SampleImage();
    if (keys) AddKeys(im);
    std::string path = dir / (keys ? "KEYS.CFG" : "PLAIN.CFG");
    ASSERT_TRUE(WriteConfigurationFile(im, path, notices, Options()));
    EXPECT_TRUE(notices.shown.empty());
    std::vector<uint8_t> want = ToPackageBytes(BuildConfigurationBlocks(im).blocks);
    // Without this, an empty file would match an empty expectation.
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(ReadFileBytes(path) == want) << "file differs from the core's package bytes";
    EXPECT_FALSE(FileExists(dir / "temp.blk"));
    std::vector<uint32_t> tags = BlockTags(path);
    if (keys) {
      // The configuration block comes first and the three DES blocks follow it. The order is part
      // of the format checked here, not just the set of tags.
      EXPECT_EQ(tags,
                (std::vector<uint32_t>{PKG_TAG_CFG, PKG_TAG_ECFG, PKG_TAG_REPO, PKG_TAG_ECFG}));
    } else {
      EXPECT_EQ(tags, std::vector<uint32_t>{PKG_TAG_CFG});
    }
  }
}

TEST_F(FileTest, ReadBackLoadsTheConfigurationBlockAndSaveKeepsTheDesBlocks) {
  ConfigImage im = SampleImage();
  AddKeys(im);
  std::string path = dir / "BACK.CFG";
  ASSERT_TRUE(WriteConfigurationFile(im, path, notices, Options()));

  // This image holds none of the sample's values, so whatever matches below has come from the
  // file.
  ConfigImage re = MakeImage(8, 10, 80);
  ASSERT_TRUE(ReadConfigurationFile(re, path, notices));
  EXPECT_TRUE(notices.shown.empty());
  for (int i = 0; i < im.SlotCount(); ++i) {
    EXPECT_TRUE(re.slots[i].bytes == im.slots[i].bytes) << "slot " << i;
  }
  EXPECT_EQ(re.clearanceNames, im.clearanceNames);
  EXPECT_EQ(re.timeZone, im.timeZone);
  EXPECT_EQ(re.accessTuples, im.accessTuples);
  EXPECT_EQ(re.accessMatrix, im.accessMatrix);
  EXPECT_EQ(re.ConfigId(), "FILECFG");
  EXPECT_EQ(re.logonParams[lay::kLpFixed], lay::kLpFixedValue);
  EXPECT_EQ(re.tokenPort, -4);
  // The DES blocks are in the file, but reading it does not bring the keys back into the image.
  EXPECT_FALSE(re.des.HoldsKeys());

  // Saved again without new keys, the file keeps its three DES blocks byte for byte.
  AfterFileLoad(re, false, false);
  EXPECT_FALSE(re.des.HoldsKeys());
  // Saving under a second name leaves the first file untouched for the comparison.
  std::string saved = dir / "SAVED.CFG";
  ASSERT_TRUE(WriteConfigurationFile(re, saved, notices, Options()));
  std::vector<std::vector<uint8_t>> before = BlocksOfFile(path), after = BlocksOfFile(saved);
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u) << "the three DES blocks are carried";
  // Block 0 is the configuration block, so the comparison of the carried DES blocks starts at 1.
  for (size_t k = 1; k < 4; ++k) EXPECT_TRUE(after[k] == before[k]) << "block " << k;
}

TEST_F(FileTest, RefusedFilesAndTheirMessages) {
  ConfigImage im = SampleImage();
  std::string good = dir / "GOOD.CFG";
  ASSERT_TRUE(WriteConfigurationFile(im, good, notices, Options()));
  std::vector<uint8_t> bytes = ReadFileBytes(good);

  // Returns the full path, so that the table of cases can create each file in place.
  auto writeBytes = [&](const std::string& name, const std::vector<uint8_t>& b) {
    std::string p = dir / name;
    HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, b.data(), static_cast<DWORD>(b.size()), &n, nullptr);
    CloseHandle(h);
    return p;
  };
  std::vector<uint8_t> flipped = bytes;
  // A single flipped bit leaves the file's size as it was, so the damage cannot be noticed from
  // the size alone.
  flipped[bytes.size() / 2] ^= 0x40;
  // The sample has no keys and so only one block. With 7 bytes gone, that block's stored length
  // runs past the end of the file.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() - 7);
  // A package without a "CFG " block.
  pkg::BlockBuilder other;
  // This package is built properly and lacks only the right tag, so the refusal comes from the
  // missing block and not from damage.
  other.Begin(PKG_TAG_ECFG, nullptr, 0);
  std::vector<uint8_t> otherBytes = pkg::MakePackage({other.Finish()});

  // Slot records of a wrong length: one that fits the reader's buffer, one far larger.
  auto withUserRecordOf = [&](size_t length) {
    // The blocks are built anew for each call, and the package bytes are made after the change.
    // The framing therefore fits the altered record, and its length is the only thing wrong.
    BuildResult built = BuildConfigurationBlocks(im);
    built.blocks[0].records[2].data.assign(length, 0x41);
    return ToPackageBytes(built.blocks);
  };

  struct Case {
    const char* what;
    std::string path;
    Msg msg;
  } cases[] = {
      {"slot record of 40 bytes", writeBytes("LONG.CFG", withUserRecordOf(40)), Msg::FileNotValid},
      {"slot record of 5000 bytes", writeBytes("HUGE.CFG", withUserRecordOf(5000)),
       Msg::FileNotValid},
      {"missing file", dir / "NONE.CFG", Msg::FileNotFound},
      {"one byte damaged", writeBytes("FLIP.CFG", flipped), Msg::FileNotValid},
      {"truncated", writeBytes("CUT.CFG", cut), Msg::FileNotValid},
      {"no configuration block", writeBytes("OTHER.CFG", otherBytes), Msg::FileNotValid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notices.shown.clear();
    // Each case starts from a fresh image with a marker user in slot 5. A reader that stored slots
    // before it had accepted the whole file would lose the marker.
    ConfigImage re = MakeImage(8, 10, 80);
    PutUser(re, 5, "KEEP", 77);
    ConfigImage before = re;
    EXPECT_FALSE(ReadConfigurationFile(re, c.path, notices));
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].first, c.msg);
    EXPECT_EQ(notices.shown[0].second, FormatMessage(c.msg, c.path));
    EXPECT_TRUE(re.slots[5].bytes == before.slots[5].bytes);
  }
}

TEST_F(FileTest, AnIdentifierTheEditorRefusesRefusesTheFile) {
  ConfigImage im = SampleImage();
  // Writing does not check identifiers, as the successful write below shows, so a file like this
  // can exist and the reader has to refuse it.
  im.slots[2].SetPid("BOB\x1b");
  std::string path = dir / "ESC.CFG";
  ASSERT_TRUE(WriteConfigurationFile(im, path, notices, Options()));
  ConfigImage re = MakeImage(8, 10, 80);
  PutUser(re, 5, "KEEP", 77);
  ConfigImage before = re;
  EXPECT_FALSE(ReadConfigurationFile(re, path, notices));
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].first, Msg::FileBadIdentifier);
  // The text is spelled out here instead of being built with FormatMessage, so the wording itself
  // is checked, including the slot number and the editor's reason.
  EXPECT_EQ(notices.shown[0].second, "Configuration file " + path +
                                         "\nholds an invalid Primary ID of slot 2:\n"
                                         "Field contains an invalid character.");
  EXPECT_TRUE(re.slots[5].bytes == before.slots[5].bytes);
  // The slot with the bad identifier must not be taken over either, not even in part.
  EXPECT_TRUE(re.slots[2].bytes == before.slots[2].bytes);
}

TEST_F(FileTest, MissingSingleRecordsAreNamedAndKept) {
  ConfigImage im = SampleImage();
  BuildResult built = BuildConfigurationBlocks(im);
  std::vector<PackageRecord>& records = built.blocks[0].records;
  // Drop Time Zone (type 37) and Session Control (type 55).
  for (auto it = records.begin(); it != records.end();) {
    uint16_t type = Get16(it->header.data());
    // erase returns the record after the removed one, so the iterator moves on only when nothing
    // was erased. Advancing in both cases would skip the second of two neighbouring records that
    // both have to go.
    it = (type == 37 || type == 55) ? records.erase(it) : it + 1;
  }
  std::string path = dir / "PART.CFG";
  // Packed after the removal, the file is valid in itself and only lacks the two records.
  std::vector<uint8_t> bytes = ToPackageBytes(built.blocks);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);

  ConfigImage re = MakeImage(8, 10, 80);
  // The sample's first Time Zone byte is 0xF0, so finding 0x77 after the read shows that the
  // image's own value was kept.
  re.timeZone.fill(0x77);
  // A missing single record is reported but does not refuse the file, unlike the damage in the
  // tests above.
  ASSERT_TRUE(ReadConfigurationFile(re, path, notices));
  ASSERT_EQ(notices.shown.size(), 2u);
  EXPECT_EQ(notices.shown[0].second, FormatMessage(Msg::FileMissingRecord, path, "Time Zone"));
  EXPECT_EQ(notices.shown[1].second,
            FormatMessage(Msg::FileMissingRecord, path, "Session Control"));
  EXPECT_EQ(re.timeZone[0], 0x77);
}

TEST_F(FileTest, FailedWritesNameWhatFailedAndRemoveTheWorkFile) {
  ConfigImage im = SampleImage();
  AddKeys(im);
  // A target in a directory that does not exist: the first append fails.
  std::string target = dir / "nodir\\X.CFG";
  EXPECT_FALSE(WriteConfigurationFile(im, target, notices, Options()));
  ASSERT_EQ(notices.shown.size(), 1u);
  // The message names the target that the user chose and the failed package step, not the work
  // file.
  EXPECT_EQ(notices.shown[0].second,
            FormatMessage(Msg::FileWriteError, target, "Package Append Block"));
  EXPECT_FALSE(FileExists(dir / "temp.blk"));

  // Keys installed but no stream: nothing is written.
  notices.shown.clear();
  ConfigImage broken = SampleImage();
  // Unlike AddKeys, this forms no keys and generates no stream. The image counts as having keys
  // but has nothing to write for them, and the write stops before the target is created.
  broken.des.Install();
  std::string path = dir / "NOSTREAM.CFG";
  EXPECT_FALSE(WriteConfigurationFile(broken, path, notices, Options()));
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].first, Msg::KeyStreamFailure);
  EXPECT_FALSE(FileExists(path));
}

TEST_F(FileTest, WriteUpdatesTheArchiveOnce) {
  FileArchiveStorage storage;
  ASSERT_TRUE(storage.Open(dir / kArchiveFileName));
  Archive archive(storage);
  WriteOptions o = Options();
  // The archive is updated as part of the file write when the options carry one. The installation
  // ID becomes the M line.
  o.archive = &archive;
  o.installationId = "INST-1";
  ConfigImage im = SampleImage();
  std::string path = dir / "ARCH.CFG";
  ASSERT_TRUE(WriteConfigurationFile(im, path, notices, o));
  std::string first;
  ASSERT_TRUE(storage.Read(first));
  // User UUIDs are padded to nine digits, so 200 becomes 000000200. The group's number with its
  // group bit needs ten digits and is written in full.
  for (const char* line : {"MINST-1\r\n", "CFILECFG\r\n", "PALICE:000000200\r\n",
                           "PBOB:000000201\r\n", "PSTAFF:1073741829\r\n"}) {
    EXPECT_NE(first.find(line), std::string::npos) << line;
  }
  // A second write of the same image finds its entries already there and must leave the archive
  // text unchanged, without doubled lines.
  ASSERT_TRUE(WriteConfigurationFile(im, path, notices, o));
  std::string second;
  ASSERT_TRUE(storage.Read(second));
  EXPECT_EQ(first, second);
}

TEST_F(FileTest, ReportNamesTheConfigurationButNoSecret) {
  ConfigImage im = SampleImage();
  AddKeys(im);
  std::string path = dir / "REP.CFG";
  ASSERT_TRUE(WriteConfigurationFile(im, path, notices, Options()));
  std::string prn = dir / "REP.PRN";
  ASSERT_TRUE(WriteReport(path, "REP.CFG", prn));
  std::vector<uint8_t> text = ReadFileBytes(prn);
  std::string report(text.begin(), text.end());
  EXPECT_NE(report.find("REP.CFG"), std::string::npos);
  EXPECT_NE(report.find("ALICE"), std::string::npos);
  // PW1 is the default password that SampleImage gives ALICE. It is in the configuration that the
  // report is made from, so its absence has to be the report's doing.
  EXPECT_EQ(report.find("PW1"), std::string::npos) << "default password in the report";
  EXPECT_FALSE(WriteReport(dir / "NONE.CFG", "x", dir / "NONE.PRN"));
  // A report that fails on its input must not leave an empty output file behind.
  EXPECT_FALSE(FileExists(dir / "NONE.PRN"));
}

TEST_F(FileTest, ArchiveFileIsHeldExclusively) {
  std::string path = dir / kArchiveFileName;
  EXPECT_FALSE(FileExists(path));
  FileArchiveStorage storage;
  ASSERT_TRUE(storage.Open(path));
  EXPECT_TRUE(FileExists(path));  // created empty
  // This open offers to share reading and writing, so it can fail only because the handle held by
  // storage does not share the file.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "a second opener got the archive";
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  FileArchiveStorage second;
  EXPECT_FALSE(second.Open(path));

  // Retire and reopen on the real file.
  Archive archive(storage);
  ConfigImage im = SampleImage();
  ASSERT_TRUE(archive.Update(im, "M1").ok);
  uint32_t uuid = 0;
  uint64_t offset = 0;
  ASSERT_EQ(archive.FindPid("BOB", uuid, offset), ArchiveFind::Found);
  EXPECT_EQ(uuid, 201u);
  // The offset comes from the FindPid call above and tells Retire which entry to change.
  // Afterwards the PID is no longer found, while its UUID still leads to BOB.
  ASSERT_TRUE(archive.Retire(offset));
  EXPECT_EQ(archive.FindPid("BOB", uuid, offset), ArchiveFind::NotFound);
  std::string pid;
  EXPECT_EQ(archive.FindUuid(201, pid, offset), ArchiveFind::Found);
  EXPECT_EQ(pid, "BOB");
  // The second storage was refused while this one held the file, so the close has to come first
  // for its Open to succeed.
  EXPECT_TRUE(storage.Close());
  EXPECT_TRUE(second.Open(path));
}

TEST_F(FileTest, SecurityFilesAreFoundWhereTheSettingSays) {
  TempDir security, cwd;
  char saved[MAX_PATH];
  // The current directory and the SECURITY variable belong to the whole process, so both are put
  // back at the end for the tests that follow.
  GetCurrentDirectoryA(sizeof saved, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(cwd.path().c_str()));
  auto touch = [](const std::string& p) {
    HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  };
  const std::string name = "Bulwark.Dft";
  struct Case {
    const char* what;
    const char* setting;  // "dir", "dir\\", "none", or nullptr (unset)
    bool inSecurity, inCwd;
    // True expects the path in the setting's directory, false the one in the current directory.
    // The lookup returns a path even if the file exists nowhere: an existing setting directory
    // then wins, otherwise the current directory.
    bool wantSecurity;
  } cases[] = {
      {"no setting", nullptr, false, true, false},
      {"setting names no directory", "none", false, false, false},
      {"file in the setting's directory", "dir", true, true, true},
      {"trailing backslash", "dir\\", true, false, true},
      {"only in the current directory", "dir", false, true, false},
      {"in neither", "dir", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both copies are removed first, so that no case sees a file left by the one before.
    DeleteFileA((security / name).c_str());
    DeleteFileA((cwd / name).c_str());
    // An unrelated file shows that the directory merely holding something is not enough to choose
    // it.
    touch(security / "other.txt");
    if (c.inSecurity) touch(security / name);
    if (c.inCwd) touch(cwd / name);
    std::string setting;
    if (c.setting && std::string(c.setting) == "none") setting = security / "missing";
    if (c.setting && std::string(c.setting) == "dir") setting = security.path();
    // The expected path is the same with and without the trailing backslash, so the lookup must
    // not double it.
    if (c.setting && std::string(c.setting) == "dir\\") setting = security.path() + "\\";
    // A null value removes the variable, which makes the first case an unset variable rather than
    // an empty one.
    SetEnvironmentVariableA("SECURITY", c.setting ? setting.c_str() : nullptr);
    std::string want = c.wantSecurity ? security / name : cwd / name;
    EXPECT_EQ(FindSecurityFile(name), want);
  }
  SetEnvironmentVariableA("SECURITY", nullptr);
  SetCurrentDirectoryA(saved);
}

}  // namespace
}  // namespace ucf
