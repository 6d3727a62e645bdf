// pkg.dll through its exported functions, on files in a temporary directory (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ksv/pkg.h"

namespace {

using Bytes = std::vector<BYTE>;

// Runs the package functions on real files in a directory made for each test and removed after it.
// WriteBlock drives the writing path in the order it needs: create a block in a work file, write
// its records, close it, then append it to the target. The tests read the target back through a
// PkgWorkArea, which holds the open file and the reading position between calls, or compare whole
// files through Load. Other tests cover refused input, plain file copies, the text report and the
// About box, whose dialog a second thread closes.
class PkgDll : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    // GetTempPathA returns a path that ends in a backslash, so the name follows directly. Process
    // id and test name keep parallel runs and tests apart.
    dir_ = std::string(base) + "pkgtest" + std::to_string(GetCurrentProcessId()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir_ + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        // Skips the "." and ".." entries too, as both carry the directory attribute.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileA((dir_ + "\\" + fd.cFileName).c_str());
      } while (FindNextFileA(h, &fd));
      // The search is closed before the directory is removed, since an open search handle can keep
      // it in use.
      FindClose(h);
    }
    RemoveDirectoryA(dir_.c_str());
  }
  std::string Path(const char* name) const { return dir_ + "\\" + name; }

  static bool Exists(const std::string& p) {
    return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // An empty result stands for a file that cannot be opened as well as for one without bytes;
  // Exists tells a missing file from an empty one.
  static Bytes Load(const std::string& p) {
    Bytes b;
    HANDLE h =
        CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return b;
    b.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!b.empty()) ReadFile(h, b.data(), static_cast<DWORD>(b.size()), &got, nullptr);
    // Cuts the buffer to what was really read, so a short read shows as a shorter file and not as
    // trailing zeros.
    b.resize(got);
    CloseHandle(h);
    return b;
  }
  static void Save(const std::string& p, const Bytes& b) {
    HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    if (!b.empty()) WriteFile(h, b.data(), static_cast<DWORD>(b.size()), &put, nullptr);
    CloseHandle(h);
  }
  // Builds a 14-byte record header with the type at offset 0, the slot at 8 and the id at 10, low
  // byte first. Header(0xAA03, 2, 30) starts 03 AA, has 02 00 at 8 and 1E 00 at 10; the other
  // bytes stay zero.
  static Bytes Header(WORD type, WORD slot, WORD id) {
    Bytes h(14, 0);
    std::memcpy(h.data(), &type, 2);
    std::memcpy(h.data() + 8, &slot, 2);
    std::memcpy(h.data() + 10, &id, 2);
    return h;
  }
  // Bytes rise by 3 from the seed and wrap at 256: Data(4, 250) gives 250, 253, 0, 3. Different
  // seeds let a test see which record it got.
  static Bytes Data(size_t n, BYTE seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(seed + 3 * i);
    return b;
  }

  // Writes one block into the work file and appends it to target in the given mode.
  struct Rec {
    Bytes header;
    Bytes data;
  };
  // Returns the result of the append, 1 on success; -100, -101 and -102 tell that creating,
  // writing or closing failed. The tests use mode 1 for the first block of a target and mode 0 to
  // add more. The last argument of the append has the work file deleted afterwards.
  short WriteBlock(const std::string& target, WORD mode, DWORD tag, const Bytes& blockHeader,
                   const std::vector<Rec>& records) {
    const std::string work = Path("work.$$$");
    PkgWorkArea area;
    std::memset(&area, 0xCC, sizeof area);  // callers need not initialise it
    // An empty header is passed as a null pointer with size 0, which makes a block without header.
    if (PkgCreateBlock(&area, work.c_str(), blockHeader.empty() ? nullptr : blockHeader.data(),
                       static_cast<WORD>(blockHeader.size()), tag) != 1)
      return -100;
    for (const Rec& r : records)
      if (PkgWriteRecord(&area, r.header.empty() ? nullptr : r.header.data(),
                         static_cast<WORD>(r.header.size()), r.data.data(),
                         static_cast<DWORD>(r.data.size())) < 0)
        return -101;
    // The block must be closed before the append, which accepts only a finished, valid work file.
    if (PkgCloseBlock(&area) != 1) return -102;
    return PkgAppendBlock(mode, target.c_str(), work.c_str(), 1);
  }

  std::string dir_;
};

