// What the rules engine needs from the kernel and the file system, as small interfaces. The
// Win32 shell implements them over ksv.dll and the Win32 file calls; the tests use in-memory
// fakes (rlm/tests/fake_ports.h). The engine owns nothing behind these interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ksv_codes.h"
#include "status_code.h"

namespace rlm {

// The kernel status byte (the low byte of a kernel call's result); 0 is success.
using KernelStatus = std::uint8_t;

enum class RuleClass : std::uint8_t { kUser, kPrivileged };

// The kernel calls of the engine. Get calls fill `bytes` with the kernel's buffer (the adapter
// presets word 0 to the buffer size: twice the maximum rule-set length, or the label buffer
// size); the length word inside says how much of it is in use.
class KernelPort {
 public:
  virtual ~KernelPort() = default;
  // KsvGetActiveUserRules / KsvGetActivePrivRules and the set and clear calls.
  virtual KernelStatus GetActiveRules(RuleClass cls, std::uint32_t owner,
                                      std::vector<std::uint8_t>& bytes) = 0;
  virtual KernelStatus SetActiveRules(RuleClass cls, std::uint32_t owner,
                                      const std::vector<std::uint8_t>& bytes) = 0;
  virtual KernelStatus ClearActiveRules(RuleClass cls, std::uint32_t owner) = 0;
  // The directory calls; `dirPattern` is the directory followed by "\\*.*".
  virtual KernelStatus GetDirRules(RuleClass cls, const std::string& dirPattern,
                                   std::vector<std::uint8_t>& bytes) = 0;
  virtual KernelStatus SetDirRules(RuleClass cls, const std::string& dirPattern,
                                   const std::vector<std::uint8_t>& bytes) = 0;
  virtual KernelStatus ClearDirRules(RuleClass cls, const std::string& dirPattern) = 0;
  // KsvGetAppliedRules / KsvSetAppliedRules: a file's protection label.
  virtual KernelStatus GetAppliedRules(const std::string& path,
                                       std::vector<std::uint8_t>& bytes) = 0;
  virtual KernelStatus SetAppliedRules(const std::string& path,
                                       const std::vector<std::uint8_t>& bytes) = 0;
  // KsvFileQuery: `callerOwns` is bit 0x2000 of the second word of the information block.
  virtual KernelStatus FileQuery(const std::string& path, bool& callerOwns) = 0;
  // KsvEndService after each group of calls (ksv_codes.h): KSV_END_RULES new-file rules,
  // KSV_END_DIR_RULES directory rules, KSV_END_LABELS labels, KSV_END_FILE_INFO file information.
  virtual void EndService(std::uint16_t code) = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Write(const std::string& bytes) = 0;  // false: a short write
};

// The file system as the engine uses it. Paths are those of the machine ("C:\\DATA\\A.TXT");
// every file is opened in binary mode.
class FilePort {
 public:
  virtual ~FilePort() = default;
  virtual bool IsDirectory(const std::string& path) = 0;
  // Full paths of the files (not directories) matching a pattern that may hold "*" and
  // "?" in its last component, in the order the directory lists them.
  virtual std::vector<std::string> ListFiles(const std::string& specifier) = 0;
  // Names (not paths) of the subdirectories of `dir`, without "." and "..".
  virtual std::vector<std::string> ListSubdirectories(const std::string& dir) = 0;
  // FindFile: the name qualified in the current directory when it exists there, else in the
  // directory named by the environment variable "SECURE"; nullopt when in neither.
  virtual std::optional<std::string> FindFile(const std::string& name) = 0;
  // At most `maxBytes` bytes of a file; nullopt when it cannot be opened or read.
  virtual std::optional<std::string> ReadText(const std::string& path, std::size_t maxBytes) = 0;
  // Creates or truncates a file for writing; nullptr when it cannot be opened.
  virtual std::unique_ptr<OutputFile> OpenForWrite(const std::string& path) = 0;
  virtual void Remove(const std::string& path) = 0;
};

// The program's trace channel (KsvTrace / KsvTraceHex).
class TracePort {
 public:
  virtual ~TracePort() = default;
  virtual bool On() const = 0;
  virtual void Line(int level, const std::string& text) = 0;
  virtual void Hex(int level, const std::uint8_t* data, std::size_t size) = 0;
};

// Type 9: receives each privileged rule set built for an owner, to be written as one "RULE"
// block of the binary rule set file. Returns the status to show when it fails (for example
// 4210 with severity 3).
class RemoteRulesSink {
 public:
  virtual ~RemoteRulesSink() = default;
  virtual frame::StatusCode WriteRuleSet(std::uint32_t owner,
                                         const std::vector<std::uint8_t>& bytes) = 0;
  // Called once at the end of the run: the file holding the sets written takes its name.
  virtual frame::StatusCode Finish() { return frame::kStatusSuccess; }
};

}  // namespace rlm
