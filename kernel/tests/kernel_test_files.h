// Files of the kernel's Windows tests: a file's bytes read and written whole, and an audit log
// as one line of text ("type[!]:line,line" for each record, blank-separated; "!" marks the
// failed flag).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "audit_record.h"

namespace kstore {
namespace testing {

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes, bool append = false) {
  std::ofstream f(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  f << bytes;
}

inline std::string AuditRecordsText(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  ksvlayout::AuditMemorySource src(bytes.data(), bytes.size());
  ksvlayout::AuditReader reader(src);
  ksvlayout::AuditRecord r;
  std::string seen;
  while (reader.ReadAuditRecord(r)) {
    seen += (seen.empty() ? "" : " ") + std::to_string(r.type) + (reader.failed() ? "!" : "");
    for (unsigned i = 1; i <= r.lineCount; ++i) seen += std::string(i == 1 ? ":" : ",") + r.Line(i);
  }
  return seen;
}

}  // namespace testing
}  // namespace kstore
