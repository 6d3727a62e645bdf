// The file system and the kernel as Export, Import and Unprotect see them (the screen is left
// to the shell that shows the dialog, or to a test).
#pragma once
#include "file_ops.h"

namespace filekit {

class SystemOpsPorts : public FileOpsPorts {
 public:
  std::string CurrentDirectory() override;
  std::optional<DirectoryId> IdentityOf(const std::string& directory) override;
  std::vector<FoundEntry> Find(const std::string& pattern) override;
  std::uint8_t GetFileLabel(const std::string& path, std::uint16_t& label) override;
  std::uint8_t FileQuery(const std::string& path, std::uint32_t& rights) override;
  std::uint8_t SetFileMode(const std::string& path, std::uint16_t mode) override;
  std::uint8_t Unprotect(const std::string& path) override;
  std::string StatusText(std::uint8_t status) override;
};

}  // namespace filekit
