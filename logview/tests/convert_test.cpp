// The audit log conversion, run on small logs built in the test and read back strictly.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "convert.h"
#include "data_file.h"
#include "log_builder.h"
#include "native_kernel.h"
#include "string_pool.h"
#include "text_tools.h"

using namespace logview;
using namespace logview::testing;

namespace {

// Builds audit logs from short record texts, runs the conversion on them with a test kernel, and
// compares the outcome with what is written out here. Most tests fill a Conv, set up its kernel or
// files, call Convert and then look at the result code, the messages, the parsed rows and the
// queries the kernel recorded. Setup has to come before Convert, which runs the whole conversion
// in one call. Most runs keep their files in memory; the last two tests use real files, because
// links, devices and directories exist only there. A result of 1 means an output was written and 0
// that none was.
const char* const kLog = "C:\\AUDIT.LOG";
const char* const kOut = "C:\\OUT.CDF";

// State of one run. The kernel names kLog as its log unless a test calls SetLogNames. rows is
// filled by Convert alone, and only after a successful run that wrote to kOut; for another output
// name it stays empty and the test reads the file itself.
struct Conv {
  int result = 0;
  NativeAuditKernel kernel{kLog};
  MemoryFiles files;
  std::vector<Row> rows;
  std::string error;

  // Flattens the messages shown so that a whole run compares as one list. A message that has only
  // a number becomes "#" and that number, so number 270 without text reads "#270".
  std::vector<std::string> Messages() const {
    std::vector<std::string> v;
    for (const auto& m : kernel.shown)
      v.push_back(m.text.empty() ? "#" + std::to_string(m.number) : m.text);
    return v;
  }
};

// Stores the log under kLog and passes one switch. argv[0] is an empty string because the choice
// of output ignores the first argument, so a switch placed there would convert nothing.
void Convert(Conv& run, const std::vector<std::string>& records,
             const std::string& sw = std::string("/C") + kOut) {
  run.files.files[kLog] = BuildLog(records);
  const char* argv[] = {"", sw.c_str()};
  run.result = ConvertAuditLog(2, argv, run.kernel, run.files);
  auto it = run.files.files.find(kOut);
  // The result is tested before the file is parsed, since a failed run may leave something at kOut
  // that is no CDF: one test puts the text "earlier rows" there and expects it to survive. A parse
  // error is reported without ending the test, so the caller's own checks still run.
  if (run.result && it != run.files.files.end() && !ReadCdf(it->second, run.rows, run.error))
    ADD_FAILURE() << "CDF: " << run.error;
}

// The activity part of a row: code, command, text, Date In, Time In, Date Out, Time Out, Elapsed.
std::string Activity(const Row& r) {
  // The two dates are columns 9 and 10 and the two times 11 and 12, so each date is paired with
  // the time two columns on. The text column may hold bars itself: "no rights|VIOLATION" is one
  // field, and the joined string can be compared but not split again.
  return r[6] + "|" + r[7] + "|" + r[8] + "|" + r[9] + " " + r[11] + "|" + r[10] + " " + r[12] +
         "|" + r[13];
}

// A log has to begin with this record. With kLogon in its place the conversion stops with "Invalid
// Audit log file", as the failure table checks.
const std::string kFirst = "AUDITFCR 08:00:00";
// The lines after the time are the user fields. JOE, Joe Smith, CID1 and MID1 come back in columns
// 0, 1, 3 and 4 of the rows; "secret" is expected in none of them, and column 2 stays empty.
const std::string kLogon = "LOGON 10:00:00 | JOE | Joe Smith | secret | CID1 | MID1";

// One log and the rows it must give. The name serves as the trace printed when a check fails.
struct Case {
  const char* name;
  // Each text is a type, by name or number, then a time and lines parted by bars. "d3" before the
  // time moves the record three days past day 0, 03/01/24, giving 03/04/24; "@d0 11:55:00" is a
  // line that carries a date and time. "!f" and "!a" set flags: FAILCMD ends a program with code
  // 6, FAILCMD!f with code 7.
  std::vector<std::string> records;  // after the first AUDITFCR record
  // Rows stand in the order written, which is not always the order of events: a session row comes
  // out only when the session ends. With a logon at 10:00 and idle records at 12:00 and 12:30, the
  // first idle gives a session of 02:00:00 and a logoff at the time in its line, the second an
  // idle row of 00:30:00. Elapsed time runs past a day: 23:00 on day 0 to 01:00 on day 3 is 1 + 48
  // + 1 = 50 hours. Exactly 100 hours is still printed as 100:00:00; one second more gives
  // asterisks.
  std::vector<std::string> rows;     // Activity() of each row written
};

// The entries copy kLogon while the program starts up, so the table has to stay below it in this
// file; above it, they would copy a string not yet constructed. In the file cases a close pairs
// with an open of the same handle. Opens of A.TXT at 10:01 and 10:02 under handle 5, with closes
// at 10:03, 10:04 and 10:05, give a single row from 10:01 to 10:04: the first close only undoes
// the second open, and the third finds nothing.
const Case kCases[] = {
    {"logon then logoff",
     {kLogon, "LOGOFF 11:30:00 | normal"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "16|SESSION||03/01/24 10:00:00|03/01/24 11:30:00|01:30:00",
      "1|LOGOFF|LOGOFFnormal:|03/01/24 11:30:00|03/01/24 11:30:00|00:00:00"}},
    {"session left open writes no session row",
     {kLogon, "DELFILE 10:10:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "17|DELFILE|DELFILE|03/01/24 10:10:00|03/01/24 10:10:00|00:00:00"}},
    {"records before the first logon are skipped",
     {"DELFILE 09:00:00", "6 09:10:00 | C:\\X.EXE", kLogon},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00"}},
    {"two idle records after a logon",
     {kLogon, "IDLE 12:00:00 | @d0 11:55:00", "IDLE 12:30:00 | @d0 12:25:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "16|SESSION||03/01/24 10:00:00|03/01/24 12:00:00|02:00:00",
      "1|LOGOFF|LOGOFF|03/01/24 11:55:00|03/01/24 11:55:00|00:00:00",
      "2|IDLE||03/01/24 12:00:00|03/01/24 12:30:00|00:30:00"}},
    {"program run and its end",
     {kLogon, "6 10:05:00 | C:\\DOS\\EDIT.COM | FOO.TXT ", "FAILCMD 10:15:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "6|EDIT|C:\\DOS\\EDIT.COM FOO.TXT|03/01/24 10:05:00|03/01/24 10:15:00|00:10:00"}},
    {"program run that failed",
     {kLogon, "6 10:05:00 | C:\\DOS\\EDIT.COM", "FAILCMD!f 10:06:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "7|FAILCMD|C:\\DOS\\EDIT.COM|03/01/24 10:05:00|03/01/24 10:06:00|00:01:00"}},
    {"end without a pending command is dropped",
     {kLogon, "FAILCMD 10:06:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00"}},
    {"command shell with /c gives the inner command",
     {kLogon, "6 10:05:00 | C:\\COMMAND.COM | /c dir *.*", "FAILCMD 10:06:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "6|DIR|C:\\COMMAND.COM /c dir *.*|03/01/24 10:05:00|03/01/24 10:06:00|00:01:00"}},
    {"command shell without /c has no command",
     {kLogon, "6 10:05:00 | C:\\COMMAND.COM", "FAILCMD 10:06:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "6||C:\\COMMAND.COM|03/01/24 10:05:00|03/01/24 10:06:00|00:01:00"}},
    {"command shell running a shell is not written",
     {kLogon, "6 10:05:00 | C:\\COMMAND.COM | /C command", "FAILCMD 10:06:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00"}},
    {"long program name is cut to eight characters",
     {kLogon, "6 10:05:00 | c:\\apps\\verylongname.exe", "FAILCMD 10:06:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "6|YLONGNAM|c:\\apps\\verylongname.exe|03/01/24 10:05:00|03/01/24 10:06:00|00:01:00"}},
    {"program started from a program",
     {kLogon, "6 10:00:00 | C:\\WIN\\SHELL.EXE", "6 10:10:00 | C:\\DOS\\EDIT.COM",
      "FAILCMD 10:20:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "6|SHELL|C:\\WIN\\SHELL.EXE|03/01/24 10:00:00|03/01/24 10:10:00|00:10:00",
      "6|EDIT|C:\\DOS\\EDIT.COM|03/01/24 10:10:00|03/01/24 10:10:00|00:00:00",
      "6|SHELL|C:\\WIN\\SHELL.EXE|03/01/24 10:00:00|03/01/24 10:20:00|00:20:00"}},
    {"file opened twice needs two closes",
     {kLogon, "FILEOPEN 10:01:00 | C:\\DATA\\A.TXT | 5 | 2",
      "FILEOPEN 10:02:00 | C:\\DATA\\A.TXT | 5 | 2", "SESSION 10:03:00 | 5", "SESSION 10:04:00 | 5",
      "SESSION 10:05:00 | 5"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|C:\\DATA\\A.TXT|03/01/24 10:01:00|03/01/24 10:04:00|00:03:00"}},
    {"a handle used again for another file after its close",
     {kLogon, "FILEOPEN 10:01:00 | A.TXT | 5", "SESSION 10:02:00 | 5",
      "FILEOPEN 10:03:00 | B.TXT | 5", "SESSION 10:04:00 | 5"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|\\A.TXT|03/01/24 10:01:00|03/01/24 10:02:00|00:01:00",
      "15|FILEOPEN|\\B.TXT|03/01/24 10:03:00|03/01/24 10:04:00|00:01:00"}},
    {"a close that ends one file of a handle scans again from the first",
     {kLogon, "FILEOPEN 10:01:00 | A.TXT | 5", "FILEOPEN 10:02:00 | A.TXT | 5",
      "FILEOPEN 10:03:00 | B.TXT | 5", "SESSION 10:04:00 | 5"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|\\B.TXT|03/01/24 10:03:00|03/01/24 10:04:00|00:01:00",
      "15|FILEOPEN|\\A.TXT|03/01/24 10:01:00|03/01/24 10:04:00|00:03:00"}},
    {"a close finds the files of its handle among others",
     {kLogon, "FILEOPEN 10:01:00 | A.TXT | 1", "FILEOPEN 10:02:00 | B.TXT | 2",
      "FILEOPEN 10:03:00 | C.TXT | 1", "FILEOPEN 10:04:00 | D.TXT | 3", "SESSION 10:05:00 | 1",
      "SESSION 10:06:00 | 2", "SESSION 10:07:00 | 4", "SESSION 10:08:00 | 3"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|\\A.TXT|03/01/24 10:01:00|03/01/24 10:05:00|00:04:00",
      "15|FILEOPEN|\\C.TXT|03/01/24 10:03:00|03/01/24 10:05:00|00:02:00",
      "15|FILEOPEN|\\B.TXT|03/01/24 10:02:00|03/01/24 10:06:00|00:04:00",
      "15|FILEOPEN|\\D.TXT|03/01/24 10:04:00|03/01/24 10:08:00|00:04:00"}},
    {"handles match by their first sixteen characters",
     {kLogon, "FILEOPEN 10:01:00 | A.TXT | 1234567890123456X",
      "SESSION 10:02:00 | 1234567890123456Y", "FILEOPEN 10:03:00 | B.TXT | 12345",
      "SESSION 10:04:00 | 1234"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|\\A.TXT|03/01/24 10:01:00|03/01/24 10:02:00|00:01:00"}},
    {"the same name after a change of directory is in the new directory",
     {kLogon, "FILEOPEN 10:01:00 | A.TXT | 5", "SESSION 10:02:00 | 5", "CHDIR 10:03:00 | \\dos",
      "FILEOPEN 10:04:00 | A.TXT | 5", "SESSION 10:05:00 | 5", "CHDRIVE 10:06:00 | d",
      "FILEOPEN 10:07:00 | A.TXT | 5", "SESSION 10:08:00 | 5"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|\\A.TXT|03/01/24 10:01:00|03/01/24 10:02:00|00:01:00",
      "14|CHDIR|C:\\DOS|03/01/24 10:03:00|03/01/24 10:03:00|00:00:00",
      "15|FILEOPEN|C:\\DOS\\A.TXT|03/01/24 10:04:00|03/01/24 10:05:00|00:01:00",
      "13|CHDRIVE|D:\\|03/01/24 10:06:00|03/01/24 10:06:00|00:00:00",
      "15|FILEOPEN|D:\\A.TXT|03/01/24 10:07:00|03/01/24 10:08:00|00:01:00"}},
    {"a path too long to be kept among the recent paths",
     {kLogon, "FILEOPEN 10:01:00 | " + std::string(140, 'L') + " | 5",
      "FILEOPEN 10:02:00 | " + std::string(140, 'L') + " | 5", "SESSION 10:03:00 | 5",
      "SESSION 10:04:00 | 5"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|\\" + std::string(140, 'L') + "|03/01/24 10:01:00|03/01/24 10:04:00|00:03:00"}},
    {"close must match the alternate flag",
     {kLogon, "FILEOPEN!a 10:01:00 | \\A.TXT | 5", "SESSION 10:02:00 | 5",
      "SESSION!a 10:03:00 | 5"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|C:\\A.TXT|03/01/24 10:01:00|03/01/24 10:03:00|00:02:00"}},
    {"files of a program close with it",
     {kLogon, "6 10:00:00 | C:\\DOS\\EDIT.COM", "FILEOPEN 10:01:00 | C:\\A.TXT | 7",
      "FAILCMD 10:05:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|C:\\A.TXT|03/01/24 10:01:00|03/01/24 10:05:00|00:04:00",
      "6|EDIT|C:\\DOS\\EDIT.COM|03/01/24 10:00:00|03/01/24 10:05:00|00:05:00"}},
    {"logoff closes pending commands first",
     {kLogon, "6 10:00:00 | C:\\DOS\\EDIT.COM", "FILEOPEN 10:01:00 | C:\\A.TXT | 7",
      "LOGOFF 11:00:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "15|FILEOPEN|C:\\A.TXT|03/01/24 10:01:00|03/01/24 10:01:00|00:00:00",
      "6|EDIT|C:\\DOS\\EDIT.COM|03/01/24 10:00:00|03/01/24 10:01:00|00:01:00",
      "16|SESSION||03/01/24 10:00:00|03/01/24 11:00:00|01:00:00",
      "1|LOGOFF|LOGOFF|03/01/24 11:00:00|03/01/24 11:00:00|00:00:00"}},
    {"directories and drives",
     {kLogon, "CHDIR 10:01:00 | \\dos", "CHDIR 10:02:00 | ..", "CHDIR!f 10:02:30 | \\nowhere",
      "CHDRIVE 10:03:00 | d", "CHDIR 10:04:00 | work/sub/./x/..", "FILEOPEN 10:05:00 | a.txt | 3",
      "SESSION 10:06:00 | 3", "CHDIR 10:07:00 | C:TMP", "FILEOPEN!f 10:08:00 | b.txt",
      "CHDRIVE 10:09:00 | C"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "14|CHDIR|C:\\DOS|03/01/24 10:01:00|03/01/24 10:01:00|00:00:00",
      "14|CHDIR|C:\\|03/01/24 10:02:00|03/01/24 10:02:00|00:00:00",
      "13|CHDRIVE|D:\\|03/01/24 10:03:00|03/01/24 10:03:00|00:00:00",
      "14|CHDIR|D:\\WORK\\SUB|03/01/24 10:04:00|03/01/24 10:04:00|00:00:00",
      "15|FILEOPEN|D:\\WORK\\SUB\\a.txt|03/01/24 10:05:00|03/01/24 10:06:00|00:01:00",
      "14|CHDIR|C:\\TMP|03/01/24 10:07:00|03/01/24 10:07:00|00:00:00",
      "9|OPENFAIL|D:\\WORK\\SUB\\b.txt|03/01/24 10:08:00|03/01/24 10:08:00|00:00:00",
      "13|CHDRIVE|C:\\TMP|03/01/24 10:09:00|03/01/24 10:09:00|00:00:00"}},
    {"lock period",
     {kLogon, "DELFILE 10:20:00", "LOCKED 10:30:00", "OPENFAIL 10:45:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "17|DELFILE|DELFILE|03/01/24 10:20:00|03/01/24 10:20:00|00:00:00",
      "8|LOCKED|LOCKED|03/01/24 10:20:00|03/01/24 10:45:00|00:25:00"}},
    {"violations, reconfiguration and activities",
     {kLogon, "ACCVIOL 10:01:00 | no rights", "FILEVIOL 10:02:00 | write | \\secret.dat",
      "RECONFIG 10:03:00 | @d1 08:30:00 | a | b", "25 10:04:00 | PRINTJOBXYZ | printed the report",
      "FLOCKED 10:05:00 | x | y"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "11|ACCVIOL|no rights|VIOLATION|03/01/24 10:01:00|03/01/24 10:01:00|00:00:00",
      "12|FILEVIOL|C:\\secret.dat|write|VIOLATION|03/01/24 10:02:00|03/01/24 10:02:00|00:00:00",
      "40|RECONFIG|Reconfigured by HUB|03/02/24|08:30:00|a|b||03/01/24 10:03:00|03/01/24 "
      "10:03:00|00:00:00",
      "25|PRINTJOB|printed the report|03/01/24 10:04:00|03/01/24 10:04:00|00:00:00",
      "10|FLOCKED|FLOCKEDx:y:|03/01/24 10:05:00|03/01/24 10:05:00|00:00:00"}},
    {"non-printable rows are not written",
     {kLogon, "ACCVIOL 10:01:00 | bad\r", "ACCVIOL 10:02:00 | caf\xe9"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00"}},
    {"ignored record types",
     {kLogon, "45 10:01:00", "DELFILE 10:02:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "17|DELFILE|DELFILE|03/01/24 10:02:00|03/01/24 10:02:00|00:00:00"}},
    {"elapsed three days apart",
     {"LOGON d0 23:00:00 | A", "LOGOFF d3 01:00:00"},
     {"0|LOGON|LOGON|03/01/24 23:00:00|03/01/24 23:00:00|00:00:00",
      "16|SESSION||03/01/24 23:00:00|03/04/24 01:00:00|50:00:00",
      "1|LOGOFF|LOGOFF|03/04/24 01:00:00|03/04/24 01:00:00|00:00:00"}},
    {"elapsed five days apart",
     {"LOGON d0 23:00:00 | A", "LOGOFF d5 01:00:00"},
     {"0|LOGON|LOGON|03/01/24 23:00:00|03/01/24 23:00:00|00:00:00",
      "16|SESSION||03/01/24 23:00:00|03/06/24 01:00:00|**:**:**",
      "1|LOGOFF|LOGOFF|03/06/24 01:00:00|03/06/24 01:00:00|00:00:00"}},
    {"elapsed of exactly 100 hours",
     {"LOGON d0 01:00:00 | A", "LOGOFF d4 05:00:00"},
     {"0|LOGON|LOGON|03/01/24 01:00:00|03/01/24 01:00:00|00:00:00",
      "16|SESSION||03/01/24 01:00:00|03/05/24 05:00:00|100:00:00",
      "1|LOGOFF|LOGOFF|03/05/24 05:00:00|03/05/24 05:00:00|00:00:00"}},
    {"elapsed above 100 hours",
     {"LOGON d0 01:00:00 | A", "LOGOFF d4 05:00:01"},
     {"0|LOGON|LOGON|03/01/24 01:00:00|03/01/24 01:00:00|00:00:00",
      "16|SESSION||03/01/24 01:00:00|03/05/24 01:00:00|**:**:**",
      "1|LOGOFF|LOGOFF|03/05/24 05:00:01|03/05/24 05:00:01|00:00:00"}},
    {"out before in on one day",
     {kLogon, "IDLE 10:30:00 | @d0 09:00:00"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "16|SESSION||03/01/24 10:00:00|03/01/24 10:30:00|00:30:00",
      "1|LOGOFF|LOGOFF|03/01/24 09:00:00|03/01/24 09:00:00|00:00:00"}},
    {"after an idle the shell's reload is dropped until a shell row is written",
     {kLogon, "IDLE 11:00:00 | @d0 10:50:00", "IDLE 11:30:00 | @d0 11:25:00",
      "FILEOPEN 11:31:00 | AUX | 1", "6 11:32:00 | C:\\COMMAND.COM | /c command",
      "FILEOPEN 11:32:30 | PRN | 2", "6 11:33:00 | C:\\DOS\\EDIT.COM",
      "FILEOPEN 11:34:00 | PRN | 2", "SESSION 11:35:00 | 2"},
     {"0|LOGON|LOGON|03/01/24 10:00:00|03/01/24 10:00:00|00:00:00",
      "16|SESSION||03/01/24 10:00:00|03/01/24 11:00:00|01:00:00",
      "1|LOGOFF|LOGOFF|03/01/24 10:50:00|03/01/24 10:50:00|00:00:00",
      "2|IDLE||03/01/24 11:00:00|03/01/24 11:30:00|00:30:00",
      "6|EDIT|C:\\DOS\\EDIT.COM|03/01/24 11:33:00|03/01/24 11:33:00|00:00:00",
      "15|FILEOPEN|\\PRN|03/01/24 11:34:00|03/01/24 11:35:00|00:01:00"}},
};

// Runs each entry of the table in a fresh Conv, so no pending command, open file or current
// directory carries over from one case to the next.
TEST(ConvertAuditLog, ActivityRows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Conv run;
    std::vector<std::string> records{kFirst};
    records.insert(records.end(), c.records.begin(), c.records.end());
    Convert(run, records);
    // Even a log that yields a single logon row counts as converted. A failed run ends the whole
    // test here, while a difference in rows below is reported and the next case still runs.
    ASSERT_EQ(run.result, 1) << ::testing::PrintToString(run.Messages());
    std::vector<std::string> got;
    for (const Row& r : run.rows) got.push_back(Activity(r));
    // The complete lists are compared, so a row that is missing, extra or out of order fails as
    // well as a wrong field. That is how the cases for dropped records work: they expect the logon
    // row and nothing after it.
    EXPECT_EQ(got, c.rows);
  }
}

// Paths and handles of open files live in the string pool: once it is full, a new path reads
// back as empty, and so does its file row's text.
TEST(ConvertAuditLog, FileRowsWhenThePoolIsFull) {
  // The files are opened inside a running program, so the one FAILCMD at the end closes them all.
  // Closing by handle would not do here, because a handle may itself find no room in the pool.
  std::vector<std::string> records{kFirst, kLogon, "6 10:00:00 | C:\\DOS\\EDIT.COM"};
  // A second pool, filled with the same strings in the same order as the conversion fills its own,
  // predicts which paths still fit. The prediction holds only while the converter stores the path
  // first and the handle second for each file; a change to that order there needs the same change
  // here.
  StringPool pool;
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%03d", i);
    // Each name is 4 + 96 = 100 characters and differs in its number, so that no path is already
    // in the pool. With the backslash the path has 101 characters, under the 160 to which the
    // expected text is cut.
    std::string file = name + std::string(96, 'x'), handle = std::string("h") + name;
    records.push_back("FILEOPEN 10:01:00 | " + file + " | " + handle);
    // No directory change has been logged yet, so the current directory is unknown and a bare name
    // gets a backslash without a drive, as in the activity cases.
    std::string path = "\\" + file;
    int stored = pool.Intern(path);
    pool.Intern(handle);
    expected.push_back(stored == StringPool::kNone ? "" : path.substr(0, 160));
  }
  records.push_back("FAILCMD 10:05:00");
  Conv run;
  Convert(run, records);
  ASSERT_EQ(run.result, 1) << ::testing::PrintToString(run.Messages());
  // One logon row, 200 file rows and the program's row. A file whose path found no room still gets
  // its row, with an empty text, so the count does not depend on the pool's size.
  ASSERT_EQ(run.rows.size(), 202u);
  std::vector<std::string> texts;
  for (std::size_t i = 1; i <= 200; ++i) texts.push_back(run.rows[i][8]);
  EXPECT_EQ(texts, expected);
  // Without this check a larger pool would let the test pass while no path was ever refused. If it
  // fails, more or longer names are needed above.
  EXPECT_EQ(expected.back(), "");       // the pool did fill up
  EXPECT_EQ(run.rows[201][7], "EDIT");  // the command's own row after its files
}

// A full table of 256 open files under as many handles: the files past it are not kept, and
// closes in any order find each kept file by its handle.
TEST(ConvertAuditLog, FullOpenFileTableClosedByHandle) {
  // No program is started, so each file stays open until a close names its handle, and the order
  // of the closes alone sets the order of the rows.
  std::vector<std::string> records{kFirst, kLogon};
  for (int i = 0; i < 300; ++i)
    records.push_back("FILEOPEN 10:01:00 | F" + std::to_string(i) + " | h" + std::to_string(i));
  std::vector<std::string> expected;
  for (int i = 299; i >= 0; --i) {
    // 7 and 300 share no factor, so i * 7 modulo 300 takes every value from 0 to 299 once. It
    // starts with 293, 286, 279, 272, 265 and 258, handles whose files were not kept, and 251 is
    // the first that yields a row.
    int h = (i * 7) % 300;  // every handle once, in a scrambled order
    records.push_back("SESSION 10:02:00 | h" + std::to_string(h));
    // The table takes files 0 to 255 in the order they were opened. Closes for 256 to 299 must
    // pass without a row and without disturbing the others, which leaves 256 rows after the logon.
    if (h < 256) expected.push_back("\\F" + std::to_string(h));
  }
  Conv run;
  Convert(run, records);
  ASSERT_EQ(run.result, 1) << ::testing::PrintToString(run.Messages());
  std::vector<std::string> texts;
  for (std::size_t i = 1; i < run.rows.size(); ++i) texts.push_back(run.rows[i][8]);
  EXPECT_EQ(texts, expected);
}

TEST(ConvertAuditLog, UserFieldsAndProject) {
  Conv run;
  // JOE's first idle record ends his session with a session and a logoff row. The second gives the
  // first IDLE row, and ANN's logon closes the idle time still running, which gives the second one
  // just before her own row. The failed logon ends her session before its own row is written.
  Convert(run, {kFirst, "5 09:00:00 | EARLY", kLogon, "5 10:01:00 | PROJ-7", "DELFILE 10:02:00",
                "IDLE 10:30:00 | @d0 10:20:00", "IDLE 10:40:00 | @d0 10:35:00",
                "LOGON 10:41:00 | ANN | Ann | | C2 | M2", "FLOGON 10:50:00 | bad"});
  ASSERT_EQ(run.result, 1);
  // Picks the five user columns, the project in column 5 and the command name. Times are left out,
  // since the activity cases cover them.
  auto who = [](const Row& r) {
    return r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3] + "|" + r[4] + "|" + r[5] + "|" + r[7];
  };
  std::vector<std::string> got;
  for (const Row& r : run.rows) got.push_back(who(r));
  // A project set before the first logon is skipped with its record; the session row and the
  // idle rows carry no project; idle rows carry no user names; a failed logon clears them.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "JOE|Joe Smith||CID1|MID1||LOGON", "JOE|Joe Smith||CID1|MID1|PROJ-7|DELFILE",
                     "JOE|Joe Smith||CID1|MID1||SESSION", "JOE|Joe Smith||CID1|MID1||LOGOFF",
                     "|||CID1|MID1||IDLE", "|||CID1|MID1||IDLE", "ANN|Ann||C2|M2||LOGON",
                     "ANN|Ann||C2|M2||SESSION", "|||C2|M2||FLOGON"}));
}

// The same violation text goes through both formats. In the CDF the double quotes turn into single
// ones, while the DIF keeps them. The comma inside the text must not split the field in either.
TEST(ConvertAuditLog, QuotesInCdfAndDif) {
  Conv cdf;
  Convert(cdf, {kFirst, kLogon, "ACCVIOL 10:01:00 | say \"hi\", twice"});
  ASSERT_EQ(cdf.result, 1);
  ASSERT_EQ(cdf.rows.size(), 2u);
  EXPECT_EQ(cdf.rows[1][8], "say 'hi', twice|VIOLATION");

  Conv dif;
  // The output is not kOut, so Convert leaves rows empty and the file is taken from the in-memory
  // set and read as DIF.
  Convert(dif, {kFirst, kLogon, "ACCVIOL 10:01:00 | say \"hi\", twice"}, "/DC:\\OUT.DIF");
  ASSERT_EQ(dif.result, 1);
  DifFile d;
  std::string error;
  // at() throws if the name is absent, so the result is asserted before the file is fetched.
  ASSERT_TRUE(ReadDif(dif.files.files.at("C:\\OUT.DIF"), d, error)) << error;
  ASSERT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(d.rows[1][8], "say \"hi\", twice|VIOLATION");
}

TEST(ConvertAuditLog, DifLayoutAndRowCount) {
  struct Case {
    int rows;
    // The row count is written at least four characters wide, left-aligned and filled with blanks:
    // 25 becomes "25" and two blanks. 10000 needs five characters and must come out whole, not
    // cut.
    std::string countField;
  } cases[] = {{1, "1   "}, {25, "25  "}, {9999, "9999"}, {10000, "10000"}};
  for (const Case& c : cases) {
    Conv run;
    // Sets the kernel's clock to day 0 at 14:05:09, the moment the title must show. The title has
    // a four-digit year, unlike the dates in the rows.
    run.kernel.now = TimeOf(0, 14, 5, 9);
    std::vector<std::string> records{kFirst, kLogon};
    // The logon already gives one row, so the loop starts at 1 and adds one row fewer than the
    // case asks for.
    for (int i = 1; i < c.rows; ++i) records.push_back("DELFILE 10:01:00");
    // A bare "/D" names no file, so the output goes to the default C:\Accountf.Dif.
    Convert(run, records, "/D");
    ASSERT_EQ(run.result, 1) << c.rows;
    const std::string& data = run.files.files.at("C:\\Accountf.Dif");
    DifFile d;
    std::string error;
    ASSERT_TRUE(ReadDif(data, d, error)) << c.rows << ": " << error;
    EXPECT_EQ(d.title, "Audit account at 14:05:09 on 03/01/2024");
    EXPECT_EQ(d.countField, c.countField);
    ASSERT_EQ(d.rows.size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(d.rows.back()[7], c.rows == 1 ? "LOGON" : "DELFILE");
    // One case also checks the header byte by byte, which ReadDif's parsed fields would not show:
    // the CRLF ends, the order of the sections, 14 for the columns and the blanks after 25.
    if (c.rows == 25) {
      const std::string head =
          "TABLE\r\n0,1\r\n\"Audit account at 14:05:09 on 03/01/2024\"\r\n"
          "VECTORS\r\n0,14\r\n\"\"\r\nTUPLES\r\n0,25  \r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n";
      EXPECT_EQ(data.substr(0, head.size()), head);
    }
  }
}

// Each failure must give exactly one message and a result of 0, and must leave the log, the output
// names and the kernel's option word as they were before the run.
TEST(ConvertAuditLog, FailuresShowTheirMessageAndLeaveNoFile) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    // Changes the kernel or the files before the run; null where the records or the switch alone
    // cause the failure. A number put into statuses is the answer to that query and has to
    // reappear in the message: 5 for query 28 gives "GetSession aborted, 5."
    void (*setup)(Conv&);
    std::string message;
  } cases[] = {
      {"first record not the log's start",
       {kLogon, "LOGOFF 11:00:00"},
       nullptr,
       "Invalid Audit log file C:\\AUDIT.LOG."},
      {"no logon or logoff",
       {kFirst, "DELFILE 10:00:00", "6 10:01:00 | X.EXE"},
       nullptr,
       "No LOGOFF found in C:\\AUDIT.LOG. Insufficient entries to process."},
      {"empty log",
       {},
       nullptr,
       "No LOGOFF found in C:\\AUDIT.LOG. Insufficient entries to process."},
      {"session query fails",
       {kFirst, kLogon},
       [](Conv& r) { r.kernel.statuses[28] = 5; },
       "AuditAct GetSession aborted, 5."},
      {"kernel data query fails",
       {kFirst, kLogon},
       [](Conv& r) { r.kernel.statuses[31] = 2; },
       "AuditAct GetKSVdata aborted, 2."},
      {"product query fails",
       {kFirst, kLogon},
       [](Conv& r) { r.kernel.statuses[19] = 63; },
       "AuditAct GetPlexaInfo aborted, 63."},
      {"wrong product",
       {kFirst, kLogon},
       [](Conv& r) { r.kernel.SetProductType(5); },
       "AuditAct aborted, Invalid Security product."},
      {"no product",
       {kFirst, kLogon},
       [](Conv& r) { r.kernel.SetProductType(0); },
       "AuditAct aborted, Invalid Security product."},
      {"audit level 0",
       {kFirst, kLogon},
       [](Conv& r) { r.kernel.SetAuditLevel(0); },
       "AuditAct aborted, Invalid user 0."},
      {"log missing",
       {kFirst, kLogon},
       [](Conv& r) { r.kernel.SetLogNames("C:\\NONE.LOG", "C:\\ALSO.LOG"); },
       "Couldn't open audit file C:\\ALSO.LOG."},
      {"output cannot be created",
       {kFirst, kLogon},
       nullptr,
       "Cannot open accounting file C:\\BAD?.CDF."},
      {"output would overwrite the log",
       {kFirst, kLogon},
       nullptr,
       "Cannot open accounting file c:\\audit.log."},
      {"output would overwrite the cascade log",
       {kFirst, kLogon},
       [](Conv& r) { r.kernel.SetLogNames(kLog, "C:\\CASCADE.LOG"); },
       "Cannot open accounting file c:/cascade.log."},
      {"output write fails",
       {kFirst, kLogon},
       [](Conv& r) { r.files.outputLimit = 100; },
       "Cannot write accounting file C:\\OUT.CDF."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conv run;
    // The word is set before the case's own setup and has its top bit on. With that bit off the
    // conversion writes nothing back, and the check that the word is restored would prove nothing.
    run.kernel.SetOptionWord(0x8001);
    if (c.setup) c.setup(run);
    // The switch depends on the case's name, so renaming one of these three cases in the table
    // without changing it here would run it with the ordinary output and fail. The two overwrite
    // cases spell the log's name in lower case, one also with a slash, and must still be
    // recognized as the log.
    std::string sw = std::string("/C") + kOut;
    if (std::string(c.name) == "output cannot be created") sw = "/CC:\\BAD?.CDF";
    if (std::string(c.name) == "output would overwrite the log") sw = "/Cc:\\audit.log";
    if (std::string(c.name) == "output would overwrite the cascade log") sw = "/Cc:/cascade.log";
    Convert(run, c.records, sw);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.Messages(), std::vector<std::string>{c.message});
    // The checks below read the first message, so an empty list has to end the test here.
    ASSERT_FALSE(run.kernel.shown.empty());
    EXPECT_EQ(run.kernel.shown[0].module, 0x2000 | 1001);
    EXPECT_EQ(run.kernel.shown[0].number, 4369);
    EXPECT_EQ(run.kernel.shown[0].style, 48);
    // With the write limit of 100 bytes the output was already begun, so this also shows that no
    // partial file stays behind.
    EXPECT_EQ(run.files.files.count(kOut), 0u);
    EXPECT_EQ(run.files.files.count("C:\\BAD?.CDF"), 0u);
    EXPECT_EQ(run.files.files.at(kLog), BuildLog(c.records));  // the log is never touched
    EXPECT_EQ(run.kernel.OptionWord(), 0x8001);                // option bit back on every path
  }
}

// Only the top bit, 0x8000, decides whether the word is written at all. 0x8041 has it on and must
// come back with its low bits intact.
TEST(ConvertAuditLog, OptionBitIsClearedDuringTheRunOnly) {
  Conv run;
  run.kernel.SetOptionWord(0x8041);
  Convert(run, {kFirst, kLogon});
  ASSERT_EQ(run.result, 1);
  EXPECT_EQ(run.kernel.OptionWord(), 0x8041);
  // 25 read, 12 written with the bit clear, then 25 read and 12 written to restore it.
  std::vector<std::uint16_t> configCalls;
  // Only the reads and writes of the option word are kept, in order; the run's other queries would
  // make the list depend on unrelated steps.
  for (std::uint16_t q : run.kernel.queries)
    if (q == 25 || q == 12) configCalls.push_back(q);
  EXPECT_EQ(configCalls, (std::vector<std::uint16_t>{25, 12, 25, 12}));

  // With 0x0041 the top bit is already off: the word is read once, nothing is written, and so
  // there is nothing to restore at the end.
  Conv clear;
  clear.kernel.SetOptionWord(0x0041);
  Convert(clear, {kFirst, kLogon});
  ASSERT_EQ(clear.result, 1);
  configCalls.clear();
  for (std::uint16_t q : clear.kernel.queries)
    if (q == 25 || q == 12) configCalls.push_back(q);
  EXPECT_EQ(configCalls, (std::vector<std::uint16_t>{25}));
}

// The queries must come in a set order: 28, 31 and 19, whose failures each have their own message,
// come before the first read of the option word with query 25.
TEST(ConvertAuditLog, KernelCallsInOrder) {
  Conv run;
  Convert(run, {kFirst, kLogon});
  ASSERT_EQ(run.result, 1);
  EXPECT_EQ(run.kernel.marks, 1);
  EXPECT_EQ(run.kernel.endServices, (std::vector<std::uint16_t>{0xA301, 0xA301, 0xA301, 0xA301}));
  // Takes the first six queries alone, because the number of later ones varies with the option
  // word. The successful result asserted above is what makes six of them certain to be there.
  std::vector<std::uint16_t> first(run.kernel.queries.begin(), run.kernel.queries.begin() + 6);
  EXPECT_EQ(first, (std::vector<std::uint16_t>{28, 31, 19, 27, 62, 25}));
}

// The kernel formats each time of day once per minute; its texts are used as given, also when
// they are not "hh:mm:ss" (then every time goes to the kernel).
TEST(ConvertAuditLog, TimeTextsComeFromTheKernel) {
  // Counts how often the conversion asks for a time text. With odd set, "10:00:15" becomes
  // "10.00.15", a form from which the text of another second must not be derived.
  struct CountingKernel : NativeAuditKernel {
    bool odd = false;
    int calls = 0;
    using NativeAuditKernel::NativeAuditKernel;
    void FormatTime(const ksvlayout::KernelTimeBytes& t, char out[9]) override {
      ++calls;
      NativeAuditKernel::FormatTime(t, out);
      if (odd) out[2] = out[5] = '.';
    }
  };
  std::vector<std::string> records{kFirst, kLogon};
  // Gives the seconds 1, 8, 15 and so on to 57, nine records in one minute, padded to two digits.
  // The record at 10:01:30 and then the logoff at 10:00:59 go to a second minute and back to the
  // first.
  for (int s = 1; s < 60; s += 7)
    records.push_back("DELFILE 10:00:" + std::string(s < 10 ? "0" : "") + std::to_string(s));
  records.push_back("DELFILE 10:01:30");
  records.push_back("LOGOFF 10:00:59");
  for (bool odd : {false, true}) {
    // Conv holds a plain NativeAuditKernel by value, so this test sets up its own kernel and files
    // and calls the conversion directly.
    CountingKernel kernel(kLog);
    kernel.odd = odd;
    MemoryFiles files;
    files.files[kLog] = BuildLog(records);
    const char* argv[] = {"", "/CC:\\OUT.CDF"};
    ASSERT_EQ(ConvertAuditLog(2, argv, kernel, files), 1);
    std::vector<Row> rows;
    std::string error;
    ASSERT_TRUE(ReadCdf(files.files["C:\\OUT.CDF"], rows, error)) << error;
    // One logon, nine records from the loop, the one at 10:01:30, and the session and logoff rows:
    // 13 in all. Row 3 is therefore the third record of the loop, at 10:00:15, and row 10 the one
    // at 10:01:30.
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[3][11], odd ? "10.00.15" : "10:00:15");
    EXPECT_EQ(rows[10][11], odd ? "10.01.30" : "10:01:30");
    // Going back to 10:00:59 costs no further call, so the text for 10:00 has to be remembered
    // while 10:01 is in use. In the odd form each of the 12 records after the first costs one
    // call.
    EXPECT_EQ(kernel.calls, odd ? 12 : 2);  // every time, or once for 10:00 and once for 10:01
  }
}

// RunConversion adds one query in front of what ConvertAuditLog does. If it came later, the log
// would be read before the kernel had completed it.
TEST(ConvertAuditLog, RunConversionAsksTheKernelToCompleteTheLogFirst) {
  Conv run;
  run.files.files[kLog] = BuildLog({kFirst, kLogon});
  const char* argv[] = {"", "/C"};
  ASSERT_EQ(RunConversion(2, argv, run.kernel, run.files), 1);
  // Both queries are read by index below, so their presence is asserted first.
  ASSERT_GE(run.kernel.queries.size(), 2u);
  EXPECT_EQ(run.kernel.queries[0], KSVQ_AUDIT_CONVERT);
  EXPECT_EQ(run.kernel.queries[1], KSVQ_GET_SESSION);
}

// The log has two possible names. In both parts only the cascade log exists in the file set, so a
// result of 1 shows that it was the one converted.
TEST(ConvertAuditLog, LogNamesFromTheKernel) {
  {
    Conv run;  // no primary name: the cascade log is converted
    run.kernel.SetLogNames("", "C:\\CASCADE.LOG");
    run.files.files["C:\\CASCADE.LOG"] = BuildLog({kFirst, kLogon});
    const char* argv[] = {"", "/C"};
    EXPECT_EQ(ConvertAuditLog(2, argv, run.kernel, run.files), 1);
    EXPECT_EQ(run.files.files.count("C:\\Accountf.Cdf"), 1u);
  }
  {
    Conv run;  // the primary log does not open: the cascade log is tried
    run.kernel.SetLogNames("C:\\GONE.LOG", "C:\\CASCADE.LOG");
    run.files.files["C:\\CASCADE.LOG"] = BuildLog({kFirst, kLogon});
    const char* argv[] = {"", "/C"};
    EXPECT_EQ(ConvertAuditLog(2, argv, run.kernel, run.files), 1);
  }
}

// Neither message stops the run: the result is still 1. Type 63 gives a text with its number, and
// the 33 lock records, none of them ended by an unlock, give a single message that has only a
// number.
TEST(ConvertAuditLog, IgnoredTypeAndFullStackAreReported) {
  Conv run;
  std::vector<std::string> records{kFirst, kLogon, "63 10:00:01"};
  for (int i = 0; i < 33; ++i) records.push_back("LOCKED 10:01:00");
  Convert(run, records);
  ASSERT_EQ(run.result, 1);
  EXPECT_EQ(run.Messages(), (std::vector<std::string>{"Record with type 63 ignored.", "#270"}));
  EXPECT_EQ(run.kernel.shown[1].style, 48);
}

// An argument without a switch character and a switch with an unknown letter both choose no
// output. This differs from a failure: the result is 0 but no message is shown, and the file set
// still holds nothing but the log.
TEST(ConvertAuditLog, NoSwitchConvertsNothing) {
  Conv run;
  run.files.files[kLog] = BuildLog({kFirst, kLogon});
  const char* argv[] = {"", "C:\\X.CDF", "/Xfoo"};
  EXPECT_EQ(ConvertAuditLog(3, argv, run.kernel, run.files), 0);
  EXPECT_EQ(run.files.files.size(), 1u);
  EXPECT_TRUE(run.kernel.shown.empty());
}

// A switch starts with "/", "-" or "?", followed by C or D in either case, and the rest is the
// file name, taken as it stands. Without a name the default of that format is used. Unknown
// switches and plain words are passed over, and if nothing is left the mode is kNone with an empty
// name.
TEST(ChooseOutput, ArgumentRules) {
  struct Case {
    std::vector<const char*> argv;
    OutputMode mode;
    const char* name;
  } cases[] = {
      {{"", "/C"}, OutputMode::kCommaDelimited, "C:\\Accountf.Cdf"},
      {{"", "-d"}, OutputMode::kDif, "C:\\Accountf.Dif"},
      {{"", "?cX.CDF"}, OutputMode::kCommaDelimited, "X.CDF"},
      {{"/DFIRST.DIF", "/CSECOND.CDF"},
       OutputMode::kCommaDelimited,
       "SECOND.CDF"},                                           // the first is ignored
      {{"", "/DA.DIF", "/CB.CDF"}, OutputMode::kDif, "A.DIF"},  // leftmost decides
      {{"", "/DA.DIF", "/Z", "plain"}, OutputMode::kDif, "A.DIF"},
      {{"", "C.CDF", "/"}, OutputMode::kNone, ""},
  };
  for (const Case& c : cases) {
    OutputChoice o = ChooseOutput(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(o.mode, c.mode) << c.argv.back();
    EXPECT_EQ(o.name, c.name) << c.argv.back();
  }
}

}  // namespace

// A conversion that cannot write its whole file (the disk fills after 0, 100 or 300 bytes)
// leaves an earlier accounting file of that name exactly as it was: the new one never takes its
// place, and nothing is removed.
TEST(ConvertAuditLog, AFailedWriteLeavesTheEarlierAccountingFileWhole) {
  // The converted rows have to be longer than 300 bytes, or the last limit would not be reached
  // and the run would succeed. That is why the log holds a whole session and a second logon;
  // shortening it can break this case.
  for (std::size_t limit : {0u, 100u, 300u}) {
    SCOPED_TRACE(limit);
    Conv run;
    run.files.files[kOut] = "earlier rows";
    run.files.outputLimit = limit;
    Convert(run, {kFirst, kLogon, "LOGOFF 11:30:00 | normal", kLogon});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.Messages(),
              std::vector<std::string>{"Cannot write accounting file C:\\OUT.CDF."});
    EXPECT_EQ(run.files.files.at(kOut), "earlier rows");
    // The file set records removals, so deleting the old file and putting it back would fail here
    // although its text would look right.
    EXPECT_TRUE(run.files.removed.empty());
  }
}

// Real files: every other spelling of the log (or a link to it) as the output is refused, and the
// log stays as it was; a different name converts.
TEST(ConvertAuditLog, OutputThatIsTheLogUnderAnotherNameIsRefused) {
#ifdef _WIN32
  const char sep = '\\';
  const char* temp = std::getenv("TEMP");
  std::string dir = std::string(temp ? temp : "C:") + "\\cvsame" + std::to_string(_getpid());
  ASSERT_EQ(_mkdir(dir.c_str()), 0) << dir;
  ASSERT_EQ(_mkdir((dir + "\\SUB").c_str()), 0);
#else
  const char sep = '/';
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/cvsameXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  // The directory has to exist, because the spelling through SUB and ".." reaches the log only if
  // SUB can be entered.
  ASSERT_EQ(mkdir((dir + "/SUB").c_str(), 0700), 0);
#endif
  const std::string log = dir + sep + "AUDIT.LOG";
  const std::string data = BuildLog({kFirst, kLogon, "LOGOFF 11:30:00 | normal"});
  {
    std::FILE* f = std::fopen(log.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  std::vector<std::string> spellings = {dir + sep + "." + sep + "AUDIT.LOG",
                                        dir + sep + sep + "AUDIT.LOG",
                                        dir + sep + "SUB" + sep + ".." + sep + "AUDIT.LOG"};
#ifdef _WIN32
  std::string lower = ksvlayout::text::Lower(log), slashes = log;
  for (char& c : slashes)
    if (c == '\\') c = '/';
  spellings.push_back(lower);
  spellings.push_back(slashes);
  spellings.push_back("\\\\?\\" + log);
#else
  // The link shares no part of its file name with the log, so comparing names cannot catch it; the
  // two have to be recognized as one file.
  const std::string link = dir + "/LINK.LOG";
  ASSERT_EQ(symlink(log.c_str(), link.c_str()), 0);
  spellings.push_back(link);
#endif
  for (const std::string& name : spellings) {
    // A fresh kernel for each spelling keeps the count of shown messages at one.
    NativeAuditKernel kernel(log);
    StdioConvertFiles files;
    std::string sw = "/C" + name;
    const char* argv[] = {"", sw.c_str()};
    EXPECT_EQ(ConvertAuditLog(2, argv, kernel, files), 0) << name;
    ASSERT_EQ(kernel.shown.size(), 1u) << name;
    EXPECT_EQ(kernel.shown[0].text, "Cannot open accounting file " + name + ".");
    std::FILE* f = std::fopen(log.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is one byte longer than the log should be. If the log had grown, the read would
    // fill that extra byte and the comparison would fail; a buffer of the exact size would hide
    // it.
    std::string now(data.size() + 1, '\0');
    now.resize(std::fread(&now[0], 1, now.size(), f));
    std::fclose(f);
    EXPECT_EQ(now, data) << name;
  }
  // The counterpart to the refusals: an ordinary new name in the same directory converts without a
  // message, so the refusals above come from the name being the log and not from the directory.
  NativeAuditKernel kernel(log);
  StdioConvertFiles files;
  std::string out = dir + sep + "OUT.CDF";
  std::string sw = "/C" + out;
  const char* argv[] = {"", sw.c_str()};
  EXPECT_EQ(ConvertAuditLog(2, argv, kernel, files), 1);
  EXPECT_TRUE(kernel.shown.empty());
  EXPECT_EQ(ksvfile::KindOf(out.c_str()), ksvfile::FileKind::kDisk);
  // The files go first, since a directory can be removed only when it is empty.
  std::remove(out.c_str());
  std::remove(log.c_str());
#ifdef _WIN32
  _rmdir((dir + "\\SUB").c_str());
  _rmdir(dir.c_str());
#else
  std::remove((dir + "/LINK.LOG").c_str());
  rmdir((dir + "/SUB").c_str());
  rmdir(dir.c_str());
#endif
}

// Hostile audit log names (the log a kernel record names): only a disk file is read; a device,
// a directory or nothing gives the open error, and no accounting file is written.
TEST(ConvertAuditLog, LogThatIsNoDiskFileIsNotOpened) {
  // The names differ per platform: reserved device names and a drive root on Windows, device files
  // and a directory elsewhere, and on both a path whose directory does not exist. /dev/zero never
  // reaches an end, so a conversion that read it as a log would not return.
  struct Case {
    std::string log;
  } cases[] = {
#ifdef _WIN32
      {"AUX"},
      {"NUL"},
      {"COM1"},
      {"C:\\AUX.LOG"},
      {"\\\\.\\NUL"},
      {"C:\\"},
      {"C:\\no such dir\\AUDIT.LOG"},
#else
      {"/dev/null"}, {"/dev/zero"}, {"/dev/tty"}, {"/tmp"}, {"/no such dir/AUDIT.LOG"},
#endif
  };
  for (const Case& c : cases) {
    NativeAuditKernel kernel(c.log);
    StdioConvertFiles files;
#ifdef _WIN32
    const std::string out =
        std::string(std::getenv("TEMP") ? std::getenv("TEMP") : "C:") + "\\hostile_log.cdf";
#else
    // The process number keeps test runs that go on at the same time from seeing each other's
    // output file.
    const std::string out = "/tmp/hostile_log_" + std::to_string(getpid()) + ".cdf";
#endif
    std::string sw = "/C" + out;
    const char* argv[] = {"", sw.c_str()};
    EXPECT_EQ(ConvertAuditLog(2, argv, kernel, files), 0) << c.log;
    ASSERT_EQ(kernel.shown.size(), 1u) << c.log;
    EXPECT_EQ(kernel.shown[0].text, "Couldn't open audit file " + c.log + ".");
    // Checked after every name, so an output created before the log was found to be unusable would
    // show here. The test removes nothing itself; a file already present under this name would
    // fail the check too.
    EXPECT_EQ(ksvfile::KindOf(out.c_str()), ksvfile::FileKind::kMissing) << c.log;
  }
}
