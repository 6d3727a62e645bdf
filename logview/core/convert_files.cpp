#include "convert_files.h"

#include <cstdio>

#include "data_file.h"

namespace logview {

namespace {
class StdioOutputFile : public OutputFile {
 public:
  explicit StdioOutputFile(std::FILE* f) : file_(f) {}
  ~StdioOutputFile() override {
    if (file_) std::fclose(file_);
  }
  bool Append(const char* data, std::size_t size) override {
    if (!file_ || !atEnd_) {
      if (!file_ || std::fseek(file_, 0, SEEK_END) != 0) return ok_ = false;
      atEnd_ = true;
    }
    if (std::fwrite(data, 1, size, file_) != size) ok_ = false;
    size_ += size;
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
    bool ok = ok_ && std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
  }

 private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
  bool atEnd_ = true;
  bool ok_ = true;
};
}  // namespace

std::unique_ptr<ksvlayout::AuditByteSource> StdioConvertFiles::OpenLog(const std::string& name) {
  return std::unique_ptr<ksvlayout::AuditByteSource>(
      ksvlayout::AuditFileSource::Open(name.c_str()));
}

std::unique_ptr<OutputFile> StdioConvertFiles::CreateOutput(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "w+b");
  if (!f) return nullptr;
  std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  return std::unique_ptr<OutputFile>(new StdioOutputFile(f));
}

void StdioConvertFiles::Remove(const std::string& name) { std::remove(name.c_str()); }

bool StdioConvertFiles::SameFile(const std::string& a, const std::string& b) {
  return ksvfile::SameFile(a.c_str(), b.c_str());
}

}  // namespace logview
