// Kernel store files, commits, the store lock and the process's copy of the store (store_io.h).
//
// Every process keeps what it has decoded: the state, the slot table, the rule sets and the
// label log. A page of shared memory named after the store (one per store and Windows session)
// holds four generation counters, one for each part (state, slots, rules, labels); a writer
// advances the counter of each part it is about to change, under the store lock and before the
// part's file changes. A copy taken when the counter had the value it still has is the file's
// content: such a call opens no file, takes no lock and makes no server round trip. When the
// labels' counter has moved, a process reads only the records appended to the log since.
#include "store_io.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "kernel_files.h"
#include "label_log.h"

namespace kstore {

namespace {

// The store directory as last read, and whether it has to be read again.
SRWLOCK g_rootLock = SRWLOCK_INIT;
std::string g_root;
bool g_rootRead = false;

std::string ReadStoreRoot() { return ksvfile::KernelStoreDirectory(); }

}  // namespace

std::string StoreRoot() {
  AcquireSRWLockShared(&g_rootLock);
  bool known = g_rootRead;
  std::string root = known ? g_root : std::string();
  ReleaseSRWLockShared(&g_rootLock);
  if (known) return root;
  root = ReadStoreRoot();
  AcquireSRWLockExclusive(&g_rootLock);
  g_root = root;
  g_rootRead = true;
  ReleaseSRWLockExclusive(&g_rootLock);
  return root;
}

void ForgetStoreRoot() {
  AcquireSRWLockExclusive(&g_rootLock);
  g_rootRead = false;
  ReleaseSRWLockExclusive(&g_rootLock);
}

std::string StorePath(const char* file) { return StoreRoot() + "\\" + file; }

namespace {

std::uint8_t ResolveName(const char* path, std::string& full, std::string& key) {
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

// The last name resolved by this thread. Programs ask several calls about one file in a row
// (its label word, then its rights); an absolute name without a '~' resolves by its text
// alone, so its resolution is kept for the next call.
struct LastName {
  std::string path, full, key;
};
thread_local LastName* t_last = nullptr;

bool ResolvesByText(const char* path) {
  bool absolute = (path[0] && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                  ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'));
  return absolute && !std::strchr(path, '~');
}

}  // namespace

std::uint8_t CanonicalName(const char* path, std::string& full, std::string& key) {
  if (!path || !*path) return 3;
  bool memo = ResolvesByText(path);
  if (memo && t_last && t_last->path == path) {
    full = t_last->full;
    key = t_last->key;
    return 0;
  }
  if (std::uint8_t st = ResolveName(path, full, key)) return st;
  if (memo) {
    if (!t_last) t_last = new LastName;  // per thread, kept for the thread's life
    t_last->path = path;
    t_last->full = full;
    t_last->key = key;
  }
  return 0;
}

namespace {

// The native call's name of a full path: "\??\C:\..." or "\??\UNC\server\...". false for
// other names (the Win32 layer then answers).
bool NativeName(const std::string& full, wchar_t (&name)[MAX_PATH + 16], std::size_t& length) {
  bool drive = full.size() >= 3 && full[1] == ':' && full[2] == '\\';
  bool unc =
      full.size() > 2 && full[0] == '\\' && full[1] == '\\' && full[2] != '?' && full[2] != '.';
  if (!drive && !unc) return false;
  std::size_t at = 0;
  for (const wchar_t* p = drive ? L"\\??\\" : L"\\??\\UNC"; *p; ++p) name[at++] = *p;
  const char* from = full.c_str() + (drive ? 0 : 1);
  int n = MultiByteToWideChar(CP_ACP, 0, from, -1, name + at, MAX_PATH + 4);
  if (n <= 1) return false;
  length = at + static_cast<std::size_t>(n) - 1;
  return true;
}

std::uint64_t FileTimeValue(const FILETIME& t) {
  return static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

}  // namespace

unsigned long FileAttributes(const std::string& full, std::uint64_t* created,
                             std::uint64_t* written) {
  // The native call, without the Win32 layer's conversions (the name is already full).
  using Query = LONG(WINAPI*)(void*, void*);
  static Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryFullAttributesFile")));
  wchar_t name[MAX_PATH + 16];
  std::size_t length = 0;
  if (!query || !NativeName(full, name, length)) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(full.c_str(), GetFileExInfoStandard, &a))
      return INVALID_FILE_ATTRIBUTES;
    if (created) *created = FileTimeValue(a.ftCreationTime);
    if (written) *written = FileTimeValue(a.ftLastWriteTime);
    return a.dwFileAttributes;
  }
  struct {
    USHORT length, maximum;
    wchar_t* buffer;
  } us{static_cast<USHORT>(length * sizeof(wchar_t)),
       static_cast<USHORT>((length + 1) * sizeof(wchar_t)), name};
  struct {
    ULONG length;
    HANDLE root;
    void* name;
    ULONG attributes;
    void *security, *qos;
  } oa{sizeof oa, nullptr, &us, 0x40 /* OBJ_CASE_INSENSITIVE */, nullptr, nullptr};
  struct {
    LARGE_INTEGER created, accessed, written, changed, allocation, size;
    ULONG attributes;
  } info{};
  if (query(&oa, &info) < 0) return INVALID_FILE_ATTRIBUTES;
  if (created) *created = static_cast<std::uint64_t>(info.created.QuadPart);
  if (written) *written = static_cast<std::uint64_t>(info.written.QuadPart);
  return info.attributes;
}

namespace {

using QueryFile = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);

QueryFile NtCall(const char* name) {
  return reinterpret_cast<QueryFile>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

// The part of a full path that names its volume: "C:" or "\\server\share".
std::string VolumeOf(const std::string& full) {
  if (full.size() >= 2 && full[1] == ':') return UpperKey(full.substr(0, 2));
  std::size_t server = full.find('\\', 2);
  std::size_t share = server == std::string::npos ? server : full.find('\\', server + 1);
  return UpperKey(full.substr(0, share));
}

// What a process knows of names and volumes: the identity each name reached when it was last
// asked (with the creation time of its file), and each volume's serial. Asking a volume for
// its serial costs a round trip to the mount manager under Wine, so it is asked once.
struct Identities {
  SRWLOCK lock = SRWLOCK_INIT;
  struct Known {
    std::string id;
    std::uint64_t created;
  };
  std::unordered_map<std::string, Known> names;
  std::unordered_map<std::string, std::uint32_t> volumes;
};

Identities& TheIdentities() {
  static Identities* i = new Identities;  // never destroyed, as the store's copy
  return *i;
}

// Opens the file and reads its identity; false when it cannot be opened or asked.
bool ReadIdentity(const std::string& full, std::string& id, std::uint64_t& created) {
  static QueryFile info = NtCall("NtQueryInformationFile");
  static QueryFile volume = NtCall("NtQueryVolumeInformationFile");
  if (!info || !volume) return false;
  HANDLE h = CreateFileA(full.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::uint64_t io[2];
  std::uint64_t index = 0;
  FILE_BASIC_INFO basic{};
  bool ok = info(h, io, &index, sizeof index, 6 /* FileInternalInformation */) >= 0 &&
            GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
  Identities& ids = TheIdentities();
  std::string vol = VolumeOf(full);
  std::uint32_t serial = 0;
  AcquireSRWLockShared(&ids.lock);
  auto v = ids.volumes.find(vol);
  bool knownVolume = v != ids.volumes.end();
  if (knownVolume) serial = v->second;
  ReleaseSRWLockShared(&ids.lock);
  if (ok && !knownVolume) {
    struct {
      LARGE_INTEGER created;
      ULONG serial, labelLength;
      BOOLEAN objects;
      WCHAR label[64];
    } fs{};
    ok = volume(h, io, &fs, sizeof fs, 1 /* FileFsVolumeInformation */) >= 0;
    serial = fs.serial;
    if (ok) {
      AcquireSRWLockExclusive(&ids.lock);
      ids.volumes[vol] = serial;
      ReleaseSRWLockExclusive(&ids.lock);
    }
  }
  CloseHandle(h);
  if (!ok) return false;
  created = static_cast<std::uint64_t>(basic.CreationTime.QuadPart);
  id = FileIdentityKey(serial, index, created);
  return true;
}

}  // namespace

// The identity of the file name reaches, as the label log knows it (defined with the store's
// copy below); false when the log does not know it.
bool KnownToTheLog(const std::string& name, std::uint64_t created, std::string& id);
// True when the label log, as this process has it, holds no label of a file made at created.
bool NoLabelMadeAt(std::uint64_t created);

namespace {

// FileIdentity; with lookUp, id is left empty (status 0) when no label in force belongs to a
// file of this one's creation time: such a file has no label, and it need not be opened.
std::uint8_t Identity(const std::string& full, bool lookUp, std::string& id) {
  std::uint64_t created = 0, written = 0;
  DWORD a = FileAttributes(full, &created, &written);
  if (a == INVALID_FILE_ATTRIBUTES) return 11;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return 59;
  // A creation time equal to the last write may be the last write's (set back before the
  // file's birth): the labels' creation times do not tell then.
  if (lookUp && created != written && NoLabelMadeAt(created)) {
    id.clear();
    return 0;
  }
  // The name is the key of what is known: a name that reaches a file of another creation time
  // than before reaches another file (or the same name was given to another one).
  Identities& ids = TheIdentities();
  std::string name = UpperKey(full);
  AcquireSRWLockShared(&ids.lock);
  auto k = ids.names.find(name);
  bool known = k != ids.names.end() && k->second.created == created;
  if (known) id = k->second.id;
  ReleaseSRWLockShared(&ids.lock);
  if (known) return 0;
  if (!KnownToTheLog(name, created, id) && !ReadIdentity(full, id, created)) return 11;
  AcquireSRWLockExclusive(&ids.lock);
  if (ids.names.size() >= (1u << 18)) ids.names.clear();  // bounded: asked again when needed
  ids.names[name] = Identities::Known{id, created};
  ReleaseSRWLockExclusive(&ids.lock);
  return 0;
}

}  // namespace

std::uint8_t FileIdentity(const std::string& full, std::string& id) {
  return Identity(full, false, id);
}

std::uint8_t LabelKeyOf(const char* path, std::string& key, std::string& name, std::string* full) {
  std::string f;
  if (std::uint8_t st = CanonicalName(path, f, name)) return st;
  if (std::uint8_t st = Identity(f, false, key)) return st;
  if (full) *full = std::move(f);
  return 0;
}

std::uint8_t LabelKeyToLookUp(const char* path, std::string& key) {
  std::string f, name;
  if (std::uint8_t st = CanonicalName(path, f, name)) return st;
  return Identity(f, true, key);
}

unsigned long FileLinkCount(const std::string& full) {
  HANDLE h = CreateFileA(full.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FILE_STANDARD_INFO st{};
  bool ok = GetFileInformationByHandleEx(h, FileStandardInfo, &st, sizeof st);
  CloseHandle(h);
  return ok ? st.NumberOfLinks : 0;
}

bool ReadWholeFile(const std::string& path, Bytes& out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

long g_stopAt = -1;  // KSV_TEST_STOP_AT, 0 when not set; -1 not read yet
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
bool WriteAll(HANDLE h, const Bytes& data, LONGLONG offset) {
  auto put = [&](std::size_t from, std::size_t n) {
    if (n == 0) return true;
    DWORD done = 0;
    OVERLAPPED ov{};
    LARGE_INTEGER at;
    at.QuadPart = offset + static_cast<LONGLONG>(from);
    ov.Offset = at.LowPart;
    ov.OffsetHigh = static_cast<DWORD>(at.HighPart);
    return WriteFile(h, data.data() + from, static_cast<DWORD>(n), &done,
                     offset >= 0 ? &ov : nullptr) &&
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
bool RenameOpenFile(HANDLE h, const std::string& target) {
  int n = MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, nullptr, 0);
  if (n <= 0) return false;
  std::vector<std::uint8_t> buf(sizeof(FILE_RENAME_INFO) +
                                sizeof(WCHAR) * static_cast<std::size_t>(n));
  auto* ri = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  ri->ReplaceIfExists = TRUE;
  ri->RootDirectory = nullptr;
  MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, ri->FileName, n);
  ri->FileNameLength = static_cast<DWORD>(sizeof(WCHAR) * static_cast<std::size_t>(n - 1));
  return SetFileInformationByHandle(h, FileRenameInfo, ri, static_cast<DWORD>(buf.size()));
}

// Flushes a directory, so that a rename or a deletion in it is on disk.
bool FlushDirectory(const std::string& dir) {
  HANDLE d = CreateFileA(dir.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (d == INVALID_HANDLE_VALUE) return false;
  bool ok = FlushFileBuffers(d);
  CloseHandle(d);
  return ok;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t s = path.find_last_of('\\');
  return s == std::string::npos ? std::string(".") : path.substr(0, s);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const Bytes& data) {
  std::string tmp = path + ".new";
  HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  TestPoint();
  bool ok = WriteAll(h, data, -1);
  TestPoint();
  ok = ok && FlushFileBuffers(h);
  TestPoint();
  bool renamed = ok && RenameOpenFile(h, path);
  CloseHandle(h);
  if (ok && !renamed)
    ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileA(tmp.c_str());
    return false;
  }
  TestPoint();
  FlushDirectory(DirectoryOf(path));
  TestPoint();
  return true;
}

bool CommitStoreFile(const std::string& path, const Bytes& container, CopyLayout& layout) {
  CopyCommit c = PlanCommit(layout, container);
  if (c.inPlace) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened for writing (read-only, gone) is not written.
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && static_cast<std::uint64_t>(size.QuadPart) == 2 * layout.region) {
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

// The shared page of a store. Zero when created; counters only ever advance.
struct SharedPage {
  volatile LONG64 gen[kParts];
  volatile LONG64 reserved[4];
};

std::uint64_t Load(volatile LONG64& v) {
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

Store& TheStore() {
  static Store* s = new Store;  // never destroyed: other DLLs' destructors may still call in
  return *s;
}

struct CsGuard {
  explicit CsGuard(Store& s) : s_(s) { EnterCriticalSection(&s_.cs); }
  ~CsGuard() { LeaveCriticalSection(&s_.cs); }
  Store& s_;
};

std::string Hex64(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(v));
  return buf;
}

// Makes the cache that of root (under cs): the shared page and the store lock are named after
// the store directory's one name, so every spelling of it reaches the same ones.
bool Attach(Store& s, const std::string& root) {
  if (s.page && s.root == root) return true;
  if (s.page) UnmapViewOfFile(const_cast<SharedPage*>(s.page));
  if (s.section) CloseHandle(s.section);
  if (s.mutex) CloseHandle(s.mutex);
  s.page = nullptr;
  s.section = s.mutex = nullptr;
  s.root = root;
  std::string full, key;
  if (CanonicalName(root.c_str(), full, key)) key = UpperKey(root);
  std::string id = Hex64(LabelBucketHash(key));
  s.section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                 ("Local\\KsvStore-" + id).c_str());
  if (s.section)
    s.page = static_cast<SharedPage*>(
        MapViewOfFile(s.section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedPage)));
  s.mutex = CreateMutexA(nullptr, FALSE, ("Local\\KsvStoreLock-" + id).c_str());
  if (!s.page || !s.mutex) {
    if (s.page) UnmapViewOfFile(const_cast<SharedPage*>(s.page));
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

}  // namespace

// A name the label log holds for a label, reaching a file made at the same moment as the
// labelled one, is taken as that file (as the process's own memory of names is): a name another
// file took since has that file's creation time, so it is asked for its identity.
bool KnownToTheLog(const std::string& name, std::uint64_t created, std::string& id) {
  Store& s = TheStore();
  CsGuard g(s);
  if (!s.page || s.root != StoreRoot() || s.labelsCurrent() != 0) return false;
  return s.labelLog.KeyOfName(name, created, id);
}

bool NoLabelMadeAt(std::uint64_t created) {
  Store& s = TheStore();
  CsGuard g(s);
  if (!s.page || s.root != StoreRoot() || s.labelsCurrent() != 0) return false;
  return !s.labelLog.AnyMadeAt(created);
}

namespace {

std::string LabelLogPath() { return StorePath("labels.ksv"); }
// Where labels were kept before the label log: one bucket file per key.
std::string LegacyLabelDir() { return StorePath("labels"); }

// The store file last found damaged in this process.
SRWLOCK g_damagedLock = SRWLOCK_INIT;
std::string g_damaged;

std::uint8_t Damaged(const std::string& path) {
  AcquireSRWLockExclusive(&g_damagedLock);
  g_damaged = path;
  ReleaseSRWLockExclusive(&g_damagedLock);
  return 16;
}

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

// ---- the journal of a commit of both the state and the slot table ----
//
// Such a commit writes journal.ksv first (kind 6: item 1 the new store.ksv container, item 2
// the new slots.ksv container; written beside, flushed and renamed), then the two files, then
// removes the journal. Whoever next reads the store under the lock finds a journal left by a
// killed writer and finishes its commit, so the two files never mix an old and a new part.

std::string JournalPath() { return StorePath("journal.ksv"); }

enum : std::uint16_t { kJournalState = 1, kJournalSlots = 2 };

bool WriteJournal(const Bytes& state, const Bytes& slots) {
  return WriteFileAtomic(
      JournalPath(),
      EncodeContainer(StoreKind::Journal, {{kJournalState, state}, {kJournalSlots, slots}}));
}

void RemoveJournal() {
  if (DeleteFileA(JournalPath().c_str())) {
    TestPoint();
    FlushDirectory(DirectoryOf(JournalPath()));
  }
}

// Commits a container over the file at path as it is on disk now.
bool CommitOverFile(const std::string& path, StoreKind kind, const Bytes& container,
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
  const Bytes *state = nullptr, *slots = nullptr;
  if (DecodeContainer(b, StoreKind::Journal, items) == DecodeError::None)
    for (const Item& it : items) {
      if (it.id == kJournalState) state = &it.data;
      if (it.id == kJournalSlots) slots = &it.data;
    }
  KernelState st;
  SlotTable sl;
  if (!state || !slots || DecodeState(*state, st) != DecodeError::None ||
      DecodeSlots(*slots, sl) != DecodeError::None || sl.size() != st.slotCount)
    return Damaged(JournalPath());
  CopyLayout layout;
  if (!CommitOverFile(StorePath("slots.ksv"), StoreKind::Slots, *slots, layout) ||
      !CommitOverFile(StorePath("store.ksv"), StoreKind::State, *state, layout))
    return 19;
  RemoveJournal();
  return 0;
}

// ---- the label log on disk ----

// Garbage the log may hold beyond its labels in force before it is written anew (KSV_TEST_LOG_SLACK
// sets it, so that tests rewrite the log often).
std::uint64_t LogSlack() {
  static std::uint64_t slack = [] {
    char buf[24];
    if (GetEnvironmentVariableA("KSV_TEST_LOG_SLACK", buf, sizeof buf))
      return std::strtoull(buf, nullptr, 10);
    return 64ull << 10;
  }();
  return slack;
}

// A new log id, never that of the log it replaces, nor zero.
std::uint64_t NewLogId(std::uint64_t old) {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  std::uint64_t z = static_cast<std::uint64_t>(t.QuadPart) ^
                    (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^ GetTickCount64() ^
                    (old * 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return z == 0 || z == old ? old + 1 : z;
}

// Reads n bytes at offset of an open file.
bool ReadAt(HANDLE h, std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  while (n) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD want = static_cast<DWORD>(n > (1u << 30) ? (1u << 30) : n), got = 0;
    if (!ReadFile(h, out, want, &got, &ov) || got == 0) return false;
    out += got;
    offset += got;
    n -= got;
  }
  return true;
}

// The id in the header of an open label log; false when it has no such header. version (when
// given) receives the log's format version.
bool ReadLogId(HANDLE h, std::uint64_t& id, std::uint16_t* version = nullptr) {
  std::uint8_t head[kLabelLogHeaderSize];
  return ReadAt(h, 0, head, sizeof head) && ReadLabelLogHeader(head, sizeof head, id, version);
}

// Labels kept by path (buckets, or a log of version 3) written as a new label log kept by file
// identity: each label goes to the file its path reaches now, with the path as its name; a
// label whose path reaches no file has no file to go to and is left out. Under the store lock.
bool WriteIdentityLog(Store& s, const std::vector<LabelEntry>& byPath) {
  LabelLog log;
  log.Reset(0);
  for (const LabelEntry& e : byPath) {
    LabelEntry n = e;
    n.name = e.key;
    if (FileIdentity(e.key, n.key)) continue;
    log.Append(LabelSetRecord(n));
  }
  InterlockedIncrement64(&s.page->gen[kLabelsPart]);
  return WriteFileAtomic(LabelLogPath(), log.Rewritten(NewLogId(0)));
}

// Puts the labels of a store of the time before the label log (labels\L*.ksv) into a new
// label log, then deletes the buckets. Under the store lock. 0 (also when there were none), 16
// when a bucket is damaged (nothing is changed), 19 when the log cannot be written.
std::uint8_t MigrateBuckets(Store& s) {
  std::string dir = LegacyLabelDir() + "\\";
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((dir + "L*.ksv").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::vector<std::string> names;
  do names.push_back(f.cFileName);
  while (FindNextFileA(h, &f));
  FindClose(h);
  std::vector<LabelEntry> labels;
  for (const std::string& n : names) {
    Bytes b;
    std::vector<LabelEntry> bucket;
    if (!ReadWholeFile(dir + n, b) || DecodeLabels(b, bucket) != DecodeError::None) return 16;
    labels.insert(labels.end(), bucket.begin(), bucket.end());
  }
  if (!WriteIdentityLog(s, labels)) return 19;
  for (const std::string& n : names) DeleteFileA((dir + n).c_str());
  RemoveDirectoryA(LegacyLabelDir().c_str());
  return 0;
}

// Takes a label log of version 3 (kept by path) into one kept by identity. Under the store
// lock. 0, 16 when the old log is damaged (it is left as it is), 19 when the log cannot be
// written.
std::uint8_t MigratePathLog(Store& s) {
  Bytes b;
  std::uint64_t id = 0;
  std::uint16_t version = 0;
  if (!ReadWholeFile(LabelLogPath(), b) || !ReadLabelLogHeader(b.data(), b.size(), id, &version) ||
      version != kLabelLogPathVersion)
    return 16;
  LabelLog old;
  old.Reset(id, kLabelLogPathVersion);
  if (old.Append(b.data() + kLabelLogHeaderSize, b.size() - kLabelLogHeaderSize) ==
      LabelLog::Scan::Damaged)
    return 16;
  return WriteIdentityLog(s, old.Entries()) ? 0 : 19;
}

// Whether a label in force still has its file, as far as can be told, when the log is written
// anew: a label whose file index now belongs to a later file (another creation time) at its
// name has lost its file (an index is another file's only once its own file is gone) and is
// left out. A name that reaches nothing or another file keeps its label: the file may have been
// renamed, and a label is only ever found through its file's identity.
bool LabelHasItsFile(const std::string& key, const std::string& name) {
  std::uint32_t volume = 0, nowVolume = 0;
  std::uint64_t index = 0, created = 0, nowIndex = 0, nowCreated = 0;
  if (!ReadFileIdentityKey(key, volume, index, created)) return false;  // never found
  std::string now;
  if (FileIdentity(name, now) || SameFileMadeAt(key, now)) return true;
  ReadFileIdentityKey(now, nowVolume, nowIndex, nowCreated);
  return nowVolume != volume || nowIndex != index;
}

// Brings the process's label log up to labels.ksv, reading what was appended since it was last
// read (the whole file when it was written anew). Under the store lock, so no writer is at work.
// 0, or 16 when the log is damaged or cannot be read (then every label call says so).
std::uint8_t CatchUpLabels(Store& s) {
  std::uint64_t gen = Load(s.page->gen[kLabelsPart]), from, id;
  {
    CsGuard g(s);
    if (int c = s.labelsCurrent(); c != 1) return static_cast<std::uint8_t>(c);
    from = s.labelsRead && s.labelsFile ? s.labelLog.end() : 0;
    id = s.labelLog.id();
  }
  auto done = [&](bool file, bool bad) -> std::uint8_t {
    CsGuard g(s);
    s.labelsRead = true;
    s.labelsFile = file;
    s.labelsBad = bad;
    s.labelsGen = gen;
    if (bad) s.labelLog.Reset(0);
    return bad ? Damaged(LabelLogPath()) : 0;
  };
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 2 && h == INVALID_HANDLE_VALUE; ++attempt) {
    h = CreateFileA(LabelLogPath().c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) return done(false, true);
    // No log: a store of the time of buckets gets one; a store without labels has none.
    if (attempt == 0) {
      if (std::uint8_t st = MigrateBuckets(s)) return st == 16 ? done(false, true) : st;
      gen = Load(s.page->gen[kLabelsPart]);
      continue;
    }
    {
      CsGuard g(s);
      s.labelLog.Reset(0);
    }
    return done(false, false);
  }
  LARGE_INTEGER size{};
  std::uint64_t fileId = 0;
  std::uint16_t version = 0;
  bool ok = GetFileSizeEx(h, &size) && static_cast<std::uint64_t>(size.QuadPart) <= kLabelLogMax &&
            ReadLogId(h, fileId, &version);
  if (ok && version == kLabelLogPathVersion) {
    // A log of the time of labels kept by path: taken in once, then read as any log.
    CloseHandle(h);
    if (std::uint8_t st = MigratePathLog(s)) return st == 16 ? done(true, true) : st;
    {
      CsGuard g(s);
      s.labelLog.Reset(0);
      s.labelsRead = false;
    }
    return CatchUpLabels(s);
  }
  std::uint64_t n = ok ? static_cast<std::uint64_t>(size.QuadPart) : 0;
  bool anew = !ok || fileId != id || from == 0 || n < from;
  if (anew) from = kLabelLogHeaderSize;
  Bytes tail(ok ? static_cast<std::size_t>(n - from) : 0);
  ok = ok && (tail.empty() || ReadAt(h, from, tail.data(), tail.size()));
  CloseHandle(h);
  if (!ok) return done(true, true);
  bool bad;
  {
    CsGuard g(s);
    if (anew) s.labelLog.Reset(fileId);
    bad = s.labelLog.Append(tail) == LabelLog::Scan::Damaged;
  }
  return done(true, bad);
}

// Commits one label record (the log caught up, under the store lock). Appended at the end of
// the log (a tail cut short by a killed writer is cut off first), flushed; or, when there is no
// log yet, the file is not the one read, or the log holds more garbage than LogSlack beyond
// twice its labels, the log is written anew with it (WriteFileAtomic). Only once the file holds
// it does the process's log take it: another thread never reads a label that is not on disk.
// Durable when it returns true.
bool CommitLabelRecord(Store& s, const Bytes& record) {
  std::uint64_t end, live, id;
  bool file;
  {
    CsGuard g(s);
    end = s.labelLog.end();
    live = s.labelLog.liveBytes();
    id = s.labelLog.id();
    file = s.labelsFile;
  }
  if (end + record.size() > kLabelLogMax) return false;  // the log is full
  bool anew =
      !file || end + record.size() - kLabelLogHeaderSize > 2 * (live + record.size()) + LogSlack();
  if (!anew) {
    HANDLE h = CreateFileA(LabelLogPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;  // read-only, or gone
    LARGE_INTEGER size{};
    std::uint64_t fileId = 0;
    std::uint64_t at = end;
    // A file that ends where this process's log ends is the log it read; a longer one is
    // that log only when its header says so (then the rest is a cut tail).
    bool same =
        GetFileSizeEx(h, &size) && static_cast<std::uint64_t>(size.QuadPart) >= at &&
        (static_cast<std::uint64_t>(size.QuadPart) == at || (ReadLogId(h, fileId) && fileId == id));
    if (same) {
      bool ok = true;
      if (static_cast<std::uint64_t>(size.QuadPart) > at) {
        LARGE_INTEGER pos;
        pos.QuadPart = static_cast<LONGLONG>(at);
        ok = SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) && SetEndOfFile(h);
        TestPoint();
      }
      ok = ok && WriteAll(h, record, static_cast<LONGLONG>(at));
      TestPoint();
      ok = ok && FlushFileBuffers(h);
      CloseHandle(h);
      if (!ok) return false;
      TestPoint();
      CsGuard g(s);
      return s.labelLog.Append(record) == LabelLog::Scan::Whole;
    }
    // Not the log this process read (changed behind the kernel's back): written anew.
    CloseHandle(h);
  }
  Bytes whole;
  std::uint64_t newId = NewLogId(id);
  {
    CsGuard g(s);
    whole = s.labelLog.Rewritten(newId, record, LabelHasItsFile);
  }
  if (!WriteFileAtomic(LabelLogPath(), whole)) return false;
  CsGuard g(s);
  s.labelLog.Reset(newId);
  s.labelsFile = true;
  return s.labelLog.Append(whole.data() + kLabelLogHeaderSize,
                           whole.size() - kLabelLogHeaderSize) == LabelLog::Scan::Whole;
}

}  // namespace

// ---- transactions -----------------------------------------------------------------------------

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
    std::string root = StoreRoot();
    {
      CsGuard g(*store);
      attached = Attach(*store, root);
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
    if (slotsDirty) ++state.changes;
    Bytes stateBytes = stateDirty || slotsDirty ? EncodeState(state) : Bytes();
    Bytes slotsBytes = slotsDirty ? EncodeSlots(slots) : Bytes();
    // Both files change: the journal first, so that a kill between them is finished later.
    bool journal = slotsDirty;
    if (journal) {
      bool ok = WriteJournal(stateBytes, slotsBytes);
      if (!ok) {
        CsGuard g(s);
        s.state.reset();
        s.slots.reset();
        return 19;
      }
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
    if (stateDirty || slotsDirty) {
      if (!slotsDirty) {
        ++state.changes;
        stateBytes = EncodeState(state);
      }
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

std::string DamagedStoreFile() {
  AcquireSRWLockShared(&g_damagedLock);
  std::string f = g_damaged;
  ReleaseSRWLockShared(&g_damagedLock);
  return f;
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