TEST_F(PkgDll, ConfigurationFileRoundTrip) {
  const std::string cfg = Path("SITE.CFG");
  Bytes header(128, 0);
  header[0] = 0x05;
  header[1] = 0x0D;
  // 47 bytes are the 46 characters and the closing NUL; they end at offset 61, inside the 128-byte
  // header.
  std::memcpy(header.data() + 14, "Global User Setup built configuration package.", 47);
  std::vector<Rec> records;
  // Records with id 30 and id 31 share one type and stand apart, with others between, so reading
  // by type and id has to skip over records.
  for (WORD slot = 0; slot < 3; ++slot)
    records.push_back({Header(0xAA03, slot, 30), Data(36, BYTE(slot))});
  records.push_back({Header(0x000C, 0, 0), Data(28, 40)});
  records.push_back({Header(0x0030, 0, 1), Data(2, 50)});
  for (WORD slot = 0; slot < 3; ++slot)
    records.push_back({Header(0xAA03, slot, 31), Data(15, BYTE(60 + slot))});
  ASSERT_EQ(WriteBlock(cfg, 1, PKG_TAG_CFG, header, records), 1);
  EXPECT_FALSE(Exists(Path("work.$$$"))) << "the work file is removed after the append";
  ASSERT_EQ(WriteBlock(cfg, 0, PKG_TAG_ECFG, header, {{Header(0xB501, 0, 0), {}}}), 1);
  // The result is the zero-based index of the first block with that tag, so 0 is a hit and -1
  // means none was found.
  EXPECT_EQ(PkgCheckFile(cfg.c_str(), PKG_TAG_CFG), 0);
  EXPECT_EQ(PkgCheckFile(cfg.c_str(), PKG_TAG_ECFG), 1);
  EXPECT_EQ(PkgCheckFile(cfg.c_str(), PKG_TAG_RULE), -1);

  PkgWorkArea area;
  ASSERT_EQ(PkgOpen(&area, cfg.c_str()), 1);
  BYTE got[128];
  ASSERT_EQ(PkgFindBlock(&area, PKG_TAG_CFG, got), 1);
  EXPECT_EQ(Bytes(got, got + 128), header);
  BYTE rh[14], data[64];
  DWORD n = 0;
  // Each call goes on behind the record found last, so equal type and id give slots 0, 1 and 2 in
  // turn.
  for (WORD slot = 0; slot < 3; ++slot) {
    ASSERT_EQ(PkgReadNextRecord(&area, rh, data, 0xAA03, 30, sizeof data, &n), 1);
    EXPECT_EQ(Bytes(rh, rh + 14), Header(0xAA03, slot, 30));
    EXPECT_EQ(Bytes(data, data + n), Data(36, BYTE(slot)));
  }
  // A search without a match leaves the position where it was: the next call still finds the first
  // record with id 31.
  EXPECT_EQ(PkgReadNextRecord(&area, rh, data, 0xAA03, 30, sizeof data, &n), 0);
  ASSERT_EQ(PkgReadNextRecord(&area, rh, data, 0xAA03, 31, sizeof data, &n), 1);
  EXPECT_EQ(Bytes(data, data + n), Data(15, 60));
  // This record lies before the current position, so PkgReadRecord has to search the block from
  // its start.
  ASSERT_EQ(PkgReadRecord(&area, rh, data, 0x000C, 0, sizeof data, &n), 1);
  EXPECT_EQ(Bytes(data, data + n), Data(28, 40));
  EXPECT_EQ(PkgReadRecord(&area, rh, data, 0x0026, 0, sizeof data, &n), 0);
  ASSERT_EQ(PkgReadNextRecord(&area, rh, data, 0xAA03, 31, sizeof data, &n), 1);
  EXPECT_EQ(Bytes(data, data + n), Data(15, 61)) << "PkgReadRecord does not move the position";
  // A record that does not fit is not read, and not skipped.
  ASSERT_EQ(PkgReadNextRecord(&area, rh, data, 0xAA03, 31, 10, &n), 0);
  // A limit equal to the record's 15 bytes is enough; the limit of 10 was refused and left this
  // same record next.
  ASSERT_EQ(PkgReadNextRecord(&area, rh, data, 0xAA03, 31, 15, &n), 1);
  EXPECT_EQ(Bytes(data, data + n), Data(15, 62));
  // The failed search keeps the current block, otherwise the ECFG block behind it could not be
  // found by the next call.
  EXPECT_EQ(PkgFindNextBlock(&area, PKG_TAG_CFG), 0);
  EXPECT_EQ(PkgFindNextBlock(&area, PKG_TAG_ECFG), 1);
  // A null data buffer is accepted here because the record has no data and the limit is 0.
  EXPECT_EQ(PkgReadNextRecord(&area, rh, nullptr, 0xB501, 0, 0, &n), 1);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(PkgClose(&area), 1);
  EXPECT_EQ(PkgFindBlock(&area, PKG_TAG_CFG, got), 0) << "a closed area reads nothing";
}

