// Configuration files over pkg.dll, the configuration report, the archive file on disk and the
// lookup of the suite's security files.
#pragma once

#include <windows.h>
// Win32 names its message formatter FormatMessage by a macro, which would rename the core's
// FormatMessage in every file that includes this one.
#undef FormatMessage

#include <string>

#include "archive.h"
#include "config_blocks.h"
#include "config_image.h"
#include "kernel_exchange.h"
#include "ucf_messages.h"

namespace ucf {

// The messages of the file operations. `text` is the message with its fields filled.
class FileNotices {
 public:
  virtual ~FileNotices() = default;
  virtual void Show(Msg msg, const std::string& text) = 0;
};

constexpr char kWorkBlockFile[] = "C:\\temp.blk";

struct WriteOptions {
  std::string workFile = kWorkBlockFile;  // where each block is built before it is appended
  Archive* archive = nullptr;             // updated after a successful write when given
  std::string installationId;             // the "M" line of the archive
};

// Writes the image as a configuration file: the "CFG " block, then the three DES blocks when
// the image holds keys. Each block is built in the work file and appended to `path` (the first
// one begins the file); the work file is deleted after each append and after a failure, so no
// key stream stays behind in it. False after a message naming what failed.
bool WriteConfigurationFile(const ConfigImage& image, const std::string& path, FileNotices& notices,
                            const WriteOptions& options = WriteOptions());

// Loads the "CFG " block of the file into the image and keeps the file's DES blocks for the next
// save. False, with its message, when the file cannot be opened, holds no valid "CFG " block or
// holds an identifier the editor refuses (named with its slot); the image is unchanged then,
// except that both Authentication words are 2. Each single record the file lacks is reported by
// name.
bool ReadConfigurationFile(ConfigImage& image, const std::string& path, FileNotices& notices);

// PkgReport of a package file under a title into a text file; true when written.
bool WriteReport(const std::string& package, const std::string& title, const std::string& output);

// Where a security file (the default configuration, the archive) is: in the directory of the
// environment variable SECURITY when that directory exists and holds it, else in the current
// directory when it is there, else in the SECURITY directory; without SECURITY (or when it names
// no directory) in the current directory.
std::string FindSecurityFile(const std::string& name);

// The archive file on disk, held open read-write with exclusive sharing from start-up to exit.
class FileArchiveStorage : public ArchiveStorage {
 public:
  FileArchiveStorage() = default;
  ~FileArchiveStorage() override;
  FileArchiveStorage(const FileArchiveStorage&) = delete;
  FileArchiveStorage& operator=(const FileArchiveStorage&) = delete;

  // Creates the file empty when it does not exist and opens it; false when it cannot be opened
  // (also when another program holds it open).
  bool Open(const std::string& path);
  // Closes the file; false when the close failed ("Error closing archive file.").
  bool Close();
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  const std::string& Path() const { return path_; }

  bool Read(std::string& content) override;
  bool WriteByte(uint64_t offset, char c) override;
  size_t Append(const std::string& bytes) override;
  bool Reopen() override;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string path_;
};

// Opens the archive file where FindSecurityFile puts it (the start-up gate's last step).
bool OpenArchiveFile(FileArchiveStorage& storage);

// The message boxes of the exchange and of the file operations, owned by a window.
class MessageBoxNotices : public ExchangeNotices, public FileNotices {
 public:
  explicit MessageBoxNotices(HWND owner) : owner_(owner) {}
  void Stop(Msg msg) override;
  void StopWith(Msg msg, const std::string& detail) override;
  void NoActiveConfiguration() override;
  void KernelError(const std::string& text) override;
  void Show(Msg msg, const std::string& text) override;

 private:
  HWND owner_;
};

}  // namespace ucf
