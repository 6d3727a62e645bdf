// The readable description of the default configuration and the file built from it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config_blocks.h"
#include "default_description.h"
#include "image_fixture.h"
#include "kernel_exchange.h"

namespace ucf {
namespace {

namespace L = ksvlayout;

// Binary mode keeps the line ends as they are stored. A file that cannot be opened gives an empty
// string, because nothing is copied from the failed stream, so the caller's check for empty text
// covers a missing file as well as an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text goes the whole way round: parsed into one image, built into blocks, turned into package
// bytes and loaded into a second image. The expectations read the second image, so a value lost in
// any of these steps shows up here.
TEST(DefaultDescription, TheCommittedDefaultBuildsAndLoadsAsNew) {
  std::string text = ReadFile(UCF_DATA_DIR "/default_config.txt");
  ASSERT_FALSE(text.empty());
  ConfigImage described;
  DescriptionResult parsed = ParseDefaultDescription(text, described);
  ASSERT_TRUE(parsed.ok) << "line " << parsed.line << ": " << parsed.error;
  BuildResult built = BuildConfigurationBlocks(described);
  ASSERT_TRUE(built.ok);
  // The load below is a single call, so the whole configuration has to fit in one block.
  ASSERT_EQ(built.blocks.size(), 1u);

  ConfigImage image = MakeImage(8, 20, 100);  // the kernel's limits differ from the file's
  PackageBytesSource source(ToPackageBytes(built.blocks));
  LoadResult r = LoadConfigurationBlock(source, image);
  ASSERT_EQ(r.status, LoadResult::Loaded);
  EXPECT_TRUE(r.missing.empty());
  AfterFileLoad(image, true, false);
  EXPECT_EQ(image.ConfigId(), "DEFAULT");
  EXPECT_EQ(image.slots[0].Pid(), "OFFICER");
  EXPECT_EQ(image.slots[0].Sid(), "Security Officer");
  EXPECT_EQ(image.slots[0].ClassCode(), 4);
  EXPECT_TRUE(image.slots[0].LogonEnabled());
  EXPECT_EQ(image.slots[64].Sid(), "Guest User");
  EXPECT_EQ(image.logonMethod, kMethodPassword);
  EXPECT_FALSE(image.TokenNeeded());
  EXPECT_EQ(image.PasswordLength(), 6);
  // The main log name starts at byte 2 because two flag bytes stand before it, while the cascade
  // name starts at byte 0 of its own area. Both are read up to the first zero byte, so leftovers
  // directly behind a name would fail the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.auditControl.data() + 2)),
            "C:\\AUDIT.LOG");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.auditCascade.data())),
            "C:\\CASCADE.LOG");
  EXPECT_EQ(image.loggableCount, 2);
  for (const Slot& s : image.slots) EXPECT_EQ(s.DefaultPassword(), "");
}

TEST(DefaultDescription, UsersGroupsAndMembership) {
  ConfigImage image;
  DescriptionResult r = ParseDefaultDescription(
      "slots 70\n"
      "user 0 SO 1 logon\n"
      "user 3 BOB 5 logon sid-required sid=\"Robert B\" class=3\n"
      "group 40 STAFF 5\n"
      "member 3 40\n",
      image);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(image.slots[3].Sid(), "Robert B");
  EXPECT_EQ(image.slots[3].ClassCode(), 3);
  EXPECT_TRUE(image.slots[3].Has(L::kFlagWordSidRequired));
  // A group's ID is stored with the group bit added: 5 becomes 0x40000005. The member's entry
  // holds this ID and not the group's slot number, although the statement "member 3 40" names
  // slots.
  EXPECT_EQ(image.slots[40].Uuid(), 0x40000005u);
  EXPECT_EQ(image.slots[3].GroupEntry(0), 0x40000005u);
}

TEST(DefaultDescription, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    // Lines count from 1. The empty text has no line to blame and reports 0.
    int line;
    const char* error;
  } cases[] = {
      {"", 0, "no 'slots' statement"},
      {"config-id X\n", 1, "'slots' must come first"},
      {"slots 64\n", 1, "slots takes a number from 65 to 4096"},
      {"slots 70\nslots 70\n", 2, "'slots' is given twice"},
      {"slots 70\n", 1, "the security officer (user 0) is not described"},
      {"slots 70\nuser 0 SO 1\nauto-lock 121\n", 3, "auto-lock takes a number from 0 to 120"},
      {"slots 70\nuser 0 SO 1\npassword-life 30 20\n", 3,
       "password-life takes a minimum and a maximum of 0 to 255 days"},
      {"slots 70\nuser 0 ADMIN 1\n", 2, "Invalid Primary ID (reserved name)."},
      {"slots 70\nuser 0 SO 1\nuser 2 SO 2\n", 3, "Duplicate Primary ID (already in use)."},
      {"slots 70\nuser 0 SO 1\nuser 2 BO 1\n", 3, "Duplicate Unique ID (already in use)."},
      {"slots 70\nuser 0 SO 0\n", 2, "Unique ID cannot be zero (0)."},
      {"slots 70\nuser 64 SO 1\n", 2, "slot 64 is the guest's"},
      {"slots 70\nuser 70 SO 1\n", 2, "slot '70' is out of range"},
      {"slots 70\nuser 0 SO 1 sid=\"a,b\"\n", 2, "Field contains an invalid character."},
      {"slots 70\nuser 0 SO 1 \"open\n", 2, "unterminated quoted text"},
      {"slots 70\nuser 0 SO 1\nconfig-id \" X\"\n", 3, "Invalid Configuration ID."},
      {"slots 70\nuser 0 SO 1\noptions fast\n", 3, "unknown option 'fast'"},
      {"slots 70\nuser 0 SO 1\nmember 0 5\n", 3, "slot 5 is not a group"},
      {"slots 70\nuser 0 SO 1\nfrobnicate\n", 3, "unknown statement 'frobnicate'"},
  };
  for (const Case& c : cases) {
    // A fresh image for each case keeps IDs described by one text from showing up as duplicates in
    // the next.
    ConfigImage image;
    DescriptionResult r = ParseDefaultDescription(c.text, image);
    EXPECT_FALSE(r.ok) << c.text;
    // The line is checked apart from the message, since a right message with a wrong line would
    // send the reader of the description to the wrong statement.
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace ucf