TEST_F(PkgDll, CentralPackageCarriesFilesUnchanged) {
  const std::string cfg = Path("A.CFG"), rules = Path("A.RCR"), pkg = Path("OUT.PKG");
  ASSERT_EQ(WriteBlock(cfg, 1, PKG_TAG_CFG, Bytes(128, 1), {{Header(0x003B, 0, 0), Data(4, 1)}}),
            1);
  // Remote rules: each block appended with mode 0 to a file that does not exist yet.
  ASSERT_EQ(
      WriteBlock(rules, 0, PKG_TAG_RULE, Bytes(128, 2), {{Header(0xA507, 7, 0), Data(90, 2)}}), 1);
  ASSERT_EQ(
      WriteBlock(rules, 0, PKG_TAG_RULE, Bytes(128, 3), {{Header(0xA507, 8, 0), Data(70, 3)}}), 1);
  const Bytes cfgBytes = Load(cfg), ruleBytes = Load(rules);

  Bytes hdr(128, 0);
  hdr[0] = 0;
  hdr[1] = 1;
  // A block may consist of its header alone, without records.
  ASSERT_EQ(WriteBlock(pkg, 1, PKG_TAG_HDR, hdr, {}), 1);
  ASSERT_EQ(
      WriteBlock(pkg, 0, PKG_TAG_QUAL, {}, {{{}, Data(6, 0)}, {{}, Data(6, 9)}, {{}, Data(10, 4)}}),
      1);
  ASSERT_GE(PkgCheckFile(cfg.c_str(), PKG_TAG_CFG), 0);
  // The last argument 0 keeps the source file, unlike the work files appended by WriteBlock.
  ASSERT_EQ(PkgAppendBlock(0, pkg.c_str(), cfg.c_str(), 0), 1);
  ASSERT_GE(PkgCheckFile(rules.c_str(), PKG_TAG_RULE), 0);
  ASSERT_EQ(PkgAppendBlock(0, pkg.c_str(), rules.c_str(), 0), 1);
  EXPECT_EQ(Load(cfg), cfgBytes) << "a source that is not a work file stays";
  EXPECT_EQ(Load(rules), ruleBytes);
  // Blocks keep the order of the appends: PKG_TAG_HDR 0, PKG_TAG_QUAL 1, PKG_TAG_CFG 2, then the
  // two rule blocks at 3 and 4, of which the first counts.
  EXPECT_EQ(PkgCheckFile(pkg.c_str(), PKG_TAG_RULE), 3);

  PkgWorkArea area;
  ASSERT_EQ(PkgOpen(&area, pkg.c_str()), 1);
  BYTE got[128];
  ASSERT_EQ(PkgFindBlock(&area, PKG_TAG_HDR, got), 1);
  EXPECT_EQ(Bytes(got, got + 128), hdr);
  // The buffer still holds the previous header with its 1 at index 1, so all zeros prove that it
  // was overwritten.
  ASSERT_EQ(PkgFindBlock(&area, PKG_TAG_QUAL, got), 1);
  EXPECT_EQ(Bytes(got, got + 128), Bytes(128, 0)) << "a block without header gives zeros";
  BYTE rh[14], data[16];
  DWORD n = 0;
  std::vector<Bytes> qual;
  // Records written without a header are found with type 0 and id 0 and come back with 14 zero
  // bytes as header.
  while (PkgReadNextRecord(&area, rh, data, 0, 0, sizeof data, &n)) {
    EXPECT_EQ(Bytes(rh, rh + 14), Bytes(14, 0));
    qual.emplace_back(data, data + n);
  }
  EXPECT_EQ(qual, (std::vector<Bytes>{Data(6, 0), Data(6, 9), Data(10, 4)}));

  ASSERT_EQ(PkgFindBlock(&area, PKG_TAG_RULE, got), 1);
  BYTE rule[128];
  std::vector<WORD> owners;
  // PkgFindBlock already stands on the first rule block, so its record is read before moving on; a
  // plain while loop would miss owner 7.
  do {
    ASSERT_EQ(PkgReadNextRecord(&area, rh, rule, 0xA507, 0, sizeof rule, &n), 1);
    owners.push_back(static_cast<WORD>(rh[8] | (rh[9] << 8)));
  } while (PkgFindNextBlock(&area, PKG_TAG_RULE));
  EXPECT_EQ(owners, (std::vector<WORD>{7, 8}));
  PkgClose(&area);
}

