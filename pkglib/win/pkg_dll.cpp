// pkg.dll: the exported package functions, a thin shell over pkgcore. Package files are read and
// written whole (PkgCopyFile streams any file through its buffer), in binary, with
// CreateFile/ReadFile/WriteFile; a file is replaced through a temporary file beside it so that a
// failed write leaves the old one in place.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data_file.h"
#include "ksv/pkg.h"
#include "pkg_format.h"
#include "pkg_reader.h"
#include "pkg_report.h"

HINSTANCE g_pkgInstance = nullptr;

namespace {

// --- work-area sessions -----------------------------------------------------------------------
// The caller's work area holds only a mark and a session number; the state itself lives here,
// keyed by the area's address, so that an uninitialised or reused area can never make the
// library follow a stale pointer.

const BYTE kAreaMark[4] = {'P', 'k', 'W', 'A'};

struct Session {
  uint32_t number = 0;
  bool writing = false;
  pkg::BlockBuilder builder;
  std::string workFile;
  pkg::PackageReader reader;
};

std::mutex g_lock;
std::map<const PkgWorkArea*, std::unique_ptr<Session>> g_sessions;
uint32_t g_nextNumber = 1;

Session* NewSession(PkgWorkArea* area, bool writing) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto s = std::make_unique<Session>();
  s->number = g_nextNumber++;
  s->writing = writing;
  std::memset(area->bytes, 0, sizeof area->bytes);
  std::memcpy(area->bytes, kAreaMark, 4);
  std::memcpy(area->bytes + 4, &s->number, 4);
  area->bytes[8] = writing ? 1 : 2;
  Session* raw = s.get();
  g_sessions[area] = std::move(s);  // replaces (frees) an earlier use of the same area
  return raw;
}

Session* FindSession(const PkgWorkArea* area, bool writing) {
  if (!area) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_sessions.find(area);
  if (it == g_sessions.end()) return nullptr;
  uint32_t number;
  std::memcpy(&number, area->bytes + 4, 4);
  if (std::memcmp(area->bytes, kAreaMark, 4) != 0 || number != it->second->number ||
      it->second->writing != writing)
    return nullptr;
  return it->second.get();
}

void EndSession(PkgWorkArea* area) {
  if (!area) return;
  std::lock_guard<std::mutex> hold(g_lock);
  g_sessions.erase(area);
  std::memset(area->bytes, 0, sizeof area->bytes);
}

// --- files ------------------------------------------------------------------------------------

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE v) : h(v) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

enum class ReadResult { kOk, kCannotOpen, kTooLarge, kReadError };

bool ReadExactly(HANDLE h, BYTE* p, size_t n) {
  while (n) {
    DWORD want = n > 0x100000 ? 0x100000 : static_cast<DWORD>(n), got = 0;
    if (!ReadFile(h, p, want, &got, nullptr) || got == 0) return false;
    p += got;
    n -= got;
  }
  return true;
}

bool WriteExactly(HANDLE h, const BYTE* p, size_t n) {
  while (n) {
    DWORD want = n > 0x100000 ? 0x100000 : static_cast<DWORD>(n), put = 0;
    if (!WriteFile(h, p, want, &put, nullptr) || put == 0) return false;
    p += put;
    n -= put;
  }
  return true;
}

bool ReadHandle(HANDLE h, uint64_t limit, std::vector<uint8_t>& out, ReadResult& why) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    why = ReadResult::kReadError;
    return false;
  }
  if (static_cast<uint64_t>(size.QuadPart) > limit) {
    why = ReadResult::kTooLarge;
    return false;
  }
  out.resize(static_cast<size_t>(size.QuadPart));
  if (!out.empty() && !ReadExactly(h, out.data(), out.size())) {
    out.clear();
    why = ReadResult::kReadError;
    return false;
  }
  why = ReadResult::kOk;
  return true;
}

// A package is a disk file: a name that reaches a device (AUX, NUL, COM1), a pipe or a directory
// is refused without being opened (a serial device could wait for ever).
bool IsNoDiskFile(const char* path) {
  const ksvfile::FileKind kind = ksvfile::KindOf(path);
  return kind == ksvfile::FileKind::kDevice || kind == ksvfile::FileKind::kDirectory;
}

ReadResult ReadWholeFile(const char* path, uint64_t limit, std::vector<uint8_t>& out) {
  out.clear();
  if (!path || IsNoDiskFile(path)) return ReadResult::kCannotOpen;
  Handle f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return ReadResult::kCannotOpen;
  ReadResult why;
  ReadHandle(f.h, limit, out, why);
  return why;
}

bool SeekTo(HANDLE h, uint64_t at) {
  LARGE_INTEGER li;
  li.QuadPart = static_cast<LONGLONG>(at);
  return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != 0;
}

