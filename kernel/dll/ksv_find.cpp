// ksv.dll: KsvFindFile, KsvFindNextFile, KsvFindClose: the entries of a directory read once, each
// file with its label word and rights. A listing asks the pair (GetFileLabel, KsvFileQuery) of
// every file it has just found; here the directory read is the file system's only answer, and
// the labels of all entries are read in one transaction right after it.
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file_policy.h"
#include "ksv.h"
#include "store_io.h"

using namespace kstore;

namespace {

struct Entry {
  WIN32_FIND_DATAA data;  // the names are kept apart (most of the record is its name arrays)
  std::string name, alternate;
  std::uint16_t labelStatus = 0, labelWord = 0, rightsStatus = 0;
  std::uint32_t rights = 0;
};

struct Search {
  std::vector<Entry> entries;
  std::size_t next = 0;
};

constexpr std::size_t kMaxSearches = 64;

SRWLOCK g_lock = SRWLOCK_INIT;
std::map<std::uint16_t, std::unique_ptr<Search>>* g_searches = nullptr;  // never destroyed
std::uint16_t g_lastHandle = 0;

std::uint64_t TimeValue(const FILETIME& t) {
  return static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// A name the directory's one name and a backslash do not make the name the pair would resolve:
// "." and "..", a trailing dot or blank (dropped by the full path), wildcards and characters
// outside ASCII (an ANSI name Wine made of a name it cannot spell), or a path too long for the
// kernel. Such an entry is asked about by its name, as the pair asks (every entry when the
// directory's one name is not known: prefix empty).
bool AskedByName(const std::string& prefix, const char* name) {
  if (prefix.empty()) return true;
  std::size_t n = std::strlen(name);
  if (n == 0 || name[n - 1] == '.' || name[n - 1] == ' ') return true;
  for (const char* p = name; *p; ++p)
    if (*p == '*' || *p == '?' || static_cast<unsigned char>(*p) >= 0x80) return true;
  return prefix.size() + n >= 260;
}

// Each entry's label word and rights, as GetFileLabel and KsvFileQuery give them for it.
void Answer(const std::string& prefix, std::vector<Entry>& entries) {
  std::vector<std::size_t> byName, found;
  for (std::size_t i = 0; i < entries.size(); ++i)
    (AskedByName(prefix, entries[i].name.c_str()) ? byName : found).push_back(i);
  std::uint8_t st = Run(false, [&](Transaction& tx) -> std::uint8_t {
    Caller c = CallerOf(tx.state, tx.slots);
    std::string key;
    for (std::size_t i : found) {
      Entry& e = entries[i];
      std::uint8_t k =
          LabelKeyOfFound(prefix + e.name, e.data.dwFileAttributes,
                          TimeValue(e.data.ftCreationTime), TimeValue(e.data.ftLastWriteTime), key);
      if (k == KSV_E_BAD_PATH) {
        key.clear();  // a directory carries no label
      } else if (k) {
        e.labelStatus = e.rightsStatus = k;
        continue;
      }
      const LabelEntry* label = nullptr;
      if (!key.empty()) {
        if (std::uint8_t l = tx.loadLabels(key)) {
          e.labelStatus = e.rightsStatus = l;
          continue;
        }
        label = tx.label(key);
      }
      e.labelWord = LabelWord(label);
      e.rights = RightsValue(label, c, tx.state.overrideMode);
    }
    return 0;
  });
  if (st)
    for (std::size_t i : found) entries[i].labelStatus = entries[i].rightsStatus = st;
  for (std::size_t i : byName) {
    Entry& e = entries[i];
    std::string path = prefix.empty() ? e.name : prefix + e.name;
    e.labelStatus = KSV_STATUS(GetFileLabel(path.c_str(), &e.labelWord));
    std::uint8_t block[4] = {};
    e.rightsStatus = KSV_STATUS(KsvFileQuery(path.c_str(), block));
    e.rights = ksvlayout::Get32(block);
  }
}

void Give(const Entry& e, KSV_FOUND_FILE* found) {
  std::memset(found, 0, sizeof *found);
  found->data = e.data;
  std::memcpy(found->data.cFileName, e.name.c_str(), e.name.size() + 1);
  std::memcpy(found->data.cAlternateFileName, e.alternate.c_str(), e.alternate.size() + 1);
  found->labelStatus = e.labelStatus;
  found->labelWord = e.labelStatus ? 0 : e.labelWord;
  found->rightsStatus = e.rightsStatus;
  found->rights = e.rightsStatus ? 0 : e.rights;
}

}  // namespace

extern "C" {

KSVRESULT KSVAPI KsvFindFile(const char* pattern, KSV_FOUND_FILE* found, uint16_t* search) {
  if (!found || !search || !pattern || !*pattern) return KSV_E_PARAM;
  *search = 0;
  // The directory's one name; without it (too long for the kernel) each entry is asked about by
  // its name alone.
  std::string full, key, prefix;
  if (CanonicalName(pattern, full, key) == 0) {
    std::size_t slash = full.find_last_of('\\');
    if (slash != std::string::npos) prefix = full.substr(0, slash + 1);
  }
  auto s = std::make_unique<Search>();
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(pattern, &d);
  if (h == INVALID_HANDLE_VALUE) return KSV_E_NO_FILE;
  do {
    Entry e;
    e.data = d;
    e.name = d.cFileName;
    e.alternate = d.cAlternateFileName;
    s->entries.push_back(std::move(e));
  } while (FindNextFileA(h, &d));
  FindClose(h);
  ForgetLookUp();  // the pair's kept answer is older than this read
  Answer(prefix, s->entries);
  AcquireSRWLockExclusive(&g_lock);
  if (!g_searches) g_searches = new std::map<std::uint16_t, std::unique_ptr<Search>>;
  std::uint8_t st = KSV_E_NO_HANDLES;
  if (g_searches->size() < kMaxSearches) {
    do ++g_lastHandle;
    while (g_lastHandle == 0 || g_searches->count(g_lastHandle));
    Give(s->entries[0], found);
    s->next = 1;
    *search = g_lastHandle;
    (*g_searches)[g_lastHandle] = std::move(s);
    st = KSV_OK;
  }
  ReleaseSRWLockExclusive(&g_lock);
  return st;
}

KSVRESULT KSVAPI KsvFindNextFile(uint16_t search, KSV_FOUND_FILE* found) {
  if (!found) return KSV_E_PARAM;
  std::uint8_t st = KSV_E_PARAM;
  AcquireSRWLockExclusive(&g_lock);
  if (g_searches) {
    auto it = g_searches->find(search);
    if (it != g_searches->end()) {
      Search& s = *it->second;
      st = s.next < s.entries.size() ? KSV_OK : KSV_E_NO_FILE;
      if (st == KSV_OK) Give(s.entries[s.next++], found);
    }
  }
  ReleaseSRWLockExclusive(&g_lock);
  return st;
}

KSVRESULT KSVAPI KsvFindClose(uint16_t search) {
  AcquireSRWLockExclusive(&g_lock);
  bool closed = g_searches && g_searches->erase(search) > 0;
  ReleaseSRWLockExclusive(&g_lock);
  return closed ? KSV_OK : KSV_E_PARAM;
}

}  // extern "C"
