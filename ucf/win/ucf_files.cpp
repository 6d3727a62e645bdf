#include "ucf_files.h"

#include <cstring>
#include <vector>

#include "des_keys.h"
#include "edit_file.h"
#include "file_replace.h"
#include "pkg.h"

namespace ucf {
namespace {

// Records of a configuration block are at most 1032 bytes (the key stream record); a larger
// one is read by its length only, which the loader refuses as not valid.
constexpr DWORD kRecordCapacity = 2048;

// Reads a file's records through pkg.dll for the loader of the configuration core.
class PkgRecordSource : public RecordSource {
 public:
  PkgRecordSource(PkgWorkArea* area, const std::string& path)
      : area_(area), path_(path), buffer_(kRecordCapacity) {}
  ~PkgRecordSource() override { WipeBytes(buffer_.data(), buffer_.size()); }

  bool FindBlock(uint32_t tag) override {
    uint8_t header[PKG_BLOCK_HEADER_MAX];
    return PkgFindBlock(area_, tag, header) != 0;
  }
  bool ReadNext(uint16_t type, uint16_t id, std::vector<uint8_t>& data) override {
    return Read(true, type, id, data);
  }
  bool ReadFirst(uint16_t type, uint16_t id, std::vector<uint8_t>& data) override {
    return Read(false, type, id, data);
  }
  std::vector<PackageBlock> DesBlocks() override {
    // The library finds blocks by tag only; their order and headers come from the file's bytes.
    std::string bytes;
    if (frame::ReadDataFile(path_.c_str(), &bytes) != frame::ReadResult::kRead) return {};
    std::vector<PackageBlock> blocks =
        DesBlocksOf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    WipeBytes(&bytes[0], bytes.size());
    return blocks;
  }

 private:
  bool Read(bool next, uint16_t type, uint16_t id, std::vector<uint8_t>& data) {
    auto read = next ? PkgReadNextRecord : PkgReadRecord;
    uint8_t header[PKG_RECORD_HEADER_SIZE];
    DWORD length = 0;
    if (read(area_, header, buffer_.data(), type, id, kRecordCapacity, &length)) {
      data.assign(buffer_.begin(), buffer_.begin() + length);
      return true;
    }
    // Nothing read: either no such record, or one too large for the buffer. Asked without a
    // buffer, the library reports the length of a record that exists.
    if (!read(area_, header, nullptr, type, id, 0, &length)) return false;
    data.assign(kRecordCapacity + 1, 0);
    return true;
  }

