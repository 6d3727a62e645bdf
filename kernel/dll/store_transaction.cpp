// Transactions over the kernel store (store_io.h) and the making of a fresh store.
#include <windows.h>

#include "label_log_file.h"
#include "store_cache.h"
#include "store_io.h"
#include "store_journal.h"
#include "store_writes.h"

namespace kstore {

using namespace store_internal;

struct Transaction::Impl {
  bool write = false;
  Store* store = nullptr;
  bool attached = false;
  bool locked = false;
  std::uint8_t status = 0;
  std::shared_ptr<const StateSnap> stateSnap;
  std::shared_ptr<const SlotsSnap> slotsSnap;
  std::shared_ptr<const RulesSnap> rulesSnap;
  KernelState ownState;
  SlotTable ownSlots;
  RuleStore ownRules;
  std::vector<LabelEntry> ownLabels;
  KernelState* state = &ownState;
  SlotTable* slots = &ownSlots;
  RuleStore* rules = &ownRules;
  CopyLayout stateLayout, slotsLayout, rulesLayout;
  bool rulesLoaded = false;
  std::string labelKey;             // the key loadLabels loaded (ownLabels holds its label, if any)
  LabelEntry* readLabel = nullptr;  // a read transaction's label (the thread's copy), if any
  bool labelLoaded = false;
  bool labelWas = false;  // the key had a label when loaded
  std::vector<std::pair<KernelState, std::vector<AuditEntry>>> audit;
  bool auditFailed = false;
  std::string auditLog;

  // Takes the store lock; never while cs is held.
  bool lock() {
    if (locked) return true;
    DWORD w = WaitForSingleObject(store->mutex, INFINITE);
    locked = w == WAIT_OBJECT_0 ||
             w == WAIT_ABANDONED;  // abandoned: its owner died; the files are whole
    return locked;
  }

  // Under the lock: the state and the slot table, from the process's copy when current.
  std::uint8_t loadStateLocked() {
    Store& s = *store;
    std::shared_ptr<const StateSnap> st;
    std::shared_ptr<const SlotsSnap> sl;
    std::uint64_t gs, gl;
    {
      CsGuard g(s);
      gs = Load(s.page->gen[kStatePart]);
      gl = Load(s.page->gen[kSlotsPart]);
      if (s.state && s.state->gen == gs) st = s.state;
      if (s.slots && s.slots->gen == gl) sl = s.slots;
    }
    if (!st || !sl) {
      // A commit of both parts cut short by a kill is finished first.
      if (std::uint8_t r = FinishJournal()) return r;
    }
    if (!st) {
      auto n = std::make_shared<StateSnap>();
      if (std::uint8_t r = ReadPart(
              StorePath("store.ksv"), false, *n,
              [](const Bytes& b, KernelState& v, CopyLayout* l) { return DecodeState(b, v, l); }))
        return r;
      n->gen = gs;
      st = n;
    }
    if (!sl) {
      auto n = std::make_shared<SlotsSnap>();
      if (ReadPart(
              StorePath("slots.ksv"), false, *n,
              [](const Bytes& b, SlotTable& v, CopyLayout* l) { return DecodeSlots(b, v, l); }))
        return Damaged(StorePath("slots.ksv"));
      n->gen = gl;
      sl = n;
    }
    if (sl->value.size() != st->value.slotCount) return Damaged(StorePath("slots.ksv"));
    {
      CsGuard g(s);
      s.state = st;
      s.slots = sl;
    }
    stateSnap = st;
    slotsSnap = sl;
    return 0;
  }

