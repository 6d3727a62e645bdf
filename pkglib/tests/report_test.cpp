// The package report: what the suite's packages show, and that secrets never appear in it.
#include <gtest/gtest.h>

#include <cstring>

#include "pkg_format.h"
#include "pkg_reader.h"
#include "pkg_report.h"
#include "pkg_test_util.h"

using namespace pkg::testing;

namespace {

// Builds a 128-byte block header with the description copied to offset 14 without a terminator, so
// the zero fill ends it. The length is not checked: a description may have at most 114 characters
// (128 - 14).
Bytes SuiteHeader(const char* description) {
  Bytes h(128, 0);
  Set16(h, 0, 3333);
  Set16(h, 2, 128);
  Set16(h, 4, 921);
  Set16(h, 6, 272);
  std::memcpy(h.data() + 14, description, std::strlen(description));
  return h;
}

// Pads with zeros up to the width, which must be at least the length of the text, since the copy
// is not bounded by it.
Bytes Text(const char* s, size_t width) {
  Bytes b(width, 0);
  std::memcpy(b.data(), s, std::strlen(s));
  return b;
}

// Takes the path from blocks to text: build the file, parse it, report on it. The bytes stay in a
// local until the report is built because the parser is given a pointer to them. A fault is
// recorded with EXPECT, so the caller still gets a text to print.
std::string Report(const std::vector<Blk>& blocks) {
  const Bytes file = BuildPackage(blocks);
  const pkg::ParsedPackage p = pkg::ParsePackage(file.data(), file.size());
  EXPECT_EQ(p.fault, pkg::Fault::kOk);
  return pkg::BuildReport(p, "C:\\CONFIG\\SITE.CFG", "C:\\CONFIG\\SITE.CFG");
}

// Each byte becomes a blank and two upper-case digits, so 0x11 0x22 gives " 11 22". The buffer of
// 4 holds exactly that and the terminator.
std::string Hex(const Bytes& b, size_t from, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = from; i < from + n; ++i) {
    std::snprintf(buf, sizeof buf, " %02X", b[i]);
    s += buf;
  }
  return s;
}

}  // namespace

