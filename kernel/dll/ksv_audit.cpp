// Appending to the audit log: one WriteFile per batch of records, under the store lock held by
// the caller, after cutting off a torn tail. The records themselves come from
// core/audit_writer.*.
#include <windows.h>

#include <cstring>

#include "audit_record.h"
#include "store_io.h"

namespace kstore {

namespace {

// The end of the complete records of the open log h of the given size. The kernel remembers
// where it left the log (audit.end); when the log still ends there nothing is read, else the
// bytes after that point (or the whole log, when it is shorter or another file) are scanned.
bool CompleteEnd(HANDLE h, const std::string &path, std::uint64_t size, std::uint64_t &end) {
    std::uint64_t known = 0;
    std::string knownPath;
    Bytes text;
    if (!ReadWholeFile(StorePath("audit.end"), text) ||
        !ParseAuditEnd(std::string(text.begin(), text.end()), known, knownPath) ||
        lstrcmpiA(knownPath.c_str(), path.c_str()) != 0 || known > size)
        known = 0;
    if (known == size) {
        end = size;
        return true;
    }
    std::uint64_t todo = size - known;
    if (todo > (256u << 20)) return false;  // not a log this kernel wrote
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(todo));
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(known);
    DWORD got = 0;
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) ||
        !ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) || got != buf.size())
        return false;
    // Without the kernel's note, only a file that begins as an audit log (AUDITFCR) is cut: a
    // log name that points at some other file must not cost that file its bytes.
    if (known == 0 && !(buf.size() > 6 && (buf[6] & ksvlayout::kAuditTypeMask) == 42)) {
        end = size;
        return true;
    }
    end = CompleteRecordsEnd(buf.data(), buf.size(), known);
    return true;
}

// A test hook: with KSV_TEST_CRASH_MIDAUDIT set, the process dies after writing half of its
// records, as a writer killed in the middle of its write would.
bool CrashMidAudit() {
    char buf[8];
    return GetEnvironmentVariableA("KSV_TEST_CRASH_MIDAUDIT", buf, sizeof buf) > 0;
}

// Appends the entries to one log file. False when it cannot be written.
bool AppendToLog(const KernelState &s, const std::string &path, const std::vector<AuditEntry> &entries, bool flush) {
    // First the tail, through a handle that may read and cut.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    std::uint64_t end = 0;
    bool ok = GetFileSizeEx(h, &size) && CompleteEnd(h, path, static_cast<std::uint64_t>(size.QuadPart), end);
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
             WriteFile(a, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
        if (ok && flush) ok = FlushFileBuffers(a);
        if (a != INVALID_HANDLE_VALUE) CloseHandle(a);
        if (ok) end += bytes.size();
    }
    if (ok) {
        std::string text = FormatAuditEnd(end, path);
        WriteFileAtomic(StorePath("audit.end"), Bytes(text.begin(), text.end()));
    }
    return ok;
}

}  // namespace

std::uint8_t AppendAuditEntries(const KernelState &s, const std::vector<AuditEntry> &entries, std::string *written) {
    if (written) written->clear();
    AuditTarget target = AuditTargetOf(s);
    if (target.primary.empty() || entries.empty()) return 0;
    if (EncodeAuditEntries(s, entries, false).empty()) return 0;  // switched off
    for (const std::string *log : {&target.primary, &target.cascade}) {
        if (log->empty() || !AppendToLog(s, *log, entries, target.flush)) continue;
        if (written) *written = *log;
        return 0;
    }
    return 19;
}

std::uint8_t FlushAuditLog(const KernelState &s) {
    AuditTarget target = AuditTargetOf(s);
    if (target.primary.empty()) return 0;
    HANDLE h = CreateFileA(target.primary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 19;
    bool ok = FlushFileBuffers(h);
    CloseHandle(h);
    return ok ? 0 : 19;
}

}  // namespace kstore
