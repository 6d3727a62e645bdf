// Kernel store files, commits, the store lock and the process's copy of the store (store_io.h).
//
// Every process keeps what it has decoded: the state, the slot table, the rule sets and every
// label bucket it has looked at. A page of shared memory named after the store (one per store
// and Windows session) holds four generation counters, one for each part (state, slots, rules,
// labels); a writer advances the counter of each part it is about to change, under the store
// lock and before the part's file changes. A copy taken when the counter had the value it still
// has is the file's content: such a call opens no file, takes no lock and makes no server round
// trip. A label write also notes the hash of its bucket in a ring of the last 64 label changes,
// so the other processes drop only that bucket.
#include "store_io.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace kstore {

std::string StoreRoot() {
    char buf[1024];
    DWORD n = GetEnvironmentVariableA("KSVROOT", buf, sizeof buf);
    std::string root;
    if (n == 0 || n >= sizeof buf) {
        root = "C:\\KSV";
    } else {
        root.assign(buf, n);
        if (root[0] == '/') {
            for (char &c : root)
                if (c == '/') c = '\\';
            root = "Z:" + root;
        }
    }
    while (root.size() > 3 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
    return root;
}

std::string StorePath(const char *file) { return StoreRoot() + "\\" + file; }

std::uint8_t CanonicalName(const char *path, std::string &full, std::string &key) {
    if (!path || !*path) return 3;
    std::string plain = PlainDosName(path);
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(plain.c_str(), sizeof buf, buf, nullptr);
    if (n == 0 || n >= 260) return 59;
    full.assign(buf, n);
    // Short names hold a '~'; only then is the directory asked for the long names. A name that
    // does not exist yet keeps its own last part under its directory's long name.
    if (full.find('~') != std::string::npos) {
        char lb[MAX_PATH];
        DWORD m = GetLongPathNameA(full.c_str(), lb, sizeof lb);
        if (m > 0 && m < 260) {
            full.assign(lb, m);
        } else {
            std::size_t s = full.find_last_of('\\');
            if (s != std::string::npos && s > 2) {
                std::string dir = full.substr(0, s);
                m = GetLongPathNameA(dir.c_str(), lb, sizeof lb);
                if (m > 0 && m + (full.size() - s) < 260) full = std::string(lb, m) + full.substr(s);
            }
        }
    }
    key = UpperKey(full);
    return 0;
}

bool ReadWholeFile(const std::string &path, Bytes &out) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (64LL << 20);
    if (ok) {
        out.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        ok = out.empty() || (ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) &&
                             got == out.size());
    }
    CloseHandle(h);
    if (!ok) SetLastError(ERROR_READ_FAULT);  // there, but not readable
    return ok;
}

// ---- test hooks -------------------------------------------------------------------------------

namespace {

// KSV_TEST_CRASH_MIDWRITE: the process dies after writing half of the first file it commits,
// as a writer killed in the middle of an update would.
bool CrashMidWrite() {
    static int on = -1;
    if (on < 0) {
        char buf[8];
        on = GetEnvironmentVariableA("KSV_TEST_CRASH_MIDWRITE", buf, sizeof buf) > 0;
    }
    return on;
}

long g_stopAt = -1;   // KSV_TEST_STOP_AT, 0 when not set; -1 not read yet
long g_points = 0;

bool HookActive() {
    if (g_stopAt < 0) {
        char buf[32];
        g_stopAt = GetEnvironmentVariableA("KSV_TEST_STOP_AT", buf, sizeof buf) ? std::atol(buf) : 0;
    }
    return g_stopAt > 0 || CrashMidWrite();
}

}  // namespace

void TestPoint() {
    if (!HookActive() || g_stopAt <= 0 || ++g_points != g_stopAt) return;
    char name[128];
    if (GetEnvironmentVariableA("KSV_TEST_STOP_EVENT", name, sizeof name)) {
        HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
        if (e) {
            SetEvent(e);
            for (;;) Sleep(INFINITE);
        }
    }
    TerminateProcess(GetCurrentProcess(), 98);
}

// ---- file commits ---------------------------------------------------------------------------