TEST_F(PkgDll, DamagedFilesAreRefusedAndTargetsKept) {
  const std::string good = Path("GOOD.CFG"), bad = Path("BAD.CFG"), target = Path("T.PKG");
  ASSERT_EQ(WriteBlock(good, 1, PKG_TAG_CFG, Bytes(128, 1), {{Header(0x0021, 0, 0), Data(136, 1)}}),
            1);
  Bytes cut = Load(good);
  // The last four bytes of a package are the trailer's check value, so losing one byte is enough
  // to invalidate the file.
  cut.resize(cut.size() - 1);
  Save(bad, cut);

  PkgWorkArea area;
  ASSERT_EQ(PkgOpen(&area, bad.c_str()), 1) << "a damaged file opens";
  BYTE h[128];
  EXPECT_EQ(PkgFindBlock(&area, PKG_TAG_CFG, h), 0) << "but holds no valid data";
  PkgClose(&area);
  EXPECT_EQ(PkgOpen(&area, Path("MISSING.CFG").c_str()), 0);
  // Device names and directories are no package files: refused without being opened.
  for (const std::string name :
       {std::string("AUX"), std::string("NUL"), Path("COM1.PKG"), Path("")}) {
    // Path("") is the test directory itself with a trailing backslash. COM1.PKG shows that neither
    // a directory nor an extension turns a device name into a file name.
    EXPECT_EQ(PkgOpen(&area, name.c_str()), 0) << name;
    EXPECT_EQ(PkgCheckFile(name.c_str(), PKG_TAG_CFG), -1) << name;
    EXPECT_EQ(PkgAppendBlock(0, name.c_str(), good.c_str(), 0), 0) << name;
  }
  EXPECT_EQ(PkgCheckFile(bad.c_str(), PKG_TAG_CFG), -1);
  EXPECT_EQ(PkgCheckFile(Path("MISSING.CFG").c_str(), PKG_TAG_CFG), -1);

  ASSERT_EQ(PkgAppendBlock(1, target.c_str(), good.c_str(), 0), 1);
  const Bytes before = Load(target);
  EXPECT_EQ(PkgAppendBlock(0, target.c_str(), bad.c_str(), 0), 0);
  // Mode 1 must check the source before it touches the target, or the old content would be lost.
  EXPECT_EQ(PkgAppendBlock(1, target.c_str(), bad.c_str(), 0), 0);
  EXPECT_EQ(PkgAppendBlock(0, target.c_str(), Path("MISSING.CFG").c_str(), 1), 0);
  EXPECT_EQ(Load(target), before) << "a refused append leaves the target as it was";
  EXPECT_EQ(PkgAppendBlock(0, bad.c_str(), good.c_str(), 0), 0) << "no append to a damaged target";
  EXPECT_EQ(Load(bad), cut);
  // Appending a file to itself doubles its blocks and never deletes it.
  ASSERT_EQ(PkgAppendBlock(0, target.c_str(), target.c_str(), 1), 1);
  EXPECT_EQ(PkgCheckFile(target.c_str(), PKG_TAG_CFG), 0);
  PkgWorkArea area2;
  ASSERT_EQ(PkgOpen(&area2, target.c_str()), 1);
  // One find, one successful next and one failing next show exactly two blocks.
  EXPECT_EQ(PkgFindBlock(&area2, PKG_TAG_CFG, h), 1);
  EXPECT_EQ(PkgFindNextBlock(&area2, PKG_TAG_CFG), 1);
  EXPECT_EQ(PkgFindNextBlock(&area2, PKG_TAG_CFG), 0);
  PkgClose(&area2);
}

