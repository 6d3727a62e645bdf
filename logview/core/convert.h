// Conversion of the kernel's audit log into an accounting file: one row per activity (a logon
// session, a program run, a lock period, an idle period, a file kept open, a directory change,
// a violation ...), written comma-delimited (CDF) or in the Data Interchange Format (DIF).
#pragma once

#include <cstdint>
#include <string>

#include "audit_kernel.h"
#include "convert_files.h"

namespace logview {

// Name of an audit record type, which doubles as the activity command of its rows ("" for the
// types without a name).
const char* AuditTypeName(unsigned type);

enum class OutputMode { kNone = 0, kCommaDelimited = 1, kDif = 2 };

// The output chosen by a command line: switches begin with '-', '/' or '?'; a second character
// C or D picks the mode and the rest of the switch names the file ("C:\Accountf.Cdf" or
// "C:\Accountf.Dif" when empty). Switches are examined from the last argument back to the
// second, so the leftmost one decides; the first argument is ignored.
struct OutputChoice {
  OutputMode mode = OutputMode::kNone;
  std::string name;
};
OutputChoice ChooseOutput(int argc, const char* const* argv);

// Runs one conversion. Every failure has been shown through kernel.Message when this returns.
// Gives 1 on success, 0 on failure.
int ConvertAuditLog(int argc, const char* const* argv, AuditKernel& kernel, ConvertFiles& files);

// A conversion as a program starts it: KsvQuery code 8 first, so that the kernel has the whole
// log on disk (its status does not stop the run: the conversion's own checks report a kernel
// that does not answer), then ConvertAuditLog.
int RunConversion(int argc, const char* const* argv, AuditKernel& kernel, ConvertFiles& files);

}  // namespace logview
