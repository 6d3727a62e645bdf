/*
 * Builds the new content of a file in a temporary and puts it in place with one rename. Begin
 * opens the temporary, Write fills it and remembers a failure, and Commit either renames or
 * removes it. Between calls, file_ and temp_ tell Discard what is left to clean up.
 */
#include "stdio_replace.h"

#include "data_file.h"
#include "file_commit.h"

namespace frame {

WriteResult StdioReplace::Begin(const std::string& target, const ksvfile::KernelFiles& kernel) {
  Discard();
  if (ksvfile::IsKernelFile(target.c_str(), kernel)) return WriteResult::kRefused;
  target_ = ksvfile::DiskName(target.c_str());
  ksvfile::FileKind kind = ksvfile::KindOf(target_.c_str());
  if (target_.empty() || kind == ksvfile::FileKind::kDevice ||
      kind == ksvfile::FileKind::kDirectory)
    return WriteResult::kCannotCreate;
  temp_ = ksvfile::TemporaryName(target_);
  // What a killed write left: never part of anything, so it goes before a new one begins.
  if (ksvfile::KindOf(temp_.c_str()) == ksvfile::FileKind::kDisk) ksvfile::RemoveFile(temp_);
  file_ = ksvfile::CreateTemporary(temp_);
  if (!file_) {
    // Clearing the name keeps a later Discard from removing a file this object did not create.
    temp_.clear();
    return WriteResult::kCannotCreate;
  }
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  failed_ = false;
  ksvfile::WriteStep();
  return WriteResult::kOk;
}

bool StdioReplace::Write(const void* data, std::size_t size) {
  if (!file_ || (size && std::fwrite(data, 1, size, file_) != size)) failed_ = true;
  ksvfile::WriteStep();
  return !failed_;
}

bool StdioReplace::Commit() {
  if (!file_) return false;
  bool ok = !failed_ && ksvfile::SyncStream(file_);
  ksvfile::WriteStep();
  // fclose stands first so that the stream is closed even after an earlier failure. Its own result
  // counts too, and a failure here prevents the rename.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  ksvfile::WriteStep();
  ok = ok && ksvfile::RenameOver(temp_, target_);
  ksvfile::WriteStep();
  if (!ok) ksvfile::RemoveFile(temp_);
  temp_.clear();
  return ok;
}

void StdioReplace::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ksvfile::RemoveFile(temp_);
  temp_.clear();
}

WriteResult ReplaceWithBytes(const std::string& target, const std::string& bytes,
                             const ksvfile::KernelFiles& kernel) {
  StdioReplace out;
  WriteResult started = out.Begin(target, kernel);
  if (started != WriteResult::kOk) return started;
  // The result can be ignored here: failed_ keeps it, and Commit then returns false.
  out.Write(bytes.data(), bytes.size());
  return out.Commit() ? WriteResult::kOk : WriteResult::kFailed;
}

}  // namespace frame
