// The process's copy of the kernel store (store_cache.cpp): what it has decoded of each part
// (state, slots, rules, labels), the shared page of generation counters that tells whether a copy
// is still the file's content, and the store lock. Inside ksv.dll only.
//
// A page of shared memory named after the store (one per store and Windows session) holds four
// generation counters, one for each part; a writer advances the counter of each part it is about
// to change, under the store lock and before the part's file changes. A copy taken when the
// counter had the value it still has is the file's content: such a call opens no file, takes no
// lock and makes no server round trip. When the labels' counter has moved, a process reads only
// the records appended to the log since.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "label_log.h"
#include "store_io.h"

namespace kstore::store_internal {

enum Part { kStatePart, kSlotsPart, kRulesPart, kLabelsPart, kParts };

// The shared page of a store. Zero when created; counters only ever advance.
struct SharedPage {
  volatile LONG64 gen[kParts];
  volatile LONG64 reserved[4];
};

inline std::uint64_t Load(volatile LONG64& v) {
  return static_cast<std::uint64_t>(__atomic_load_n(&v, __ATOMIC_ACQUIRE));
}

template <typename T>
struct Snap {
  T value;
  CopyLayout layout;
  std::uint64_t gen = 0;
};
using StateSnap = Snap<KernelState>;
using SlotsSnap = Snap<SlotTable>;
using RulesSnap = Snap<RuleStore>;

struct Store {
  CRITICAL_SECTION cs;
  Store() { InitializeCriticalSection(&cs); }
  std::string root;  // as StoreRoot gave it
  HANDLE section = nullptr;
  HANDLE mutex = nullptr;
  SharedPage* page = nullptr;
  std::shared_ptr<const StateSnap> state;
  std::shared_ptr<const SlotsSnap> slots;
  std::shared_ptr<const RulesSnap> rules;
  // The label log as of labelsGen, when labelsRead; labelsFile: labels.ksv exists (else the
  // log is empty); labelsBad: it is damaged, or could not be read.
  LabelLog labelLog;
  bool labelsRead = false, labelsFile = false, labelsBad = false;
  std::uint64_t labelsGen = 0;

  void dropCopies() {
    state.reset();
    slots.reset();
    rules.reset();
    dropLabels();
  }
  void dropLabels() {
    labelsRead = labelsFile = labelsBad = false;
    labelLog.Reset(0);
  }
  // The process's label log is the file's content: 0 yes, 16 yes but damaged, 1 it must be read.
  int labelsCurrent() const {
    if (!labelsRead || labelsGen != Load(page->gen[kLabelsPart])) return 1;
    return labelsBad ? 16 : 0;
  }
};

// The process's one copy (never destroyed: other DLLs' destructors may still call in).
Store& TheStore();

struct CsGuard {
  explicit CsGuard(Store& s) : s_(s) { EnterCriticalSection(&s_.cs); }
  ~CsGuard() { LeaveCriticalSection(&s_.cs); }
  Store& s_;
};

// Makes the cache that of root (under cs): the shared page and the store lock are named after
// the store directory's one name, so every spelling of it reaches the same ones.
bool Attach(Store& s, const std::string& root);

// What the label log, as this process has it, tells of the file at name (upper-cased) made at
// created. kNoLabel (asked only when noLabel is set): no label in force belongs to a file made
// then, so the file has none, whatever its identity. kKnown: a label in force was last written
// under name for a file made at that moment, and that file is taken as this one (as the
// process's own memory of names is): id receives its key; a name another file took since has
// that file's creation time. kUnknown: the caller asks the file for its identity.
enum class LogAnswer { kNoLabel, kKnown, kUnknown };
LogAnswer AskTheLog(const std::string& name, std::uint64_t created, bool noLabel, std::string& id);

// Notes path as the store file last found damaged in this process (DamagedStoreFile); 16.
std::uint8_t Damaged(const std::string& path);

// Reads and decodes one store file. 0, 2 missing (when missingIs0 is false), 16 damaged.
template <typename T, typename Decode>
std::uint8_t ReadPart(const std::string& path, bool missingIsEmpty, Snap<T>& out, Decode decode) {
  Bytes b;
  if (!ReadWholeFile(path, b)) {
    // Asked from the failed open: a second look would search a large directory again.
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
      if (!missingIsEmpty) return 2;
      out.value = T();
      out.layout = CopyLayout{};
      return 0;
    }
    return Damaged(path);
  }
  return decode(b, out.value, &out.layout) == DecodeError::None ? 0 : Damaged(path);
}

}  // namespace kstore::store_internal
