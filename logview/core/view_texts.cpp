#include "view_texts.h"

namespace logview {
namespace {

struct Entry {
  std::uint16_t id;
  const char* text;
};

// The program's string table is generated from this table (cmake/gen-string-table.cmake).
constexpr Entry kTexts[] = {
    {36, "Options"},
    {78, "The Primary ID (PID) of the logged-on user"},
    {79, "The Secondary ID (SID) of the logged-on user"},
    {80, "The clearance of the logged-on user"},
    {81, "The configuration ID in effect for the session"},
    {82, "The machine ID of the workstation"},
    {83, "The project ID the activity is charged to"},
    {84, "The code of the activity"},
    {85, "The command name of the activity"},
    {86, "The text describing the system activity"},
    {87, "The date the activity began"},
    {88, "The date the activity ended"},
    {89, "The time the activity began"},
    {90, "The time the activity ended"},
    {91, "The elapsed time for this activity"},
    {116, "Primary Name"},
    {117, "Secondary Name"},
    {118, "User Clearance"},
    {119, "Configuration ID"},
    {120, "Machine ID"},
    {121, "Project ID"},
    {122, "Activity Code"},
    {123, "Activity Command"},
    {124, "Activity Text"},
    {125, "Date In"},
    {126, "Date Out"},
    {127, "Time In"},
    {128, "Time Out"},
    {129, "Elapsed Time"},
    {130, "PIDName"},
    {131, "Secondary Name"},
    {132, "User Clearance"},
    {133, "Configuration ID"},
    {134, "Mach ID"},
    {135, "Project ID"},
    {136, "Act"},
    {137, "Act Cmnd"},
    {138, "Activity Text"},
    {139, "Date In"},
    {140, "Date Out"},
    {141, "Time In"},
    {142, "Time Out"},
    {143, "ElapsTime"},
    {151, "LT ( is Less Than )"},
    {152, "LE ( is Less Than or Equal to )"},
    {153, "EQ ( is Equal To )"},
    {154, "GT ( is Greater Than )"},
    {155, "GE ( is Greater Than or Equal To )"},
    {156, "CS ( Contains the String )"},
    {157, "NE ( is Not Equal To )"},
    {174, "QualField"},
    {179, "Qualify"},
    {300, "Audit"},
    {301, " AUDIT "},
    {302, "Status"},
    {303, "Unable to open the file %s..."},
    {304, "Unable to create index file.  Check disk space availability."},
    {305, "untitled"},
    {306, "Line "},
    {307, " of "},
    {308, "*.CDF"},
    {309, "Comma Delimited Format - *.CDF"},
    {310, "Data Interchange Format - *.DIF"},
    {311, "Report Text Output - *.TXT"},
    {312, "Convert Audit Log to File"},
    {313, "File Save As"},
    {314, "File Selection"},
    {315, "Save as CDF output to file %s complete."},
    {316, "Unable to write the file %s..."},
    {317, "Format DIF output to file %s complete."},
    {318, "Save as file %s complete."},
    {319, "Could not print: "},
    {320, "Record &Qualification..."},
    {321, " - Column Qualifiers"},
    {322, "Maximum qualifiers selected"},
    {323, "Match value is required"},
    {324, "Required format for date fields is mm/dd/yy"},
    {325, "Required format for time fields is hh:mm:ss"},
    {326, "Date/Time field has invalid value"},
    {327, "About Audit Manager"},
    {328, "Audit Manager Version 1.0"},
    {329, "AudBug"},
    {330, "notepad C:\\AudBug.txt"},
    {331, "logview.hlp"},
    {332, "The file %s is not a disk file."},
    {333, "The file %s is 4 GB or larger. The browser views files below 4 GB."},
    {334, "The file %s is the file being viewed or one of its work files. Choose another name."},
    {335, "Unable to read the file %s..."},
    {336, "Audit"},
    {337, "Options"},
    {338, "Zip"},
    {339, "C:\\accountf.cdf"},
    {340, "C:\\accountf.dif"},
    {341, "\\auditidx.$$$"},
    {342, "\\audittmp.$$$"},
    {343, "\\auditsav.$$$"},
    {344, "debug.txt"},
};

}  // namespace

const char* ViewText(std::uint16_t id) {
  for (const Entry& e : kTexts) {
    if (e.id == id) return e.text;
  }
  return "";
}

}  // namespace logview
