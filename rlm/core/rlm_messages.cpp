#include "rlm_messages.h"

namespace rlm {
namespace {

// One row of the table. The text points to a string literal, so it lives as long as the program
// and a caller must not free it.
struct Entry {
  std::uint16_t id;
  const char* text;
};

// Rows stand in ascending order for the reader only, as the look-up doesn't depend on it. Each
// text holds at most one placeholder, "%s" or "%lu", which matters because RenderReport replaces a
// single one and would leave a second in the output. Blanks at the ends, as in 5070, belong to the
// text. Some rows repeat literals kept elsewhere, such as 4022 and kTextAllOwners, or 4030 to 4038
// and RightsTokens::Default, so a change here must be made there too.
constexpr Entry kTexts[] = {
    {4, "Insufficient Privilege"},
    {11, "No File Found By That Name"},
    {30, "File has no label"},
    {39, "Could not verify DAC label integrity"},
    {40, "Could not locate a DAC label"},
    {54, "Unable to recover rules"},
    {60, "Rule buffer size exceeded."},
    {4022, "ALLOWNRS"},
    {4023, "#USER"},
    {4024, ".sdl"},
    {4030, "GRX"},
    {4031, "GX"},
    {4032, "GA"},
    {4033, "GRW"},
    {4034, "GR"},
    {4035, "GN"},
    {4036, "GRWX"},
    {4037, "M"},
    {4038, "C"},
    {4081, "Out of Global or Local Memory"},
    {4091, "Error during retrieval of rules from their binary source"},
    {4092, "Error during storage of rules to their binary source"},
    {4093, "Rule Set is too large"},
    {4097, "UUID of %lu cannot be matched with a PID in the roster."},
    {4098, "Unsuccessful Get Active Rules for UUID %lu."},
    {4099, "Unsuccessful Get Directory Rules for dir %s."},
    {4201, "Unsuccessful Set Applied Rules for object %s."},
    {4211, "Please Note:  Group rules are not effective until the next login."},
    {5003, "c:\\fr.$$$"},
    {5004, "Unable to open temporary work file."},
    {5010, "Owner list not valid input for user rules request."},
    {5011, "[%s] is an Invalid Target."},
    {5012, "Missing quote: [%s]."},
    {5013, "User"},
    {5014, "Privileged"},
    {5019, "User name is too long: [%s]."},
    {5020, "Non ASCII characters: [%s]."},
    {5021, "Invalid characters: [%s]."},
    {5022, "A third set of parenthesis invalid: [%s]."},
    {5023, "Multiple activity indicators invalid: [%s]."},
    {5024, "An invalid parameter after file name and rights: [%s]."},
    {5025, "Invalid file specification: [%s]."},
    {5026, "Wrong type or invalid number of parameters: [%s]."},
    {5027, "Invalid rights specification: [%s]."},
    {5028, "User rule Batch has been aborted."},
    {5029, "Rule set batch aborted for user %s."},
    {5030, "Nesting of .SDL files not allowed."},
    {5031, "Rule set batch aborted at user %s.  Rule set too big."},
    {5032, "Kernel aborted rule set batch at user %s."},
    {5033, "Only one ALLOWNRS expansion allowed."},
    {5034, "ALLOWNRS not expanded for user objects of rules."},
    {5035, "File open error on .SDL file provided."},
    {5038, "ADMIN"},
    {5039, "%s may not be the owner of a rule."},
    {5040, "%s is not a protected file. Continue display?"},
    {5041, "File Permissions for "},
    {5042, "Priv : User"},
    {5043, " has no File Permissions."},
    {5047, "Object file name required for clearall operation."},
    {5048, "Set existing file rules batch aborted on user list %s."},
    {5049, "Set existing file rules batch aborted on rule %s.  Rule set too big."},
    {5050, "File %s not found..."},
    {5051, "Object file name not allowed for Directory Permits."},
    {5060, "%s has no File Permissions."},
    {5065, "Expected input rules commands not found."},
    {5067, "No matching rule found for user %s."},
    {5070, " has no "},
    {5071, " File Permissions."},
    {5072, "Rule set batch aborted. Object name %s too long."},
    {5078, "Set existing file rules batch aborted.  User not admin class."},
    {5083, "OWNER"},
    {5086, "Rule set batch aborted. Object name [%s] invalid."},
    {5095, "........"},
    {5104, "Set existing file rules batch aborted."},
    {5105, "Set new file rules batch aborted.  User not admin class."},
    {5111, "Priv"},
    {5112, "User"},
    {5114, "Owner / User list exceeds maximum."},
    {5115, "File specification exceeds maximum length."},
    {5116, "Rights specification exceeds maximum length."},
    {5120, "Owner list is extraneous information: [%s]."},
    {5121, "_^$~!#%&-{}()@'`?*."},
    {5122, "Operation not allowed by Guest user."},
    {5123, "Groups ( including ALL ) may not own user rules."},
    {5124, "A non loggable user may not be the owner of a rule."},
    {5127, "SDL name list truncated.  List exceeded maximum length allowed."},
    {5128, "c:\\DacResp.$$$"},
    {5129, "c:\\DacHold.$$$"},
    {5130, "Unable to open response file."},
    {5131, "All %s user file permissions have been removed."},
    {5132, "All %s privileged file permissions have been removed."},
    {5133, "Rule set batch aborted."},
    {5134,
     "WARNING: You have written a rule with *.*.\nThis rule will affect all available drives "
     "and directories!\nDo you want to continue? "},
};

}  // namespace

// Numbers without a Msg enumerator, such as 11 or 60, are found as well, since the look-up goes by
// the table and not by the enum.
const char* MessageText(std::uint16_t id) {
  // A linear scan that stops at the first match, so a second row with the same number would never
  // be reached.
  for (const Entry& e : kTexts)
    if (e.id == id) return e.text;
  // RenderReport tests for this null and writes a fallback sentence. WriteLabelText assigns the
  // result for 5095 straight to a std::string, so that row has to stay in the table.
  return nullptr;
}

}  // namespace rlm
