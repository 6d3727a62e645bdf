// The process's copy of the kernel store (store_cache.h): the shared page and the store lock of
// a store directory, and the store file last found damaged.
#include "store_cache.h"

#include <cstdio>

namespace kstore {

namespace store_internal {

namespace {

std::string Hex64(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(v));
  return buf;
}

// The store file last found damaged in this process.
SRWLOCK g_damagedLock = SRWLOCK_INIT;
std::string g_damaged;

}  // namespace

Store& TheStore() {
  static Store* s = new Store;
  return *s;
}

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

LogAnswer AskTheLog(const std::string& name, std::uint64_t created, bool noLabel, std::string& id) {
  Store& s = TheStore();
  CsGuard g(s);
  if (!s.page || !IsStoreRoot(s.root) || s.labelsCurrent() != 0) return LogAnswer::kUnknown;
  if (noLabel && !s.labelLog.AnyMadeAt(created)) return LogAnswer::kNoLabel;
  return s.labelLog.KeyOfName(name, created, id) ? LogAnswer::kKnown : LogAnswer::kUnknown;
}

std::uint8_t Damaged(const std::string& path) {
  AcquireSRWLockExclusive(&g_damagedLock);
  g_damaged = path;
  ReleaseSRWLockExclusive(&g_damagedLock);
  return 16;
}

}  // namespace store_internal

std::string DamagedStoreFile() {
  AcquireSRWLockShared(&store_internal::g_damagedLock);
  std::string f = store_internal::g_damaged;
  ReleaseSRWLockShared(&store_internal::g_damagedLock);
  return f;
}

}  // namespace kstore
