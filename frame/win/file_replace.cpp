#include "file_replace.h"

#include "config_records.h"
#include "data_file.h"
#include "file_commit.h"
#include "ksv.h"

namespace frame {

namespace {

// A text field of a kernel record: up to its first NUL, trailing blanks dropped.
std::string Field(const std::uint8_t* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n]) ++n;
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

ksvfile::KernelFiles KernelFilesNow() {
  ksvfile::KernelFiles k;
  namespace lay = ksvlayout;
  std::uint8_t control[lay::kAuditControlSize] = {};
  if (KSV_STATUS(KsvQuery(KSVQ_GET_AUDIT_INFO, 0, control)) == KSV_OK)
    k.activeLog = Field(control + lay::kAcNameOffset, lay::kAcNameSize);
  std::uint8_t cascade[lay::kAuditCascadeSize] = {};
  if (KSV_STATUS(KsvQuery(KSVQ_GET_AUDIT_CASCADE, 0, cascade)) == KSV_OK)
    k.cascadeLog = Field(cascade, lay::kCascadeNameSize);
  k.storeDirectory = ksvfile::KernelStoreDirectory();
  return k;
}

bool IsKernelFileTarget(const char* path) {
  return path && ksvfile::IsKernelFile(path, KernelFilesNow());
}

WriteResult FileReplace::Prepare(const char* target) {
  Discard();
  if (!target || !*target) return WriteResult::kCannotCreate;
  if (IsKernelFileTarget(target)) return WriteResult::kRefused;
  target_ = ksvfile::DiskName(target);
  ksvfile::FileKind kind = ksvfile::KindOf(target_.c_str());
  if (kind == ksvfile::FileKind::kDevice || kind == ksvfile::FileKind::kDirectory)
    return WriteResult::kCannotCreate;
  temp_ = ksvfile::TemporaryName(target_);
  // What a killed write left: never part of anything, so it goes before a new one begins.
  if (ksvfile::KindOf(temp_.c_str()) == ksvfile::FileKind::kDisk) DeleteFileA(temp_.c_str());
  failed_ = false;
  ksvfile::WriteStep();
  return WriteResult::kOk;
}

WriteResult FileReplace::Begin(const char* target) {
  WriteResult r = Prepare(target);
  if (r != WriteResult::kOk) return r;
  file_ = CreateFileA(temp_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    temp_.clear();
    return WriteResult::kCannotCreate;
  }
  ksvfile::WriteStep();
  return WriteResult::kOk;
}

WriteResult FileReplace::BeginNamed(const char* target) { return Prepare(target); }

void FileReplace::Step() { ksvfile::WriteStep(); }

bool FileReplace::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (!failed_ && size > 0) {
    DWORD want = size > (1u << 20) ? DWORD(1u << 20) : DWORD(size), put = 0;
    if (file_ == INVALID_HANDLE_VALUE || !WriteFile(file_, p, want, &put, nullptr) || put == 0)
      failed_ = true;
    p += put;
    size -= put;
    ksvfile::WriteStep();
  }
  return !failed_;
}

bool FileReplace::Commit() {
  if (temp_.empty()) return false;
  if (file_ == INVALID_HANDLE_VALUE)  // built by name: opened here to be flushed
    file_ = CreateFileA(temp_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = !failed_ && file_ != INVALID_HANDLE_VALUE && FlushFileBuffers(file_);
  ksvfile::WriteStep();
  if (file_ != INVALID_HANDLE_VALUE) ok = CloseHandle(file_) && ok;
  file_ = INVALID_HANDLE_VALUE;
  ksvfile::WriteStep();
  ok = ok && ksvfile::RenameOver(temp_, target_);
  ksvfile::WriteStep();
  if (!ok) DeleteFileA(temp_.c_str());
  temp_.clear();
  return ok;
}

void FileReplace::Discard() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (!temp_.empty()) DeleteFileA(temp_.c_str());
  temp_.clear();
}

WriteResult ReplaceFileWhole(const char* target, const std::string& bytes) {
  FileReplace out;
  WriteResult started = out.Begin(target);
  if (started != WriteResult::kOk) return started;
  out.Write(bytes.data(), bytes.size());
  return out.Commit() ? WriteResult::kOk : WriteResult::kFailed;
}

}  // namespace frame