namespace {

// Writes all of data at offset (the current position when offset is negative); with a test
// hook active, in two halves with a point between them.
bool WriteAll(HANDLE h, const Bytes &data, LONGLONG offset) {
    auto put = [&](std::size_t from, std::size_t n) {
        if (n == 0) return true;
        DWORD done = 0;
        OVERLAPPED ov{};
        LARGE_INTEGER at;
        at.QuadPart = offset + static_cast<LONGLONG>(from);
        ov.Offset = at.LowPart;
        ov.OffsetHigh = static_cast<DWORD>(at.HighPart);
        return WriteFile(h, data.data() + from, static_cast<DWORD>(n), &done, offset >= 0 ? &ov : nullptr) &&
               done == n;
    };
    if (!HookActive()) return put(0, data.size());
    std::size_t half = data.size() / 2;
    if (!put(0, half)) return false;
    FlushFileBuffers(h);
    if (CrashMidWrite()) TerminateProcess(GetCurrentProcess(), 99);
    TestPoint();
    return put(half, data.size() - half);
}

// Renames an open file (opened with DELETE access) over target.
bool RenameOpenFile(HANDLE h, const std::string &target) {
    int n = MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, nullptr, 0);
    if (n <= 0) return false;
    std::vector<std::uint8_t> buf(sizeof(FILE_RENAME_INFO) + sizeof(WCHAR) * static_cast<std::size_t>(n));
    auto *ri = reinterpret_cast<FILE_RENAME_INFO *>(buf.data());
    ri->ReplaceIfExists = TRUE;
    ri->RootDirectory = nullptr;
    MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, ri->FileName, n);
    ri->FileNameLength = static_cast<DWORD>(sizeof(WCHAR) * static_cast<std::size_t>(n - 1));
    return SetFileInformationByHandle(h, FileRenameInfo, ri, static_cast<DWORD>(buf.size()));
}

// Flushes a directory, so that a rename or a deletion in it is on disk.
bool FlushDirectory(const std::string &dir) {
    HANDLE d = CreateFileA(dir.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (d == INVALID_HANDLE_VALUE) return false;
    bool ok = FlushFileBuffers(d);
    CloseHandle(d);
    return ok;
}

std::string DirectoryOf(const std::string &path) {
    std::size_t s = path.find_last_of('\\');
    return s == std::string::npos ? std::string(".") : path.substr(0, s);
}

}  // namespace

bool WriteFileAtomic(const std::string &path, const Bytes &data) {
    std::string tmp = path + ".new";
    HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    TestPoint();
    bool ok = WriteAll(h, data, -1);
    TestPoint();
    ok = ok && FlushFileBuffers(h);
    TestPoint();
    bool renamed = ok && RenameOpenFile(h, path);
    CloseHandle(h);
    if (ok && !renamed) ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileA(tmp.c_str());
        return false;
    }
    TestPoint();
    FlushDirectory(DirectoryOf(path));
    TestPoint();
    return true;
}

bool CommitStoreFile(const std::string &path, const Bytes &container, CopyLayout &layout) {
    CopyCommit c = PlanCommit(layout, container);
    if (c.inPlace) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A file that cannot be opened for writing (read-only, gone) is not written.
        if (h == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER size{};
        if (GetFileSizeEx(h, &size) &&
            static_cast<std::uint64_t>(size.QuadPart) == 2 * layout.region) {
            TestPoint();
            bool ok = WriteAll(h, c.bytes, static_cast<LONGLONG>(c.offset));
            TestPoint();
            ok = ok && FlushFileBuffers(h);
            CloseHandle(h);
            if (!ok) return false;
            TestPoint();
            layout = c.after;
            return true;
        }
        // Not the file the layout describes (changed behind the kernel's back): a new file.
        CloseHandle(h);
        c = PlanCommit(CopyLayout{}, container);
    }
    if (!WriteFileAtomic(path, c.bytes)) return false;
    layout = c.after;
    return true;
}

// ---- the process's copy of the store -----------------------------------------------------------

