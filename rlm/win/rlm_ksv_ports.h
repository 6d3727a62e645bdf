// The rules engine's ports over the real platform: the kernel through ksv.dll, the file system
// through the Win32 file calls, the trace channel, and type 9's "RULE" blocks through pkg.dll.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_ports.h"
#include "file_replace.h"

namespace rlm {

class KsvKernel : public KernelPort {
 public:
  // Buffer sizes of the get calls: twice the kernel's maximum rule-set length, and the label
  // buffer size (KsvGetLimits words 1 and 2).
  KsvKernel(std::size_t ruleSetBuffer, std::size_t labelBuffer)
      : ruleSetBuffer_(ruleSetBuffer), labelBuffer_(labelBuffer) {}
  KernelStatus GetActiveRules(RuleClass cls, std::uint32_t owner,
                              std::vector<std::uint8_t>& bytes) override;
  KernelStatus SetActiveRules(RuleClass cls, std::uint32_t owner,
                              const std::vector<std::uint8_t>& bytes) override;
  KernelStatus ClearActiveRules(RuleClass cls, std::uint32_t owner) override;
  KernelStatus GetDirRules(RuleClass cls, const std::string& dir,
                           std::vector<std::uint8_t>& bytes) override;
  KernelStatus SetDirRules(RuleClass cls, const std::string& dir,
                           const std::vector<std::uint8_t>& bytes) override;
  KernelStatus ClearDirRules(RuleClass cls, const std::string& dir) override;
  KernelStatus GetAppliedRules(const std::string& path, std::vector<std::uint8_t>& bytes) override;
  KernelStatus SetAppliedRules(const std::string& path,
                               const std::vector<std::uint8_t>& bytes) override;
  KernelStatus FileQuery(const std::string& path, bool& callerOwns) override;
  void EndService(std::uint16_t code) override;

 private:
  std::size_t ruleSetBuffer_, labelBuffer_;
};

class Win32Files : public FilePort {
 public:
  bool IsDirectory(const std::string& path) override;
  std::vector<std::string> ListFiles(const std::string& specifier) override;
  std::vector<std::string> ListSubdirectories(const std::string& dir) override;
  std::optional<std::string> FindFile(const std::string& name) override;
  std::optional<std::string> ReadText(const std::string& path, std::size_t maxBytes) override;
  std::unique_ptr<OutputFile> OpenForWrite(const std::string& path) override;
  void Remove(const std::string& path) override;
};

// The program's trace channel (on while the frame's trace state has an open handle).
class KsvTracePort : public TracePort {
 public:
  bool On() const override;
  void Line(int level, const std::string& text) override;
  void Hex(int level, const std::uint8_t* data, std::size_t size) override;
};

// Type 9: each owner's privileged set becomes one "RULE" block, built in the work file with the
// header of the remote rules file and appended to the new file's temporary; Finish puts the
// whole file in the target's place (an old file of that name stays until then, and stays when
// no set was written).
class RemoteFileSink : public RemoteRulesSink {
 public:
  RemoteFileSink(std::string target, std::string workFile, std::string description)
      : target_(std::move(target)),
        work_(std::move(workFile)),
        description_(std::move(description)) {}
  frame::StatusCode WriteRuleSet(std::uint32_t owner,
                                 const std::vector<std::uint8_t>& bytes) override;
  // 4210 when the written sets could not replace the target.
  frame::StatusCode Finish() override;

 private:
  std::string target_, work_, description_;
  frame::FileReplace out_;
  bool started_ = false;
};

}  // namespace rlm
