// The steps every replacing write shares (frame's FileReplace and StdioReplace): the temporary's
// name beside its target, a stream flushed to disk, and the one rename that replaces the target.
// Both builds: Win32 calls in the Windows build, POSIX calls on the host.
#pragma once

#include <cstdio>
#include <string>

namespace ksvfile {

// The temporary a write of TARGET fills before it takes TARGET's name: "<target>.~wr", in the
// target's own directory (so the rename stays on one volume). One left by a killed write is
// removed by the next write of that target.
std::string TemporaryName(const std::string& target);

// Writes out the stream's buffers and flushes the file to disk; false on any error.
bool SyncStream(std::FILE* f);

// Starts writing to disk what the stream holds so far, without waiting for it, so that a long
// write's final SyncStream waits only for its last part (the device works while the program
// goes on). A hint: nothing to check; where the system has no such call (Windows) it does
// nothing but hand the stream's buffer to the system.
void StartWriteBack(std::FILE* f);

// Replaces TARGET by TEMP in one rename, flushed (the directory as well where the platform needs
// it); false leaves TARGET as it was.
bool RenameOver(const std::string& temp, const std::string& target);

// Removes a file; true when it is gone (or was never there).
bool RemoveFile(const std::string& name);
// Creates TEMP for a write of its own, read and write: a new file that no other handle shares
// for writing. A temporary still held by another writer (one not yet closed or not yet gone) is
// never opened a second time: null, and the write fails instead of two writers mixing one file.
std::FILE* CreateTemporary(const std::string& temp);

// Test hook of the kill tests (tests/kill): with SUITE_WRITE_HOLD naming a directory, each step
// of a replacing write (the temporary made, a part written, flushed, closed, renamed) ends by
// creating "step" in that directory and waiting until it is gone. The test counts the file
// events of the step meanwhile and kills the program there or lets it go on, so a kill falls
// at a known point of the write. Without the variable it does nothing.
void WriteStep();

}  // namespace ksvfile