namespace {

enum Part { kStatePart, kSlotsPart, kRulesPart, kLabelsPart, kParts };
constexpr std::uint64_t kRing = 64;
// A reader that is this many label changes behind drops every bucket (the ring has moved on).
constexpr std::uint64_t kRingWindow = kRing - 2;
constexpr std::size_t kMaxBuckets = 1u << 18;

// The shared page of a store. Zero when created; counters only ever advance.
struct SharedPage {
    volatile LONG64 gen[kParts];
    volatile LONG64 reserved[4];
    volatile LONG64 ring[kRing];  // hash of the bucket changed by label generation g, at g % 64
};

std::uint64_t Load(volatile LONG64 &v) { return static_cast<std::uint64_t>(__atomic_load_n(&v, __ATOMIC_ACQUIRE)); }

template <typename T>
struct Snap {
    T value;
    CopyLayout layout;
    std::uint64_t gen = 0;
};
using StateSnap = Snap<KernelState>;
using SlotsSnap = Snap<SlotTable>;
using RulesSnap = Snap<RuleStore>;
using BucketSnap = Snap<std::vector<LabelEntry>>;

struct Store {
    CRITICAL_SECTION cs;
    Store() { InitializeCriticalSection(&cs); }
    std::string root;        // as StoreRoot gave it
    HANDLE section = nullptr;
    HANDLE mutex = nullptr;
    SharedPage *page = nullptr;
    std::shared_ptr<const StateSnap> state;
    std::shared_ptr<const SlotsSnap> slots;
    std::shared_ptr<const RulesSnap> rules;
    std::uint64_t labelsGen = 0;  // the buckets below are the files' content as of this generation
    std::unordered_map<std::uint64_t, std::shared_ptr<const BucketSnap>> buckets;

    void dropCopies() {
        state.reset();
        slots.reset();
        rules.reset();
        buckets.clear();
        labelsGen = page ? Load(page->gen[kLabelsPart]) : 0;
    }
};

Store &TheStore() {
    static Store *s = new Store;  // never destroyed: other DLLs' destructors may still call in
    return *s;
}

struct CsGuard {
    explicit CsGuard(Store &s) : s_(s) { EnterCriticalSection(&s_.cs); }
    ~CsGuard() { LeaveCriticalSection(&s_.cs); }
    Store &s_;
};

std::string Hex64(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(v));
    return buf;
}

// Makes the cache that of root (under cs): the shared page and the store lock are named after
// the store directory's one name, so every spelling of it reaches the same ones.
bool Attach(Store &s, const std::string &root) {
    if (s.page && s.root == root) return true;
    if (s.page) UnmapViewOfFile(const_cast<SharedPage *>(s.page));
    if (s.section) CloseHandle(s.section);
    if (s.mutex) CloseHandle(s.mutex);
    s.page = nullptr;
    s.section = s.mutex = nullptr;
    s.root = root;
    std::string full, key;
    if (CanonicalName(root.c_str(), full, key)) key = UpperKey(root);
    std::string id = Hex64(LabelBucketHash(key));
    s.section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, ("Local\\KsvStore-" + id).c_str());
    if (s.section) s.page = static_cast<SharedPage *>(MapViewOfFile(s.section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedPage)));
    s.mutex = CreateMutexA(nullptr, FALSE, ("Local\\KsvStoreLock-" + id).c_str());
    if (!s.page || !s.mutex) {
        if (s.page) UnmapViewOfFile(const_cast<SharedPage *>(s.page));
        if (s.section) CloseHandle(s.section);
        if (s.mutex) CloseHandle(s.mutex);
        s.page = nullptr;
        s.section = s.mutex = nullptr;
        s.root.clear();
        return false;
    }
    s.dropCopies();
    return true;
}

// Drops the buckets changed since the cache's label generation (under cs).
void CatchUpLabels(Store &s) {
    std::uint64_t now = Load(s.page->gen[kLabelsPart]);
    if (now == s.labelsGen) return;
    bool all = now - s.labelsGen > kRingWindow;
    if (!all) {
        for (std::uint64_t g = s.labelsGen + 1; g <= now; ++g)
            s.buckets.erase(static_cast<std::uint64_t>(Load(s.page->ring[g % kRing])));
        // The ring must not have moved on while it was read.
        all = Load(s.page->gen[kLabelsPart]) - s.labelsGen > kRingWindow;
    }
    if (all) s.buckets.clear();
    s.labelsGen = now;
}

