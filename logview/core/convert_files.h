// Files of a conversion: the audit log it reads and the accounting file it writes. The stdio
// implementation opens everything in binary mode; tests may keep files in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audit_record.h"

namespace logview {

// An accounting file being written. Text is written as given (the caller puts the CR LF).
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Append(const char* data, std::size_t size) = 0;
  virtual bool WriteAt(std::uint64_t pos, const char* data, std::size_t size) = 0;
  virtual bool ReadAt(std::uint64_t pos, char* data, std::size_t size) = 0;
  virtual std::uint64_t Size() const = 0;
  // Flushes and closes; false when anything could not be written.
  virtual bool Close() = 0;
};

class ConvertFiles {
 public:
  virtual ~ConvertFiles() = default;
  // Null when the file does not open for reading.
  virtual std::unique_ptr<ksvlayout::AuditByteSource> OpenLog(const std::string& name) = 0;
  // Creates or truncates; null when that fails.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& name) = 0;
  virtual void Remove(const std::string& name) = 0;
  // True when both names reach one existing file, however each is spelled.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
};

// Plain C files in binary mode; names are compared as files on disk (ksvfile::SameFile).
class StdioConvertFiles : public ConvertFiles {
 public:
  std::unique_ptr<ksvlayout::AuditByteSource> OpenLog(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& name) override;
  void Remove(const std::string& name) override;
  bool SameFile(const std::string& a, const std::string& b) override;
};

}  // namespace logview
