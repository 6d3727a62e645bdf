// The package builder of Central Administration: BuildPackage (the Package Build command),
// WritePackageBlocks (the "HDR " and "QUAL" blocks, then the configuration and rule files) and
// LabelPackage (export mode through the kernel, checked). Pure code over BuildPorts; the Win32
// shell implements the ports over message boxes, the Confirm Package dialog, pkg.dll and ksv.dll.
// The package is built whole in a temporary beside it and labelled there; only then does it take
// the package's name in one rename, so a failure or a kill before leaves the old package and its
// label as they were. The old package keeps a second name across the rename (OldPackageName),
// deleted through the kernel afterwards: its label goes with it.
//
// PackageHeader, the 128-byte header of the "HDR " block (little-endian):
//   offset size  content
//   0      2     format number 256 (0x0100)
//   2      5     the build's start: minutes (2), day number (2), seconds (1)
//   7      1     0
//   8      80    comment, NUL-padded (an 80-character comment has no terminator)
//   88     9     name of the administrator building the package, NUL-padded
//   97     9     installation identifier (PlexaInfoRecord byte 12), NUL-padded
//   106    18    text at the start of the ConfigInfoRecord, NUL-padded
//   124    4     creation time, seconds since 1 January 1970 00:00
//
// Qualification data, the records of the "QUAL" block (package_records.h), in this order: the
// expiration stamp (all 0 = never expires), the activation stamp (all 0 = active at once), then
// one machine entry per machine; a request without machine IDs carries one entry with an empty
// ID, meaning any machine.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "directives.h"
#include "package_records.h"
#include "pkg_tags.h"
#include "status_code.h"

