/*
 * Maps numeric message ids to the program's fixed English texts. An id goes into one lookup
 * function, which answers two special ids from separate character lists and passes the rest to a
 * search of a constant table. The texts come back raw, so a caller fills in a placeholder such as
 * "%s" itself. Nothing here changes at run time, so lookups share no mutable state and need no
 * set-up or order of calls.
 */
#include "hub_messages.h"

#include "text_tools.h"

namespace hub {
namespace {

using ksvlayout::text::IdText;

// The rows stand in ascending id order with each id once; gaps between ids are normal. Two ids may
// carry the same text, as 4302 and 4306 do. A row holds at most one placeholder, and its kind must
// match what the caller supplies: 4210 takes a string through "%s", 6101 a number through "%d".
// Not every row is prose: some are file names or a command line, such as 5010 and 5001, so
// rewording those changes what is opened or run rather than what is read.
constexpr IdText kTexts[] = {
    {2010, "TransID"},
    {4002, "Changes to directives in edit box will be lost!"},
    {4004, "HUB"},
    {4007, "Parameter to directive missing."},
    {4008, "Cannot check prompt box and enter data."},
    {4014, "(untitled)"},
    {4016, "hub.hlp"},
    {4064, "Name part of Object too long or missing"},
    {4065, "Extension part of Object too long"},
    {4066, "Object name too long"},
    {4067, "Invalid characters in object name"},
    {4077, "Unable to open specified file"},
    {4080, "Unable to insert additional text into edit box"},
    {4081, "Out of Global or Local Memory"},
    {4082, "Error while writing file"},
    {4083, "Central Administration cannot be used by a non-administrator."},
    {4084, "Do you want to replace existing file?  Yes will replace file. No will append to file."},
    {4088, "System is not configured"},
    {4089, "Incorrect Security Product"},
    {4115, "-"},
    {4205, "%s is already running"},
    {4209, "No string found to match for error code of %d."},
    {4210, "Unable to open file %s"},
    {4212, "Package Generated Successfully."},
    {4213, "Package Generation Failure.  Package deleted for security."},
    {4214, "Unable to Get File Label of Package File."},
    {4215, "Unable to Set File Label of Package File."},
    {4216, "Unable to Export Package File."},
    {4217, "Could not label package, please check that proper rules are in effect."},
    {4220, "Verify the following.  The current date and time are %s. Is this correct?"},
    {4221, "Set the correct date and time and request the build again."},
    {4225, "Failure in building package."},
    {4231, "Append ECFG block to PKG block failed."},
    {4232, "Append RULE block to PKG block failed."},
    {4233, "ECFG block not valid."},
    {4234, "RULE block not valid."},
    {4301, "HUB Editor"},
    {4302, "Central Administration"},
    {4306, "Central Administration"},
    {4401, "Invalid month given"},
    {4402, "Invalid day given"},
    {4403, "Invalid hour given"},
    {4404, "Invalid minutes given"},
    {4405, "Invalid seconds given"},
    {4406, "Invalid year given"},
    {5000, "HubBug"},
    {5001, "notepad c:\\HubBug.txt"},
    {5008, "Help is not available for this item..."},
    {5009, "The Security Kernel is not available."},
    {5010, "c:\\hub.$$$"},
    {5011, "About Central Administration"},
    {5012, "Central Administration V1.0"},
    {5013, "%s already exists.\nShould it be overwritten?"},
    {5014, "Package file and Configuration file have the same name."},
    {5015, "Package file and Rules file have the same name."},
    {5016,
     "Expected Package file name with extension of \".PKG\" -- found \"%s\".  Is this correct?"},
    {5017, "Unable to delete old package."},
    {5018, "Configuration file and Rules file have the same name."},
    {5103, "Prompt"},
    {5104, "Now+"},
    {5105, "d"},
    {5106, "h"},
    {5107, "/"},
    {5108, ":"},
    {5109, "Now"},
    {6100, "Extra COMMENT directive in line %d. Ignoring previous one.\n"},
    {6101, "Comment in line %d truncated to 80 characters."},
    {6102, "Extra PACKAGEFILE directive in line %d. Ignoring it."},
    {6103, "Extra CONFIGFILE directive in line %d. Ignoring it."},
    {6104, "Extra RULEFILE directive in line %d. Ignoring it."},
    {6105, "Limit of stations exceeded in line %d, Ignoring Extra."},
    {6106, "Machine ID in line %d is too long.  Ignoring it."},
    {6107, "Machine ID must be %d characters or less.  Reenter."},
    {6108, "Unrecognized directive in line %d.  Ignoring it."},
    {6109, "Invalid directive format in line %d.  Ignoring it."},
    {6110, "No Configuration or Rule File.  Give at least one."},
    {6111, "No Package File."},
    {6113, "Invalid date format in line %d.  Ignoring it."},
    {6114, "Invalid NOW Expression in line %d.  Ignoring it."},
    {6115, "Invalid date/time format in line %d.  Ignoring it."},
    {6116, "Invalid date in line %d.  Ignoring it."},
    {6117, "Invalid time in line %d.  Ignoring it."},
    {6120, "Activation date/time after or equal to Expiration date/time."},
    {6230, "Activate"},
    {6240, "Expire"},
    {6250, "Configfile"},
    {6270, "Rulefile"},
    {6290, "Packagefile"},
    {6310, "Comment"},
    {6320, "MachineID"},
};

}  // namespace

// The characters refused in file names: data of the directive dialogs, not shown to the user
// (kept out of the table above, which also makes the program's string table).
constexpr const char kNameCharacters[] = "\\\" /[]:|<>+=;,&";   // 4113
// Differs from the list above only by leaving out the backslash, the slash and the colon, which a
// directory path needs. "C:\PKG" therefore holds no character of this list, though its colon and
// backslash are both in the other one. The space is in both.
constexpr const char kDirectoryCharacters[] = "\" []|<>+=;,&";  // 4114

// The two character lists are tested first because the table has no rows for them; a search for
// 4113 or 4114 there would find no match. WritePackageBlocks turns the result straight into a
// std::string, which must not be built from a null pointer, so the id it uses has to keep its
// text.
const char* MessageText(std::uint16_t id) {
  if (id == kStrNameCharacters) return kNameCharacters;
  if (id == kStrDirectoryCharacters) return kDirectoryCharacters;
  return ksvlayout::text::FindText(kTexts, id);
}

}  // namespace hub
