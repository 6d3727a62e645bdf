// The archive file "$Archive.Bwk": a text file that remembers every Primary ID and Unique ID ever
// saved, so that IDs are not reused. Lines end with CR LF:
//
//   M<installation identifier>   once per installation identifier (trailing blanks removed)
//   C<configuration ID>          once per configuration ID
//   P<PID>:<UUID>                per saved slot, UUID as 9 or more decimal digits ("P%s:%09lu")
//   R<PID>:<UUID>                a retired P line (its first character overwritten in place)
//
// The searches read whole lines, so a line of any length is handled; a PID or text that cannot
// stand in a line (a ':' or a control character) is never written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config_image.h"
#include "identifiers.h"

namespace ucf {

constexpr char kArchiveFileName[] = "$Archive.Bwk";

// The open archive file, implemented over the file system by the program and in memory by tests.
class ArchiveStorage {
 public:
  virtual ~ArchiveStorage() = default;
  // The whole content of the file; false on a read error.
  virtual bool Read(std::string& content) = 0;
  // Overwrites one byte; false when the seek fails or other than one byte is written.
  virtual bool WriteByte(uint64_t offset, char c) = 0;
  // Appends at the end; returns the number of bytes written.
  virtual size_t Append(const std::string& bytes) = 0;
  // Closes the file and opens it again; false when it cannot be opened.
  virtual bool Reopen() = 0;
};

struct ArchiveLine {
  std::string text;  // without its line end
  uint64_t offset;   // of its first character in the file
};

// Splits the file into lines (CR LF or LF; a last line without an end counts).
std::vector<ArchiveLine> SplitArchiveLines(const std::string& content);

// "%09lu": the UUID with its class bits as at least 9 decimal digits.
std::string ArchiveUuidText(uint32_t uuid);

// Whether a text can be written into an archive line unchanged.
bool ArchiveTextSafe(const std::string& text);

enum class ArchiveFind { NotFound, Found, ReadError };

class Archive {
 public:
  explicit Archive(ArchiveStorage& storage) : storage_(storage) {}

  // The first P or R line whose UUID text equals the UUID: its PID and offset.
  ArchiveFind FindUuid(uint32_t uuid, std::string& pid, uint64_t& offset);
  // The first P line (retired lines do not count) whose PID equals `pid`: its UUID and offset.
  ArchiveFind FindPid(const std::string& pid, uint32_t& uuid, uint64_t& offset);
  // Retires the line at `offset` (its first character becomes 'R') and reopens the file.
  bool Retire(uint64_t offset);

  struct UpdateResult {
    bool ok = true;   // false: a read error, a short write or the reopen failed
    int added = 0;    // lines added
    int skipped = 0;  // slots whose PID cannot stand in an archive line
  };
  // Adds the M line, the C line of the configuration ID and a P line for every slot in use
  // (the guest excepted) whose UUID is not in the file yet; then reopens the file.
  UpdateResult Update(const ConfigImage& image, const std::string& installationId);

 private:
  ArchiveStorage& storage_;
};

// The archive rules for a UUID that differs from the one the slot had when its editor opened.
// `askReplace` asks "Duplicate PID exists in the archive file..." and returns true for Yes.
RuleResult ApplyArchiveRules(Archive& archive, uint32_t uuid, const std::string& pid, bool group,
                             const std::function<bool()>& askReplace);

// An archive held in memory: the fake for tests, and the model of the file's bytes.
class MemoryArchiveStorage : public ArchiveStorage {
 public:
  std::string content;
  bool failRead = false, failWrite = false, failReopen = false;
  size_t appendLimit = SIZE_MAX;  // bytes that the next appends may still write in total
  int reopens = 0;

  bool Read(std::string& out) override;
  bool WriteByte(uint64_t offset, char c) override;
  size_t Append(const std::string& bytes) override;
  bool Reopen() override;
};

}  // namespace ucf