TEST(PkgReport, ConfigurationWithDesBlocksShowsItsRecordsAndHidesSecrets) {
  Bytes user(36, 0);
  std::memcpy(user.data(), "SYSOP", 5);
  std::memcpy(user.data() + 9, "Security Officer", 16);
  user[26] = 4;
  user[27] = 0x0C;
  user[32] = 1;
  Bytes access(15, 0);
  access[0] = 1;
  std::memcpy(access.data() + 2, "Zebra42", 7);
  Bytes groups(128, 0);
  // The report must print this group as 000000007, that is, without the bit 0x40000000.
  Set32At(groups, 0, 0x40000007);
  Bytes logon = Text("SITE-A", 28);
  logon[18] = 15;
  Bytes port = {0xFD, 0xFF};  // -3
  // 8 leading bytes and 1024 bytes of key stream. The report may state the 1024 but not show the
  // bytes.
  Bytes stream(1032, 0);
  stream[1] = 6;
  stream[2] = 4;
  std::memcpy(stream.data() + 3, ":#K1", 4);
  // A recognisable pattern, so that a dump can be searched for: the bytes from offset 8 are A8 A9
  // AA AB.
  for (size_t i = 8; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(0xA0 + i % 13);
  Bytes request(44, 0);
  Set16(request, 0, 44);
  Set16(request, 2, 0x47);
  const char* key1 = "\x11\x22\x33\x44\x55\x66\x77\x88";
  // The key fills bytes 12 to 19. The length is given because the literal is raw bytes, and the
  // check below looks for its first four, " 11 22 33 44".
  std::memcpy(request.data() + 12, key1, 8);

  const std::string r = Report({
      {"CFG ",
       SuiteHeader("Global User Setup built configuration package."),
       {{RecordHeader(0xAA03, 0, 30), user},
        {RecordHeader(0x000C, 0, 0), logon},
        {RecordHeader(0x0030, 0, 1), port},
        {RecordHeader(0xAA03, 0, 31), access},
        {RecordHeader(0xAA03, 0, 56), groups}}},
      {"ECFG",
       SuiteHeader(""),
       {{RecordHeader(0xB103, 0, 1 + 256 * 23), Text("DES Repo update failed", 23)}}},
      {"REPO",
       SuiteHeader("DES Keystream installation beginning"),
       {{RecordHeader(0xBA09, 0, 1024), stream}}},
      {"ECFG",
       SuiteHeader("DES Keystream installation complete"),
       {{RecordHeader(0xB508, 0, 0), request}, {RecordHeader(0xB501, 0, 0), {}}}},
  });

  for (const char* want :
       {"C:\\CONFIG\\SITE.CFG", "4 blocks", "Block 1: \"CFG \" (configuration)",
        "Description: \"Global User Setup built configuration package.\"", "User Record, slot 0",
        "Primary ID \"SYSOP\"", "UUID 000000001 (user)", "Configuration ID \"SITE-A\"",
        "Port Lpt1:", "default password set (not shown)", "Groups: 000000007",
        "\"DES Repo update failed\"", "key stream 1024 bytes (not shown)", "keys not shown",
        "End of report"}) {
    // EXPECT rather than ASSERT, so that one run lists all the missing texts.
    EXPECT_NE(r.find(want), std::string::npos) << "missing: " << want << "\n" << r;
  }
  EXPECT_EQ(r.find("Zebra42"), std::string::npos) << "the default password leaked";
  // Four bytes in a row are enough to reveal a hex dump, as long as it is written the way Hex
  // writes it.
  EXPECT_EQ(r.find(Hex(stream, 8, 4)), std::string::npos) << "the key stream leaked";
  EXPECT_EQ(r.find(Hex(request, 12, 4)), std::string::npos) << "a DES key leaked";
  // With CR LF endings even an empty line reads CR LF CR LF, so two adjacent LFs can come only
  // from bare ones.
  EXPECT_EQ(r.find("\n\n"), std::string::npos) << "lines end with CR LF";
  if (getenv("PKG_SHOW_REPORT")) std::fputs(r.c_str(), stdout);
}

TEST(PkgReport, PackageHeaderQualificationsAndRulesAreDecoded) {
  Bytes hdr(128, 0);
  Set16(hdr, 0, 256);
  // The time is held as minutes since midnight, here 785. The seconds are apart, in byte 6, and
  // together they must read 13:05:09.
  Set16(hdr, 2, 13 * 60 + 5);  // 13:05
  // Days count from 0 at 1 January 1980. That leap year takes days 0 to 365, so 366 is the first
  // day of 1981.
  Set16(hdr, 4, 366);          // 1 January 1981
  hdr[6] = 9;
  std::memcpy(hdr.data() + 8, "Quarterly rules", 15);
  std::memcpy(hdr.data() + 88, "ADMIN1", 6);
  std::memcpy(hdr.data() + 97, "INST-7", 6);
  std::memcpy(hdr.data() + 106, "CONFIG-9", 8);
  Set32At(hdr, 124, 946684800);  // 1 January 2000 00:00 UTC
  // The activation stamp stays all zero, which must be reported as "not set" and not as a date in
  // 1980.
  Bytes expire(6, 0), activate(6, 0);
  Set16(expire, 0, 60);
  // January takes days 0 to 30 and February begins at 31, so 59 is 31 + 28, the leap day. In these
  // stamps the minutes come first, and 60 of them give 01:00:00.
  Set16(expire, 2, 59);  // 29 February 1980
  // An empty name stands for any machine. Byte 9 holds the product type and is not part of the
  // name.
  Bytes anyMachine(10, 0);
  anyMachine[9] = 4;
  Bytes machine = Text("STATION3", 10);
  machine[9] = 4;
  // The records of the QUAL block have empty headers, and both stamps are 6 bytes long, so only
  // their order tells expiration from activation.
  const std::string r = Report({
      {"HDR ", hdr, {}},
      {"QUAL", {}, {{{}, expire}, {{}, activate}, {{}, anyMachine}, {{}, machine}}},
      {"RULE",
       SuiteHeader("File Rules built rules block."),
       {{RecordHeader(0xA507, 0x0005, 0x0000), Fill(20, 1)}}},
  });
  for (const char* want :
       {"Format number: 256", "Built: 01/01/1981 13:05:09", "Comment: \"Quarterly rules\"",
        "Administrator: \"ADMIN1\"", "Installation: \"INST-7\"", "Configuration: \"CONFIG-9\"",
        "Created: 01/01/2000 00:00:00 UTC", "Expiration: 02/29/1980 01:00:00",
        "Activation: not set", "Machine: any machine, product type 4",
        "Machine: \"STATION3\", product type 4",
        "Privileged new-file rule set, owner UUID 000000005 (20 bytes)",
        "Description: \"File Rules built rules block.\""}) {
    EXPECT_NE(r.find(want), std::string::npos) << "missing: " << want << "\n" << r;
  }
}

TEST(PkgReport, UnknownStepRecordsAndOddTextsStayHarmless) {
  Bytes secretish = Text("TOPSECRET", 16);
  Bytes header(10, 0x7F);
  header[0] = '"';
  // The second tag holds a control byte. The escape ends at "Y", which is no hex digit, so the tag
  // still has four characters.
  const std::string r = Report({
      {"ECFG", {}, {{RecordHeader(0xB777, 0, 3), secretish}}},
      {"X\x01YZ", header, {{{}, Fill(5000, 3)}}},
  });
  EXPECT_EQ(r.find("TOPSECRET"), std::string::npos) << "unknown kernel steps are not dumped";
  EXPECT_NE(r.find("Block 2: \"X\\x01YZ\""), std::string::npos) << r;
  // 5000 - 904 = 4096 bytes of a record are shown before the cut.
  EXPECT_NE(r.find("... 904 more bytes"), std::string::npos) << "long records are cut";
}

// A signed package ends in a "SIGN" block (key ID, signature) that these readers do not know:
// they read every other block as before, and the report shows the signature's block as it
// shows any block it does not know.
TEST(PkgReport, ASignatureBlockLeavesTheOtherBlocksAsTheyWere) {
  Bytes hdr(128, 0);
  Set16(hdr, 0, 256);
  std::memcpy(hdr.data() + 8, "Signed rules", 12);
  Bytes stamp(6, 0), anyMachine(10, 0);
  anyMachine[9] = 4;
  const std::vector<Blk> blocks = {
      {"HDR ", hdr, {}},
      {"QUAL", {}, {{{}, stamp}, {{}, stamp}, {{}, anyMachine}}},
      {"RULE",
       SuiteHeader("File Rules built rules block."),
       {{RecordHeader(0xA507, 0x0005, 0x0000), Fill(20, 1)}}},
  };
  // A copy with one block added at the end, so any other difference between the two reports is due
  // to the signature block.
  std::vector<Blk> signedBlocks = blocks;
  signedBlocks.push_back({"SIGN", {}, {{{}, Fill(8, 0x11)}, {{}, Fill(64, 0x22)}}});
  const std::string plain = Report(blocks), withSign = Report(signedBlocks);
  // Every line of the unsigned report, but the counts, is in the signed one, in order.
  size_t at = 0;
  size_t start = 0;
  while (start < plain.size()) {
    size_t end = plain.find("\r\n", start);
    std::string line = plain.substr(start, end - start);
    start = end == std::string::npos ? plain.size() : end + 2;
    // Lines with block counts must differ, 3 against 4, and are left out of the comparison.
    if (line.find("blocks") != std::string::npos || line.find("Blocks") != std::string::npos)
      continue;
    // The search goes on from the end of the last match. This enforces the order and makes
    // repeated lines each need a match of their own.
    size_t found = withSign.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing: " << line << "\n" << withSign;
    at = found + line.size();
  }
  EXPECT_NE(withSign.find("SIGN"), std::string::npos) << withSign;

  pkg::PackageReader reader;
  const Bytes file = BuildPackage(signedBlocks);
  reader.Load(file);
  ASSERT_EQ(reader.fault(), pkg::Fault::kOk);
  ASSERT_TRUE(reader.FindFirst(pkg::MakeTag("RULE")));
  const pkg::RecordView* r = reader.Find(0xA507, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Bytes(r->data, r->data + r->dataLength), Fill(20, 1));
  // The search must run past the SIGN block to the end without taking it for another RULE block.
  EXPECT_FALSE(reader.FindNext(pkg::MakeTag("RULE")));
  // FindFirst must start again from the front: HDR lies before the RULE block where the reader
  // stood.
  ASSERT_TRUE(reader.FindFirst(pkg::MakeTag("HDR ")));
  EXPECT_EQ(Bytes(reader.Current()->header, reader.Current()->header + 128), hdr);
}
