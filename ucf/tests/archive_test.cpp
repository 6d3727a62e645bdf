// The archive file: line kinds, searches, retiring and updating.
#include <gtest/gtest.h>

#include "archive.h"
#include "image_fixture.h"

namespace ucf {
namespace {

// Offsets count the real line ends: "Pa:1" with CR LF takes 6 bytes and "Pb:2" with LF alone takes
// 5, which puts the third line at 11.
TEST(ArchiveLines, SplitKeepsOffsetsAndAcceptsBareLineFeedsAndAnOpenLastLine) {
  auto lines = SplitArchiveLines("Pa:1\r\nPb:2\nPc:3");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Pa:1");
  EXPECT_EQ(lines[1].offset, 6u);
  EXPECT_EQ(lines[2].text, "Pc:3");
  EXPECT_EQ(lines[2].offset, 11u);
}

TEST(ArchiveSearch, PidMatchesWholeNamesOnPLinesOnly) {
  MemoryArchiveStorage st;
  st.content = "MBOB:000000001\r\nPBOBBY:000000002\r\nRBOB:000000003\r\nPBOB:000000004\r\n";
  Archive a(st);
  uint32_t uuid = 0;
  uint64_t offset = 0;
  ASSERT_EQ(a.FindPid("BOB", uuid, offset), ArchiveFind::Found);
  EXPECT_EQ(uuid, 4u);
  // The M and R lines for BOB come first and must be passed over: 16 + 18 + 16 bytes precede the
  // match, so the offset is 50.
  EXPECT_EQ(offset, st.content.find("PBOB:"));
  EXPECT_EQ(a.FindPid("BO", uuid, offset), ArchiveFind::NotFound);
  ASSERT_EQ(a.FindPid("BOBBY", uuid, offset), ArchiveFind::Found);
  EXPECT_EQ(uuid, 2u);
}

TEST(ArchiveSearch, UuidMatchesTheWholeNumberOnPAndRLines) {
  MemoryArchiveStorage st;
  // The BIG line has ten digits whose first nine read 000000003, so a search that compared only a
  // prefix would return BIG for UUID 3.
  st.content = "MX:000000003\r\nPBIG:0000000031\r\nRBOB:000000003\r\nPG:1073741829\r\n";
  Archive a(st);
  std::string pid;
  uint64_t offset = 0;
  ASSERT_EQ(a.FindUuid(3, pid, offset), ArchiveFind::Found);
  EXPECT_EQ(pid, "BOB");  // the retired line still counts, the M line never does
  EXPECT_EQ(offset, st.content.find("RBOB"));
  ASSERT_EQ(a.FindUuid(0x40000005, pid, offset), ArchiveFind::Found);
  EXPECT_EQ(pid, "G");
  EXPECT_EQ(a.FindUuid(31, pid, offset), ArchiveFind::NotFound);  // 0000000031 is not 9 digits
}

TEST(ArchiveSearch, VeryLongLinesAreSearchedWhole) {
  MemoryArchiveStorage st;
  // The line of 10001 characters would overrun a fixed line buffer, and a search that split it
  // could miss the entry behind it.
  st.content = "C" + std::string(10000, 'x') + "\r\nPBOB:000000005\r\n";
  Archive a(st);
  uint32_t uuid = 0;
  uint64_t offset = 0;
  ASSERT_EQ(a.FindPid("BOB", uuid, offset), ArchiveFind::Found);
  EXPECT_EQ(uuid, 5u);
}

TEST(ArchiveUpdate, AddsMachineConfigurationAndSlotLinesOnce) {
  ConfigImage image = MakeImage();
  image.SetConfigId("SITE");
  PutUser(image, 0, "OFFICER", 1);
  PutUser(image, 3, "BOB", 5);
  // Group number 5 is archived as 0x40000005, which is 1073741829, so it does not collide with
  // user 5.
  PutGroup(image, 40, "STAFF", 5);
  image.slots[64].SetSid("Guest User");
  image.slots[64].Set(ksvlayout::kFlagWordInUse, true);
  MemoryArchiveStorage st;
  Archive a(st);
  Archive::UpdateResult r = a.Update(image, "INST01   ");
  EXPECT_TRUE(r.ok);
  // The guest slot is in use but has no PID, and it gets no line. The blanks after the machine
  // name are dropped, which lets the second update recognise the line.
  EXPECT_EQ(st.content,
            "MINST01\r\nCSITE\r\nPOFFICER:000000001\r\nPBOB:000000005\r\nPSTAFF:1073741829\r\n");
  std::string before = st.content;
  r = a.Update(image, "INST01");
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(st.content, before);
  // The storage is reopened once per update, even when nothing is added.
  EXPECT_EQ(st.reopens, 2);
  image.SetConfigId("OTHER");
  a.Update(image, "INST01");
  EXPECT_EQ(st.content, before + "COTHER\r\n");
}

TEST(ArchiveUpdate, RetiredUuidIsNotWrittenAgain) {
  ConfigImage image = MakeImage();
  PutUser(image, 3, "BOB", 5);
  MemoryArchiveStorage st;
  st.content = "RBOB:000000005\r\n";
  Archive a(st);
  a.Update(image, "M1");
  EXPECT_EQ(st.content.find("PBOB"), std::string::npos);
}

TEST(ArchiveUpdate, PidsThatCannotStandInALineAreSkippedAndCounted) {
  ConfigImage image = MakeImage();
  // Written as it stands, this PID would break into two lines and forge an entry for PX; the colon
  // in the next one would end the name early.
  PutUser(image, 3, "A\r\nPX", 5);
  PutUser(image, 4, "B:1", 6);
  PutUser(image, 5, "OK", 7);
  MemoryArchiveStorage st;
  Archive a(st);
  Archive::UpdateResult r = a.Update(image, "M1");
  EXPECT_EQ(r.skipped, 2);
  EXPECT_EQ(SplitArchiveLines(st.content).size(), 3u);  // M, C and OK
  EXPECT_NE(st.content.find("POK:000000007"), std::string::npos);
}

TEST(ArchiveUpdate, ShortWriteStopsAndFails) {
  ConfigImage image = MakeImage();
  image.SetConfigId("SITE");
  PutUser(image, 3, "BOB", 5);
  MemoryArchiveStorage st;
  // The machine line takes 9 of the 12 bytes, leaving 3 for "CSI". Only the complete line counts
  // as added, and the user line is not attempted.
  st.appendLimit = 12;
  Archive a(st);
  Archive::UpdateResult r = a.Update(image, "INST01");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(st.content, "MINST01\r\nCSI");
}

}  // namespace
}  // namespace ucf