  void open(bool w) {
    write = w;
    store = &TheStore();
    {
      CsGuard g(*store);
      attached = (store->page && IsStoreRoot(store->root)) || Attach(*store, StoreRoot());
      if (attached && !write) {
        Store& s = *store;
        if (s.state && s.state->gen == Load(s.page->gen[kStatePart]) && s.slots &&
            s.slots->gen == Load(s.page->gen[kSlotsPart])) {
          stateSnap = s.state;
          slotsSnap = s.slots;
        }
        if (s.rules && s.rules->gen == Load(s.page->gen[kRulesPart])) rulesSnap = s.rules;
      }
    }
    if (!attached) {
      status = 2;
      return;
    }
    if (write) {
      if (!lock()) {
        status = 2;
        return;
      }
      TestPoint();
    }
    if (!stateSnap) {
      if (!lock()) {
        status = 2;
        return;
      }
      status = loadStateLocked();
      if (status) return;
    }
    if (write) {
      ownState = stateSnap->value;
      ownSlots = slotsSnap->value;
      stateLayout = stateSnap->layout;
      slotsLayout = slotsSnap->layout;
      rulesSnap.reset();
    } else {
      state = const_cast<KernelState*>(&stateSnap->value);
      slots = const_cast<SlotTable*>(&slotsSnap->value);
      if (rulesSnap) {
        rules = const_cast<RuleStore*>(&rulesSnap->value);
        rulesLoaded = true;
      }
    }
  }
};

Transaction::Impl* Transaction::Open(bool write, std::unique_ptr<Impl>& holder) {
  holder.reset(new Impl);
  holder->open(write);
  return holder.get();
}

Transaction::Transaction(bool write)
    : impl_(),
      state(*Open(write, impl_)->state),
      slots(*impl_->slots),
      rules(*impl_->rules),
      labels(impl_->ownLabels) {}

Transaction::~Transaction() {
  if (impl_->locked) ReleaseMutex(impl_->store->mutex);
}

std::uint8_t Transaction::load(bool allowAbsent) {
  if (impl_->status) return impl_->status;
  if (state.absent && !allowAbsent) return 2;
  return 0;
}

std::uint8_t Transaction::loadRules() {
  Impl& m = *impl_;
  if (m.status) return m.status;
  if (m.rulesLoaded) return 0;
  Store& s = *m.store;
  std::shared_ptr<const RulesSnap> snap;
  {
    CsGuard g(s);
    if (s.rules && s.rules->gen == Load(s.page->gen[kRulesPart])) snap = s.rules;
  }
  if (!snap) {
    if (!m.lock()) return 2;
    auto n = std::make_shared<RulesSnap>();
    {
      CsGuard g(s);
      n->gen = Load(s.page->gen[kRulesPart]);
    }
    if (std::uint8_t r = ReadPart(
            StorePath("rules.ksv"), true, *n,
            [](const Bytes& b, RuleStore& v, CopyLayout* l) { return DecodeRules(b, v, l); }))
      return r;
    CsGuard g(s);
    s.rules = n;
    snap = n;
  }
  m.ownRules = snap->value;  // the transaction's rules reference it (a read of a changed set)
  m.rulesLayout = snap->layout;
  m.rulesLoaded = true;
  return 0;
}

namespace {

// A thread's copy of the label its last read call looked up: reused, so that a look-up copies
// the label without allocating once the copy has grown to the size of a label.
thread_local LabelEntry* t_readLabel = nullptr;

}  // namespace

std::uint8_t Transaction::loadLabels(const std::string& key) {
  Impl& m = *impl_;
  if (m.status) return m.status;
  m.ownLabels.clear();
  m.readLabel = nullptr;
  m.labelLoaded = m.labelWas = false;
  if (m.write) m.labelKey = key;
  if (!t_readLabel) t_readLabel = new LabelEntry;  // per thread, kept for the thread's life
  LabelEntry& e = *t_readLabel;
  Store& s = *m.store;
  LabelLog::Found found = LabelLog::Found::None;
  int current;
  {
    CsGuard g(s);
    current = s.labelsCurrent();
    if (current == 0) found = s.labelLog.Find(key, e);
  }
  if (current == 1) {
    if (!m.lock()) return 2;
    if (std::uint8_t st = CatchUpLabels(s)) return st;
    CsGuard g(s);
    found = s.labelLog.Find(key, e);
  } else if (current) {
    return static_cast<std::uint8_t>(current);
  }
  if (found == LabelLog::Found::Damaged) return 16;
  // A label of the same file index whose file was made before this one belongs to a file that
  // is gone: this file has none (its own label will replace that one).
  if (found == LabelLog::Found::Label && !SameFileMadeAt(e.key, key)) found = LabelLog::Found::None;
  m.labelWas = found == LabelLog::Found::Label;
  if (m.labelWas) {
    if (m.write)
      m.ownLabels.push_back(e);
    else
      m.readLabel = &e;
  }
  m.labelLoaded = true;
  return 0;
}

LabelEntry* Transaction::label(const std::string& key) {
  Impl& m = *impl_;
  if (!m.write) return m.readLabel && SameFileMadeAt(m.readLabel->key, key) ? m.readLabel : nullptr;
  for (LabelEntry& e : m.ownLabels)
    if (SameFileMadeAt(e.key, key)) return &e;
  return nullptr;
}

void Transaction::audit(const KernelState& s, std::vector<AuditEntry> entries) {
  if (!entries.empty()) impl_->audit.emplace_back(s, std::move(entries));
}

void Transaction::audit(AuditEvent e, const KernelState& s, const SlotTable& t,
                        const std::string& pid, const ksvlayout::KernelTime& now) {
  audit(s, AuditEventEntries(e, s, t, pid, now));
}

bool Transaction::auditFailed() const { return impl_->auditFailed; }
const std::string& Transaction::auditLogWritten() const { return impl_->auditLog; }

std::uint8_t Transaction::commit() {
  Impl& m = *impl_;
  bool dirty = stateDirty || slotsDirty || rulesDirty || labelsDirty;
  if (!m.write) return dirty ? 5 : 0;
  if (m.status) return m.status;
  Store& s = *m.store;
  std::uint8_t result = 0;
  if (dirty) {
    // Every part about to change gets a new generation before its file changes: a process
    // whose copy has the old one reads the file again, whatever happens from here on.
    // The label record: the key's label as it now is, or its drop.
    const LabelEntry* now = m.labelLoaded ? label(m.labelKey) : nullptr;
    bool labelRecord = labelsDirty && m.labelLoaded && (now || m.labelWas);
    if (rulesDirty) InterlockedIncrement64(&s.page->gen[kRulesPart]);
    if (labelRecord) InterlockedIncrement64(&s.page->gen[kLabelsPart]);
    if (slotsDirty) InterlockedIncrement64(&s.page->gen[kSlotsPart]);
    if (stateDirty || slotsDirty) InterlockedIncrement64(&s.page->gen[kStatePart]);
    TestPoint();

    auto install = [&](auto& slot, auto snap, bool ok) {
      CsGuard g(s);
      if (ok)
        slot = snap;
      else
        slot.reset();
    };
    // A commit of more than one of the state, the slot table and the rule sets writes the
    // journal first, so that a kill between the files is finished by the next one.
    const bool stateWritten = stateDirty || slotsDirty;
    if (stateWritten) ++state.changes;
    Bytes stateBytes = stateWritten ? EncodeState(state) : Bytes();
    Bytes slotsBytes = slotsDirty ? EncodeSlots(slots) : Bytes();
    const bool journal = slotsDirty || (rulesDirty && stateDirty);
    if (journal) {
      bool ok = WriteJournal(stateBytes, slotsBytes, rulesDirty ? EncodeRules(*m.rules) : Bytes());
      if (!ok) {
        CsGuard g(s);
        s.state.reset();
        s.slots.reset();
        s.rules.reset();
        return 19;
      }
    }
    if (rulesDirty) {
      auto n = std::make_shared<RulesSnap>();
      n->value = *m.rules;
      n->layout = m.rulesLayout;
      n->gen = Load(s.page->gen[kRulesPart]);
      bool ok = CommitStoreFile(StorePath("rules.ksv"), EncodeRules(n->value), n->layout);
      install(s.rules, n, ok);
      if (!ok) return 19;
    }
    if (labelRecord) {
      Bytes record = now ? LabelSetRecord(*now) : LabelDropRecord(m.labelKey);
      // On failure the process's log is read again on the next call.
      bool ok = CommitLabelRecord(s, record);
      CsGuard g(s);
      if (ok)
        s.labelsGen = Load(s.page->gen[kLabelsPart]);
      else
        s.dropLabels();
      if (!ok) return 19;
    }
    if (slotsDirty) {
      auto n = std::make_shared<SlotsSnap>();
      n->value = slots;
      n->layout = m.slotsLayout;
      n->gen = Load(s.page->gen[kSlotsPart]);
      bool ok = CommitStoreFile(StorePath("slots.ksv"), slotsBytes, n->layout);
      install(s.slots, n, ok);
      if (!ok) return 19;
      m.slotsLayout = n->layout;
    }
    if (stateWritten) {
      auto n = std::make_shared<StateSnap>();
      n->value = state;
      n->layout = m.stateLayout;
      n->gen = Load(s.page->gen[kStatePart]);
      bool ok = CommitStoreFile(StorePath("store.ksv"), stateBytes, n->layout);
      install(s.state, n, ok);
      if (!ok) return 19;
      m.stateLayout = n->layout;
    }
    if (journal) RemoveJournal();
    stateDirty = slotsDirty = rulesDirty = labelsDirty = false;
    TestPoint();
  }
  // Then what the commit did, for the audit log.
  for (auto& batch : m.audit) {
    std::string written;
    if (AppendAuditEntries(batch.first, batch.second, &written)) {
      m.auditFailed = true;
      result = 19;
    } else if (!written.empty()) {
      m.auditLog = written;
    }
  }
  if (!m.audit.empty()) TestPoint();
  m.audit.clear();
  return result;
}

std::uint8_t CreateStore(const KernelState& st, const SlotTable& t) {
  std::string root = StoreRoot();
  // Create every missing directory of the path.
  for (std::size_t i = 3; i <= root.size(); ++i)
    if (i == root.size() || root[i] == '\\') CreateDirectoryA(root.substr(0, i).c_str(), nullptr);
  DWORD attr = GetFileAttributesA(root.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return 9;
  Store& s = TheStore();
  {
    CsGuard g(s);
    if (!Attach(s, root)) return 9;
  }
  DWORD w = WaitForSingleObject(s.mutex, INFINITE);
  if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) return 9;
  // Every copy of every process is out of date.
  for (int p = 0; p < kParts; ++p) InterlockedIncrement64(&s.page->gen[p]);
  {
    CsGuard g(s);
    s.dropCopies();
  }
  // A store made in place of another keeps none of its rule sets, labels, variables or note.
  for (const char* f : {"rules.ksv", "audit.end", "labels.ksv", "journal.ksv"})
    DeleteFileA(StorePath(f).c_str());
  for (const std::string& pattern : {StorePath("vars*.ksv"), StorePath("labels\\L*.ksv")}) {
    std::string dir = pattern.substr(0, pattern.rfind('\\') + 1);
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(pattern.c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) continue;
    do DeleteFileA((dir + f.cFileName).c_str());
    while (FindNextFileA(h, &f));
    FindClose(h);
  }
  RemoveDirectoryA(StorePath("labels").c_str());
  CopyLayout none;
  std::uint8_t r = 0;
  if (!WriteFileAtomic(StorePath("slots.ksv"), PlanCommit(none, EncodeSlots(t)).bytes))
    r = 19;
  else if (!WriteFileAtomic(StorePath("store.ksv"), PlanCommit(none, EncodeState(st)).bytes))
    r = 19;
  ReleaseMutex(s.mutex);
  return r;
}

}  // namespace kstore