std::string TempNameBeside(const char* path) { return std::string(path) + ".pk~"; }

// Writes `bytes` as the whole new content of `path`: into a temporary file beside it (read back
// and compared when `verify`), then moved over it, so that a failure leaves the old file as it was.
bool ReplaceFileWith(const char* path, const std::vector<uint8_t>& bytes, bool verify = false) {
  const std::string temp = TempNameBeside(path);
  {
    Handle f(CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return false;
    bool ok = WriteExactly(f.h, bytes.data(), bytes.size()) && FlushFileBuffers(f.h);
    if (ok && verify) {
      std::vector<uint8_t> back(bytes.size());
      ok = SeekTo(f.h, 0) && (back.empty() || ReadExactly(f.h, back.data(), back.size())) &&
           back == bytes;
    }
    if (!ok) {
      CloseHandle(f.h);
      f.h = INVALID_HANDLE_VALUE;
      DeleteFileA(temp.c_str());
      return false;
    }
  }
  if (!MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

bool SameFile(const char* a, const char* b) {
  char fa[MAX_PATH], fb[MAX_PATH];
  const DWORD na = GetFullPathNameA(a, MAX_PATH, fa, nullptr);
  const DWORD nb = GetFullPathNameA(b, MAX_PATH, fb, nullptr);
  if (!na || !nb || na >= MAX_PATH || nb >= MAX_PATH) return lstrcmpiA(a, b) == 0;
  return lstrcmpiA(fa, fb) == 0;
}

void CopyOut(void* dest, const uint8_t* src, size_t n, size_t padTo) {
  if (!dest) return;
  BYTE* d = static_cast<BYTE*>(dest);
  if (n) std::memcpy(d, src, n);
  if (padTo > n) std::memset(d + n, 0, padTo - n);
}

short ReadMatching(PkgWorkArea* area, void* recordHeader, void* data, WORD type, WORD id,
                   DWORD capacity, DWORD* dataLength, bool next) {
  Session* s = FindSession(area, false);
  if (!s) return 0;
  auto fits = [&](const pkg::RecordView& r) { return !data || r.dataLength <= capacity; };
  const pkg::RecordView* r = nullptr;
  if (next) {
    r = s->reader.ReadNext(type, id, fits);
  } else {
    r = s->reader.Find(type, id);
    if (r && !fits(*r)) r = nullptr;
  }
  if (!r) return 0;
  CopyOut(recordHeader, r->header, r->headerLength, pkg::kRecordHeaderSize);
  CopyOut(data, r->data, r->dataLength, 0);
  if (dataLength) *dataLength = static_cast<DWORD>(r->dataLength);
  return 1;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_pkgInstance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" {

short PKGAPI PkgCreateBlock(PkgWorkArea* area, LPCSTR workFile, const void* header,
                            WORD headerLength, DWORD tag) {
  if (!area || !workFile) return -1;
  Session* s = NewSession(area, true);
  s->workFile = workFile;
  if (!s->builder.Begin(tag, static_cast<const uint8_t*>(header), headerLength)) {
    EndSession(area);
    return -1;
  }
  // The work file is emptied now, so that a stale block from an earlier run can never be
  // appended in place of this one.
  Handle f(CreateFileA(workFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr));
  if (!f.ok()) {
    EndSession(area);
    return -1;
  }
  return 1;
}

short PKGAPI PkgWriteRecord(PkgWorkArea* area, const void* recordHeader, WORD recordHeaderLength,
                            const void* data, DWORD dataLength) {
  Session* s = FindSession(area, true);
  if (!s) return -1;
  return s->builder.AddRecord(static_cast<const uint8_t*>(recordHeader), recordHeaderLength,
                              static_cast<const uint8_t*>(data), dataLength)
             ? 1
             : -1;
}

short PKGAPI PkgCloseBlock(PkgWorkArea* area) {
  Session* s = FindSession(area, true);
  if (!s) return -1;
  const std::string workFile = s->workFile;
  std::vector<uint8_t> block = s->builder.Finish();
  EndSession(area);
  if (block.empty()) {
    DeleteFileA(workFile.c_str());
    return -1;
  }
  if (!ReplaceFileWith(workFile.c_str(), pkg::MakePackage({block}))) {
    DeleteFileA(workFile.c_str());
    return -1;
  }
  return 1;
}

short PKGAPI PkgAppendBlock(WORD mode, LPCSTR target, LPCSTR source, WORD sourceIsWorkFile) {
  if (!target || !source) return 0;
  std::vector<uint8_t> src;
  if (ReadWholeFile(source, pkg::kMaxFileLength, src) != ReadResult::kOk) return 0;

  bool done = false;
  if (mode == 1) {
    const pkg::AppendPlan plan = pkg::PlanAppend(nullptr, 0, src.data(), src.size(), true);
    done = plan.ok && ReplaceFileWith(target, plan.tail);
  } else {
    // Appending to an existing package rewrites only its trailer and what follows; the file
    // is held exclusively meanwhile and its old end is restored when the write fails.
    if (IsNoDiskFile(target)) return 0;
    Handle f(CreateFileA(target, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) {
      if (GetLastError() != ERROR_FILE_NOT_FOUND) return 0;
      const pkg::AppendPlan plan = pkg::PlanAppend(nullptr, 0, src.data(), src.size(), true);
      done = plan.ok && ReplaceFileWith(target, plan.tail);
    } else {
      std::vector<uint8_t> dst;
      ReadResult why;
      if (!ReadHandle(f.h, pkg::kMaxFileLength, dst, why)) return 0;
      const pkg::AppendPlan plan =
          pkg::PlanAppend(dst.data(), dst.size(), src.data(), src.size(), false);
      if (!plan.ok) return 0;
      if (SeekTo(f.h, plan.keep) && WriteExactly(f.h, plan.tail.data(), plan.tail.size()) &&
          SetEndOfFile(f.h) && FlushFileBuffers(f.h)) {
        done = true;
      } else {
        if (SeekTo(f.h, plan.keep)) {
          WriteExactly(f.h, dst.data() + plan.keep, dst.size() - plan.keep);
          SetEndOfFile(f.h);
        }
      }
    }
  }
  // A work file is removed once its block is in the target, unless it is the target itself.
  if (done && sourceIsWorkFile && !SameFile(source, target)) DeleteFileA(source);
  return done ? 1 : 0;
}

short PKGAPI PkgOpen(PkgWorkArea* area, LPCSTR path) {
  if (!area) return 0;
  std::vector<uint8_t> bytes;
  const ReadResult r = ReadWholeFile(path, pkg::kMaxFileLength, bytes);
  if (r == ReadResult::kCannotOpen || r == ReadResult::kReadError) {
    EndSession(area);
    return 0;
  }
  Session* s = NewSession(area, false);
  s->reader.Load(std::move(bytes));  // a file too large loads as nothing: no block is found
  return 1;
}

short PKGAPI PkgFindBlock(PkgWorkArea* area, DWORD tag, void* header) {
  Session* s = FindSession(area, false);
  if (!s || !s->reader.FindFirst(tag)) return 0;
  const pkg::BlockView* b = s->reader.Current();
  CopyOut(header, b->header, b->headerLength, PKG_BLOCK_HEADER_MAX);
  return 1;
}

short PKGAPI PkgFindNextBlock(PkgWorkArea* area, DWORD tag) {
  Session* s = FindSession(area, false);
  return s && s->reader.FindNext(tag) ? 1 : 0;
}

short PKGAPI PkgReadNextRecord(PkgWorkArea* area, void* recordHeader, void* data, WORD recordType,
                               WORD recordId, DWORD dataCapacity, DWORD* dataLength) {
  return ReadMatching(area, recordHeader, data, recordType, recordId, dataCapacity, dataLength,
                      true);
}

short PKGAPI PkgReadRecord(PkgWorkArea* area, void* recordHeader, void* data, WORD recordType,
                           WORD recordId, DWORD dataCapacity, DWORD* dataLength) {
  return ReadMatching(area, recordHeader, data, recordType, recordId, dataCapacity, dataLength,
                      false);
}

short PKGAPI PkgClose(PkgWorkArea* area) {
  EndSession(area);
  return 1;
}

short PKGAPI PkgCheckFile(LPCSTR path, DWORD tag) {
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(path, pkg::kMaxFileLength, bytes) != ReadResult::kOk) return -1;
  const pkg::ParsedPackage p = pkg::ParsePackage(bytes.data(), bytes.size());
  if (p.fault != pkg::Fault::kOk) return -1;
  for (size_t i = 0; i < p.blocks.size(); ++i)
    if (p.blocks[i].tag == tag) return static_cast<short>(i > 32767 ? 32767 : i);
  return -1;
}

namespace {

// --- copies ----------------------------------------------------------------------------------
// A copy moves the source through one buffer of the size the caller gives (kept between 4 KiB
// and 8 MiB), so a file of any size is copied in bounded memory.

constexpr size_t kCopyBufferMin = 4096, kCopyBufferMax = 8u << 20, kCopyBufferDefault = 64u << 10;

size_t CopyBufferSize(DWORD asked) {
  if (asked == 0) return kCopyBufferDefault;
  if (asked < kCopyBufferMin) return kCopyBufferMin;
  return asked > kCopyBufferMax ? kCopyBufferMax : asked;
}

// Where a copy's bytes come from: the open source file (its first `length` bytes, the length
// it had when the copy began), or bytes already read and checked.
struct CopySource {
  HANDLE file = INVALID_HANDLE_VALUE;
  const std::vector<uint8_t>* bytes = nullptr;
  uint64_t length = 0;
  bool Read(uint64_t at, BYTE* out, size_t n) const {
    if (bytes) {
      std::memcpy(out, bytes->data() + at, n);
      return true;
    }
    return SeekTo(file, at) && ReadExactly(file, out, n);
  }
};

// Writes the source at `start` of `to`, flushes, and with `verify` reads it back and compares it
// piece by piece with the source.
bool WriteCopy(HANDLE to, uint64_t start, const CopySource& src, size_t bufferSize, bool verify) {
  std::vector<BYTE> buffer(bufferSize), back(verify ? bufferSize : 0);
  if (!SeekTo(to, start)) return false;
  for (uint64_t done = 0; done < src.length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bufferSize, src.length - done));
    if (!src.Read(done, buffer.data(), n) || !WriteExactly(to, buffer.data(), n)) return false;
    done += n;
  }
  if (!FlushFileBuffers(to)) return false;
  if (!verify) return true;
  for (uint64_t done = 0; done < src.length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bufferSize, src.length - done));
    if (!src.Read(done, buffer.data(), n) || !SeekTo(to, start + done) ||
        !ReadExactly(to, back.data(), n) || std::memcmp(buffer.data(), back.data(), n) != 0)
      return false;
    done += n;
  }
  return true;
}

}  // namespace

