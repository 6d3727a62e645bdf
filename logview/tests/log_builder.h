// Test support: audit logs written from a readable description, files kept in memory, and
// strict readers of the two accounting formats.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audit_record.h"
#include "convert_files.h"

namespace logview::testing {

// The day every description counts from ("d0"): 1 March 2024, shown as "03/01/24".
extern const unsigned kBaseDay;

// One record per description:
//   TYPE[!f][!a] [dN] hh:mm:ss [| line | line ...]
// TYPE is a number or a record type name; !f sets the failed flag, !a the alternate flag; dN is
// the day counted from kBaseDay (d0 when left out; d-1 is the day before). Lines follow, each after
// a '|'; one blank on each side of a line is not part of it. A line "@dN hh:mm:ss" is replaced by
// that time as the hexadecimal KernelTime text.
std::string BuildLog(const std::vector<std::string>& records);
ksvlayout::KernelTimeBytes TimeOf(unsigned dayOffset, int h, int m, int s);

// Files in memory by name. An output whose limit is set fails once it would grow past it.
class MemoryFiles : public logview::ConvertFiles {
 public:
  std::map<std::string, std::string> files;
  std::size_t outputLimit = static_cast<std::size_t>(-1);
  std::vector<std::string> removed;

  std::unique_ptr<ksvlayout::AuditByteSource> OpenLog(const std::string& name) override;
  std::unique_ptr<logview::OutputFile> CreateOutput(const std::string& name) override;
  void Remove(const std::string& name) override;
  // Names in memory are one file when they differ only in case or in '/' for '\\'.
  bool SameFile(const std::string& a, const std::string& b) override;
  // Either log by SameFile (the store has no names in memory).
  bool IsKernelFile(const std::string& name, const ksvfile::KernelFiles& kernel) override;
};

using Row = std::vector<std::string>;  // the fourteen fields

// Strict comma-delimited reader: every line CR LF, fourteen double-quoted fields separated by
// commas, no quote inside a field. False with a reason on any deviation.
bool ReadCdf(const std::string& data, std::vector<Row>& rows, std::string& error);

// Strict DIF reader of the accounting layout: header, rows, trailer, and the tuple count equal
// to the rows read. Doubled quotes inside a string stand for one.
struct DifFile {
  std::string title;
  std::string countField;  // the count as written, with its blanks
  std::vector<Row> rows;
};
bool ReadDif(const std::string& data, DifFile& dif, std::string& error);

}  // namespace logview::testing