TEST_F(PkgDll, FailedBlockLeavesNothingToAppend) {
  const std::string work = Path("work.$$$"), target = Path("T.CFG");
  PkgWorkArea area;
  ASSERT_EQ(PkgCreateBlock(&area, work.c_str(), nullptr, 0, PKG_TAG_CFG), 1);
  const Bytes h = Header(0x0021, 0, 0), d = Data(8, 1);
  EXPECT_EQ(PkgWriteRecord(&area, h.data(), 14, d.data(), 8), 1);
  // A record header has 0 or 14 bytes, so 9 is refused. The error sticks to the area: closing
  // fails as well, although the first record was written.
  EXPECT_EQ(PkgWriteRecord(&area, h.data(), 9, d.data(), 8), -1);
  EXPECT_EQ(PkgCloseBlock(&area), -1);
  EXPECT_EQ(PkgAppendBlock(1, target.c_str(), work.c_str(), 1), 0);
  EXPECT_FALSE(Exists(target));
  // Header over 128 bytes, and calls on an area that never started a block.
  Bytes big(129, 0);
  EXPECT_EQ(PkgCreateBlock(&area, work.c_str(), big.data(), 129, PKG_TAG_CFG), -1);
  PkgWorkArea junk;
  // Fills the area with bytes no call has set up, so the calls below must notice that no block or
  // file is open and report failure.
  std::memset(&junk, 0x5A, sizeof junk);
  EXPECT_EQ(PkgWriteRecord(&junk, h.data(), 14, d.data(), 8), -1);
  EXPECT_EQ(PkgCloseBlock(&junk), -1);
  BYTE buf[16];
  EXPECT_EQ(PkgReadNextRecord(&junk, buf, buf, 0, 0, sizeof buf, nullptr), 0);
  EXPECT_EQ(PkgFindBlock(&junk, PKG_TAG_CFG, nullptr), 0);
}

