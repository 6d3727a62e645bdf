#include "convert_files.h"

#include <cstdio>

#include "data_file.h"
#include "file_commit.h"
#include "stdio_replace.h"

namespace logview {

namespace {
class StdioOutputFile : public OutputFile {
 public:
  explicit StdioOutputFile(std::unique_ptr<frame::StdioReplace> out)
      : out_(std::move(out)), file_(out_->stream()) {}
  bool Append(const char* data, std::size_t size) override {
    if (!file_ || !atEnd_) {
      if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) return ok_ = false;
      atEnd_ = true;
    }
    if (std::fwrite(data, 1, size, file_) != size) ok_ = false;
    size_ += size;
    // The disk takes each piece while the next ones are converted, so that the commit's flush
    // waits for little more than the last piece.
    if (size_ - writeBackFrom_ >= kWriteBackStep) {
      ksvfile::StartWriteBack(file_);
      writeBackFrom_ = size_;
    }
    return ok_;
  }
  bool WriteAt(std::uint64_t pos, const char* data, std::size_t size) override {
    atEnd_ = false;
    if (!file_ || std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, file_) != size)
      return ok_ = false;
    if (pos + size > size_) size_ = pos + size;
    return ok_;
  }
  bool ReadAt(std::uint64_t pos, char* data, std::size_t size) override {
    atEnd_ = false;
    if (!file_ || std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0 ||
        std::fread(data, 1, size, file_) != size)
      return ok_ = false;
    return true;
  }
  std::uint64_t Size() const override { return size_; }
  bool Close() override {
    if (!file_) return false;
    file_ = nullptr;
    if (!ok_) {
      out_->Discard();
      return false;
    }
    return out_->Commit();
  }
  void Discard() override {
    file_ = nullptr;
    out_->Discard();
  }

 private:
  std::unique_ptr<frame::StdioReplace> out_;
  std::FILE* file_;
  static constexpr std::uint64_t kWriteBackStep = 4 << 20;
  std::uint64_t size_ = 0;
  std::uint64_t writeBackFrom_ = 0;
  bool atEnd_ = true;
  bool ok_ = true;
};
}  // namespace

std::unique_ptr<ksvlayout::AuditByteSource> StdioConvertFiles::OpenLog(const std::string& name) {
  return std::unique_ptr<ksvlayout::AuditByteSource>(
      ksvlayout::AuditFileSource::Open(name.c_str()));
}

std::unique_ptr<OutputFile> StdioConvertFiles::CreateOutput(const std::string& name) {
  // The conversion refuses the kernel's own files before it asks for its output.
  std::unique_ptr<frame::StdioReplace> out(new frame::StdioReplace);
  if (out->Begin(name, ksvfile::KernelFiles{}) != frame::WriteResult::kOk) return nullptr;
  return std::unique_ptr<OutputFile>(new StdioOutputFile(std::move(out)));
}

void StdioConvertFiles::Remove(const std::string& name) { std::remove(name.c_str()); }

bool StdioConvertFiles::SameFile(const std::string& a, const std::string& b) {
  return ksvfile::SameFile(a.c_str(), b.c_str());
}

bool StdioConvertFiles::IsKernelFile(const std::string& name, const ksvfile::KernelFiles& kernel) {
  return ksvfile::IsKernelFile(name.c_str(), kernel);
}

}  // namespace logview
