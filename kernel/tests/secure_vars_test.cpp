// Secure variable sets in the store and who may open, read and write them.
#include <gtest/gtest.h>

#include "secure_vars.h"

using namespace kstore;

// The set holds one value shorter than its declared length and one that fills it, so length has to
// survive as a field of its own: LOGON comes back with 10, not with the 3 bytes it stores.
TEST(SecureVars, SetFileRoundTripAndDamage) {
  VarSet set;
  set["LOGON"] = {"LOGON", 0x22, 0x88, 10, Bytes{'a', 'b', 'c'}};
  set["PATH"] = {"PATH", 0x66, 0x88, 2048, Bytes(2048, 'x')};
  VarSet back;
  ASSERT_EQ(DecodeVars(EncodeVars(set), back), DecodeError::None);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back["LOGON"].value, (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(back["LOGON"].length, 10);
  EXPECT_EQ(back["PATH"].permission, 0x66);

  // 11 bytes against a declared 10: the encoder writes them as given, and it is the decoder that
  // refuses the set.
  set["LOGON"].value.assign(11, 'z');  // longer than declared
  EXPECT_EQ(DecodeVars(EncodeVars(set), back), DecodeError::Damaged);
}

TEST(SecureVars, SetNamesAndVariableNames) {
  struct Case {
    const char* name;
    bool ok;
    std::uint16_t slot;
  } cases[] = {
      {":#U005", true, 5}, {":#U000", true, 0},  {":#U65", false, 0},
      {"#U005", false, 0}, {":#U0a5", false, 0},
  };
  for (const Case& c : cases) {
    // 999 is no case's slot, so a parse that returns true without storing a number fails the
    // comparison below.
    std::uint16_t slot = 999;
    EXPECT_EQ(ParseSetName(c.name, slot), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(slot, c.slot) << c.name;
    }
  }
  EXPECT_EQ(VarFileName(5), "vars005.ksv");
  EXPECT_EQ(CheckVarName("SLOAD"), 0);
  EXPECT_EQ(CheckVarName(""), 3);
  // This name has 16 characters and gets the same status as the empty one; a forbidden character
  // has its own, 20.
  EXPECT_EQ(CheckVarName("SIXTEEN_CHARS_XX"), 3);
  EXPECT_EQ(CheckVarName("A*"), 20);
}

TEST(SecureVars, WhoMayOpenReadAndWrite) {
  KernelState s;
  SlotTable t;
  MakeDemo(s, t, "C:\\KSV");
  ASSERT_EQ(Logon(s, t, "SYSADM", {}), 0);  // slot 1, administrator class
  struct Case {
    const char* what;
    std::uint16_t slot;
    std::uint8_t want;
  } cases[] = {
      {"own set", 1, 0},        {"another's set, as manager", 3, 0},
      {"guest slot 64", 64, 3}, {"not loggable", 65, 3},
      {"unused slot", 10, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(MayOpenSet(s, t, c.slot), c.want) << c.what;
  // The answers follow the latest logon. The manager could open slot 3 as another's set, while
  // ALICE opens 3 but gets 4 for another's.
  ASSERT_EQ(Logon(s, t, "ALICE", {}), 0);
  EXPECT_EQ(MayOpenSet(s, t, 3), 0);
  EXPECT_EQ(MayOpenSet(s, t, 4), 4);

  SecureVar userOnly{"A", kVarUserRead | kVarUserWrite, 0, 1, {}};
  SecureVar managerWrite{"B", kVarUserRead | kVarManagerRead | kVarManagerWrite, 0, 1, {}};
  VarRole user{true, false}, manager{false, true};
  EXPECT_TRUE(MayRead(userOnly, user));
  // Being a manager does not imply the user's rights: each role needs its own permission bit.
  EXPECT_FALSE(MayRead(userOnly, manager));
  EXPECT_TRUE(MayWrite(userOnly, user));
  EXPECT_FALSE(MayWrite(managerWrite, user));
  EXPECT_TRUE(MayWrite(managerWrite, manager));
}

TEST(SecureVars, SearchInNameOrderFromAPosition) {
  VarSet set;
  for (const char* n : {"PATH", "#SYS", "ALIASES", "LOGON"}) set[n] = {n, 0x22, 0, 1, {}};
  std::string seen;
  // The last name found is the next position and is itself excluded, so the loop moves on and ends
  // at null; an empty position starts at the front.
  for (const SecureVar* v = FindVar(set, "*", ""); v; v = FindVar(set, "*", v->name))
    seen += v->name + " ";
  EXPECT_EQ(seen, "#SYS ALIASES LOGON PATH ");
  ASSERT_TRUE(FindVar(set, "lo*", ""));
  // A lower-case pattern finds the upper-case name.
  EXPECT_EQ(FindVar(set, "lo*", "")->name, "LOGON");
  EXPECT_EQ(FindVar(set, "LOGON", "LOGON"), nullptr);
  // A position whose variable was deleted still leads to the next one.
  EXPECT_EQ(FindVar(set, "*", "B")->name, "LOGON");
}

TEST(SecureVars, DumpNeverShowsAValue) {
  VarSet set;
  set["LOGON"] = {"LOGON", 0x22, 0x88, 10, Bytes{'s', 'e', 'c', 'r', 'e', 't'}};
  std::string d = DumpVars(set);
  EXPECT_EQ(d, "var LOGON permission 0x22 attribute 0x88 length 6 of 10 (value masked)\n");
  EXPECT_EQ(d.find("secret"), std::string::npos);
}