  PkgWorkArea* area_;
  std::string path_;
  std::vector<uint8_t> buffer_;
};

void WipeBlocks(std::vector<PackageBlock>& blocks) {
  for (PackageBlock& b : blocks) {
    for (PackageRecord& r : b.records) WipeBytes(r.data.data(), r.data.size());
  }
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string WithBackslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

}  // namespace

bool WriteConfigurationFile(const ConfigImage& image, const std::string& path, FileNotices& notices,
                            const WriteOptions& options) {
  BuildResult built = BuildConfigurationBlocks(image);
  if (!built.ok) {
    notices.Show(Msg::KeyStreamFailure, MessageText(Msg::KeyStreamFailure));
    return false;
  }
  const char* work = options.workFile.c_str();
  // The package is built whole in its temporary and takes the file's name only when complete:
  // a failure or a kill leaves the old file as it was.
  frame::FileReplace out;
  auto fail = [&](const char* what) {
    out.Discard();
    DeleteFileA(work);
    WipeBlocks(built.blocks);
    notices.Show(Msg::FileWriteError, FormatMessage(Msg::FileWriteError, path, what));
    return false;
  };
  if (out.BeginNamed(path.c_str()) != frame::WriteResult::kOk) return fail(kAppendName);
  for (size_t k = 0; k < built.blocks.size(); ++k) {
    const PackageBlock& block = built.blocks[k];
    const char* firstName = block.records.empty() ? kAppendName : block.records.front().name;
    PkgWorkArea area;
    if (PkgCreateBlock(&area, work, block.header.data(), kBlockHeaderSize, block.tag) < 0) {
      PkgClose(&area);
      return fail(firstName);
    }
    for (const PackageRecord& r : block.records) {
      if (PkgWriteRecord(&area, r.header.data(), kRecordHeaderSize, r.data.data(),
                         static_cast<DWORD>(r.data.size())) < 0) {
        PkgClose(&area);
        return fail(r.name);
      }
    }
    if (PkgCloseBlock(&area) < 0) return fail(kAppendName);
    // Mode 1 begins the file with the "CFG " block; the work file is deleted once appended.
    if (PkgAppendBlock(k == 0 ? 1 : 0, out.temporary().c_str(), work, 1) == 0)
      return fail(kAppendName);
    out.Step();
  }
  if (!out.Commit()) return fail(kAppendName);
  WipeBlocks(built.blocks);
  if (options.archive) options.archive->Update(image, options.installationId);
  return true;
}

bool ReadConfigurationFile(ConfigImage& image, const std::string& path, FileNotices& notices) {
  PkgWorkArea area;
  if (!PkgOpen(&area, path.c_str())) {
    PkgClose(&area);
    notices.Show(Msg::FileNotFound, FormatMessage(Msg::FileNotFound, path));
    return false;
  }
  LoadResult result;
  {
    PkgRecordSource source(&area, path);
    result = LoadConfigurationBlock(source, image);
  }
  PkgClose(&area);
  if (result.status == LoadResult::BadIdentifier) {
    notices.Show(Msg::FileBadIdentifier, BadIdentifierText(path, result.identifier));
    return false;
  }
  if (result.status != LoadResult::Loaded) {
    notices.Show(Msg::FileNotValid, FormatMessage(Msg::FileNotValid, path));
    return false;
  }
  for (const std::string& name : result.missing) {
    notices.Show(Msg::FileMissingRecord, FormatMessage(Msg::FileMissingRecord, path, name));
  }
  return true;
}

bool WriteReport(const std::string& package, const std::string& title, const std::string& output) {
  frame::FileReplace out;
  return out.BeginNamed(output.c_str()) == frame::WriteResult::kOk &&
         PkgReport(package.c_str(), title.c_str(), out.temporary().c_str()) != 0 && out.Commit();
}

std::string FindSecurityFile(const std::string& name) {
  char cwd[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
  std::string here = WithBackslash(n > 0 && n < sizeof cwd ? std::string(cwd, n) : ".") + name;

  char security[MAX_PATH];
  n = GetEnvironmentVariableA("SECURITY", security, sizeof security);
  if (n == 0 || n >= sizeof security) return here;
  std::string dir = WithBackslash(std::string(security, n));
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "*.*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return here;
  FindClose(h);
  std::string there = dir + name;
  if (Exists(there)) return there;
  if (Exists(here)) return here;
  return there;
}

FileArchiveStorage::~FileArchiveStorage() { Close(); }

bool FileArchiveStorage::Open(const std::string& path) {
  Close();
  path_ = path;
  // Read-write, shared with nobody: one program edits the archive at a time.
  file_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  return file_ != INVALID_HANDLE_VALUE;
}

bool FileArchiveStorage::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return true;
  BOOL ok = CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  return ok != 0;
}

bool FileArchiveStorage::Read(std::string& content) {
  content.clear();
  if (file_ == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN)) return false;
  char window[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file_, window, sizeof window, &got, nullptr)) return false;
    if (got == 0) return true;
    content.append(window, got);
  }
}

bool FileArchiveStorage::WriteByte(uint64_t offset, char c) {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return false;
  DWORD written = 0;
  return WriteFile(file_, &c, 1, &written, nullptr) && written == 1;
}

size_t FileArchiveStorage::Append(const std::string& bytes) {
  if (file_ == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file_, zero, nullptr, FILE_END)) return 0;
  DWORD written = 0;
  if (!WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    return 0;
  return written;
}

bool FileArchiveStorage::Reopen() {
  if (!Close()) return false;
  return Open(path_);
}

bool OpenArchiveFile(FileArchiveStorage& storage) {
  return storage.Open(FindSecurityFile(kArchiveFileName));
}

void MessageBoxNotices::Stop(Msg msg) {
  MessageBoxA(owner_, MessageText(msg), kCaptionProgram, MB_OK | MB_ICONHAND);
}

void MessageBoxNotices::StopWith(Msg msg, const std::string& detail) {
  std::string text = std::string(MessageText(msg)) + "\n\n" + detail;
  MessageBoxA(owner_, text.c_str(), kCaptionProgram, MB_OK | MB_ICONHAND);
}

void MessageBoxNotices::NoActiveConfiguration() {
  MessageBoxA(owner_, MessageText(Msg::NoActiveConfiguration), kCaptionProgram,
              MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
}

void MessageBoxNotices::KernelError(const std::string& text) {
  HWND active = GetActiveWindow();
  MessageBoxA(active ? active : owner_, text.c_str(), kCaptionKernelError,
              MB_OK | MB_ICONINFORMATION);
}

void MessageBoxNotices::Show(Msg msg, const std::string& text) {
  const bool error =
      msg == Msg::FileNotFound || msg == Msg::FileNotValid || msg == Msg::FileBadIdentifier;
  MessageBoxA(owner_, text.c_str(), kCaptionProgram,
              MB_OK | (error ? MB_ICONHAND : MB_ICONINFORMATION));
}

}  // namespace ucf