short PKGAPI PkgCopyFile(WORD flags1, WORD flags2, WORD flags3, LPCSTR source, DWORD bufferSize,
                         LPCSTR target) {
  if (!source || !target || IsNoDiskFile(source)) return 0;
  // Shared for writing too, so that a file appended to itself is opened a second time as the
  // target; the copy then takes the length the source had when it began.
  Handle in(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.ok()) return 0;
  CopySource src;
  src.file = in.h;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(in.h, &size)) return 0;
  src.length = static_cast<uint64_t>(size.QuadPart);
  // A package is checked whole (packages are bounded), and exactly the bytes checked are copied.
  std::vector<uint8_t> package;
  if (flags3) {
    ReadResult why;
    if (!SeekTo(in.h, 0) || !ReadHandle(in.h, pkg::kMaxFileLength, package, why)) return 0;
    const pkg::ParsedPackage p = pkg::ParsePackage(package.data(), package.size());
    if (p.fault != pkg::Fault::kOk || p.blocks.empty()) return 0;
    src.bytes = &package;
    src.length = package.size();
  }
  const size_t buffer = CopyBufferSize(bufferSize);
  if (flags2) {
    if (IsNoDiskFile(target)) return 0;
    Handle f(CreateFileA(target, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return 0;
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    LARGE_INTEGER old;
    if (!GetFileSizeEx(f.h, &old)) return 0;
    const uint64_t oldSize = static_cast<uint64_t>(old.QuadPart);
    if (!WriteCopy(f.h, oldSize, src, buffer, flags1 != 0)) {
      if (SeekTo(f.h, oldSize)) SetEndOfFile(f.h);
      CloseHandle(f.h);
      f.h = INVALID_HANDLE_VALUE;
      if (created) DeleteFileA(target);
      return 0;
    }
    return 1;
  }
  // Replacing: the copy goes to a temporary beside the target, then moves over it.
  if (IsNoDiskFile(target)) return 0;
  const std::string temp = TempNameBeside(target);
  {
    Handle f(CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return 0;
    if (!WriteCopy(f.h, 0, src, buffer, flags1 != 0)) {
      CloseHandle(f.h);
      f.h = INVALID_HANDLE_VALUE;
      DeleteFileA(temp.c_str());
      return 0;
    }
  }
  CloseHandle(in.h);  // a source that is the target itself is replaced too
  in.h = INVALID_HANDLE_VALUE;
  if (!MoveFileExA(temp.c_str(), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp.c_str());
    return 0;
  }
  return 1;
}

short PKGAPI PkgReport(LPCSTR package, LPCSTR title, LPCSTR output) {
  if (!package || !output) return 0;
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(package, pkg::kMaxFileLength, bytes) != ReadResult::kOk) return 0;
  const pkg::ParsedPackage p = pkg::ParsePackage(bytes.data(), bytes.size());
  if (p.fault != pkg::Fault::kOk || p.blocks.empty()) return 0;
  const std::string text = pkg::BuildReport(p, title ? title : "", package);
  return ReplaceFileWith(output, std::vector<uint8_t>(text.begin(), text.end())) ? 1 : 0;
}

}  // extern "C"
