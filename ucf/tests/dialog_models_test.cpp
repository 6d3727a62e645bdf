// The models behind the program's dialogs: the user list and editor, groups and membership, the
// parameter dialogs, tokens and secure variables.
#include <gtest/gtest.h>

#include <map>

#include "groups.h"
#include "image_fixture.h"
#include "parameters.h"
#include "report_pages.h"
#include "ucf_secure_vars.h"
#include "ucf_tokens.h"
#include "user_editor_model.h"

namespace ucf {
namespace {

namespace lay = ksvlayout;

// Officer, guest, two enabled users, one disabled user and a group, counted.
ConfigImage SampleImage(int loggable = 10) {
  // The first argument is G, the number of groups a user can hold, and the second is L, the limit
  // of loggable records. With L at 10, slots 0 to 2 lie in the loggable part and slots 20 and 21
  // behind it, which fits the disabled user and the group.
  ConfigImage image = MakeImage(2, loggable, 80);
  PutUser(image, 0, "SYSADM", 1).SetClassCode(4);
  PutUser(image, 1, "ALICE", 11);
  PutUser(image, 2, "ABLE", 12);
  // The small letters matter: the search tests tell this user from ABLE by case alone.
  PutUser(image, 20, "abner", 13, false);
  PutGroup(image, 21, "STAFF", 5);
  image.slots[kGuestSlot].Set(lay::kFlagWordInUse, true);
  image.slots[kGuestSlot].SetSid(kGuestSid);
  // The records above are written straight into the slots, so the counts must be brought up to
  // date before a test reads them. They come to 4 loggable (officer, guest, two users) and 2
  // non-loggable (the disabled user and the group).
  Normalize(image);
  return image;
}

// Stands in for the person at the dialog: it gives one preset answer to the move question and
// keeps what was asked, so a test can check both the question and its absence.
struct Answers : StoreNotices {
  bool answer = true;
  std::vector<bool> asked;  // true: the Enabled question
  std::vector<Msg> refused;
  bool ConfirmMove(bool toEnabled) override {
    asked.push_back(toEnabled);
    return answer;
  }
  void Refuse(Msg m) override { refused.push_back(m); }
};

TEST(UserList, ListsTakeTheirSlotsAndLinesNameTheSlot) {
  ConfigImage image = SampleImage();
  // The officer and the guest are in use too, yet they stay out of the enabled list because they
  // have lists of their own.
  EXPECT_EQ(SlotsOfList(image, kListEnabled), (std::vector<int>{1, 2}));
  EXPECT_EQ(SlotsOfList(image, kListDisabled), (std::vector<int>{20}));
  EXPECT_EQ(SlotsOfList(image, kListGroups), (std::vector<int>{21}));
  EXPECT_EQ(SlotsOfList(image, kListOfficer), (std::vector<int>{0}));
  EXPECT_EQ(SlotsOfList(image, kListGuest), (std::vector<int>{64}));
  // The primary ID is padded to 8 characters and the secondary ID to 16, and the slot number
  // follows the last tab. That number is how a selected line is traced back to its record, so a
  // change of this format must be matched in SlotOfLine.
  EXPECT_EQ(ListLineText(image, 1), "ALICE   \tALICE Sid       \t1");
  EXPECT_EQ(SlotOfLine(ListLineText(image, 21)), 21);
  // The answer has to be -1 and not 0, since 0 is the officer's slot.
  EXPECT_EQ(SlotOfLine("no tab"), -1);
  EXPECT_EQ(ListOfSlot(image, 21), kListGroups);
  EXPECT_EQ(ListOfSlot(image, 64), kListGuest);
  EXPECT_EQ(ListOfSlot(image, 20), kListDisabled);
  EXPECT_EQ(InitialList(image), kListEnabled);
  EXPECT_STREQ(ListHeading(kListGroups), "Group ID");
  EXPECT_STREQ(ListHeading(kListEnabled), "Primary ID              Secondary ID");
}

TEST(UserList, OnlyTheOfficerMeansTheOfficerListFirst) {
  ConfigImage image = MakeImage(2, 10, 80);
  PutUser(image, 0, "SYSADM", 1);
  Normalize(image);
  EXPECT_EQ(InitialList(image), kListOfficer);
}

TEST(UserList, SearchIsAPrefixWithCaseAndWrapsAround) {
  ConfigImage image = SampleImage();
  EXPECT_EQ(SearchSlot(image, "AB", false, 0), 2);  // ABLE, not abner
  EXPECT_EQ(SearchSlot(image, "ab", false, 0), 20);
  EXPECT_EQ(SearchSlot(image, "A", false, 2), 2);  // the selected slot counts
  // From slot 3 on there is no primary ID starting with a capital A (slot 20 is "abner"), so the
  // search goes on from the beginning and stops at slot 1.
  EXPECT_EQ(SearchSlot(image, "A", false, 3), 1);  // wraps to ALICE
  EXPECT_EQ(SearchSlot(image, "ALICE Sid", true, 0), 1);
  EXPECT_EQ(SearchSlot(image, "ZED", false, 0), -1);
  // The search text must be a prefix of the ID, not the other way round: ALICE does not match the
  // longer ALICEX.
  EXPECT_EQ(SearchSlot(image, "ALICEX", false, 0), -1);
}

TEST(UserList, AddIsRefusedOnFullLists) {
  // The guest in slot 64 counts towards L as well, so the four loggable records of the sample fill
  // a limit of 4 exactly.
  ConfigImage image = SampleImage(4);  // officer, guest, two users: L reached
  EXPECT_EQ(AddRefusal(image, kListEnabled), Msg::LoggableFull);
  EXPECT_EQ(AddRefusal(image, kListDisabled), Msg::None);
  // Setting the count is enough to make the list full; the slots themselves need not be filled, as
  // the refusal goes by the count.
  image.nonLoggableCount = image.NonLoggableLimit();
  EXPECT_EQ(AddRefusal(image, kListGroups), Msg::NonLoggableFull);
  // The editor on the disabled list cannot enable logon then.
  EditorEnabling e = EditorEnables(image, kListDisabled, NewSlotTemplate(kListDisabled), 0);
  // Ticking logon would move the user among the loggable records, where no place is left, so the
  // box is disabled before the move can be tried.
  EXPECT_FALSE(e.logon);
  EXPECT_FALSE(e.flags);
}

TEST(UserList, EditorEnablingByList) {
  ConfigImage image = SampleImage();
  EditorEnabling officer = EditorEnables(image, kListOfficer, image.slots[0], 3);
  // The last argument decides here: with 3 the officer's record is locked, with 0 it is not.
  EXPECT_TRUE(officer.locked);
  EXPECT_FALSE(officer.admin);
  EXPECT_FALSE(officer.logon);
  EXPECT_FALSE(EditorEnables(image, kListOfficer, image.slots[0], 0).locked);
  EditorEnabling guest = EditorEnables(image, kListGuest, image.slots[64], 0);
  EXPECT_TRUE(guest.guestOnly);
  EXPECT_TRUE(guest.logon);
}

TEST(UserList, NewUserTickedOnTheDisabledListGoesToALineupSlot) {
  ConfigImage image = SampleImage();
  Slot unedited = NewSlotTemplate(kListDisabled);
  Slot working = unedited;
  UserFields f;
  f.pid = "CAROL";
  f.sid = "Carol C";
  f.uuid = "77";
  f.logon = true;
  ReadUserFields(working, f, kListDisabled);
  Answers a;
  int loggable = image.loggableCount;
  // Slot -1 means a new record. The ticked logon flag does not fit the disabled list, so StoreSlot
  // asks for the move and picks a loggable slot itself.
  StoreOutcome out = StoreSlot(image, kListDisabled, -1, unedited, working, a);
  ASSERT_TRUE(out.stored);
  EXPECT_EQ(a.asked, (std::vector<bool>{true}));
  // With L at 10 the lineup is slots 0 to 8. Those nine and the guest in slot 64 make up the ten
  // loggable records, which is why the bound is L - 2 and not L - 1.
  EXPECT_LE(out.slot, image.Loggable() - 2);
  EXPECT_EQ(out.line, LineChange::None);  // the list on screen stays as it was
  EXPECT_EQ(image.loggableCount, loggable + 1);
  EXPECT_TRUE(image.slots[out.slot].Modified());
  EXPECT_EQ(image.slots[out.slot].Pid(), "CAROL");
}

TEST(UserList, CancelledMoveStoresNothing) {
  ConfigImage image = SampleImage();
  // The copy has to be taken before the call, because it is what proves that a cancelled move
  // leaves the counts and the bytes of every slot untouched.
  ConfigImage before = image;
  Slot unedited = NewSlotTemplate(kListDisabled);
  Slot working = unedited;
  working.Set(lay::kFlagWordLogon, true);
  Answers a;
  a.answer = false;
  EXPECT_FALSE(StoreSlot(image, kListDisabled, -1, unedited, working, a).stored);
  EXPECT_EQ(image.loggableCount, before.loggableCount);
  for (int i = 0; i < image.SlotCount(); ++i)
    EXPECT_EQ(image.slots[i].bytes, before.slots[i].bytes);
}

TEST(UserList, UntickingLogonMovesTheUserToTheBench) {
  ConfigImage image = SampleImage();
  Slot unedited = image.slots[2];
  Slot working = unedited;
  working.Set(lay::kFlagWordLogon, false);
  Answers a;
  StoreOutcome out = StoreSlot(image, kListEnabled, 2, unedited, working, a);
  ASSERT_TRUE(out.stored);
  EXPECT_EQ(a.asked, (std::vector<bool>{false}));
  // The bench begins at L - 1, which is slot 9 here, directly behind the last lineup slot.
  EXPECT_GE(out.slot, image.Loggable() - 1);
  // The user now belongs to the disabled list, so the line goes away from the enabled list on
  // screen. In the opposite move from the disabled list there was no line to remove, as the record
  // was new.
  EXPECT_EQ(out.line, LineChange::Removed);
  EXPECT_FALSE(image.slots[2].InUse());
  EXPECT_TRUE(image.slots[2].Modified());  // written as zero at the next activation
  EXPECT_EQ(image.slots[out.slot].Pid(), "ABLE");
}

TEST(UserList, EditInPlaceReplacesTheLine) {
  ConfigImage image = SampleImage();
  Slot unedited = image.slots[1];
  Slot working = unedited;
  working.SetSid("New Sid");
  Answers a;
  StoreOutcome out = StoreSlot(image, kListEnabled, 1, unedited, working, a);
  EXPECT_EQ(out.line, LineChange::Replaced);
  EXPECT_EQ(out.slot, 1);
  // StoreSlot also brings the caller's unedited copy up to the stored record, so a later
  // comparison starts from what the image holds and does not report the same edit again.
  EXPECT_EQ(unedited.Sid(), "New Sid");
  // The move question depends on a change of the logon flag, and this edit changes just the
  // secondary ID.
  EXPECT_TRUE(a.asked.empty());
}

TEST(UserList, ClearingAPasswordOfKindOneStoresKindTwo) {
  Slot s;
  s.SetAccess(lay::kAccessSet, "SECRET1");
  UserFields f = FieldsOfSlot(s);
  // An emptied field on a record that had a password does not store an empty password. The kind
  // changes from kAccessSet to kAccessKeep, and typing a password later changes it back.
  f.password = "";
  ReadUserFields(s, f, kListEnabled);
  EXPECT_EQ(s.AccessKind(), lay::kAccessKeep);
  // The two trailing blanks are not part of the password and are cut before it is stored.
  f.password = "NEWONE  ";
  ReadUserFields(s, f, kListEnabled);
  EXPECT_EQ(s.AccessKind(), lay::kAccessSet);
  EXPECT_TRUE(s.DefaultPassword() == "NEWONE");
}

TEST(UserList, ChangeTest) {
  ConfigImage image = SampleImage();
  Slot a = image.slots[1];
  Slot b = a;
  EXPECT_FALSE(EditChanged(a, b, false));
  // The records are equal, so the third argument alone makes this a change: an edit without
  // differences still has to be carried through when the token does not hold the user.
  EXPECT_TRUE(EditChanged(a, b, true));     // the token does not hold the user
  b.user()[lay::kUserFlagsOffset] ^= 0x80;  // the modified bit is not identity
  EXPECT_FALSE(IdentityChanged(a, b));
  b.SetGroupEntry(0, 5 | lay::kUuidGroupBit);
  // Membership counts as a change of the record but not of who the user is. EditChanged sees the
  // group entry, while IdentityChanged does not.
  EXPECT_FALSE(IdentityChanged(a, b));
  EXPECT_TRUE(EditChanged(a, b, false));
  // Starting again from an equal copy makes sure that the new ID is the one difference being
  // judged.
  b = a;
  b.SetUuid(99);
  EXPECT_TRUE(IdentityChanged(a, b));
}

TEST(UserList, UserRulesAtOk) {
  ConfigImage image = SampleImage();
  MemoryArchiveStorage storage;
  Archive archive(storage);
  Slot unedited = NewSlotTemplate(kListEnabled);
  struct Case {
    const char* pid;
    const char* sid;
    const char* uuid;
    Msg msg;
    Field field;
  };
  // Rows go through the fields in the order primary ID, secondary ID, unique ID. The second row
  // shows that reserved names are refused in small letters too, and the last one that free values
  // pass.
  const Case cases[] = {
      {"", "S", "5", Msg::FieldBlank, Field::Pid},
      {"admin", "S", "5", Msg::ReservedPid, Field::Pid},
      {"ALICE", "S", "5", Msg::DuplicatePid, Field::Pid},
      {"BOB", "", "5", Msg::FieldBlank, Field::Sid},
      {"BOB", "S!", "5", Msg::InvalidCharacter, Field::Sid},
      {"BOB", "S", "0", Msg::UuidZero, Field::Uuid},
      {"BOB", "S", "11", Msg::DuplicateUuid, Field::Uuid},
      {"BOB", "S", "55", Msg::None, Field::None},
  };
  for (const Case& c : cases) {
    UserFields f;
    f.pid = c.pid;
    f.sid = c.sid;
    f.uuid = c.uuid;
    // Each row starts from the unedited template, so fields read for one row cannot leak into the
    // next.
    Slot working = unedited;
    ReadUserFields(working, f, kListEnabled);
    uint32_t uuid = 0;
    // The slot is -1 because the user is new and has no record of its own to be left out of the
    // duplicate checks. The check takes the typed fields as well as the working record.
    RuleResult r = CheckUserEdit(
        image, working, unedited, f, -1, &archive, [] { return true; }, uuid);
    EXPECT_EQ(r.msg, c.msg) << c.pid << "/" << c.sid << "/" << c.uuid;
    EXPECT_EQ(r.field, c.field) << c.pid;
  }
}

TEST(UserList, RemovingAGroupTakesItOutOfEveryRecord) {
  ConfigImage image = SampleImage();
  // The ID is taken before the removal, since the group's own record can no longer supply it
  // afterwards, while the checks on the members need it.
  uint32_t staff = image.slots[21].Uuid();
  AddGroup(image.slots[1], staff, 2);
  AddGroup(image.slots[20], staff, 2);
  int nl = image.nonLoggableCount;
  EXPECT_EQ(RemoveQuestion(image, 21, kListGroups), "Delete STAFF. Are you sure ?");
  EXPECT_EQ(RemoveQuestion(image, 1, kListEnabled), "Delete ALICE - ALICE Sid. Are you sure ?");
  RemoveSlot(image, 21);
  EXPECT_FALSE(HoldsGroup(image.slots[1], staff, 2));
  EXPECT_FALSE(HoldsGroup(image.slots[20], staff, 2));
  // The members' records were changed by the removal, so they must be marked for writing too.
  // Otherwise the group would be gone from the image but stay in their written records.
  EXPECT_TRUE(image.slots[1].Modified());
  EXPECT_EQ(image.nonLoggableCount, nl - 1);
  EXPECT_TRUE(image.changed);
}

TEST(UserList, CountsWord) {
  // The word is compared without regard to case, but it has to be complete.
  EXPECT_TRUE(IsCountsWord("VexMod"));
  EXPECT_FALSE(IsCountsWord("vexmo"));
  ConfigImage image = SampleImage();
  EXPECT_EQ(CountsText(image), "L - 4, NL - 2");
}

TEST(Groups, FullUsersStayBehindAndTheOthersMove) {
  ConfigImage image = SampleImage();  // G = 2
  PutGroup(image, 22, "OPS", 6);
  PutGroup(image, 23, "DEV", 7);
  // ALICE gets both of her two places filled, so she cannot take a third group, while ABLE has
  // none and can. The plan moves slot 2 and reports through notAll that somebody stayed behind.
  AddGroup(image.slots[1], image.slots[22].Uuid(), 2);
  AddGroup(image.slots[1], image.slots[23].Uuid(), 2);
  MovePlan p = PlanMove(image, {1, 2}, 0, -1, true);
  EXPECT_EQ(p.moved, (std::vector<int>{2}));
  EXPECT_TRUE(p.notAll);
  // An empty selection is a refusal with its own message and not a plan that moves nobody.
  EXPECT_EQ(PlanMove(image, {}, 0, -1, false).refusal, Msg::NothingToMove);
}

TEST(Groups, MembershipTakesAtMostGGroups) {
  ConfigImage image = SampleImage();
  // One group is already held and the limit is 2, so one place is left: the first selected slot
  // gets it and the other two stay. The plan works on the numbers alone, as slots 22 and 23 hold
  // no groups here.
  MovePlan p = PlanMove(image, {21, 22, 23}, 1, 2, false);
  EXPECT_EQ(p.moved, (std::vector<int>{21}));
  EXPECT_TRUE(p.notAll);
}

TEST(Groups, MembershipRoundTripLeavesTheGroupOnce) {
  ConfigImage image = SampleImage();
  uint32_t staff = image.slots[21].Uuid();
  Slot user = NewSlotTemplate(kListEnabled);
  // The first list holds the IDs to take out and the second the IDs to hold. These are the stored
  // IDs with the group bit, whereas the dialog lists further down hold slot numbers.
  ApplyMembership(user, {}, {staff}, 2);
  ApplyMembership(user, {}, {staff}, 2);  // kept in the second session too
  // Applying the same membership twice must not use up a second entry. With two entries per user,
  // a repeated ID would fill the record with one group.
  EXPECT_EQ(user.GroupEntry(0), staff);
  EXPECT_EQ(user.GroupEntry(1), 0u);
  ApplyMembership(user, {staff}, {}, 2);  // moved back to the group list
  EXPECT_EQ(user.GroupEntry(0), 0u);
  std::vector<int> groups, members;
  MembershipLists(image, image.slots[1], groups, members);
  EXPECT_EQ(groups, (std::vector<int>{21}));
  // The line shows the ID in nine digits without the group bit. Reading a line back must add the
  // bit again, or the ID would match no stored group entry.
  EXPECT_EQ(MembershipLine(image, 21), "000000005\t- STAFF\t21");
  EXPECT_EQ(UuidOfMembershipLine("000000005\t- STAFF\t21"), 5u | lay::kUuidGroupBit);
}

TEST(Groups, NewGroupIdIsStoredWithTheClassBitAndMembersGetIt) {
  ConfigImage image = SampleImage();
  Slot unedited = NewSlotTemplate(kListGroups);
  Slot working = unedited;
  RuleResult r =
      CheckGroupEdit(image, "ADMINS", "5", unedited, -1, false, nullptr, nullptr, working);
  EXPECT_EQ(r.msg, Msg::DuplicateUuid);  // STAFF has 5
  r = CheckGroupEdit(image, "STAFF", "9", unedited, -1, false, nullptr, nullptr, working);
  EXPECT_EQ(r.msg, Msg::DuplicateGroupName);
  r = CheckGroupEdit(image, "OPS", "", unedited, -1, false, nullptr, nullptr, working);
  EXPECT_EQ(r.msg, Msg::FieldBlank);
  EXPECT_EQ(r.field, Field::GroupId);
  r = CheckGroupEdit(image, "OPS", "9", unedited, -1, false, nullptr, nullptr, working);
  ASSERT_TRUE(r.ok());
  // The typed 9 is stored with the group bit added, and FormatUuid leaves the bit out again, so
  // the user sees the number that was typed.
  EXPECT_EQ(working.Uuid(), 9u | lay::kUuidGroupBit);
  EXPECT_EQ(FormatUuid(working.Uuid()), "000000009");
  std::vector<int> users, members;
  GroupEditorLists(image, working.Uuid(), false, users, members);
  // The officer and the disabled user are offered as possible members, the guest in slot 64 is
  // not.
  EXPECT_EQ(users, (std::vector<int>{0, 1, 2, 20}));
  EXPECT_EQ(GroupEditorLine(image, 1), "ALICE\t- ALICE Sid\t1");
  // The new group was never put into a slot of the image; membership depends on the ID alone. The
  // last argument is false for a new group, where nobody can have lost it yet.
  UpdateGroupMembers(image, working.Uuid(), {1, 20}, false);
  EXPECT_TRUE(HoldsGroup(image.slots[1], working.Uuid(), 2));
  EXPECT_TRUE(HoldsGroup(image.slots[20], working.Uuid(), 2));
  EXPECT_FALSE(HoldsGroup(image.slots[2], working.Uuid(), 2));
  // Editing: users no longer listed as members lose it.
  UpdateGroupMembers(image, working.Uuid(), {20}, true);
  // With the last argument true the list is taken as the full membership: slot 20 is listed and
  // slot 1 is not, so ALICE loses the group she was given above.
  EXPECT_FALSE(HoldsGroup(image.slots[1], working.Uuid(), 2));
}

// The fields stay text as typed, so that blank and out-of-range entries can reach the checks.
AuthenForm Form(const char* length, const char* minLife, const char* maxLife, const char* lock) {
  AuthenForm f;
  f.length = length;
  f.minLife = minLife;
  f.maxLife = maxLife;
  f.autoLock = lock;
  f.method = 0;
  return f;
}

TEST(Parameters, ConfigurationChecksInOrder) {
  ConfigImage image = MakeImage();
  struct Case {
    const char *len, *min, *max, *lock;
    Msg msg;
    int field;
  };
  // Length is checked first, then the two life times and their order, then the lock time. The
  // field tells the dialog where to put the cursor: 256 with 300 and 30 with 20 both lead to the
  // minimum field. The limits themselves, 10 for the length and 120 for the lock time, are
  // allowed.
  const Case cases[] = {
      {"10", "0", "30", "5", Msg::None, 0},
      {"11", "0", "30", "5", Msg::PasswordLengthRange, kIdLength},
      {"", "0", "30", "5", Msg::FieldBlank, kIdLength},
      {"4", "", "30", "5", Msg::FieldBlank, kIdMinLife},
      {"4", "256", "300", "5", Msg::PasswordLifeRange, kIdMinLife},
      {"4", "0", "", "5", Msg::FieldBlank, kIdMaxLife},
      {"4", "30", "20", "5", Msg::PasswordLifeOrder, kIdMinLife},
      {"4", "0", "30", "", Msg::FieldBlank, kIdAutoLock},
      {"4", "0", "30", "999", Msg::AutoLockRange, kIdAutoLock},
      {"4", "0", "30", "120", Msg::None, 0},
  };
  for (const Case& c : cases) {
    AuthenResult r = BuildAuthen(image, Form(c.len, c.min, c.max, c.lock));
    EXPECT_EQ(r.msg, c.msg) << c.len << " " << c.min << " " << c.max << " " << c.lock;
    EXPECT_EQ(r.field, c.field) << c.len;
  }
  AuthenResult r = BuildAuthen(image, Form("4", "0", "30", "999"), false);
  // The lock time is held in one byte, where 999 would wrap to 231. It is capped at 254 instead.
  EXPECT_EQ(r.logonParams[lay::kLpAutoLock], 254);  // cut before it is refused
}

TEST(Parameters, MethodsAndTheNoTokenBit) {
  ConfigImage image = MakeImage();
  AuthenForm f = Form("4", "0", "30", "5");
  for (int method : {0, 1, 2}) {
    f.method = method;
    f.port = 2;
    AuthenResult r = BuildAuthen(image, f);
    ASSERT_TRUE(r.ok());
    // The masked word is turned into a bool first, because the raw bit value would not compare
    // equal to the true or false of the method test.
    bool noToken = lay::Get16(r.logonParams.data() + lay::kLpOptionWord) & lay::kOptNoTokenNeeded;
    EXPECT_EQ(noToken, method != 1) << method;
    EXPECT_EQ(r.method, method == 0   ? kMethodPassword
                        : method == 1 ? kMethodTokenV4
                                      : kMethodOther);
    if (method == 1) {
      // For the token method the typed port 2 is held as -5. The form read back at the end of this
      // test must show 2 again, so both directions have to change together.
      EXPECT_EQ(r.port, -5);
    }
  }
  f.method = 1;
  AuthenResult r = BuildAuthen(image, f);
  EXPECT_TRUE(StoreAuthen(image, r, false));  // the token port goes to the kernel at once
  EXPECT_TRUE(image.changed);
  // The method is derived from the stored authentication bytes, which proves that StoreAuthen
  // wrote them in a form the next load can recognise.
  EXPECT_EQ(DeriveLogonMethod(image.authentication.data()), kMethodTokenV4);
  AuthenForm back = AuthenFormOf(image);
  EXPECT_EQ(back.method, 1);
  EXPECT_EQ(back.port, 2);
}

TEST(Parameters, FormRoundTripKeepsCarriedBits) {
  ConfigImage image = MakeImage();
  // These option bits have no box in the form. The dialog must carry them from the image into its
  // result, or pressing OK would silently switch them off.
  image.SetOptionWord(0x78AC | lay::kOptSecureDelete);
  image.logonParams[lay::kLpOptionByte] = 0x17 | lay::kOptByteAudioBeep;
  AuthenForm f = AuthenFormOf(image);
  // No method is selected, and the form must still be accepted.
  f.method = -1;
  f.length = "4";
  f.minLife = "0";
  f.maxLife = "30";
  f.autoLock = "5";
  AuthenResult r = BuildAuthen(image, f);
  ASSERT_TRUE(r.ok());
  // The mask 0x78BC is 0x78AC with bit 0x10 added. Bits outside it are left out of the comparison,
  // since the form itself may set or clear them.
  EXPECT_EQ(lay::Get16(r.logonParams.data() + lay::kLpOptionWord) & 0x78BC, 0x78BC);
  EXPECT_EQ(r.logonParams[lay::kLpOptionByte], 0x17 | lay::kOptByteAudioBeep);
}

TEST(Parameters, AuditNamesHostileTable) {
  struct Case {
    const char* in;
    Msg msg;
    const char* out;
  };
  // A name needs a drive, a backslash after it and a file at the end: "C:AUDIT.LOG" lacks the
  // backslash and "C:\LOGS\" the file. Blanks inside a name are allowed. An empty third column
  // means that the text left after a refusal is not checked.
  const Case cases[] = {
      {"c:\\audit\\main.log  ", Msg::None, "C:\\AUDIT\\MAIN.LOG"},
      {"a:\\audit.log", Msg::NameOnFloppy, "A:\\AUDIT.LOG"},
      {"b:\\x.log", Msg::NameOnFloppy, "B:\\X.LOG"},
      {"AUDIT.LOG", Msg::NameNotQualified, ""},
      {"C:AUDIT.LOG", Msg::NameNotQualified, ""},
      {"C:\\", Msg::NameNotQualified, ""},
      {"C:\\LOGS\\", Msg::NameNotQualified, ""},
      {"C:\\A*.LOG", Msg::NameInvalid, ""},
      {"C:\\..\\AUDIT.LOG", Msg::NameInvalid, ""},
      {"C:\\Audit Logs\\station one.log", Msg::None, "C:\\AUDIT LOGS\\STATION ONE.LOG"},
      {"C:\\LOGS\\A?.LOG", Msg::NameInvalid, ""},
      {"C:\\LOGS\\A.LOG.", Msg::NameInvalid, ""},
      {"C:\\LOGS\\A:B", Msg::NameInvalid, ""},
      {"C:\\A\\\\B.LOG", Msg::NameInvalid, ""},
      {"C:\\AU\x01.LOG", Msg::NameInvalid, ""},
  };
  for (const Case& c : cases) {
    // The check rewrites its argument, cutting trailing blanks and changing it to capitals, so it
    // needs a copy that can be modified. Names refused for being on a floppy are rewritten too.
    std::string name = c.in;
    EXPECT_EQ(CheckAuditLogName(name), c.msg) << c.in;
    if (*c.out) {
      EXPECT_EQ(name, c.out);
    }
  }
}

TEST(Parameters, AuditStoreAndFlushing) {
  ConfigImage image = MakeImage();
  AuditForm f = AuditFormOf(image);
  // The fresh image holds no log name, as the zero byte checked below shows, so these two names
  // are defaults supplied by the form.
  EXPECT_EQ(f.primary, "C:\\AUDIT.LOG");
  EXPECT_EQ(f.cascade, "C:\\CASCADE.LOG");
  f.primary = "a:\\log";
  AuditCheck c = StoreAudit(image, f);
  EXPECT_EQ(c.msg, Msg::NameOnFloppy);
  EXPECT_EQ(c.field, kIdPrimaryLog);
  // Byte 2 is the first character of the main log name. That it is still zero shows the name is
  // checked before anything is written.
  EXPECT_EQ(image.auditControl[2], 0);  // nothing stored
  f.primary = "d:\\sec\\audit.log";
  f.fileOpens = true;
  f.failedLogons = false;
  f.userEvent = true;
  f.flushing = true;
  f.stopWhenFull = true;
  // The upper six bits are filled with junk so that the next check proves the byte is written
  // anew. Adding the flags to the old value would give 0xFF and not 0x03.
  image.auditControl[0] = 0xFC;
  ASSERT_TRUE(StoreAudit(image, f).ok());
  EXPECT_EQ(image.auditControl[0], 0x03);
  EXPECT_EQ(image.auditControl[1], 0x01);
  EXPECT_EQ(image.auditProfile[0] & 0x7F, 0x7F);
  // This flag works the other way round: the box for failed logons is unticked, and the bit that
  // suppresses their audit gets set.
  EXPECT_TRUE(image.logonParams[lay::kLpOptionByte] & lay::kOptByteNoFailedPasswordAudit);
  EXPECT_TRUE(image.OptionWord() & lay::kOptUserAuditEvent);
  // Storing the audit form leaves the changed mark alone, unlike storing the authentication form.
  EXPECT_FALSE(image.changed);
  AuditForm back = AuditFormOf(image);
  EXPECT_EQ(back.primary, "D:\\SEC\\AUDIT.LOG");
  EXPECT_TRUE(back.stopWhenFull);
  // Without flushing there is no stop either; file opens unticked clear their bits.
  back.flushing = false;
  // The stop box stays ticked in the form, so the zero in byte 1 below comes from the missing
  // flushing and not from the box.
  back.fileOpens = false;
  ASSERT_TRUE(StoreAudit(image, back).ok());
  EXPECT_EQ(image.auditControl[0], 0x01);
  EXPECT_EQ(image.auditControl[1], 0x00);
  // The bits of 0x23 stand for file opens in profile bytes 0 and 2; the first store had set them
  // in byte 0.
  EXPECT_EQ(image.auditProfile[0] & 0x23, 0);
  EXPECT_EQ(image.auditProfile[2] & 0x23, 0);
}

// A token reader: statuses to return in turn, then the inserted token.
struct FakeToken : TokenPort, TokenPrompts {
  // One object plays both the reader and the person at it, so answering a prompt changes what the
  // next read finds. Insert sets this flag and the second removal prompt clears it.
  bool inserted = false;
  TokenBlock token{};
  std::vector<uint16_t> readStatus;  // consumed first
  uint16_t writeStatus = 0;
  int insertAnswers = 0;  // how many Insert prompts are answered OK (each inserts the token)
  int prompts = 0, removes = 0, ends = 0, denied = 0, errors = 0, others = 0;
  bool otherAnswer = true;
  std::string insertPid;

