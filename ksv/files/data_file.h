// Data files as the kernel and the programs read them: a name that reaches a device (AUX, COM1,
// NUL, a pipe, a terminal), a directory or nothing is not a data file, and two names are one file
// when they reach the same file on disk, however each is spelled ("." and "..", doubled or
// forward slashes, case, drive-relative and short names, links, the device-namespace spellings
// "\\.\X:\..." and "//./X:/..." of a disk file).
// Both builds: Win32 calls in the Windows build, POSIX calls on the host.
#pragma once

#include <cstdio>
#include <string>

namespace ksvfile {

enum class FileKind {
  kMissing,    // nothing by that name (or it cannot be examined)
  kDisk,       // an ordinary file on disk
  kDirectory,  // a directory
  kDevice,     // a device, pipe, socket or any other non-disk object
};

// NAME as a plain file name: "\\.\X:\...", "//./X:/..." and "\\?\X:\..." become "X:\..." (the
// disk file they open); every other name, a real device name included, is returned as given.
std::string DiskName(const char* name);

// What NAME reaches, without opening a device (which may wait for ever).
FileKind KindOf(const char* name);

// Opens NAME for reading in binary mode when it is a disk file; otherwise null, with KIND (when
// given) saying what it was. A name that was a disk file when checked and is something else once
// open is closed again and reported as a device.
std::FILE* OpenDataFile(const char* name, FileKind* kind = nullptr);

// Why a name OpenDataFile refused is no data file: "no such file", "a directory, not a file" or
// "a device, not a disk file".
const char* NotADataFileText(FileKind kind);

// True when both names reach one existing file. A name that does not exist is never the same
// as another.
bool SameFile(const char* a, const char* b);

}  // namespace ksvfile
