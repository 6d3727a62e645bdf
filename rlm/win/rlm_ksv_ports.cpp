#include "rlm_ksv_ports.h"

#include <windows.h>

#include <cstring>

#include "config_records.h"
#include "edit_file.h"
#include "file_dialog.h"
#include "frame.h"
#include "ksv.h"
#include "path_utils.h"
#include "pkg.h"

namespace rlm {
namespace {

// A get call's buffer: word 0 preset to its size.
std::vector<std::uint8_t> KernelBuffer(std::size_t size) {
  // The size has to fit the 16-bit word at the front, and the buffer has to hold that word. So 0
  // becomes 4 and 70000 becomes 65535; without the upper limit 70000 would be stored as 4464.
  std::vector<std::uint8_t> bytes(size < 4 ? 4 : (size > 0xFFFF ? 0xFFFF : size), 0);
  ksvlayout::Put16(bytes.data(), std::uint16_t(bytes.size()));
  return bytes;
}

class Win32Output : public OutputFile {
 public:
  explicit Win32Output(HANDLE h) : h_(h) {}
  ~Win32Output() override { CloseHandle(h_); }
  bool Write(const std::string& bytes) override {
    DWORD written = 0;
    return WriteFile(h_, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }

 private:
  HANDLE h_;
};

}  // namespace

KernelStatus KsvKernel::GetActiveRules(RuleClass cls, std::uint32_t owner,
                                       std::vector<std::uint8_t>& bytes) {
  bytes = KernelBuffer(ruleSetBuffer_);
  return KSV_STATUS(cls == RuleClass::kUser ? KsvGetActiveUserRules(bytes.data(), owner)
                                            : KsvGetActivePrivRules(bytes.data(), owner));
}

KernelStatus KsvKernel::SetActiveRules(RuleClass cls, std::uint32_t owner,
                                       const std::vector<std::uint8_t>& bytes) {
  return KSV_STATUS(cls == RuleClass::kUser ? KsvSetActiveUserRules(bytes.data(), owner)
                                            : KsvSetActivePrivRules(bytes.data(), owner));
}

KernelStatus KsvKernel::ClearActiveRules(RuleClass cls, std::uint32_t owner) {
  return KSV_STATUS(cls == RuleClass::kUser ? KsvClearActiveUserRules(owner)
                                            : KsvClearActivePrivRules(owner));
}

KernelStatus KsvKernel::GetDirRules(RuleClass cls, const std::string& dir,
                                    std::vector<std::uint8_t>& bytes) {
  bytes = KernelBuffer(ruleSetBuffer_);
  return KSV_STATUS(cls == RuleClass::kUser ? KsvGetDirUserRules(bytes.data(), dir.c_str())
                                            : KsvGetDirPrivRules(bytes.data(), dir.c_str()));
}

KernelStatus KsvKernel::SetDirRules(RuleClass cls, const std::string& dir,
                                    const std::vector<std::uint8_t>& bytes) {
  return KSV_STATUS(cls == RuleClass::kUser ? KsvSetDirUserRules(bytes.data(), dir.c_str())
                                            : KsvSetDirPrivRules(bytes.data(), dir.c_str()));
}

KernelStatus KsvKernel::ClearDirRules(RuleClass cls, const std::string& dir) {
  return KSV_STATUS(cls == RuleClass::kUser ? KsvClearDirUserRules(dir.c_str())
                                            : KsvClearDirPrivRules(dir.c_str()));
}

KernelStatus KsvKernel::GetAppliedRules(const std::string& path, std::vector<std::uint8_t>& bytes) {
  // Labels have a buffer size of their own, separate from that of rule sets.
  bytes = KernelBuffer(labelBuffer_);
  return KSV_STATUS(KsvGetAppliedRules(bytes.data(), path.c_str()));
}

KernelStatus KsvKernel::SetAppliedRules(const std::string& path,
                                        const std::vector<std::uint8_t>& bytes) {
  return KSV_STATUS(KsvSetAppliedRules(bytes.data(), path.c_str()));
}

KernelStatus KsvKernel::FileQuery(const std::string& path, bool& callerOwns) {
  std::uint8_t block[16] = {};
  KernelStatus st = KSV_STATUS(KsvFileQuery(path.c_str(), block));
  // Set whatever the status is, so callers should look at the returned status before they rely on
  // it.
  callerOwns = (ksvlayout::Get16(block + 2) & 0x2000) != 0;
  return st;
}

void KsvKernel::EndService(std::uint16_t code) { KsvEndService(code); }

bool Win32Files::IsDirectory(const std::string& path) {
  return frame::PathExists(path.c_str(), 1) != 0;
}

std::vector<std::string> Win32Files::ListFiles(const std::string& specifier) {
  std::vector<std::string> out;
  char full[MAX_PATH];
  if (!GetFullPathNameA(specifier.c_str(), sizeof full, full, nullptr)) return out;
  std::string dir = frame::DirectoryOfPath(full);
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(full, &f);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(dir + f.cFileName);
  } while (FindNextFileA(h, &f));
  FindClose(h);
  return out;
}

// Returns bare names without the path, unlike ListFiles. An empty dir searches "*.*" in the
// current directory.
std::vector<std::string> Win32Files::ListSubdirectories(const std::string& dir) {
  std::vector<std::string> out;
  std::string specifier = dir;
  if (!specifier.empty() && specifier.back() != '\\') specifier += '\\';
  specifier += "*.*";
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(specifier.c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    // The entries "." and ".." are left out, since a caller that descends into the results would
    // otherwise go round in circles.
    if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strcmp(f.cFileName, ".") &&
        std::strcmp(f.cFileName, ".."))
      out.push_back(f.cFileName);
  } while (FindNextFileA(h, &f));
  FindClose(h);
  return out;
}

