// The package builder's ports over the system: the clock, the file system, pkg.dll (one work
// area), ksv.dll's labels and day numbers, and the busy cursor; one object serves each narrow
// port (operator BuildPorts). What a person answers (messages, prompts, Confirm Package) is left
// to a subclass: the program's message boxes and dialogs, or a test's scripted answers.
#pragma once
#include <windows.h>

#include "file_replace.h"
#include "hub_startup.h"
#include "package_builder.h"
#include "pkg.h"

namespace hub {

class SystemPorts : public DirectivePorts,
                    public BuildScreen,
                    public BuildClock,
                    public BuildFiles,
                    public PackageBlocks,
                    public KernelLabels {
 public:
  operator BuildPorts() { return {*this, *this, *this, *this, *this, *this}; }
  bool DayToDate(std::uint16_t day, unsigned& y, unsigned& m, unsigned& d) override;
  std::uint16_t DayNumber(unsigned y, unsigned m, unsigned d) override;
  LocalTime Clock() override;
  std::uint32_t UnixTime() override;
  std::string FormatDate(const DateTimeStamp& s) override;
  std::string FormatTime(const DateTimeStamp& s) override;
  bool FileExists(const std::string& path) override;
  bool NotAFile(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  bool RemoveFile(const std::string& path) override;
  std::string SecureDirectory() override;
  void Busy(bool on) override;
  int CreateBlock(const std::string& work, const std::uint8_t* header, std::size_t length,
                  std::uint32_t tag) override;
  int WriteRecord(const std::uint8_t* data, std::size_t length) override;
  int CloseBlock() override;
  int AppendBlock(int create, const std::string& target, const std::string& source,
                  int work) override;
  int CheckFile(const std::string& path, std::uint32_t tag) override;
  std::uint8_t GetLabel(const std::string& path, std::uint16_t& label) override;
  std::uint8_t SetLabel(const std::string& path, std::uint16_t label) override;
  std::uint8_t DeleteThroughKernel(const std::string& path) override;
  void EndService(std::uint16_t code) override;
  std::string BeginPackage(const std::string& target) override;
  bool CommitPackage() override;
  void DiscardPackage() override;
  bool LinkFile(const std::string& existing, const std::string& link) override;
  // With SIGNING.KEY in the secure directory (SECURE), read through the kernel's file rules.
  int SignPackage(const std::string& file, std::vector<std::uint8_t>& keyId,
                  std::vector<std::uint8_t>& signature) override;

 private:
  PkgWorkArea area_{};
  frame::FileReplace package_;
  HCURSOR saved_ = nullptr;
};

// The kernel calls of the start-up checks over ksv.dll; their messages are left to a subclass.
class KernelStartupPorts : public StartupPorts {
 public:
  std::uint8_t Query(std::uint16_t code, std::uint8_t* buffer) override;
  std::uint8_t GetUser(std::uint16_t slot, std::uint8_t* record36) override;
  void EndService(std::uint16_t code) override;
  bool KernelPresent() override;
};

}  // namespace hub
