// The label log on disk, labels.ksv (label_log_file.cpp), kept in the process's copy of the
// store. Inside ksv.dll only.
#pragma once

#include <cstdint>

#include "store_cache.h"

namespace kstore::store_internal {

// Brings the process's label log up to labels.ksv, reading what was appended since it was last
// read (the whole file when it was written anew). Under the store lock, so no writer is at work.
// 0, or 16 when the log is damaged or cannot be read (then every label call says so).
std::uint8_t CatchUpLabels(Store& s);

// Commits one label record (the log caught up, under the store lock). Appended at the end of
// the log (a tail cut short by a killed writer is cut off first), flushed; or, when there is no
// log yet, the file is not the one read, or the log holds more garbage than LogSlack beyond
// twice its labels, the log is written anew with it (WriteFileAtomic). Only once the file holds
// it does the process's log take it: another thread never reads a label that is not on disk.
// Durable when it returns true.
bool CommitLabelRecord(Store& s, const Bytes& record);

}  // namespace kstore::store_internal
