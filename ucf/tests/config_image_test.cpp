// The configuration model: slot fields, roles, normalisation, slot allocation, group records,
// logon method and token port.
#include <gtest/gtest.h>

#include <algorithm>

#include "config_image.h"
#include "image_fixture.h"

namespace ucf {
namespace {

namespace L = ksvlayout;

TEST(Slot, FieldsSitAtTheirBytes) {
  Slot s;
  s.SetPid("BOB");
  s.SetSid("Robert");
  s.SetUuid(0x40000005);
  s.SetFlagWord(L::kFlagWordInUse | L::kFlagWordLogon);
  s.SetClassCode(3);
  s.SetAccess(L::kAccessSet, "pw12");
  EXPECT_EQ(s.bytes[0], 'B');
  EXPECT_EQ(s.bytes[9], 'R');
  EXPECT_EQ(s.bytes[26], 0x03);         // class byte
  EXPECT_EQ(s.bytes[27], 0x08 | 0x04);  // flag byte
  EXPECT_EQ(s.bytes[35], 0x40);         // top byte of the UUID: a group
  EXPECT_EQ(s.bytes[36], 1);            // access kind
  EXPECT_EQ(s.bytes[38], 'p');          // default password
  EXPECT_EQ(s.Kind(), SlotKind::Group);
  s.SetUuid(0x80000001);
  EXPECT_EQ(s.Kind(), SlotKind::Invalid);
}

// The class code takes only the low three bits of its byte: 0xF8 with code 4 gives 0xFC. The upper
// five bits must survive a class change.
TEST(Slot, ClassCodeKeepsTheCarriedBits) {
  Slot s;
  s.user()[26] = 0xF8;
  s.SetClassCode(4);
  EXPECT_EQ(s.user()[26], 0xFC);
}

TEST(Slot, TextOfAFieldWithoutNulStopsAtTheFieldLimit) {
  Slot s;
  // Filling bytes 0 to 25 also overwrites the zero after each name, so the getters have to stop by
  // field length: 8 for the Primary ID, 16 for the Secondary ID.
  std::fill(s.bytes.begin(), s.bytes.begin() + 26, 'X');
  EXPECT_EQ(s.Pid().size(), 8u);
  EXPECT_EQ(s.Sid().size(), 16u);
}

TEST(UserParameters, LimitsThatCannotHoldTheRolesAreRefused) {
  struct Case {
    int g, l, n;
    bool valid;
  } cases[] = {{8, 10, 80, true},   {32, 2, 65, true}, {8, 10, 64, false},
               {33, 10, 80, false}, {8, 1, 80, false}, {8, 81, 80, false}};
  for (const Case& c : cases) {
    ConfigImage image;
    EXPECT_EQ(image.Create(UserParameters::Make(c.g, c.l, c.n)), c.valid)
        << c.g << " " << c.l << " " << c.n;
  }
}

TEST(Normalize, OfficerAndGuestGetTheirRoles) {
  ConfigImage image = MakeImage();
  // The guest slot is filled with values a guest may not have. Normalize must wipe the ID, the
  // UUID and the two extra flags, yet keep the logon flag, which is a real setting.
  Slot& guest = image.slots[64];
  guest.SetPid("HACK");
  guest.SetUuid(77);
  guest.SetFlagWord(L::kFlagWordLogon | L::kFlagWordSidRequired | L::kFlagWordProjectId);
  Normalize(image);
  EXPECT_EQ(image.slots[0].ClassCode(), 4);
  EXPECT_TRUE(image.slots[0].InUse());
  EXPECT_EQ(guest.Pid(), "");
  EXPECT_EQ(guest.Sid(), "Guest User");
  EXPECT_EQ(guest.Uuid(), 0u);
  EXPECT_EQ(guest.ClassCode(), 1);
  EXPECT_TRUE(guest.InUse());
  EXPECT_TRUE(guest.LogonEnabled());
  EXPECT_FALSE(guest.Has(L::kFlagWordSidRequired));
  EXPECT_FALSE(guest.Has(L::kFlagWordProjectId));
}

TEST(Normalize, GuestKeptElsewhereMovesToSlot64) {
  ConfigImage image;
  // The fourth argument puts the guest at index 70 instead of 64.
  image.Create(UserParameters::Make(8, 10, 80, 70));
  PutUser(image, 64, "BOB", 5, false);
  image.slots[70].SetSid("Guest User");
  image.slots[70].Set(L::kFlagWordInUse | L::kFlagWordLogon, true);
  Normalize(image);
  EXPECT_EQ(image.slots[64].Sid(), "Guest User");
  EXPECT_TRUE(image.slots[64].LogonEnabled());
  // The two slots are exchanged rather than overwritten, so the user who sat in slot 64 is kept,
  // and the guest index then has to follow the move.
  EXPECT_EQ(image.slots[70].Pid(), "BOB");
  EXPECT_EQ(image.params.GuestIndex(), 64);
}

TEST(Normalize, MoreLogonEnabledUsersThanTheLimitBecomeDisabledWhileBenchRoomLasts) {
  ConfigImage image = MakeImage(8, 63, 66);  // non-loggable limit 3
  for (int i = 1; i <= 63; ++i) {
    if (i != 64) PutUser(image, i, "U" + std::to_string(i), static_cast<uint32_t>(i));
  }
  PutUser(image, 65, "LAST", 65);
  // 64 logon-enabled users besides officer and guest: 61 fit (L - 2), the other 3 become
  // logon-disabled users.
  Normalize(image);
  // The count includes the officer and the guest whether or not their logon flags are set, so it
  // is 61 + 2 = 63, while the loop below finds only 61 flagged slots.
  EXPECT_EQ(image.loggableCount, 63);
  EXPECT_EQ(image.nonLoggableCount, 3);
  EXPECT_TRUE(image.slots[61].LogonEnabled());
  EXPECT_FALSE(image.slots[62].LogonEnabled());
  EXPECT_TRUE(image.slots[62].InUse());
  EXPECT_TRUE(image.slots[63].InUse());
  EXPECT_TRUE(image.slots[65].InUse());
  int loggable = 0;
  for (const Slot& s : image.slots) loggable += s.InUse() && s.LogonEnabled();
  EXPECT_EQ(loggable, 61);  // neither the officer nor the guest has its logon flag set here
}

// The first half overruns only the logon-enabled limit, which costs a user the logon flag. The
// second half overruns the non-loggable limit, where nothing is left to fall back on and the slot
// is freed.
TEST(Normalize, OverflowOfBothLimitsFreesTheSlotsAndClearsModified) {
  ConfigImage image = MakeImage(8, 4, 66);  // lineup 1..2, non-loggable limit 62
  PutUser(image, 1, "A", 1);
  PutUser(image, 2, "B", 2);
  PutUser(image, 3, "C", 3);  // third logon-enabled user: beyond L
  image.slots[1].Set(L::kFlagWordModified, true);
  image.nonLoggableCount = 0;
  Normalize(image);
  // Officer, guest, A and B fill the limit of 4, so C is turned into the single non-loggable slot.
  EXPECT_EQ(image.loggableCount, 4);
  EXPECT_EQ(image.nonLoggableCount, 1);
  EXPECT_FALSE(image.slots[3].LogonEnabled());
  EXPECT_TRUE(image.slots[3].InUse());
  EXPECT_FALSE(image.slots[1].Modified());

  // Groups count against the non-loggable limit, here 65 - 63 = 2, so the third group in slot
  // order loses its place.
  ConfigImage full = MakeImage(8, 63, 65);  // non-loggable limit 2
  PutGroup(full, 10, "G1", 1);
  PutGroup(full, 11, "G2", 2);
  PutGroup(full, 12, "G3", 3);
  Normalize(full);
  EXPECT_EQ(full.nonLoggableCount, 2);
  EXPECT_EQ(full.slots[12].FlagWord(), 0);
  EXPECT_EQ(full.slots[12].Pid(), "G3");  // only the flag word is cleared
}

// The lineup ends at L - 2 because the officer and the guest use two of the logon-enabled places:
// 5 gives slots 1 to 3.
TEST(Allocation, LineupTakesTheFirstFreeSlotBelowTheLimit) {
  ConfigImage image = MakeImage(8, 5, 80);  // lineup 1..3
  PutUser(image, 1, "A", 1);
  EXPECT_EQ(AllocateLineupSlot(image), 2);
  PutUser(image, 2, "B", 2);
  PutUser(image, 3, "C", 3);
  // No slot in the lineup is logon-disabled, so there is nothing to move out, although the bench
  // is empty.
  EXPECT_EQ(AllocateLineupSlot(image), -1);
}

TEST(Allocation, FullLineupMovesANonLoggableSlotToTheBench) {
  ConfigImage image = MakeImage(8, 5, 80);  // lineup 1..3, bench 4..79
  PutUser(image, 1, "A", 1);
  PutUser(image, 2, "OFF", 2, false);
  PutUser(image, 3, "C", 3);
  PutUser(image, 4, "BENCH", 4, false);
  // Slot 2 is the only lineup slot without logon. Bench slot 4 is taken, so its content goes to
  // slot 5 and slot 2 is handed out.
  int slot = AllocateLineupSlot(image);
  ASSERT_EQ(slot, 2);
  EXPECT_EQ(image.slots[5].Pid(), "OFF");
  EXPECT_TRUE(image.slots[5].Modified());
  // The vacated slot comes back blank but already in use, and both slots touched by the move carry
  // the modified bit.
  EXPECT_TRUE(image.slots[2].InUse());
  EXPECT_TRUE(image.slots[2].Modified());
  EXPECT_EQ(image.slots[2].Pid(), "");
}

TEST(Allocation, BenchSkipsTheGuestAndReportsNone) {
  ConfigImage image = MakeImage(8, 64, 66);  // bench 63..65
  PutUser(image, 63, "X", 63, false);
  EXPECT_EQ(AllocateBenchSlot(image), 65);  // 64 is never allocated
  PutUser(image, 65, "Y", 65, false);
  EXPECT_EQ(AllocateBenchSlot(image), -1);

  // With L = 67 the lineup itself runs across slot 64, so the guest must be skipped there too:
  // after 1 to 63 the next free slot is 65.
  ConfigImage lineup = MakeImage(8, 67, 80);  // lineup 1..65 includes 64
  for (int i = 1; i <= 63; ++i) PutUser(lineup, i, "U", static_cast<uint32_t>(i));
  EXPECT_EQ(AllocateLineupSlot(lineup), 65);
}

TEST(Allocation, FullLineupWithoutBenchRoomHasNoSlot) {
  ConfigImage image = MakeImage(8, 63, 65);  // lineup 1..61, bench 62..63
  // Only user 7 is logon-disabled, which makes slot 7 the one candidate for a move.
  for (int i = 1; i <= 61; ++i) PutUser(image, i, "U", static_cast<uint32_t>(i), i != 7);
  PutUser(image, 62, "B1", 62, false);
  PutUser(image, 63, "B2", 63, false);
  // Both bench slots are taken and 64 is the guest's, so the move has no target. The call must
  // fail without having touched slot 7.
  EXPECT_EQ(AllocateLineupSlot(image), -1);
  EXPECT_EQ(image.slots[7].Pid(), "U");  // nothing moved
}

TEST(Allocation, FreeingZeroesTheSlotAndMarksIt) {
  ConfigImage image = MakeImage();
  PutUser(image, 3, "A", 1);
  FreeSlot(image, 3);
  // The flag word holds nothing but the modified bit: the slot is free, yet still recorded as
  // changed. This differs from an overflow in Normalize, which leaves the word at 0 and the names
  // in place.
  EXPECT_EQ(image.slots[3].FlagWord(), L::kFlagWordModified);
  EXPECT_EQ(image.slots[3].Pid(), "");
  EXPECT_EQ(image.slots[3].Uuid(), 0u);
}

// Reads the first g entries, unused zero ones included, so a test can compare order and padding in
// one step.
std::vector<uint32_t> Entries(const Slot& s, int g) {
  std::vector<uint32_t> v;
  for (int i = 0; i < g; ++i) v.push_back(s.GroupEntry(i));
  return v;
}

TEST(GroupRecord, EntriesStayDescendingUnsignedThroughAddsAndRemoves) {
  Slot s;
  const int g = 4;
  const uint32_t G = L::kUuidGroupBit;
  EXPECT_EQ(AddGroup(s, G | 5, g), GroupAddResult::Added);
  EXPECT_EQ(AddGroup(s, G | 9, g), GroupAddResult::Added);
  EXPECT_EQ(AddGroup(s, 0x7FFFFFFF, g), GroupAddResult::Added);
  EXPECT_EQ(AddGroup(s, G | 7, g), GroupAddResult::Added);
  EXPECT_EQ(Entries(s, g), (std::vector<uint32_t>{0x7FFFFFFF, G | 9, G | 7, G | 5}));
  // The record is full and 8 is not in it. The next call shows that a group already held is
  // reported as such even when the record is full.
  EXPECT_EQ(AddGroup(s, G | 8, g), GroupAddResult::Full);
  EXPECT_EQ(AddGroup(s, G | 9, g), GroupAddResult::AlreadyHeld);
  EXPECT_TRUE(RemoveGroup(s, G | 9, g));
  EXPECT_FALSE(RemoveGroup(s, G | 9, g));
  // Removal closes the gap and puts the zero at the end, so used entries stay contiguous.
  EXPECT_EQ(Entries(s, g), (std::vector<uint32_t>{0x7FFFFFFF, G | 7, G | 5, 0}));
  EXPECT_EQ(AddGroup(s, G | 6, g), GroupAddResult::Added);
  EXPECT_EQ(Entries(s, g), (std::vector<uint32_t>{0x7FFFFFFF, G | 7, G | 6, G | 5}));
  // Zero marks an unused entry and cannot be a group. The record is full at this point, so the
  // check for zero comes before the one for room.
  EXPECT_EQ(AddGroup(s, 0, g), GroupAddResult::Invalid);
  Slot none;
  EXPECT_EQ(AddGroup(none, G | 1, 0), GroupAddResult::Full);
}

TEST(GroupRecord, TheRecordHoldsAtMost32AndBytesBeyondGAreCarried) {
  Slot s;
  // A limit of 99 is cut to the 32 entries the record has. Groups 1 to 32 go in and 33 to 40 are
  // turned away, although they would sort first.
  for (uint32_t i = 1; i <= 40; ++i) AddGroup(s, L::kUuidGroupBit | i, 99);
  EXPECT_EQ(s.GroupEntry(0), L::kUuidGroupBit | 32u);
  EXPECT_EQ(s.GroupEntry(31), L::kUuidGroupBit | 1u);
  Slot t;
  // Byte 127 lies in the last entry, far beyond g = 2. Shifting and zero filling must stop at g to
  // leave it alone.
  t.groups()[127] = 0xAB;
  AddGroup(t, L::kUuidGroupBit | 1, 2);
  RemoveGroup(t, L::kUuidGroupBit | 1, 2);
  EXPECT_EQ(t.groups()[127], 0xAB);
}

TEST(GroupRecord, DeletingAGroupTakesItOutOfEveryMember) {
  ConfigImage image = MakeImage(4);
  PutGroup(image, 20, "STAFF", 3);
  uint32_t staff = image.slots[20].Uuid();
  AddGroup(PutUser(image, 1, "A", 1), staff, 4);
  AddGroup(PutUser(image, 2, "B", 2), L::kUuidGroupBit | 9, 4);
  RemoveGroupEverywhere(image, staff);
  EXPECT_FALSE(HoldsGroup(image.slots[1], staff, 4));
  EXPECT_TRUE(image.slots[1].Modified());
  // User 2 was also given a group, so adding one does not set the modified bit; on user 1 it comes
  // from the removal.
  EXPECT_FALSE(image.slots[2].Modified());
}

TEST(LogonMethod, DerivedFromTheAuthenticationWords) {
  struct Case {
    uint16_t first, second;
    int method;
  } cases[] = {{0, 0, 16},   {2, 2, 2},       {5, 5, 5}, {0x80, 1, 1}, {0x11, 0, 1},
               {0x07, 4, 4}, {0x07, 0x23, 0}, {6, 2, 6}, {0, 2, 2}};
  for (const Case& c : cases) {
    uint8_t auth[4];
    L::Put16(auth, c.first);
    L::Put16(auth + 2, c.second);
    EXPECT_EQ(DeriveLogonMethod(auth), c.method) << c.first << "," << c.second;
  }
}

// Storing is not always reversible: method 4 is written as two zero words and therefore reads back
// as 16.
TEST(LogonMethod, StoredMethodsDeriveBack) {
  struct Case {
    int method;
    uint16_t first, second;
    int derived;
  } cases[] = {{5, 5, 5, 5}, {1, 0x80, 1, 1}, {2, 2, 2, 2}, {16, 0, 0, 16}, {4, 0, 0, 16}};
  for (const Case& c : cases) {
    uint8_t auth[4];
    StoreLogonMethod(auth, c.method);
    EXPECT_EQ(L::Get16(auth), c.first);
    EXPECT_EQ(L::Get16(auth + 2), c.second);
    EXPECT_EQ(DeriveLogonMethod(auth), c.derived);
  }
}

TEST(LogonMethod, TokenNeededOnlyForTokenMethodsWithoutTheNoTokenBit) {
  ConfigImage image = MakeImage();
  for (int method : {1, 5}) {
    image.logonMethod = method;
    image.SetOptionWord(0);
    EXPECT_TRUE(image.TokenNeeded());
    image.SetOptionWord(L::kOptNoTokenNeeded);
    EXPECT_FALSE(image.TokenNeeded());
  }
  // The no-token bit is cleared again so that the result below depends on the method alone.
  image.SetOptionWord(0);
  image.logonMethod = 2;
  EXPECT_FALSE(image.TokenNeeded());
}

// Codes -3 to -6 pass unchanged and everything else falls back to -3, including the neighbours -2
// and -7.
TEST(TokenPort, OnlyTheFourPortCodesSurvive) {
  struct Case {
    int16_t in, out;
  } cases[] = {{-3, -3}, {-4, -4}, {-5, -5}, {-6, -6}, {-2, -3}, {-7, -3}, {0, -3}, {3, -3}};
  for (const Case& c : cases) EXPECT_EQ(CheckTokenPort(c.in), c.out) << c.in;
}

TEST(ConfigId, StoredWithoutTrailingBlanks) {
  ConfigImage image = MakeImage();
  image.SetConfigId("SITE 1   ");
  EXPECT_EQ(image.ConfigId(), "SITE 1");
  // The ID fills bytes 0 to 5, so a zero in byte 6 shows that the blanks were dropped in storage
  // and not just by the getter. The inner blank stays.
  EXPECT_EQ(image.logonParams[6], 0);
}

TEST(AccessRecords, ResetToKeepWithoutPassword) {
  ConfigImage image = MakeImage();
  PutUser(image, 1, "A", 1).SetAccess(L::kAccessSet, "abcdef");
  ResetAccessRecords(image);
  EXPECT_EQ(image.slots[1].AccessKind(), L::kAccessKeep);
  EXPECT_EQ(image.slots[1].DefaultPassword(), "");
}

}  // namespace
}  // namespace ucf
