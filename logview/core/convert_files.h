// Files of a conversion: the audit log it reads and the accounting file it writes. The stdio
// implementation opens everything in binary mode and writes the accounting file through its
// temporary (frame::StdioReplace), so the old file stays until the new one is whole; tests may
// keep files in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audit_record.h"
#include "kernel_files.h"

namespace logview {

// An accounting file being written. Text is written as given (the caller puts the CR LF).
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Append(const char* data, std::size_t size) = 0;
  virtual bool WriteAt(std::uint64_t pos, const char* data, std::size_t size) = 0;
  virtual bool ReadAt(std::uint64_t pos, char* data, std::size_t size) = 0;
  virtual std::uint64_t Size() const = 0;
  // Flushes, closes and puts the whole file in the target's place; false when anything could
  // not be written, and then the target is as it was.
  virtual bool Close() = 0;
  // Drops what was written; the target is as it was.
  virtual void Discard() = 0;
};

class ConvertFiles {
 public:
  virtual ~ConvertFiles() = default;
  // Null when the file does not open for reading.
  virtual std::unique_ptr<ksvlayout::AuditByteSource> OpenLog(const std::string& name) = 0;
  // A new accounting file that replaces NAME when closed; null when it cannot be made.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& name) = 0;
  virtual void Remove(const std::string& name) = 0;
  // True when both names reach one existing file, however each is spelled.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // True when NAME is one of the kernel's own files (either log, the store), as
  // ksvfile::IsKernelFile decides.
  virtual bool IsKernelFile(const std::string& name, const ksvfile::KernelFiles& kernel) = 0;
};

// Plain C files in binary mode; names are compared as files on disk (ksvfile::SameFile).
class StdioConvertFiles : public ConvertFiles {
 public:
  std::unique_ptr<ksvlayout::AuditByteSource> OpenLog(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& name) override;
  void Remove(const std::string& name) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  bool IsKernelFile(const std::string& name, const ksvfile::KernelFiles& kernel) override;
};

}  // namespace logview
