// The label log on disk (label_log_file.h): reading what was appended since the process last
// read it, taking in the labels of earlier stores, and committing one record.
#include "label_log_file.h"

#include <cstdlib>
#include <utility>

#include "store_writes.h"

namespace kstore::store_internal {

namespace {

std::string LabelLogPath() { return StorePath("labels.ksv"); }
// Where labels were kept before the label log: one bucket file per key.
std::string LegacyLabelDir() { return StorePath("labels"); }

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

// Reads n bytes at offset of an open file (the position set, then read: see WriteAll).
bool ReadAt(HANDLE h, std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) return false;
  while (n) {
    DWORD want = static_cast<DWORD>(n > (1u << 30) ? (1u << 30) : n), got = 0;
    if (!ReadFile(h, out, want, &got, nullptr) || got == 0) return false;
    out += got;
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

}  // namespace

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
    bad = s.labelLog.Append(std::move(tail)) == LabelLog::Scan::Damaged;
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

}  // namespace kstore::store_internal