TEST_F(PkgDll, CopyFileHonoursBufferAndFlags) {
  const std::string src = Path("RESP.$$$"), dst = Path("HOLD.$$$");
  const Bytes text = {'a', 'b', 0x1A, 'c', '\r', '\n'};  // 0x1A must not end a binary copy
  Save(src, text);
  // The first three arguments ask in turn for verifying, for appending and for a source that is a
  // valid package.
  EXPECT_EQ(PkgCopyFile(0, 0, 0, src.c_str(), 0x05F5E100, dst.c_str()), 1);
  EXPECT_EQ(Load(dst), text);
  EXPECT_EQ(PkgCopyFile(1, 0, 0, src.c_str(), 5000000, dst.c_str()), 1) << "replaces, verified";
  EXPECT_EQ(Load(dst), text);
  EXPECT_EQ(PkgCopyFile(0, 1, 0, src.c_str(), 0, dst.c_str()), 1) << "appends";
  Bytes twice = text;
  twice.insert(twice.end(), text.begin(), text.end());
  EXPECT_EQ(Load(dst), twice);
  EXPECT_EQ(PkgCopyFile(0, 0, 1, src.c_str(), 0, dst.c_str()), 0) << "not a package";
  EXPECT_EQ(PkgCopyFile(0, 0, 0, Path("NONE").c_str(), 0, dst.c_str()), 0);
  EXPECT_EQ(PkgCopyFile(0, 0, 0, "NUL", 0, dst.c_str()), 0) << "a device is no source";
  EXPECT_EQ(Load(dst), twice) << "failed copies leave the target alone";
  EXPECT_EQ(PkgCopyFile(0, 0, 0, src.c_str(), 0, Path("NODIR\\X").c_str()), 0);
  // Six bytes do not fit a buffer of 5, so the copy has to go on after the first fill.
  EXPECT_EQ(PkgCopyFile(0, 0, 0, src.c_str(), 5, dst.c_str()), 1) << "a buffer of 5 bytes";
  EXPECT_EQ(Load(dst), text);
  // The copy must stop at the length the source had at the start, 6 bytes; reading until the end
  // of a file that grows with each write would not finish.
  EXPECT_EQ(PkgCopyFile(0, 1, 0, dst.c_str(), 0, dst.c_str()), 1) << "a file appended to itself";
  EXPECT_EQ(Load(dst), twice);
  // The source must be read before the target is replaced, as emptying the target first would
  // destroy both.
  EXPECT_EQ(PkgCopyFile(1, 0, 0, dst.c_str(), 0, dst.c_str()), 1) << "a file copied over itself";
  EXPECT_EQ(Load(dst), twice);
}

// The fifth argument is the size of the copy's buffer: files far larger than it (an accounting
// file of tens of MB through the audit manager's 5,000,000) copy whole, replaced and appended,
// with and without verifying, and no temporary stays behind.
TEST_F(PkgDll, CopyFileCopiesFilesLargerThanItsBuffer) {
  const std::string src = Path("BIG.CDF"), dst = Path("COPY.CDF");
  // 31,457,280 bytes make six full buffers of 5,000,000 and a rest of 1,457,280, so the last,
  // partly filled buffer is covered too.
  Bytes big(30u << 20);
  // Keeps bits 13 to 20 of the product, which are the same for a 32-bit and a 64-bit size_t. The
  // bytes vary with their position, so a lost or misplaced piece shows.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>((i * 2654435761u) >> 13);
  Save(src, big);
  Save(dst, Bytes{'o', 'l', 'd'});
  for (WORD verify : {1, 0}) {
    SCOPED_TRACE(verify);
    ASSERT_EQ(PkgCopyFile(verify, 0, 0, src.c_str(), 5000000, dst.c_str()), 1);
    EXPECT_TRUE(Load(dst) == big);
  }
  // The target already equals the source after the loop, so appending must give the same content
  // twice.
  ASSERT_EQ(PkgCopyFile(1, 1, 0, src.c_str(), 5000000, dst.c_str()), 1);
  const Bytes both = Load(dst);
  ASSERT_EQ(both.size(), 2 * big.size());
  EXPECT_TRUE(std::equal(big.begin(), big.end(), both.begin()));
  EXPECT_TRUE(std::equal(big.begin(), big.end(), both.begin() + long(big.size())));
  EXPECT_FALSE(Exists(dst + ".pk~"));
}