std::optional<std::string> Win32Files::FindFile(const std::string& name) {
  char out[MAX_PATH];
  if (!frame::FindFile(name.c_str(), out, sizeof out)) return std::nullopt;
  return std::string(out);
}

std::optional<std::string> Win32Files::ReadText(const std::string& path, std::size_t maxBytes) {
  HANDLE h = frame::OpenDataFile(path.c_str());  // a disk file, never a device
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string data(maxBytes, '\0');
  DWORD got = 0;
  BOOL ok = ReadFile(h, data.data(), DWORD(maxBytes), &got, nullptr);
  // Closed before the result is tested, so the handle is released on failure too.
  CloseHandle(h);
  if (!ok) return std::nullopt;
  // Cuts the buffer to what was read. An empty file gives an empty string, not nullopt, and a file
  // longer than maxBytes is returned only up to that length.
  data.resize(got);
  return data;
}

std::unique_ptr<OutputFile> Win32Files::OpenForWrite(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32Output>(h);
}

void Win32Files::Remove(const std::string& path) { DeleteFileA(path.c_str()); }

bool KsvTracePort::On() const {
  const frame::Globals& g = frame::G();
  return g.traceState[0] != 2 && g.traceState[1] != 0;
}

void KsvTracePort::Line(int level, const std::string& text) {
  KsvTrace(text.c_str(), std::uint16_t(level));
}

void KsvTracePort::Hex(int level, const std::uint8_t* data, std::size_t size) {
  // The length parameter has 16 bits, so a longer dump is cut to its first 65535 bytes instead of
  // wrapping to a small number.
  KsvTraceHex(data, std::uint16_t(size > 0xFFFF ? 0xFFFF : size), std::uint16_t(level));
}

frame::StatusCode RemoteFileSink::WriteRuleSet(std::uint32_t owner,
                                               const std::vector<std::uint8_t>& bytes) {
  const frame::StatusCode failed = frame::MakeStatus(4210, frame::kSevError);
  // The suite's block header: the words 3333, 128, 921, 272, 0, and from offset 14 the
  // description in an 80-byte field (where the package report and the configuration files
  // have it); every other byte 0.
  std::uint8_t header[128] = {};
  const std::uint16_t lead[5] = {3333, 128, 921, 272, 0};
  for (int i = 0; i < 5; ++i) ksvlayout::Put16(header + 2 * i, lead[i]);
  ksvlayout::PutText(header + 14, 80, description_);
  // Record header: type 0xA507, three zero words, the owner's UUID (low, high), zero.
  std::uint8_t record[14] = {};
  ksvlayout::Put16(record, 0xA507);
  ksvlayout::Put16(record + 8, std::uint16_t(owner & 0xFFFF));
  ksvlayout::Put16(record + 10, std::uint16_t(owner >> 16));
  if (!started_) {
    if (out_.BeginNamed(target_.c_str()) != frame::WriteResult::kOk) return failed;
    started_ = true;
  }
  PkgWorkArea area;
  if (PkgCreateBlock(&area, work_.c_str(), header, sizeof header, PKG_TAG_RULE) < 0) return failed;
  if (PkgWriteRecord(&area, record, sizeof record, bytes.data(), DWORD(bytes.size())) < 0) {
    PkgClose(&area);
    DeleteFileA(work_.c_str());
    return failed;
  }
  if (PkgCloseBlock(&area) < 0) return failed;
  if (!PkgAppendBlock(0, out_.temporary().c_str(), work_.c_str(), 1)) {
    DeleteFileA(work_.c_str());
    return failed;
  }
  out_.Step();
  return frame::kStatusSuccess;
}

frame::StatusCode RemoteFileSink::Finish() {
  if (!started_) return frame::kStatusSuccess;
  started_ = false;
  // A temporary without any block (every set failed) replaces nothing.
  if (GetFileAttributesA(out_.temporary().c_str()) == INVALID_FILE_ATTRIBUTES) {
    out_.Discard();
    return frame::kStatusSuccess;
  }
  return out_.Commit() ? frame::kStatusSuccess : frame::MakeStatus(4210, frame::kSevError);
}

}  // namespace rlm
