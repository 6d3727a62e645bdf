// Appending to the audit log: one WriteFile per batch of records, under the store lock held by
// the caller, after cutting off a torn tail. The records themselves come from
// core/audit_writer.*.
#include <windows.h>

#include <cstring>

#include "audit_record.h"
#include "data_file.h"
#include "store_io.h"

namespace kstore {

namespace {

constexpr std::uint64_t kMaxScan = 256u << 20;  // a longer log is not one this kernel wrote

bool ReadAt(HANDLE h, std::uint64_t at, std::uint64_t n, Bytes& out) {
  out.assign(static_cast<std::size_t>(n), 0);
  if (n == 0) return true;
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(at);
  ov.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD got = 0;
  return ReadFile(h, out.data(), static_cast<DWORD>(n), &got, &ov) && got == n;
}

// The last kAuditEndTail bytes of a and b one after the other.
Bytes TailOf(const Bytes& a, const std::uint8_t* b, std::size_t nb) {
  Bytes t(a);
  t.insert(t.end(), b, b + nb);
  if (t.size() > kAuditEndTail) t.erase(t.begin(), t.end() - kAuditEndTail);
  return t;
}

// The end of the complete records of the open log h of the given size, and the bytes just
// before it (at most kAuditEndTail). The kernel's note (audit.end) says where it left the log
// and the checksum of the bytes before that point; while those bytes are unchanged it saves
// reading the log: a log that still ends there is whole, and one that grew is looked at from
// there on. Anything is cut only on a scan of the whole log from its start by the reader's rules
// (a tail the reader shows to be torn, cut at a record boundary), and only in a file that begins
// as an audit log (AUDITFCR): a log name that points at some other file costs it none of its
// bytes, and a garbled note costs no record.
bool CompleteEnd(HANDLE h, const std::string& path, std::uint64_t size, std::uint64_t& end,
                 Bytes& tail) {
  std::uint64_t known = 0;
  std::uint32_t crc = 0;
  std::string knownPath;
  Bytes text;
  bool noted = ReadWholeFile(StorePath("audit.end"), text) &&
               ParseAuditEnd(std::string(text.begin(), text.end()), known, crc, knownPath) &&
               lstrcmpiA(knownPath.c_str(), path.c_str()) == 0 && known > 0 && known <= size;
  if (noted) {
    std::uint64_t n = known < kAuditEndTail ? known : kAuditEndTail;
    noted = ReadAt(h, known - n, n, tail) && Crc32(tail.data(), tail.size()) == crc;
  }
  if (noted && known == size) {
    end = size;
    return true;
  }
  if (noted && size - known <= kMaxScan) {
    Bytes rest;
    if (!ReadAt(h, known, size - known, rest)) return false;
    if (CompleteRecordsEnd(rest.data(), rest.size(), known) == size) {
      end = size;
      tail = TailOf(tail, rest.data(), rest.size());
      return true;
    }
  }
  // The whole log, from its start.
  if (size > kMaxScan) return false;
  Bytes all;
  if (!ReadAt(h, 0, size, all)) return false;
  end = size;
  if (size > 6 && (all[6] & ksvlayout::kAuditTypeMask) == ksvlayout::kAuditFirstRecord)
    end = CompleteRecordsEnd(all.data(), all.size(), 0);
  tail = TailOf(Bytes(), all.data(), static_cast<std::size_t>(end));
  return true;
}

// The note of where the kernel left the log. A hint only (checked before use), so it is written
// in place without a flush.
void NoteAuditEnd(std::uint64_t end, const Bytes& tail, const std::string& path) {
  std::string text = FormatAuditEnd(end, Crc32(tail.data(), tail.size()), path);
  HANDLE h = CreateFileA(StorePath("audit.end").c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(h);
}

// A test hook: with KSV_TEST_CRASH_MIDAUDIT set, the process dies after writing half of its
// records, as a writer killed in the middle of its write would.
bool CrashMidAudit() {
  char buf[8];
  return GetEnvironmentVariableA("KSV_TEST_CRASH_MIDAUDIT", buf, sizeof buf) > 0;
}

// Appends the entries to one log file. False when it cannot be written.
bool AppendToLog(const KernelState& s, const std::string& path,
                 const std::vector<AuditEntry>& entries, bool flush) {
  // A log is a disk file: a name that reaches a device (AUX, NUL, COM1), a pipe or a directory
  // is not written (nor opened: a serial device could wait for ever).
  ksvfile::FileKind kind = ksvfile::KindOf(path.c_str());
  if (kind != ksvfile::FileKind::kDisk && kind != ksvfile::FileKind::kMissing) return false;
  // First the tail, through a handle that may read and cut.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  std::uint64_t end = 0;
  Bytes tail;
  bool ok = GetFileSizeEx(h, &size) &&
            CompleteEnd(h, path, static_cast<std::uint64_t>(size.QuadPart), end, tail);
  if (ok && end < static_cast<std::uint64_t>(size.QuadPart)) {
    // A writer died inside a record: the reader would stop there for good, so the torn
    // bytes (never a whole record) go before anything is appended.
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(end);
    ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  }
  CloseHandle(h);
  std::string bytes = ok ? EncodeAuditEntries(s, entries, end == 0) : std::string();
  if (ok && !bytes.empty()) {
    // Then the records, with one write through a handle opened for appending only: every
    // byte lands at the end of the file, whatever its position.
    HANDLE a = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD put = 0;
    if (a != INVALID_HANDLE_VALUE && CrashMidAudit()) {
      WriteFile(a, bytes.data(), static_cast<DWORD>(bytes.size() / 2), &put, nullptr);
      FlushFileBuffers(a);
      TerminateProcess(GetCurrentProcess(), 99);
    }
    ok = a != INVALID_HANDLE_VALUE &&
         WriteFile(a, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
         put == bytes.size();
    if (ok && flush) ok = FlushFileBuffers(a);
    if (a != INVALID_HANDLE_VALUE) CloseHandle(a);
    if (ok) {
      end += bytes.size();
      tail = TailOf(tail, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
  }
  if (ok) NoteAuditEnd(end, tail, path);
  return ok;
}

}  // namespace

std::uint8_t AppendAuditEntries(const KernelState& s, const std::vector<AuditEntry>& entries,
                                std::string* written) {
  if (written) written->clear();
  AuditTarget target = AuditTargetOf(s);
  if (target.primary.empty() || entries.empty()) return KSV_OK;
  if (EncodeAuditEntries(s, entries, false).empty()) return KSV_OK;  // switched off
  for (const std::string* log : {&target.primary, &target.cascade}) {
    if (log->empty() || !AppendToLog(s, *log, entries, target.flush)) continue;
    if (written) *written = *log;
    return KSV_OK;
  }
  return KSV_E_WRITE;
}

std::uint8_t FlushAuditLog(const KernelState& s) {
  AuditTarget target = AuditTargetOf(s);
  if (target.primary.empty()) return KSV_OK;
  HANDLE h = CreateFileA(target.primary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? KSV_OK : KSV_E_WRITE;
  bool ok = FlushFileBuffers(h);
  CloseHandle(h);
  return ok ? KSV_OK : KSV_E_WRITE;
}

}  // namespace kstore
