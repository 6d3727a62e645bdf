// The journal of a commit of both the state and the slot table (store_journal.cpp). Inside
// ksv.dll only.
//
//
// Such a commit writes journal.ksv first (kind 6: item 1 the new store.ksv container, item 2
// the new slots.ksv container; written beside, flushed and renamed), then the two files, then
// removes the journal. Whoever next reads the store under the lock finds a journal left by a
// killed writer and finishes its commit, so the two files never mix an old and a new part.
#pragma once

#include <cstdint>

#include "store_codec.h"

namespace kstore::store_internal {

// Writes journal.ksv with the new containers (beside, flushed, renamed); slots or rules empty:
// that file is not part of the commit.
bool WriteJournal(const Bytes& state, const Bytes& slots, const Bytes& rules);
// Removes the journal once both files are written.
void RemoveJournal();
// Finishes the commit of a journal left behind (under the store lock). 0 when there is none or
// it is done; 16 when the journal is damaged; 19 when the files cannot be written (the journal
// stays for the next one).
std::uint8_t FinishJournal();

}  // namespace kstore::store_internal
