// The kernel's own files, which no program writes over: the active audit log and the cascade
// log (whether they exist yet or not), and everything in the kernel store directory.
// Both builds: Win32 calls in the Windows build, POSIX calls on the host.
#pragma once

#include <string>

namespace ksvfile {

// The names as the kernel reports them (the audit settings) and the store directory; an empty
// name protects nothing.
struct KernelFiles {
  std::string activeLog;
  std::string cascadeLog;
  std::string storeDirectory;
};

// The kernel store directory as the kernel finds it: KSVROOT (in the Windows build a value
// beginning with '/' is a Unix path, reached under Z:), else C:\KSV in the Windows build and
// nothing on the host.
std::string KernelStoreDirectory();

// True when a write to NAME would replace either audit log or put a file into the kernel store
// directory or a directory below it. Names are compared as files: a log that exists is matched
// by file identity, one that does not by its directory (identity) and its name in it, so no
// other spelling, link or alias of either gets through.
bool IsKernelFile(const char* name, const KernelFiles& files);

}  // namespace ksvfile
