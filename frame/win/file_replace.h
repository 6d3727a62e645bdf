// The one way a program replaces a file (Win32): the new content goes to a temporary beside the
// target ("<target>.~wr"), FlushFileBuffers, close, then MoveFileExA(temporary, target,
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). A failure, or a kill before the rename,
// leaves the old file as it was; a temporary a killed write left is removed by the next write of
// that target. Every write is refused when the target is one of the kernel's own files (either
// audit log, existing or not, or anything in the kernel store directory).
//
//   frame::FileReplace out;                          // the whole content, or streamed:
//   if (out.Begin(path) != frame::WriteResult::kOk) ...;
//   out.Write(bytes, n); ...                         // as often as needed
//   if (!out.Commit()) ...;                          // the target is untouched; no temporary
//
//   frame::FileReplace pkg;                          // a file built by name (pkg.dll):
//   pkg.BeginNamed(path);                            // nothing opened yet
//   PkgAppendBlock(1, pkg.temporary().c_str(), ...); PkgAppendBlock(0, ...); ...
//   pkg.Commit();                                    // flushed, then renamed
//
// Without Commit the destructor removes the temporary. The core twin (no <windows.h>) is
// frame/core/stdio_replace.h; both share WriteResult.
#pragma once
#include <windows.h>

#include <string>

#include "kernel_files.h"
#include "stdio_replace.h"

namespace frame {

// The kernel's own files as the kernel reports them now: the audit log and cascade log of the
// audit settings (KsvQuery 27 and 62) and the store directory.
ksvfile::KernelFiles KernelFilesNow();
// True when no program may write PATH (ksvfile::IsKernelFile over KernelFilesNow()).
bool IsKernelFileTarget(const char* path);

class FileReplace {
 public:
  FileReplace() = default;
  FileReplace(const FileReplace&) = delete;
  FileReplace& operator=(const FileReplace&) = delete;
  ~FileReplace() { Discard(); }

  // Checks the target, removes an old temporary and creates a new one, open for Write.
  WriteResult Begin(const char* target);
  // As Begin, but the temporary is left for the caller to create and fill by name.
  WriteResult BeginNamed(const char* target);
  bool Write(const void* data, std::size_t size);
  HANDLE handle() const { return file_; }
  // A caller that fills the temporary by name marks each step of it (ksvfile::WriteStep).
  void Step();
  // Flushes the temporary, closes it and renames it over the target; false when any step
  // failed (or the named temporary was never made), and then the target is untouched and the
  // temporary removed.
  bool Commit();
  void Discard();
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temp_; }

 private:
  WriteResult Prepare(const char* target);
  std::string target_, temp_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool failed_ = false;
};

// The whole of BYTES as the new TARGET.
WriteResult ReplaceFileWhole(const char* target, const std::string& bytes);

}  // namespace frame
