// The texts of File Tools, written once: the pure cores format with them and the program's
// string table is generated from this table.
#include "filekit_texts.h"

#include "text_tools.h"

namespace filekit {
namespace {

using ksvlayout::text::IdText;

constexpr IdText kTexts[] = {
    {64, "Current Directory is %s"},
    {65, "Current Printer is %s using %s"},
    {70, "Printing Page # 1 of %s"},
    {71, "Printing Page # %d of %s"},
    {73, "File %s not found."},
    {74, "File: %-40.40s"},
    {75, "Page: %5d"},
    {77, "Proj: %-16.16s"},
    {79, "File %s access denied."},
    {80, " \t\n \t,\t "},
    {89, "User: %-8.8s"},
    {803, "File Tools"},
    {804, "FILEKIT"},
    {807, "%c:\\*.*"},
    {808, "Volume in drive %c is %s"},
    {809, "Volume in drive %c has no label"},
    {810, "Directory of "},
    {811, " %lu File(s)  %s bytes free"},
    {816, "\t"},
    {817, "M"},
    {818, "C"},
    {819, "EXP"},
    {820, "O"},
    {821, "N"},
    {822, "A"},
    {823, "R"},
    {824, "W"},
    {826, "\t\t\t\tLabel Error"},
    {827, "%s\t%s\t%s\t%s\t%s"},
    {828, "%s\t<DIR>\t\t\t\t\t\t%s\t%s\t%s"},
    {829, "%2u:%02u%c"},
    {830, "%02u-%s-%02u"},
    {832, "%s\t\t%s\t%s"},
    {833, "%s\t<DIR>"},
    {835, "<unknown>"},
    {836, "Unaccessible"},
    {837, "not protected"},
    {838, "protected under earlier version"},
    {839, "export mode"},
    {840, "locked to this machine"},
    {841, "locked to this configuration"},
    {842, "locked to this machine & configuration"},
    {843, "protected"},
    {844, "JanFebMarAprMayJunJulAugSepOctNovDec"},
    {856, "Setting Export mode %s"},
    {857, "Setting Import mode %s"},
    {858, "Unprotecting %s"},
    {871, " Hidden "},
    {872, " System "},
    {873, "  ADMIN"},
    {875, "X"},
    {876, "EMB"},
    {877, "G"},
    {878, ",L"},
    {880, "System is not configured"},
    {1024, "SecBug"},
    {1025, "wtx c:\\SecBug.txt"},
    {1031, "About File Tools"},
    {1032, "filekit.hlp"},
    {1041,
     "Cannot set export mode on %s: Cannot find file; check to ensure the path and "
     "filename are correct."},
    {1042,
     "Cannot set import mode on %s: Cannot find file; check to ensure the path and "
     "filename are correct."},
    {1043,
     "Cannot unprotect %s: Cannot find file; check to ensure the path and filename are "
     "correct."},
    {1053, "Operation Cancelled: File Specification not complete"},
    {2031, "File Tools Version 1.0"},
    {2053, "Operation Cancelled: File Specification not complete"},
    {2054, "Display restored. Please check drive status."},
    {2055, "Continue Current Operation ?"},
    {2057, "%d file(s) were modified."},
    {2058, "%s is a public file."},
    {2062, "Cannot set export mode on %s.\nFile is already exported."},
    {2063, "Cannot set import mode on %s.\nFile is not exported."},
    {2064, "Cannot change %s.\nAccess denied by operating system."},
    {2065, "GetFileLabel failed."},
    {2066, "File is not protected."},
    {2067, "File is protected under earlier version."},
    {2068, "File is in export mode; can't unprotect."},
    {2070, "%s: %s"},
    {2071, "No printer is set up; nothing was printed."},
    {2072, "File %s is too large to print."},
    {2073, "Cannot change %s.\nThe directory links back into itself; it is skipped."},
    {2074, "Cannot change %s.\nDirectories are nested too deeply; it is skipped."},
    {2075, "Cannot change %s.\nThe directory is a link to another directory; it is skipped."},
};

}  // namespace

const char* Text(std::uint16_t id) { return ksvlayout::text::FindText(kTexts, id); }

}  // namespace filekit
