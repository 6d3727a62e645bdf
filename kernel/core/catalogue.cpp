// Kernel status texts and the KsvMessage catalogue.
#include "catalogue.h"

#include <vector>

#include <cstdio>
#include <cstring>

#include "text_tools.h"

namespace kstore {

namespace {

const char* const kStatus[64] = {
    "Function Completed OK",
    "Unknown Function Code",
    "Quandrel Security Product *NOT* Installed",
    "Invalid Parameter(s)",
    "Insufficient Privilege",
    "Attempted Operation Failed",
    "Unrecognized Minor KSV Function",
    "Insufficient Memory Available",
    "Invalid Block Length Passed to Function",
    "Attempted File Creation Failed",
    "Attempted File Deletion Failed",
    "No File Found By That Name",
    "File Data Too Scattered for Block Mapping",
    "Insufficient Disk Space",
    "PCDOS Services Required and It Is Not Up Yet",
    "No Repository Filename Has Been Established",
    "Read Error During Retrieval",
    "No Matching Variable Found in Repository",
    "Variable Fails Integrity Checksum",
    "Write Error During Modification",
    "Attempt to Create a Variable with Wildcards",
    "Caller Passed a Badly-Formed Variable Header ( Length < Min Size )",
    "Variable by that Name or Class Already Exists",
    "LFM terminated improperly",
    "No profile table entry found",
    "Bootloader attempted to load non-existent LFM",
    "Loader could not verify the LFM internal integ. chk",
    "table search finds LFM missing",
    "table search finds duplicate LFM references",
    "Requesting element not in data set",
    "File has no label",
    "User Roster is too large for system",
    "Token device failed to verify programming attempt",
    "No token is inserted into authentication device",
    "BIOS reports error in INT13 (or INT40 for floppy)",
    "BIOS reports error in INT13 (or INT40 for floppy)",
    "Video Screen hasn't been saved yet",
    " DOS reports error in INT 21",
    " Unable to extend buffer further.",
    "Could not verify DAC label integrity",
    "Could not locate a DAC label",
    "Attempted operation on NIL repository",
    "Attempted to terminate LFM which has pending use counts",
    "Writing record into buffer overrun space",
    "Discarding records to make write space",
    "Unable to continue with auditing",
    "The pointer is pointing to invalid memory location (kernel)",
    " kernal dac ccv,mix data missing",
    " Event did not complete within specified time",
    " Event is rejected",
    "product installed is not proper for the function invoked",
    "Out of LDT table space",
    "Alloc specific error - pool entry not found",
    "Attempt to reenter BIOS int 13",
    "Unable to recover rules",
    "Interrupt chain function was not completed",
    "Index full, cannot cache",
    "Database full, cannot store",
    "Profile Manager Cache Control Error.",
    "The specified path is invalid.",
    "Rule buffer size exceeded.",
    "No rule defined for directory rule file",
    "No more SVM handles available.",
    "Function not available.",
};

const char* const kStatusHigh[5] = {
    "Memory integrity error - Unable to lock handle.",
    "Help is not available for this item...",
    "Unable to open file...",
    "Unable to allocate global memory..",
    "The Security Kernel is not available.",
};

using ksvlayout::text::IdText;

// Messages the programs pass to KsvMessage by number.
const IdText kMessages[] = {
    {129, "Help is not available for this item..."},
    {130, "Unable to open file..."},
    {131, "Unable to allocate global memory.."},
    {132, "The Security Kernel is not available."},
    // Audit Manager
    {258, "The file selected is not an accounting file or the active audit log."},
    {260, "Audit information is not available from the Security Kernel."},
    {267, "Add the label, comment and size items to the DIF file?"},
    {268, "Unable to read the selected file."},
    {269, "The audit log has been converted."},
    {270, "Too many nested commands in the audit log; the command is not recorded."},
    {271, "The active audit log may not be converted by this user."},
    // File Tools
    {390, "Unable to read the protection label of %s."},
    {391, "Insufficient privilege to change the mode of %s."},
    {393, "The Security Kernel refused to set export mode on %s."},
    {416, "Unable to read the session information from the Security Kernel."},
    {417, "Unable to read the product information from the Security Kernel."},
    {418, "Incorrect version of Quandrel Security Product."},
    {419, "Unable to read the override state from the Security Kernel."},
    {420, "The Security Kernel refused to change the override mode."},
    {421, "Unable to list the drives of this machine."},
    {422, "Unable to count the entries of the list."},
    {423, "Not enough memory to sort the list; entries are shown unsorted."},
    {424, "Unable to read the kernel size table."},
    {425, "Unable to read the applied rules of the file."},
    {426, "Unable to read a user record from the Security Kernel."},
    // Lock
    {896, "Lock - Registration failure..."},
    {898, "Lock - Create window failure..."},
    {899, "No hot key is selected for removal."},
    {900, "Define two or three lock hot keys."},
    {901, "That key is already in the list of new hot keys."},
};

}  // namespace

const char* StatusText(unsigned status) {
  if (status < 64) return kStatus[status];
  if (status >= 128 && status <= 132) return kStatusHigh[status - 128];
  return nullptr;
}

const char* MessageText(unsigned number) { return ksvlayout::text::FindText(kMessages, number); }

std::string FormatCatalogueMessage(unsigned number, const char* argument, const char* text) {
  const char* given = argument ? argument : text;
  if (number == 4369) {
    const char* t = text ? text : argument;
    return t ? t : "";
  }
  const char* cat = MessageText(number);
  if (!*cat) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "Message %u.", number);
    std::string s = buf;
    if (given && *given) s += std::string("\n") + given;
    return s;
  }
  std::string out;
  const char* p = std::strstr(cat, "%s");
  if (p) {
    out.assign(cat, p);
    out += given ? given : "";
    out += p + 2;
  } else {
    out = cat;
  }
  return out;
}

std::string CaptionForModule(std::uint16_t module) {
  switch (module & 0x0FFF) {
    case 1001:
      return " AUDIT ";
    case 1004:
      return "File Tools";
    case 1005:
      return "Lock 1.0";
    default:
      return "Security Kernel";
  }
}

std::string EscapedText(const std::string& text, std::size_t maxChars, bool markCut) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string all;
  std::vector<std::size_t> ends;  // where each character's unit ends in all
  for (unsigned char c : text) {
    if (c >= 0x20 && c <= 0x7E) {
      all += static_cast<char>(c);
    } else {
      all += "\\x";
      all += kHex[c >> 4];
      all += kHex[c & 15];
    }
    ends.push_back(all.size());
    if (all.size() > maxChars + 4) break;  // enough to know it is cut
  }
  if (all.size() <= maxChars && ends.size() == text.size()) return all;
  const std::size_t room = markCut && maxChars > 3 ? maxChars - 3 : maxChars;
  std::size_t keep = 0;
  for (std::size_t e : ends)
    if (e <= room) keep = e;
  return all.substr(0, keep) + (markCut && maxChars > 3 ? "..." : "");
}

}  // namespace kstore
