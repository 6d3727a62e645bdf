// The file writes shared by the store's files (store_writes.cpp) and its test hooks
// (store_test_hooks.cpp). Inside ksv.dll only.
#pragma once
#include <windows.h>

#include <string>

#include "store_codec.h"

namespace kstore::store_internal {

// Writes all of data at offset (the current position when offset is negative); with a test
// hook active, in two halves with a point between them.
bool WriteAll(HANDLE h, const Bytes& data, LONGLONG offset);
// Flushes a directory, so that a rename or a deletion in it is on disk.
bool FlushDirectory(const std::string& dir);
// The directory part of a path ("." when it has none).
std::string DirectoryOf(const std::string& path);

// A test hook is set (KSV_TEST_STOP_AT or KSV_TEST_CRASH_MIDWRITE).
bool HookActive();
// KSV_TEST_CRASH_MIDWRITE: the process dies after writing half of the first file it commits.
bool CrashMidWrite();

}  // namespace kstore::store_internal
