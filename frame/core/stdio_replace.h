// The one way a program replaces a file, for code without <windows.h> (the conversion, auditact):
// the new content goes to a temporary beside the target ("<target>.~wr"), is flushed to disk and
// takes the target's name in one rename. A failure, or a kill before the rename, leaves the old
// file as it was; a temporary a killed write left is removed by the next write of that target.
// The Win32 twin is frame/win/file_replace.h.
//
//   frame::StdioReplace out;
//   if (out.Begin(target, kernelFiles) != frame::WriteResult::kOk) ...;   // refused or not created
//   std::fwrite(..., out.stream());         // stream (seek and read back too), or out.Write(...)
//   if (!out.Commit()) ...;                 // nothing replaced; the temporary is gone
//
// Without Commit (an error, an early return) the destructor removes the temporary.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "kernel_files.h"

namespace frame {

enum class WriteResult {
  kOk,            // started (Begin) or written and renamed (a whole write)
  kRefused,       // the target is one of the kernel's own files (an audit log, the store)
  kCannotCreate,  // the target is no disk file name, or the temporary cannot be made
  kFailed,        // writing, flushing or the rename failed; the target is as it was
};

class StdioReplace {
 public:
  StdioReplace() = default;
  StdioReplace(const StdioReplace&) = delete;
  StdioReplace& operator=(const StdioReplace&) = delete;
  ~StdioReplace() { Discard(); }

  // Checks the target against the kernel's files, removes an old temporary and opens a new one
  // for reading and writing in binary mode.
  WriteResult Begin(const std::string& target, const ksvfile::KernelFiles& kernel);
  std::FILE* stream() const { return file_; }
  // Appends; false (and Commit will fail) when the bytes could not be written.
  bool Write(const void* data, std::size_t size);
  // Flushes the temporary to disk, closes it and renames it over the target; false when any
  // step failed, and then the target is untouched and the temporary removed.
  bool Commit();
  // Closes and removes the temporary; the target is untouched.
  void Discard();
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temp_; }

 private:
  std::string target_, temp_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// The whole of BYTES as the new TARGET.
WriteResult ReplaceWithBytes(const std::string& target, const std::string& bytes,
                             const ksvfile::KernelFiles& kernel);

}  // namespace frame
