// The journal of a commit of the state with the slot table or the rule sets (store_journal.h).
#include "store_journal.h"

#include "store_cache.h"
#include "store_writes.h"

namespace kstore::store_internal {

namespace {

std::string JournalPath() { return StorePath("journal.ksv"); }

enum : std::uint16_t { kJournalState = 1, kJournalSlots = 2, kJournalRules = 3 };

}  // namespace

// slots or rules empty: that file is not part of the commit.
bool WriteJournal(const Bytes& state, const Bytes& slots, const Bytes& rules) {
  std::vector<Item> items{{kJournalState, state}};
  if (!slots.empty()) items.push_back({kJournalSlots, slots});
  if (!rules.empty()) items.push_back({kJournalRules, rules});
  return WriteFileAtomic(JournalPath(), EncodeContainer(StoreKind::Journal, items));
}

void RemoveJournal() {
  if (DeleteFileA(JournalPath().c_str())) {
    TestPoint();
    FlushDirectory(DirectoryOf(JournalPath()));
  }
}

// Commits a container over the file at path as it is on disk now.
static bool CommitOverFile(const std::string& path, StoreKind kind, const Bytes& container,
                           CopyLayout& layout) {
  Bytes old;
  layout = ReadWholeFile(path, old) ? LayoutOf(old, kind) : CopyLayout{};
  return CommitStoreFile(path, container, layout);
}

// Finishes the commit of a journal left behind (under the store lock). 0 when there is none or
// it is done; 16 when the journal is damaged; 19 when the files cannot be written (the journal
// stays for the next one).
std::uint8_t FinishJournal() {
  Bytes b;
  if (!ReadWholeFile(JournalPath(), b)) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : Damaged(JournalPath());
  }
  std::vector<Item> items;
  const Bytes *state = nullptr, *slots = nullptr, *rules = nullptr;
  if (DecodeContainer(b, StoreKind::Journal, items) == DecodeError::None)
    for (const Item& it : items) {
      if (it.id == kJournalState) state = &it.data;
      if (it.id == kJournalSlots) slots = &it.data;
      if (it.id == kJournalRules) rules = &it.data;
    }
  KernelState st;
  SlotTable sl;
  RuleStore rs;
  if (!state || (!slots && !rules) || DecodeState(*state, st) != DecodeError::None ||
      (slots && (DecodeSlots(*slots, sl) != DecodeError::None || sl.size() != st.slotCount)) ||
      (rules && DecodeRules(*rules, rs) != DecodeError::None))
    return Damaged(JournalPath());
  CopyLayout layout;
  if ((rules && !CommitOverFile(StorePath("rules.ksv"), StoreKind::Rules, *rules, layout)) ||
      (slots && !CommitOverFile(StorePath("slots.ksv"), StoreKind::Slots, *slots, layout)) ||
      !CommitOverFile(StorePath("store.ksv"), StoreKind::State, *state, layout))
    return 19;
  RemoveJournal();
  return 0;
}

}  // namespace kstore::store_internal