TEST_F(PkgDll, ReportIsWrittenOnlyForValidPackages) {
  const std::string cfg = Path("R.CFG"), out = Path("R.PRN"), bad = Path("BAD.CFG");
  Bytes access(15, 0);
  access[0] = 1;
  // Puts a password-like text into the record; the report must leave it out.
  std::memcpy(access.data() + 2, "Hidden99", 8);
  ASSERT_EQ(WriteBlock(cfg, 1, PKG_TAG_CFG, Bytes(128, 0), {{Header(0xAA03, 0, 31), access}}), 1);
  ASSERT_EQ(PkgReport(cfg.c_str(), "My Title", out.c_str()), 1);
  const Bytes r = Load(out);
  const std::string text(r.begin(), r.end());
  EXPECT_EQ(text.rfind("My Title\r\n", 0), 0u) << text;
  // Proves that the record itself is reported, so the missing text below is not due to a skipped
  // record.
  EXPECT_NE(text.find("User Access Record"), std::string::npos);
  EXPECT_EQ(text.find("Hidden99"), std::string::npos);

  Bytes cut = Load(cfg);
  // Flips one bit and keeps the file length, so the damage shows in the check value, as CRC-32
  // detects every single-bit change.
  cut[cut.size() / 2] ^= 4;
  Save(bad, cut);
  const std::string out2 = Path("BAD.PRN");
  EXPECT_EQ(PkgReport(bad.c_str(), "t", out2.c_str()), 0);
  EXPECT_FALSE(Exists(out2));
}

// The About box: its caption and text are read from another thread, which then presses OK.
struct AboutSeen {
  std::string caption, text;
};

// Looks for the dialog up to 500 times, 20 ms apart, about 10 seconds in all, and returns 1 if it
// does not appear. "#32770" is the window class of Windows dialogs.
DWORD WINAPI PressAboutOk(LPVOID p) {
  AboutSeen* seen = static_cast<AboutSeen*>(p);
  for (int i = 0; i < 500; ++i) {
    HWND box = FindWindowA("#32770", "About Test Program");
    if (box) {
      char buf[128] = {};
      GetWindowTextA(box, buf, sizeof buf);
      seen->caption = buf;
      HWND child = GetWindow(box, GW_CHILD);
      // With several static controls, such as an icon beside the text, the last one in the chain
      // decides what is kept.
      for (; child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassNameA(child, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0) {
          GetWindowTextA(child, buf, sizeof buf);
          seen->text = buf;
        }
      }
      // Posting does not wait for the dialog to handle the message, so this thread can end while
      // PkgAbout closes the box.
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(20);
  }
  return 1;
}

TEST_F(PkgDll, AboutBoxShowsTitleAndVersion) {
  if (!GetEnvironmentVariableA("DISPLAY", nullptr, 0)) GTEST_SKIP() << "no display";
  AboutSeen seen;
  // The thread has to start first, because PkgAbout returns only once the box is closed.
  HANDLE t = CreateThread(nullptr, 0, PressAboutOk, &seen, 0, nullptr);
  EXPECT_EQ(PkgAbout(nullptr, "About Test Program", "Test Program Version 1.0"), 1);
  // The thread writes into seen, a local of this test, so it must end before the fields are read.
  // 15 seconds outlast its 10 seconds of polling.
  WaitForSingleObject(t, 15000);
  CloseHandle(t);
  EXPECT_EQ(seen.caption, "About Test Program");
  EXPECT_EQ(seen.text, "Test Program Version 1.0");
}

}  // namespace