std::string LabelDir() { return StorePath("labels"); }

// Reads and decodes one store file. 0, 2 missing (when missingIs0 is false), 16 damaged.
template <typename T, typename Decode>
std::uint8_t ReadPart(const std::string &path, bool missingIsEmpty, Snap<T> &out, Decode decode) {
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
        return 16;
    }
    return decode(b, out.value, &out.layout) == DecodeError::None ? 0 : 16;
}

}  // namespace

// ---- transactions -----------------------------------------------------------------------------

struct Transaction::Impl {
    bool write = false;
    Store *store = nullptr;
    bool attached = false;
    bool locked = false;
    std::uint8_t status = 0;
    std::shared_ptr<const StateSnap> stateSnap;
    std::shared_ptr<const SlotsSnap> slotsSnap;
    std::shared_ptr<const RulesSnap> rulesSnap;
    std::shared_ptr<const BucketSnap> bucketSnap;
    KernelState ownState;
    SlotTable ownSlots;
    RuleStore ownRules;
    std::vector<LabelEntry> ownLabels;
    KernelState *state = &ownState;
    SlotTable *slots = &ownSlots;
    RuleStore *rules = &ownRules;
    CopyLayout stateLayout, slotsLayout, rulesLayout, bucketLayout;
    bool rulesLoaded = false;
    std::string bucketName;
    std::uint64_t bucketHash = 0;
    bool bucketLoaded = false;
    std::vector<std::pair<KernelState, std::vector<AuditEntry>>> audit;
    bool auditFailed = false;
    std::string auditLog;

    // Takes the store lock; never while cs is held.
    bool lock() {
        if (locked) return true;
        DWORD w = WaitForSingleObject(store->mutex, INFINITE);
        locked = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;  // abandoned: its owner died; the files are whole
        return locked;
    }