  uint16_t Read(TokenBlock& b) override {
    // Prepared statuses come before the state of the token, so a test can let a read fail in a
    // given way even though a token is inserted.
    if (!readStatus.empty()) {
      uint16_t s = readStatus.front();
      readStatus.erase(readStatus.begin());
      return s;
    }
    if (!inserted) return kTokenNotRead;
    b = token;
    return 0;
  }
  uint16_t Write(const TokenBlock& b) override {
    // A failed write leaves the token as it was, so a test can tell it from one that went through.
    if (writeStatus) return writeStatus;
    token = b;
    return 0;
  }
  void EndService() override { ++ends; }
  bool Insert(Msg) override {
    ++prompts;
    // The count is tested before it is lowered: with 0 the very first prompt is cancelled, with 1
    // the first is answered and the second cancelled.
    if (insertAnswers-- <= 0) return false;
    inserted = true;
    // The token put in is blank except for the primary ID, so nothing from an earlier write is
    // left on it.
    token.fill(0);
    for (size_t i = 0; i < insertPid.size(); ++i) token[i] = insertPid[i];
    return true;
  }
  bool OtherUser() override {
    ++others;
    return otherAnswer;
  }
  void Denied() override { ++denied; }
  void UpdateError(int) override { ++errors; }
  void Remove() override {
    ++removes;
    // The first prompt is ignored and the second obeyed. This makes the caller check again whether
    // the token is gone, and it also lets its loop come to an end.
    if (removes == 2) inserted = false;  // taken out after the second prompt
  }
};

TEST(Tokens, BlockLayout) {
  Slot s;
  s.SetPid("BOB");
  s.SetAccess(lay::kAccessSet, "PW12");
  TokenBlock b = BuildTokenBlock(s);
  EXPECT_EQ(TokenPid(b), "BOB");
  EXPECT_EQ(b[3], 0);
  // The primary ID starts at byte 0, the word at byte 10 is 1 when a password follows, and the
  // password starts at byte 12. "PW12" thus ends at byte 15, and the loop checks the rest from 16
  // for zeros.
  EXPECT_EQ(lay::Get16(b.data() + 10), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data() + 12), 4), "PW12");
  for (size_t i = 16; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;
  // A record of this kind gives the token no password: the word becomes 0 and nothing of "PW12"
  // may remain behind it.
  s.SetAccess(lay::kAccessKeep);
  b = BuildTokenBlock(s);
  EXPECT_EQ(lay::Get16(b.data() + 10), 0);
  for (size_t i = 10; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(Tokens, CheckBeforeTheEditor) {
  ConfigImage image = SampleImage();
  struct Case {
    std::vector<uint16_t> reads;
    int answers;
    std::string pid;
    bool other;
    TokenCheck want;
  };
  // With no prepared status the first read finds no token and leads to the prompt. A token of
  // another user in the image, ABLE, opens the editor only if the question is answered with yes.
  // After a cancelled prompt the last read status decides whether the editor opens.
  const Case cases[] = {
      {{}, 1, "ALICE", true, TokenCheck::Current},
      {{}, 1, "NOBODY", true, TokenCheck::NotCurrent},
      {{}, 1, "ABLE", true, TokenCheck::NotCurrent},
      {{}, 1, "ABLE", false, TokenCheck::NoOpen},
      {{5}, 0, "", true, TokenCheck::NoOpen},     // cancelled with status 5
      {{}, 0, "", true, TokenCheck::NotCurrent},  // cancelled with status 33
      {{9}, 0, "", true, TokenCheck::NoOpen},     // denied
  };
  for (const Case& c : cases) {
    FakeToken t;
    t.readStatus = c.reads;
    t.insertAnswers = c.answers;
    t.insertPid = c.pid;
    t.otherAnswer = c.other;
    EXPECT_EQ(CheckUserToken(image, "ALICE", t, t), c.want) << c.pid << " " << c.answers;
    // The reader service has to be ended exactly once on each way out, including the cancelled and
    // the denied ones.
    EXPECT_EQ(t.ends, 1);
  }
}

TEST(Tokens, ProgrammingWritesReadsBackAndAsksForRemoval) {
  Slot s;
  s.SetPid("BOB");
  FakeToken t;
  t.insertAnswers = 1;
  // The first read finds no token, the one answered prompt inserts it, and the write then
  // succeeds. The same object is passed twice because it is both the reader and the prompts.
  EXPECT_EQ(ProgramToken(s, t, t), 0);
  EXPECT_EQ(TokenPid(t.token), "BOB");
  EXPECT_EQ(t.removes, 2);  // until the token was taken out
  EXPECT_EQ(t.ends, 1);
  FakeToken bad;
  bad.inserted = true;
  bad.writeStatus = 7;
  // The status of the failed write is handed back to the caller unchanged, the error is shown
  // once, and the removal prompts are left out.
  EXPECT_EQ(ProgramToken(s, bad, bad), 7);
  EXPECT_EQ(bad.errors, 1);
  EXPECT_EQ(bad.removes, 0);
  FakeToken none;  // no token and Cancel: the programming ends without an error message
  EXPECT_EQ(ProgramToken(s, none, none), kTokenNotRead);
  EXPECT_EQ(none.errors, 0);
  EXPECT_EQ(none.prompts, 1);
  EXPECT_EQ(none.ends, 1);
  FakeToken late;  // a token inserted at the prompt whose write fails is an error
  late.insertAnswers = 1;
  late.writeStatus = 9;
  EXPECT_EQ(ProgramToken(s, late, late), 9);
  EXPECT_EQ(late.errors, 1);
}

TEST(Tokens, SaveCheck) {
  ConfigImage image = MakeImage();
  // Clearing the option word removes the no-token bit. Together with the token method this makes
  // saving depend on the officer's token having been programmed.
  image.SetOptionWord(0);
  image.logonMethod = kMethodTokenV4;
  EXPECT_FALSE(SaveAllowedByTokens(image));
  image.officerTokenProgrammed = true;
  EXPECT_TRUE(SaveAllowedByTokens(image));
  image.officerTokenProgrammed = false;
  // The bit alone is enough to allow saving, even with the token method still set and no officer's
  // token.
  image.SetOptionWord(lay::kOptNoTokenNeeded);
  EXPECT_TRUE(SaveAllowedByTokens(image));
}

// The kernel's variable sets, in memory.
struct FakeVars : VarKernel {
  // The map keeps the names sorted, which gives Find and FindNext a fixed order to walk in.
  struct Var {
    uint8_t permission;
    std::string value;
  };
  std::map<std::string, Var> vars;
  uint16_t slotStatus = 0, openStatus = 0;
  int nextHandle = 10;
  // A number is never given out twice, so an older handle keeps its name while new ones are opened
  // during a listing.
  std::map<int, std::string> handles;  // variable handles to names
  std::string pendingCreate;
  std::vector<std::string> order() const {
    std::vector<std::string> v;
    for (auto& kv : vars) v.push_back(kv.first);
    return v;
  }
  uint16_t FindUserSlot(const uint8_t*, uint16_t* slot) override {
    *slot = 5;
    // The slot handed back is 5 throughout. Tests that pass 5 to the editor's Open therefore edit
    // the user's own set, and those that pass 0 edit somebody else's.
    return slotStatus;
  }
  uint16_t Open(uint8_t handle, const std::string& name, uint8_t* out, uint8_t*) override {
    if (openStatus) return openStatus;
    // Handle 0 asks for the variable set itself, which is always present as handle 1. Other
    // handles ask for a variable inside the set, and status 17 says that there is none of that
    // name.
    if (handle == 0) {
      *out = 1;
      return 0;
    }
    if (!vars.count(name)) return 17;
    *out = static_cast<uint8_t>(nextHandle);
    handles[nextHandle++] = name;
    return 0;
  }
  uint16_t Find(uint16_t, const std::string& p, uint8_t* var, uint8_t* perm,
                std::string* found) override {
    for (auto& kv : vars) {
      // A star matches every name; other patterns must equal the name completely, with the same
      // case.
      if (p == "*" || kv.first == p) {
        *var = static_cast<uint8_t>(nextHandle);
        handles[nextHandle++] = kv.first;
        if (perm) *perm = kv.second.permission;
        if (found) *found = kv.first;
        return 0;
      }
    }
    return 17;
  }
  uint16_t FindNext(const std::string& p, uint8_t* var, std::string* found) override {
    // The walk goes on from the name behind the old handle and not from a position in the map, so
    // it still works when that variable has been deleted in between.
    auto it = vars.upper_bound(handles[*var]);
    for (; it != vars.end(); ++it) {
      if (p == "*" || it->first == p) {
        *var = static_cast<uint8_t>(nextHandle);
        handles[nextHandle++] = it->first;
        if (found) *found = it->first;
        return 0;
      }
    }
    return 17;
  }
  uint16_t Read(uint8_t var, std::string& value) override {
    value = vars[handles[var]].value;
    return 0;
  }
  uint16_t Delete(uint8_t var) override {
    vars.erase(handles[var]);
    return 0;
  }
  uint16_t Create(uint8_t, const std::string& name, uint8_t perm, uint8_t attr, uint16_t) override {
    EXPECT_EQ(attr, 0x88);
    // A new variable is empty and no handle is returned. The caller has to open or find it before
    // it can write the value.
    vars[name] = Var{perm, ""};
    return 0;
  }
  uint16_t Write(uint8_t var, const std::string& value) override {
    vars[handles[var]].value = value;
    return 0;
  }
  uint16_t Close(uint8_t) override { return 0; }
};

TEST(SecureVars, NamesAndSetName) {
  EXPECT_EQ(VariableSetName(5), ":#U005");
  EXPECT_EQ(NormalizeVarName("  path  "), "PATH");
  // Seventeen letters are cut to fifteen, so the name ends at O.
  EXPECT_EQ(NormalizeVarName("abcdefghijklmnopq"), "ABCDEFGHIJKLMNO");
  EXPECT_TRUE(NeedsLogonNote("SLOAD"));
  EXPECT_FALSE(NeedsLogonNote("PATH"));
}

TEST(SecureVars, OpenFailures) {
  uint8_t user[36] = {};
  FakeVars k;
  k.slotStatus = 3;
  EXPECT_EQ(SecureVarEditor(k).Open(user, 0, 0x30).msg, Msg::VarPidNotActive);
  // The slot lookup comes first in Open, so it must succeed again before the status of the open
  // call can be seen.
  k.slotStatus = 0;
  k.openStatus = 62;
  EXPECT_EQ(SecureVarEditor(k).Open(user, 0, 0x30).msg, Msg::VarTooManyOpen);
  k.openStatus = 9;
  VarOutcome o = SecureVarEditor(k).Open(user, 0, 0x30);
  // Status 62 has a message of its own, while others end up in a general text that carries the
  // number.
  EXPECT_EQ(o.Text(), "KSV error # 9 occurred while \nopening new variable slot.");
}

TEST(SecureVars, AddReplacesListsAndCompletesPermissions) {
  uint8_t user[36] = {};
  FakeVars k;
  // Names starting with # are kept out of the list and are refused when typed, as the table below
  // shows, yet they stay in the set.
  k.vars["#HIDDEN"] = {0x66, "x"};
  k.vars["PATH"] = {0x66, "old"};
  SecureVarEditor e(k);
  ASSERT_TRUE(e.Open(user, 0, 0x30).ok());  // the officer edits another user's set
  EXPECT_TRUE(e.ManagerWriteForced());
  std::vector<std::string> names;
  ASSERT_TRUE(e.ListNames(names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"PATH"}));
  // Starting with true shows that the false checked below was written by Add.
  bool isNew = true;
  ASSERT_TRUE(e.Add("path", "new", kPermUserRead | kPermUserWrite, names, isNew).ok());
  EXPECT_FALSE(isNew);
  // The old PATH was replaced and not doubled, and the hidden variable survived: two entries as
  // before.
  EXPECT_EQ(k.vars.size(), 2u);
  EXPECT_EQ(k.vars["PATH"].value, "new");
  // Manager write was not ticked. It is added because the officer is editing another user's set,
  // where that permission is forced.
  EXPECT_EQ(k.vars["PATH"].permission, kPermUserRead | kPermUserWrite | kPermManagerWrite);
  ASSERT_TRUE(e.Add("home", "h", kPermUserRead | kPermManagerWrite, names, isNew).ok());
  EXPECT_TRUE(isNew);
  std::string value;
  uint8_t perm = 0;
  ASSERT_TRUE(e.Show("HOME", true, value, perm).ok());
  EXPECT_EQ(value, "h");
  // The flag says whether the name was picked from the list. A typed name may be a new one, so its
  // absence is no error and the boxes get the starting value 0x66; a listed name that cannot be
  // found is an error.
  EXPECT_TRUE(e.Show("NONE", false, value, perm).ok());  // typed: no message
  EXPECT_EQ(perm, 0x66);
  EXPECT_EQ(e.Show("NONE", true, value, perm).msg, Msg::VarRetrieveError);
  struct Case {
    const char* name;
    const char* value;
    uint8_t boxes;
    Msg msg;
  };
  // Read and write are both required: 0x20 and 0x02 are each refused alone and 0x22 is enough.
  // Each row breaks a single rule, so the table does not fix which message wins when several are
  // broken.
  const Case cases[] = {
      {"   ", "v", 0x22, Msg::VarNameBlank},   {"#X", "v", 0x22, Msg::VarNameReserved},
      {"X", "v", 0x20, Msg::VarNeedReadWrite}, {"X", "v", 0x02, Msg::VarNeedReadWrite},
      {"X", "", 0x22, Msg::VarValueBlank},
  };
  for (const Case& c : cases)
    EXPECT_EQ(e.Add(c.name, c.value, c.boxes, names, isNew).msg, c.msg) << c.name;
  std::string full(kVarValueMax, 'v');
  // The limit is inclusive: a value of exactly kVarValueMax characters is accepted.
  EXPECT_TRUE(e.Add("FULL", full, 0x22, names, isNew).ok());
}

TEST(SecureVars, OwnSetAndTheAdministratorClass) {
  uint8_t user[36] = {};
  FakeVars k;
  SecureVarEditor own(k);
  ASSERT_TRUE(own.Open(user, 5, 0x30).ok());
  EXPECT_TRUE(own.OwnSet());
  EXPECT_EQ(own.DefaultPermission(), 0x22);
  // In the user's own set 0x02 is added to the ticked boxes, giving 0x42 for 0x40. For another
  // user's set opened with 0x40 below, 0x22 is added and 0x44 becomes 0x66.
  EXPECT_EQ(own.CompletePermission(0x40), 0x42);
  SecureVarEditor admin(k);
  ASSERT_TRUE(admin.Open(user, 0, 0x40).ok());
  EXPECT_EQ(admin.CompletePermission(0x44), 0x66);
}

TEST(SecureVars, RemoveNeedsTheNameListed) {
  uint8_t user[36] = {};
  FakeVars k;
  k.vars["PATH"] = {0x66, "v"};
  SecureVarEditor e(k);
  ASSERT_TRUE(e.Open(user, 0, 0x30).ok());
  // A name must be in the list as well as in the kernel's set. This call fails on the first
  // condition and the next on the second.
  EXPECT_EQ(e.Remove("PATH", {}).msg, Msg::VarNotExist);  // held by the kernel, not listed
  EXPECT_EQ(e.Remove("GONE", {"GONE"}).msg, Msg::VarNotExist);
  // The typed name is changed to capitals before it is compared with the list, so "path" finds
  // PATH.
  EXPECT_TRUE(e.Remove("path", {"PATH"}).ok());
  EXPECT_TRUE(k.vars.empty());
}

}  // namespace
}  // namespace ucf

