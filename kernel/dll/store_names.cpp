// The store directory and the names of files (store_io.h): the one name of a caller's file,
// its attributes, its identity (kept per process) and its number of names.
#include <windows.h>

#include <cstring>
#include <unordered_map>

#include "kernel_files.h"
#include "label_log.h"
#include "store_cache.h"
#include "store_io.h"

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

bool IsStoreRoot(const std::string& root) {
  AcquireSRWLockShared(&g_rootLock);
  bool known = g_rootRead, same = known && g_root == root;
  ReleaseSRWLockShared(&g_rootLock);
  return known ? same : StoreRoot() == root;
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

namespace {

// Programs ask about one file twice in a row (its label word, then its rights: a pair per file
// of a listing); under Wine each question of the file system is several system calls. A look-up
// that found its file keeps the file system's answer for the next call of this thread alone:
// if that is the pair's other look-up (the label word after the rights, or the rights after the
// label word) of the same name, the answer serves again (the file existed, with those times,
// when the first call asked); the labels are still read afresh. The same look-up again, a
// file's identity asked for any other call, a failed look-up, every write through the kernel
// and KsvClose forget it: a file that was not there is never answered for, and an answer serves
// one more call at most. The file's identity found from that answer serves with it (the same
// file); whether a label can be the file's is asked again, as the labels are read.
struct LookedUp {
  std::string full;
  int call = 0;  // the look-up that asked
  DWORD attributes = 0;
  std::uint64_t created = 0, written = 0;
  std::string id;  // the identity found from the answer; empty when none was
  bool held = false;
};
thread_local LookedUp* t_lookedUp = nullptr;  // per thread, kept for the thread's life

// The attributes and times of full for a look-up (call 1 or 2; 0 any other call); kept (when
// given) receives the kept answer's identity when the kept answer served (else it is empty).
DWORD LookUpAttributes(const std::string& full, int call, std::uint64_t& created,
                       std::uint64_t& written, std::string* kept = nullptr) {
  if (!t_lookedUp) t_lookedUp = new LookedUp;
  LookedUp& l = *t_lookedUp;
  if (call && l.held && l.call != call && l.full == full) {
    l.held = false;  // one more answer only
    created = l.created;
    written = l.written;
    if (kept) kept->swap(l.id);
    return l.attributes;
  }
  if (kept) kept->clear();
  DWORD a = FileAttributes(full, &created, &written);
  l.held = call && a != INVALID_FILE_ATTRIBUTES;
  l.id.clear();
  if (l.held) {
    l.full = full;
    l.call = call;
    l.attributes = a;
    l.created = created;
    l.written = written;
  }
  return a;
}

// Keeps id as the identity found from the answer the look-up call just asked for.
void KeepIdentity(int call, const std::string& id) {
  if (call && t_lookedUp && t_lookedUp->held && t_lookedUp->call == call) t_lookedUp->id = id;
}

// The identity of the file full (upper-cased: name) names, from its attributes and times as the
// file system gave them; with lookUp, id is left empty (status 0) when no label in force belongs
// to a file of this one's creation time: such a file has no label, and it need not be opened.
// call: the look-up whose kept answer these are (LabelKeyToLookUp), 0 for any other.
std::uint8_t IdentityFrom(const std::string& full, const std::string& name, DWORD a,
                          std::uint64_t created, std::uint64_t written, bool lookUp,
                          std::string& id, int call = 0) {
  if (a == INVALID_FILE_ATTRIBUTES) return 11;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return 59;
  // What the label log knows answers first: no label made at this creation time, or a label in
  // force written under this name for a file of this creation time. A creation time equal to
  // the last write may be the last write's (set back before the file's birth): the labels'
  // creation times do not tell then.
  switch (store_internal::AskTheLog(name, created, lookUp && created != written, id)) {
    case store_internal::LogAnswer::kNoLabel:
      id.clear();
      return 0;
    case store_internal::LogAnswer::kKnown:
      KeepIdentity(call, id);
      return 0;
    case store_internal::LogAnswer::kUnknown:
      break;
  }
  // The name is the key of what is known: a name that reaches a file of another creation time
  // than before reaches another file (or the same name was given to another one).
  Identities& ids = TheIdentities();
  AcquireSRWLockShared(&ids.lock);
  auto k = ids.names.find(name);
  bool known = k != ids.names.end() && k->second.created == created;
  if (known) id = k->second.id;
  ReleaseSRWLockShared(&ids.lock);
  if (known) {
    KeepIdentity(call, id);
    return 0;
  }
  if (!ReadIdentity(full, id, created)) return 11;
  KeepIdentity(call, id);
  AcquireSRWLockExclusive(&ids.lock);
  if (ids.names.size() >= (1u << 18)) ids.names.clear();  // bounded: asked again when needed
  ids.names[name] = Identities::Known{id, created};
  ReleaseSRWLockExclusive(&ids.lock);
  return 0;
}

// FileIdentity of full, whose upper-cased form is name (with lookUp: as IdentityFrom). call: the
// look-up asking (LabelKeyToLookUp), 0 for any other.
std::uint8_t Identity(const std::string& full, const std::string& name, bool lookUp,
                      std::string& id, int call = 0) {
  std::uint64_t created = 0, written = 0;
  DWORD a = LookUpAttributes(full, call, created, written, &id);
  // The pair's other call found the identity of this answer.
  if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && !id.empty()) return 0;
  return IdentityFrom(full, name, a, created, written, lookUp, id, call);
}

}  // namespace

std::uint8_t FileIdentity(const std::string& full, std::string& id) {
  return Identity(full, UpperKey(full), false, id);
}

std::uint8_t LabelKeyOf(const char* path, std::string& key, std::string& name, std::string* full) {
  std::string f;
  if (std::uint8_t st = CanonicalName(path, f, name)) return st;
  if (std::uint8_t st = Identity(f, name, false, key)) return st;
  if (full) *full = std::move(f);
  return 0;
}

std::uint8_t LabelKeyToLookUp(const char* path, std::string& key, int call) {
  // The thread's names, reused: a look-up allocates nothing once they have grown.
  static thread_local LastName* names = nullptr;
  if (!names) names = new LastName;  // per thread, kept for the thread's life
  if (std::uint8_t st = CanonicalName(path, names->full, names->key)) {
    ForgetLookUp();
    return st;
  }
  return Identity(names->full, names->key, true, key, call);
}

std::uint8_t LabelKeyOfFound(const std::string& full, unsigned long attributes,
                             std::uint64_t created, std::uint64_t written, std::string& key) {
  return IdentityFrom(full, UpperKey(full), attributes, created, written, true, key);
}

void ForgetLookUp() {
  if (t_lookedUp) t_lookedUp->held = false;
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

}  // namespace kstore
