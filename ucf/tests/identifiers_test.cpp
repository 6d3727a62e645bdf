// Identifier rules with their messages, and the archive rules for a changed UUID.
#include <gtest/gtest.h>

#include "archive.h"
#include "identifiers.h"
#include "image_fixture.h"

namespace ucf {
namespace {

// Feeds texts and small images to the identifier rules and compares the message they return, and
// where it matters the field, the number or the converted value. The rule tests build their own
// image, in which a slot index passed as self exempts that slot from the duplicate check and -1
// exempts none. The archive tests run on a fixture whose archive lives in a string and whose
// callback counts how often the question is put. Calls within one archive test share that string,
// so their order matters: a retired entry changes what later calls find.
TEST(IdentifierRules, PrimaryId) {
  ConfigImage image = MakeImage();
  PutUser(image, 3, "BOB", 5);
  PutGroup(image, 40, "STAFF", 5);
  struct Case {
    std::string text;
    int self;
    Msg msg;
  } cases[] = {
      {"", -1, Msg::FieldBlank},
      {"    ", -1, Msg::FieldBlank},
      {"admin", -1, Msg::ReservedPid},
      {"All", -1, Msg::ReservedPid},
      {"ADMINS", -1, Msg::None},
      {"ADMIN1", -1, Msg::None},
      {" BOBBY", -1, Msg::InvalidCharacter},
      {"BO-B", -1, Msg::InvalidCharacter},
      {"BO B", -1, Msg::None},
      {"JOE   ", -1, Msg::None},  // trailing blanks are removed first
      {"NINECHARS", -1, Msg::InvalidCharacter},
      {"BOB", -1, Msg::DuplicatePid},
      {"BOB", 3, Msg::None},             // the slot may keep its own PID
      {"bob", -1, Msg::None},            // exact comparison
      {"STAFF", -1, Msg::DuplicatePid},  // groups share the name space
  };
  for (const Case& c : cases) {
    RuleResult r = CheckUserPid(image, c.text, c.self);
    EXPECT_EQ(r.msg, c.msg) << "'" << c.text << "'";
    // A refusal must also name the field at fault.
    if (!r.ok()) {
      EXPECT_EQ(r.field, Field::Pid);
    }
  }
}

// Sixteen characters pass and seventeen do not: "Robert Smith 2nd" has 16, and the added X makes
// it 17. A group name is checked against user PIDs as well, so "BOB" collides with the user in
// slot 3.
TEST(IdentifierRules, SecondaryIdGroupNameAndConfigurationId) {
  ConfigImage image = MakeImage();
  PutUser(image, 3, "BOB", 5);
  EXPECT_EQ(CheckSid("").msg, Msg::FieldBlank);
  EXPECT_EQ(CheckSid("Robert Smith 2nd").msg, Msg::None);
  EXPECT_EQ(CheckSid("Robert Smith, Jr").msg, Msg::InvalidCharacter);
  EXPECT_EQ(CheckSid("Robert Smith 2ndX").msg, Msg::InvalidCharacter);
  EXPECT_EQ(CheckGroupName(image, "BOB", -1).msg, Msg::DuplicateGroupName);
  EXPECT_EQ(CheckGroupName(image, "BOB", 3).msg, Msg::None);
  EXPECT_EQ(CheckGroupName(image, "G.1", -1).msg, Msg::InvalidCharacter);
  // An empty text, a leading blank and a bad character share one message here, whereas an empty
  // SID gets FieldBlank.
  EXPECT_EQ(CheckConfigId("").msg, Msg::InvalidConfigId);
  EXPECT_EQ(CheckConfigId(" SITE").msg, Msg::InvalidConfigId);
  EXPECT_EQ(CheckConfigId("SITE/1").msg, Msg::InvalidConfigId);
  EXPECT_EQ(CheckConfigId("HEAD OFFICE 2024").msg, Msg::None);
  EXPECT_EQ(CheckConfigId("HEAD OFFICE 2024").field, Field::None);
}

// A group's number carries the class bit 0x40000000, so "5" becomes 0x40000005. Nine digits reach
// 999999999, which is below that bit, so setting it never disturbs the digits.
TEST(IdentifierRules, UniqueIds) {
  struct Case {
    std::string text;
    bool group;
    Msg msg;
    uint32_t uuid;
  } cases[] = {
      {"000000000", true, Msg::UuidZero, 0},
      {"0", false, Msg::UuidZero, 0},
      {"5", false, Msg::None, 5},
      {"5", true, Msg::None, 0x40000005},
      {"999999999", true, Msg::None, 999999999u | 0x40000000u},
      {"", false, Msg::FieldBlank, 0},
      {"12a", false, Msg::InvalidCharacter, 0},
      {"1234567890", false, Msg::InvalidCharacter, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a value left by an earlier one cannot satisfy the comparison.
    uint32_t uuid = 0;
    RuleResult r = ReadUuidText(c.text, c.group, uuid);
    EXPECT_EQ(r.msg, c.msg) << c.text;
    if (r.ok()) {
      EXPECT_EQ(uuid, c.uuid) << c.text;
    } else {
      EXPECT_EQ(r.field, c.group ? Field::GroupId : Field::Uuid);
    }
  }
}

TEST(IdentifierRules, UuidsCompareWithTheirClassBits) {
  ConfigImage image = MakeImage();
  PutUser(image, 3, "BOB", 5);
  EXPECT_EQ(CheckUuidUnique(image, 5, -1, Field::Uuid).msg, Msg::DuplicateUuid);
  EXPECT_EQ(CheckUuidUnique(image, 5, 3, Field::Uuid).msg, Msg::None);
  // The number 5 is taken by a user, but with the class bit it is a different value and stays free
  // until a group holds it.
  EXPECT_EQ(CheckUuidUnique(image, 0x40000005, -1, Field::GroupId).msg, Msg::None);
  PutGroup(image, 40, "STAFF", 5);
  EXPECT_EQ(CheckUuidUnique(image, 0x40000005, -1, Field::GroupId).msg, Msg::DuplicateUuid);
}

// An empty password passes even with a minimum of 6, and a minimum of 0 lets "abc" through. A
// blank inside is accepted, while eleven characters are refused as InvalidCharacter. The result
// carries the minimum in number, from which the message text is built.
TEST(IdentifierRules, DefaultPassword) {
  EXPECT_EQ(CheckDefaultPassword("", 6).msg, Msg::None);
  RuleResult shortOne = CheckDefaultPassword("abc", 6);
  EXPECT_EQ(shortOne.msg, Msg::PasswordTooShort);
  EXPECT_EQ(shortOne.number, 6);
  EXPECT_EQ(FormatPasswordTooShort(shortOne.number), "Password must be >= 6 characters.");
  EXPECT_EQ(CheckDefaultPassword("abc", 0).msg, Msg::None);
  EXPECT_EQ(CheckDefaultPassword("abc def", 6).msg, Msg::None);
  EXPECT_EQ(CheckDefaultPassword("abc!def", 0).msg, Msg::InvalidCharacter);
  EXPECT_EQ(CheckDefaultPassword("abcdefghijk", 0).msg, Msg::InvalidCharacter);
  // Trailing blanks do not count in the comparison, but case does.
  EXPECT_TRUE(PasswordsMatch("abc12 ", "abc12"));
  EXPECT_FALSE(PasswordsMatch("abc12", "ABC12"));
}

TEST(IdentifierRules, UuidDisplayHasNineDigitsWithoutTheClassBit) {
  EXPECT_EQ(FormatUuid(0x40000005), "000000005");
  EXPECT_EQ(FormatUuid(123456789), "123456789");
  // 1073741823 is 0x3FFFFFFF, the largest value below the class bit, so nothing is stripped from
  // it.
  EXPECT_EQ(FormatUuid(1073741823), "1073741823");  // a user UUID above 9 digits is shown whole
}

class ArchiveRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each P line pairs a PID with its UUID: BOB holds 5 and ANN holds 7.
    storage.content = "MINST01\r\nCSITE\r\nPBOB:000000005\r\nPANN:000000007\r\n";
  }
  MemoryArchiveStorage storage;
  // Must be declared after storage, because members are constructed in that order and the archive
  // is built on it.
  Archive archive{storage};
  int asked = 0;
  // The count rises only when the rules call the returned function, so asked shows whether the
  // question was put, whatever the answer would be.
  std::function<bool()> Answer(bool yes) {
    return [this, yes] {
      ++asked;
      return yes;
    };
  }
};

TEST_F(ArchiveRules, ArchivedUuidOfAnotherPidIsRefused) {
  EXPECT_EQ(ApplyArchiveRules(archive, 5, "CARL", false, Answer(true)).msg,
            Msg::DuplicateArchivedUuid);
  // A UUID held by another PID is refused outright; the prepared yes is never requested.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ApplyArchiveRules(archive, 5, "BOB", false, Answer(true)).msg, Msg::None);
}

// BOB is archived with 5, so storing him with 9 needs a yes. A no refuses the store, and the flag
// selects the group wording of the message. On yes his P line turns into an R line.
TEST_F(ArchiveRules, ArchivedPidWithAnotherUuidAsksAndRetiresOnYes) {
  EXPECT_EQ(ApplyArchiveRules(archive, 9, "BOB", false, Answer(false)).msg,
            Msg::DuplicateArchivedPid);
  EXPECT_EQ(ApplyArchiveRules(archive, 9, "BOB", true, Answer(false)).msg,
            Msg::DuplicateArchivedGroupName);
  EXPECT_EQ(ApplyArchiveRules(archive, 9, "BOB", false, Answer(true)).msg, Msg::None);
  EXPECT_EQ(asked, 3);
  EXPECT_NE(storage.content.find("RBOB:000000005"), std::string::npos);
  // Only the call answered with yes reopened the storage; the two refusals did not.
  EXPECT_EQ(storage.reopens, 1);
  // Retired now: the PID is free, its UUID still taken.
  EXPECT_EQ(ApplyArchiveRules(archive, 11, "BOB", false, Answer(true)).msg, Msg::None);
  // Still 3: a retired PID takes the new UUID 11 without a question.
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(ApplyArchiveRules(archive, 5, "NEWBIE", false, Answer(true)).msg,
            Msg::DuplicateArchivedUuid);
}

TEST_F(ArchiveRules, FailedRetireRefusesTheStore) {
  storage.failWrite = true;
  EXPECT_EQ(ApplyArchiveRules(archive, 9, "BOB", false, Answer(true)).msg, Msg::ArchiveUpdateError);
  // Cleared so that the second refusal comes from the failing read alone.
  storage.failWrite = false;
  storage.failRead = true;
  EXPECT_EQ(ApplyArchiveRules(archive, 9, "BOB", false, Answer(true)).msg, Msg::ArchiveUpdateError);
}

}  // namespace
}  // namespace ucf
