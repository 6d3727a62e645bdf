// Kernel store files: atomic replacement and the store lock.
#include "store_io.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>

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
    return ok;
}

// A test hook: with KSV_TEST_CRASH_MIDWRITE set, the process dies after writing half of the
// new file, as a writer killed in the middle of an update would.
static bool CrashMidWrite() {
    char buf[8];
    return GetEnvironmentVariableA("KSV_TEST_CRASH_MIDWRITE", buf, sizeof buf) > 0;
}

bool WriteFileAtomic(const std::string &path, const Bytes &data) {
    std::string tmp = path + ".new";
    HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = true;
    if (CrashMidWrite()) {
        WriteFile(h, data.data(), static_cast<DWORD>(data.size() / 2), &put, nullptr);
        FlushFileBuffers(h);
        TerminateProcess(GetCurrentProcess(), 99);
    }
    if (!data.empty())
        ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put == data.size();
    ok = ok && FlushFileBuffers(h);
    CloseHandle(h);
    if (ok) ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileA(tmp.c_str());
    return ok;
}

StoreLock::StoreLock(bool exclusive) {
    std::string path = StorePath("store.lck");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    file_ = h;
    if (h == INVALID_HANDLE_VALUE) return;
    OVERLAPPED ov{};
    held_ = LockFileEx(h, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &ov);
}

StoreLock::~StoreLock() {
    HANDLE h = static_cast<HANDLE>(file_);
    if (h == INVALID_HANDLE_VALUE) return;
    if (held_) {
        OVERLAPPED ov{};
        UnlockFileEx(h, 0, 1, 0, &ov);
    }
    CloseHandle(h);
}

namespace {

// The slot table as this process last decoded it. Every call loads the state; the slot table
// (the largest part) is decoded again only when slots.ksv changed: same store, same change
// count and the same file (size and time of last write) mean the same slots.
struct SlotCache {
    std::mutex mutex;
    bool valid = false;
    std::string path;
    std::uint32_t changes = 0;
    ULONGLONG size = 0;
    FILETIME written{};
    SlotTable slots;
};

SlotCache &Cache() {
    static SlotCache cache;
    return cache;
}

bool SlotFileStamp(const std::string &path, ULONGLONG &size, FILETIME &written) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
    size = (ULONGLONG(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    written = a.ftLastWriteTime;
    return true;
}

}  // namespace

std::uint8_t Transaction::load(bool allowAbsent) {
    Bytes st, sl;
    if (!lock_.held()) return 2;  // no store directory: the kernel is missing
    if (!ReadWholeFile(StorePath("store.ksv"), st)) return 2;
    if (DecodeState(st, state) != DecodeError::None) return 16;
    if (state.absent && !allowAbsent) return 2;
    std::string path = StorePath("slots.ksv");
    ULONGLONG size = 0;
    FILETIME written{};
    bool stamped = SlotFileStamp(path, size, written);
    SlotCache &cache = Cache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (stamped && cache.valid && cache.path == path && cache.changes == state.changes &&
        cache.size == size && CompareFileTime(&cache.written, &written) == 0) {
        slots = cache.slots;
    } else {
        cache.valid = false;
        if (!ReadWholeFile(path, sl) || DecodeSlots(sl, slots) != DecodeError::None) return 16;
        if (stamped) {
            cache.path = path;
            cache.changes = state.changes;
            cache.size = size;
            cache.written = written;
            cache.slots = slots;
            cache.valid = true;
        }
    }
    if (slots.size() != state.slotCount) return 16;
    return 0;
}

std::uint8_t Transaction::loadRules() {
    Bytes b;
    std::string path = StorePath("rules.ksv");
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
    if (!ReadWholeFile(path, b) || DecodeRules(b, rules) != DecodeError::None) return 16;
    return 0;
}

static std::string LabelDir() { return StorePath("labels"); }

std::uint8_t Transaction::loadLabels(const std::string &key) {
    bucket_ = LabelBucketName(key);
    labels.clear();
    std::string path = LabelDir() + "\\" + bucket_;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
    Bytes b;
    if (!ReadWholeFile(path, b) || DecodeLabels(b, labels) != DecodeError::None) return 16;
    return 0;
}

LabelEntry *Transaction::label(const std::string &key) {
    for (LabelEntry &e : labels)
        if (e.key == key) return &e;
    return nullptr;
}

std::uint8_t Transaction::commit() {
    if (!write_) return stateDirty || slotsDirty || rulesDirty || labelsDirty ? 5 : 0;
    if (rulesDirty && !WriteFileAtomic(StorePath("rules.ksv"), EncodeRules(rules))) return 19;
    if (labelsDirty && !bucket_.empty()) {
        std::string path = LabelDir() + "\\" + bucket_;
        if (labels.empty()) {
            if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return 19;
        } else {
            CreateDirectoryA(LabelDir().c_str(), nullptr);
            if (!WriteFileAtomic(path, EncodeLabels(labels))) return 19;
        }
    }
    rulesDirty = labelsDirty = false;
    if (slotsDirty && !WriteFileAtomic(StorePath("slots.ksv"), EncodeSlots(slots))) return 19;
    if (stateDirty || slotsDirty) {
        ++state.changes;
        if (!WriteFileAtomic(StorePath("store.ksv"), EncodeState(state))) return 19;
    }
    stateDirty = slotsDirty = false;
    return 0;
}

std::uint8_t CreateStore(const KernelState &s, const SlotTable &t) {
    std::string root = StoreRoot();
    // Create every missing directory of the path.
    for (std::size_t i = 3; i <= root.size(); ++i)
        if (i == root.size() || root[i] == '\\') CreateDirectoryA(root.substr(0, i).c_str(), nullptr);
    DWORD attr = GetFileAttributesA(root.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return 9;
    StoreLock lock(true);
    if (!lock.held()) return 9;
    if (!WriteFileAtomic(StorePath("slots.ksv"), EncodeSlots(t))) return 19;
    if (!WriteFileAtomic(StorePath("store.ksv"), EncodeState(s))) return 19;
    return 0;
}

}  // namespace kstore
