// The browser's texts: one table of {string id, text}, from which the program's string table is
// generated, so that the pure core and the resources use the same words.
#pragma once

#include <cstdint>

namespace logview {

// String ids of the browser (the Audit Manager's string table).
enum ViewTextId : std::uint16_t {
  kTxtOptionsTemplate = 36,     // "Options"
  kTxtDifComment = 78,          // 78..91: the DIF comments of the fourteen columns
  kTxtLongName = 116,           // 116..129: the columns' long names
  kTxtHeading = 130,            // 130..143: the columns' short headings
  kTxtOperator = 151,           // 151..157: the comparison operators
  kTxtQualFieldTemplate = 174,  // "QualField"
  kTxtQualifyTemplate = 179,    // "Qualify"
  kTxtClassName = 300,          // "Audit"
  kTxtTitle = 301,              // " AUDIT "
  kTxtStatusClass = 302,        // "Status"
  kTxtUnableToOpen = 303,       // "Unable to open the file %s..."
  kTxtIndexWrite = 304,         // "Unable to create index file.  Check disk space availability."
  kTxtUntitled = 305,
  kTxtLine = 306,       // "Line "
  kTxtOf = 307,         // " of "
  kTxtCdfFilter = 308,  // "*.CDF"
  kTxtTypeCdf = 309,    // "Comma Delimited Format - *.CDF"
  kTxtTypeDif = 310,
  kTxtTypeTxt = 311,
  kTxtConvertCaption = 312,  // "Convert Audit Log to File"
  kTxtSaveAsCaption = 313,   // "File Save As"
  kTxtOpenCaption = 314,     // "File Selection"
  kTxtSaveCdfDone = 315,
  kTxtUnableToWrite = 316,
  kTxtDifDone = 317,
  kTxtTxtDone = 318,
  kTxtCouldNotPrint = 319,     // "Could not print: "
  kTxtQualifyItem = 320,       // "Record &Qualification..."
  kTxtColumnQualifiers = 321,  // " - Column Qualifiers"
  kTxtMaxQualifiers = 322,
  kTxtValueRequired = 323,
  kTxtDateFormat = 324,
  kTxtTimeFormat = 325,
  kTxtBadDateTime = 326,
  kTxtAboutTitle = 327,
  kTxtAboutText = 328,
  kTxtTraceName = 329,    // "AudBug"
  kTxtTraceViewer = 330,  // "notepad C:\\AudBug.txt"
  kTxtHelpFile = 331,     // "logview.hlp"
  kTxtNotADiskFile = 332,
  kTxtTooLarge = 333,
  kTxtSameAsViewed = 334,
  kTxtUnableToRead = 335,
  kTxtWinIniSection = 336,  // "Audit"
  kTxtWinIniKey = 337,      // "Options"
  kTxtWinIniDefault = 338,  // "Zip"
  kTxtCdfDefault = 339,     // "C:\\accountf.cdf"
  kTxtDifDefault = 340,     // "C:\\accountf.dif"
  kTxtIndexName = 341,      // "\\auditidx.$$$"
  kTxtTmpName = 342,        // "\\audittmp.$$$"
  kTxtSavName = 343,        // "\\auditsav.$$$"
  kTxtDebugName = 344,      // "debug.txt"
  kTxtFleetTemplate = 345,  // "FleetQuery"
  kTxtFleetCdf = 346,       // "\\auditflt.cdf": the rows of a fleet query, on the temporary drive
  kTxtFleetNoRows = 347,
};

// The text of a string id ("" when the table has none).
const char* ViewText(std::uint16_t id);

}  // namespace logview