namespace hub {

constexpr std::size_t kHeaderSize = 128;
constexpr std::uint16_t kHeaderFormat = 256;
constexpr std::uint32_t Tag(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
         (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}
constexpr std::uint32_t kTagHdr = Tag('H', 'D', 'R', ' ');
constexpr std::uint32_t kTagQual = Tag('Q', 'U', 'A', 'L');
constexpr std::uint32_t kTagCfg = Tag('C', 'F', 'G', ' ');
constexpr std::uint32_t kTagRule = Tag('R', 'U', 'L', 'E');
// The signature, last: record 1 the key ID (8 bytes), record 2 the ECDSA P-256 signature
// (64 bytes) over the SHA-256 of every byte of the package before this block.
constexpr std::uint32_t kTagSign = Tag('S', 'I', 'G', 'N');
constexpr std::size_t kKeyIdSize = 8, kSignatureSize = 64;

// Label word bits.
constexpr std::uint16_t kLabelLocalUse = 0x0010;  // clear: export mode
constexpr std::uint16_t kLabelCurrent = 0x0080;   // labelled under the current kernel version

// Facts read at start-up that go into the header.
struct StartupFacts {
  std::string administrator;     // first text of the user record (KsvGetUser)
  std::string installation;      // PlexaInfoRecord byte 12
  std::string configuration;     // ConfigInfoRecord from byte 0
  std::uint8_t productType = 4;  // low byte of PlexaInfoRecord word 0
};

struct LocalTime {
  unsigned year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// What the Confirm Package dialog shows.
struct ConfirmView {
  std::string package, config, rule, comment;  // config and rule "" = none
  std::string activation, expiration;          // "" = unset (the dialog's fixed texts)
  std::vector<std::string> machines;           // empty: "For Use on Any Machine."
};

// The builder's narrow ports, one per concern. The Win32 shell implements them over message
// boxes and dialogs, the clock, the file system, pkg.dll and ksv.dll (hub/win/system_ports.h);
// the tests over fakes (hub/tests/hub_fake_ports.h).

// What a person sees and answers.
class BuildScreen {
 public:
  virtual ~BuildScreen() = default;
  // A message of the builder; text, when not empty, is its "%s". True for Yes (or OK).
  virtual bool Message(std::uint16_t message, std::uint8_t severity, const std::string& text,
                       bool yesNo) = 0;
  // The text of a failing kernel status.
  virtual void KernelStatus(std::uint8_t status) = 0;
  virtual bool ConfirmPackage(const ConfirmView& view) = 0;
  virtual void Busy(bool on) = 0;
};

// The clock, and the kernel's texts of a stamp.
class BuildClock {
 public:
  virtual ~BuildClock() = default;
  virtual LocalTime Clock() = 0;
  virtual std::uint32_t UnixTime() = 0;
  // "mm/dd/yyyy" and "hh:mm:ss" of a stamp (KsvFormatDate, KsvFormatTime).
  virtual std::string FormatDate(const DateTimeStamp& s) = 0;
  virtual std::string FormatTime(const DateTimeStamp& s) = 0;
};

// The file system.
class BuildFiles {
 public:
  virtual ~BuildFiles() = default;
  // True when path is a file on disk (a device or a directory is not).
  virtual bool FileExists(const std::string& path) = 0;
  // True when path reaches something that is not a disk file (a device, a directory).
  virtual bool NotAFile(const std::string& path) = 0;
  // True when both names reach one existing file, however each is spelled.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  virtual std::string SecureDirectory() = 0;  // value of SECURE, "" when unset
  // The package's one replace: a new temporary beside target, whose name is given ("" when
  // none can be made); the package is built and labelled there, then CommitPackage flushes it
  // and renames it over target (false: the target is as it was and the temporary is gone);
  // DiscardPackage removes the temporary.
  virtual std::string BeginPackage(const std::string& target) = 0;
  virtual bool CommitPackage() = 0;
  virtual void DiscardPackage() = 0;
  // Gives an existing file a second name (a hard link); false when it cannot.
  virtual bool LinkFile(const std::string& existing, const std::string& link) = 0;
  // The signature of the package file as it is, with the station's signing key: 1 signed (key
  // ID and signature filled), 0 the station holds no signing key, -1 it could not be signed.
  virtual int SignPackage(const std::string& /*file*/, std::vector<std::uint8_t>& /*keyId*/,
                          std::vector<std::uint8_t>& /*signature*/) {
    return 0;
  }
};

// pkg.dll, with one work area.
class PackageBlocks {
 public:
  virtual ~PackageBlocks() = default;
  virtual int CreateBlock(const std::string& workFile, const std::uint8_t* header,
                          std::size_t length, std::uint32_t tag) = 0;
  virtual int WriteRecord(const std::uint8_t* data, std::size_t length) = 0;
  virtual int CloseBlock() = 0;
  virtual int AppendBlock(int create, const std::string& target, const std::string& source,
                          int sourceIsWorkFile) = 0;
  virtual int CheckFile(const std::string& path, std::uint32_t tag) = 0;
};

// ksv.dll: the package's label and its deletion; kernel statuses (0 = success).
class KernelLabels {
 public:
  virtual ~KernelLabels() = default;
  virtual std::uint8_t GetLabel(const std::string& path, std::uint16_t& label) = 0;
  virtual std::uint8_t SetLabel(const std::string& path, std::uint16_t label) = 0;
  virtual std::uint8_t DeleteThroughKernel(const std::string& path) = 0;
  virtual void EndService(std::uint16_t code) = 0;
};

// What the builder is given: one port of each concern (none owned).
struct BuildPorts {
  DirectivePorts& directives;
  BuildScreen& screen;
  BuildClock& clock;
  BuildFiles& files;
  PackageBlocks& blocks;
  KernelLabels& kernel;
};

// The header bytes, field by field.
std::array<std::uint8_t, kHeaderSize> BuildHeader(const PackageRequest& request,
                                                  const StartupFacts& facts,
                                                  std::uint32_t unixTime);

// "MM/DD/YY HH:MM:SS", the year as years since 1900, each part at least two digits.
std::string VerifyDateText(const LocalTime& t);

// The name part of a path: after the last "\\" or ":".
std::string NamePart(const std::string& path);

struct WriteResult {
  frame::StatusCode status = frame::kStatusSuccess;
  bool nothingCreated = false;  // the first write failed
};
// Writes the blocks into file (the package's temporary; request.packageFile when empty).
WriteResult WritePackageBlocks(const PackageRequest& request, const StartupFacts& facts,
                               const BuildPorts& ports, const std::string& file = std::string());

// Puts the package into export mode and checks its label; shows the final message itself.
// True when the package was generated.
bool LabelPackage(const std::string& package, const BuildPorts& ports);

// The second name the old package gets while the new one takes its name, so that the old file
// can then be deleted through the kernel and its label go with it.
std::string OldPackageName(const std::string& package);

// The whole Package Build command over the directive lines. Returns true when a package was
// generated. The request is left for inspection.
bool BuildPackage(const std::vector<std::string>& lines, const StartupFacts& facts,
                  const BuildPorts& ports, PackageRequest& request);

}  // namespace hub