    // Under the lock: the state and the slot table, from the process's copy when current.
    std::uint8_t loadStateLocked() {
        Store &s = *store;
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
        if (!st) {
            auto n = std::make_shared<StateSnap>();
            if (std::uint8_t r = ReadPart(StorePath("store.ksv"), false, *n,
                                          [](const Bytes &b, KernelState &v, CopyLayout *l) { return DecodeState(b, v, l); }))
                return r;
            n->gen = gs;
            st = n;
        }
        if (!sl) {
            auto n = std::make_shared<SlotsSnap>();
            if (ReadPart(StorePath("slots.ksv"), false, *n,
                         [](const Bytes &b, SlotTable &v, CopyLayout *l) { return DecodeSlots(b, v, l); }))
                return 16;
            n->gen = gl;
            sl = n;
        }
        if (sl->value.size() != st->value.slotCount) return 16;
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
        std::string root = StoreRoot();
        {
            CsGuard g(*store);
            attached = Attach(*store, root);
            if (attached && !write) {
                Store &s = *store;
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
            state = const_cast<KernelState *>(&stateSnap->value);
            slots = const_cast<SlotTable *>(&slotsSnap->value);
            if (rulesSnap) {
                rules = const_cast<RuleStore *>(&rulesSnap->value);
                rulesLoaded = true;
            }
        }
    }
};

Transaction::Impl *Transaction::Open(bool write, std::unique_ptr<Impl> &holder) {
    holder.reset(new Impl);
    holder->open(write);
    return holder.get();
}

Transaction::Transaction(bool write)
    : impl_(), state(*Open(write, impl_)->state), slots(*impl_->slots), rules(*impl_->rules),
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
    Impl &m = *impl_;
    if (m.status) return m.status;
    if (m.rulesLoaded) return 0;
    Store &s = *m.store;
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
        if (std::uint8_t r = ReadPart(StorePath("rules.ksv"), true, *n,
                                      [](const Bytes &b, RuleStore &v, CopyLayout *l) { return DecodeRules(b, v, l); }))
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

std::uint8_t Transaction::loadLabels(const std::string &key) {
    Impl &m = *impl_;
    if (m.status) return m.status;
    m.bucketHash = LabelBucketHash(key);
    m.bucketName.clear();  // its file name, made when the file is read or written
    m.ownLabels.clear();
    m.bucketSnap.reset();
    Store &s = *m.store;
    {
        CsGuard g(s);
        CatchUpLabels(s);
        auto it = s.buckets.find(m.bucketHash);
        if (it != s.buckets.end()) m.bucketSnap = it->second;
    }
    if (!m.bucketSnap || m.write) m.bucketName = LabelBucketName(key);
    if (!m.bucketSnap) {
        if (!m.lock()) return 2;
        auto n = std::make_shared<BucketSnap>();
        if (std::uint8_t r = ReadPart(LabelDir() + "\\" + m.bucketName, true, *n,
                                      [](const Bytes &b, std::vector<LabelEntry> &v, CopyLayout *l) {
                                          return DecodeLabels(b, v, l);
                                      }))
            return r;
        // Under the lock no generation moves: after catching up, the bucket is as of labelsGen.
        CsGuard g(s);
        CatchUpLabels(s);
        if (s.buckets.size() >= kMaxBuckets) s.buckets.clear();
        s.buckets[m.bucketHash] = n;
        m.bucketSnap = n;
    }
    if (m.write) {
        m.ownLabels = m.bucketSnap->value;
        m.bucketLayout = m.bucketSnap->layout;
    }
    m.bucketLoaded = true;
    return 0;
}

LabelEntry *Transaction::label(const std::string &key) {
    Impl &m = *impl_;
    if (m.write || !m.bucketSnap) {
        for (LabelEntry &e : m.ownLabels)
            if (e.key == key) return &e;
        return nullptr;
    }
    for (const LabelEntry &e : m.bucketSnap->value)
        if (e.key == key) return const_cast<LabelEntry *>(&e);
    return nullptr;
}

void Transaction::audit(const KernelState &s, std::vector<AuditEntry> entries) {
    if (!entries.empty()) impl_->audit.emplace_back(s, std::move(entries));
}

void Transaction::audit(AuditEvent e, const KernelState &s, const SlotTable &t, const std::string &pid,
                        const ksvlayout::KernelTime &now) {
    audit(s, AuditEventEntries(e, s, t, pid, now));
}

bool Transaction::auditFailed() const { return impl_->auditFailed; }
const std::string &Transaction::auditLogWritten() const { return impl_->auditLog; }

std::uint8_t Transaction::commit() {
    Impl &m = *impl_;
    bool dirty = stateDirty || slotsDirty || rulesDirty || labelsDirty;
    if (!m.write) return dirty ? 5 : 0;
    if (m.status) return m.status;
    Store &s = *m.store;
    std::uint8_t result = 0;
    if (dirty) {
        // Every part about to change gets a new generation before its file changes: a process
        // whose copy has the old one reads the file again, whatever happens from here on.
        bool bucket = labelsDirty && m.bucketLoaded;
        if (rulesDirty) InterlockedIncrement64(&s.page->gen[kRulesPart]);
        if (bucket) {
            std::uint64_t next = Load(s.page->gen[kLabelsPart]) + 1;
            InterlockedExchange64(&s.page->ring[next % kRing], static_cast<LONG64>(m.bucketHash));
            InterlockedIncrement64(&s.page->gen[kLabelsPart]);
        }
        if (slotsDirty) InterlockedIncrement64(&s.page->gen[kSlotsPart]);
        if (stateDirty || slotsDirty) InterlockedIncrement64(&s.page->gen[kStatePart]);
        TestPoint();

        auto install = [&](auto &slot, auto snap, bool ok) {
            CsGuard g(s);
            if (ok) slot = snap;
            else slot.reset();
        };
        if (rulesDirty) {
            auto n = std::make_shared<RulesSnap>();
            n->value = *m.rules;
            n->layout = m.rulesLayout;
            n->gen = Load(s.page->gen[kRulesPart]);
            bool ok = CommitStoreFile(StorePath("rules.ksv"), EncodeRules(n->value), n->layout);
            install(s.rules, n, ok);
            if (!ok) return 19;
        }
        if (bucket) {
            std::string path = LabelDir() + "\\" + m.bucketName;
            auto n = std::make_shared<BucketSnap>();
            n->value = m.ownLabels;
            n->layout = m.bucketLayout;
            bool ok;
            if (n->value.empty()) {
                // A bucket left empty is deleted.
                ok = DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
                TestPoint();
                if (ok) FlushDirectory(LabelDir());
                n->layout = CopyLayout{};
            } else {
                Bytes bytes = EncodeLabels(n->value);
                ok = CommitStoreFile(path, bytes, n->layout);
                // The first label of a store makes its labels directory.
                if (!ok && GetLastError() == ERROR_PATH_NOT_FOUND && CreateDirectoryA(LabelDir().c_str(), nullptr))
                    ok = CommitStoreFile(path, bytes, n->layout);
            }
            CsGuard g(s);
            CatchUpLabels(s);  // drops the bucket written, noted in the ring
            if (ok) s.buckets[m.bucketHash] = n;
            if (!ok) return 19;
        }
        if (slotsDirty) {
            auto n = std::make_shared<SlotsSnap>();
            n->value = slots;
            n->layout = m.slotsLayout;
            n->gen = Load(s.page->gen[kSlotsPart]);
            bool ok = CommitStoreFile(StorePath("slots.ksv"), EncodeSlots(n->value), n->layout);
            install(s.slots, n, ok);
            if (!ok) return 19;
            m.slotsLayout = n->layout;
        }
        if (stateDirty || slotsDirty) {
            ++state.changes;
            auto n = std::make_shared<StateSnap>();
            n->value = state;
            n->layout = m.stateLayout;
            n->gen = Load(s.page->gen[kStatePart]);
            bool ok = CommitStoreFile(StorePath("store.ksv"), EncodeState(n->value), n->layout);
            install(s.state, n, ok);
            if (!ok) return 19;
            m.stateLayout = n->layout;
        }
        stateDirty = slotsDirty = rulesDirty = labelsDirty = false;
        TestPoint();
    }
    // Then what the commit did, for the audit log.
    for (auto &batch : m.audit) {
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

std::uint8_t CreateStore(const KernelState &st, const SlotTable &t) {
    std::string root = StoreRoot();
    // Create every missing directory of the path.
    for (std::size_t i = 3; i <= root.size(); ++i)
        if (i == root.size() || root[i] == '\\') CreateDirectoryA(root.substr(0, i).c_str(), nullptr);
    DWORD attr = GetFileAttributesA(root.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return 9;
    Store &s = TheStore();
    {
        CsGuard g(s);
        if (!Attach(s, root)) return 9;
    }
    DWORD w = WaitForSingleObject(s.mutex, INFINITE);
    if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) return 9;
    // Every copy of every process is out of date, the label buckets too (the ring is passed).
    for (int p = 0; p < kParts; ++p) InterlockedIncrement64(&s.page->gen[p]);
    InterlockedExchangeAdd64(&s.page->gen[kLabelsPart], static_cast<LONG64>(kRing));
    {
        CsGuard g(s);
        s.dropCopies();
    }
    // A store made in place of another keeps none of its rule sets, labels, variables or note.
    for (const char *f : {"rules.ksv", "audit.end"}) DeleteFileA(StorePath(f).c_str());
    for (const std::string &pattern : {StorePath("vars*.ksv"), StorePath("labels\\L*.ksv")}) {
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
    if (!WriteFileAtomic(StorePath("slots.ksv"), PlanCommit(none, EncodeSlots(t)).bytes)) r = 19;
    else if (!WriteFileAtomic(StorePath("store.ksv"), PlanCommit(none, EncodeState(st)).bytes)) r = 19;
    ReleaseMutex(s.mutex);
    return r;
}

}  // namespace kstore