namespace ucf {
namespace {

TEST(ReportPages, FormFeedsEndPagesAndLongLinesComeInPieces) {
  struct Case {
    std::string text;
    std::vector<ReportPage> pages;
  };
  // CR LF and a plain LF both end a line, and so does the end of the text. Even empty text gives
  // one page, without lines. The rest of a form-feed line is dropped, so "next" appears nowhere.
  // 130 characters are split into pieces of 127 and 3.
  const Case cases[] = {
      {"", {{}}},
      {"a\r\nb\r\n", {{"a", "b"}}},
      {"a\n\nb", {{"a", " ", "b"}}},       // an empty line is one blank
      {"a\n\fnext\nb\n", {{"a"}, {"b"}}},  // the form-feed line is not drawn
      {"a\n\f\n", {{"a"}, {}}},            // an empty last page
      {std::string(130, 'x') + "\n", {{std::string(127, 'x'), "xxx"}}},
      {"no end", {{"no end"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportPages(c.text), c.pages) << c.text.substr(0, 20);
}

TEST(ReportPages, PagesEndAtThePrintersLinesAndLongLinesAreMeasured) {
  struct Case {
    std::string text;
    int linesPerPage;
    std::vector<ReportPage> pages;
  };
  // The pieces of a long line count as lines of their own: with one line per page, the 130
  // characters take two pages. A form feed right after a full page does not end a second one, and
  // a limit of 0 turns the counting off.
  const Case cases[] = {
      {"1\n2\n3\n4\n5\n", 2, {{"1", "2"}, {"3", "4"}, {"5"}}},
      {"1\n2\n3\n4\n", 2, {{"1", "2"}, {"3", "4"}}},
      {"1\n2\n\f\n3\n", 2, {{"1", "2"}, {"3"}}},  // a form feed after a full page: no blank page
      {"1\n\f\n2\n3\n4\n", 2, {{"1"}, {"2", "3"}, {"4"}}},  // a form feed starts the count again
      {"1\n\n\n", 2, {{"1", " "}, {" "}}},                  // blank lines count
      {"1\n2\n3\n", 0, {{"1", "2", "3"}}},                  // no limit
      {std::string(130, 'x') + "\n", 1, {{std::string(127, 'x')}, {"xxx"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportPages(c.text, c.linesPerPage), c.pages) << c.text.substr(0, 20);
  }
  // 947 lines of up to 94 columns without a form feed: every line on some page, none cut.
  std::string report;
  // The lengths run from 0 to 94 and start again. The empty ones take part in the count, because
  // they are drawn as a single blank.
  for (int i = 0; i < 947; ++i) report += std::string(static_cast<size_t>(i % 95), 'r') + "\r\n";
  std::vector<ReportPage> pages = ReportPages(report, 60);
  // 947 lines at 60 per page fill 15 pages with 900 lines, and the remaining 47 go on the
  // sixteenth.
  ASSERT_EQ(pages.size(), 16u);
  size_t lines = 0;
  for (const ReportPage& p : pages) lines += p.size();
  EXPECT_EQ(lines, 947u);
  EXPECT_EQ(WidestLine(pages), 94u);
  // The widest line is looked for across all pages, here on the first; 127 is also the longest
  // piece that a split line can give.
  EXPECT_EQ(WidestLine({{"ab", std::string(127, 'x')}, {"c"}}), 127u);
}

}  // namespace
}  // namespace ucf
