// The blocks and records of a configuration file (".CFG", "Bulwark.Dft"), built and read as bytes.
//
// Block header (128 bytes):            Record header (14 bytes):
//   0   16-bit  3333                     0   16-bit  type word (low byte function, high byte group)
//   2   16-bit  128, header length       2   6 bytes 0
//   4   16-bit  921                      8   16-bit  slot index of slot records, else 0
//   6   16-bit  272                      10  16-bit  record id or parameter, else 0
//   8   16-bit  0                        12  16-bit  0
//   14  80 bytes description, NUL-terminated, zero-filled; every other byte 0
//
// "CFG " block, in this order: User Record of every slot (0xAA03, id 30, 36 bytes), Clearance
// Names (33), Custom Names (36), Time Zone (37), Audit Profile (53), Audit Control (32), Audit
// Cascade (63), Access Tuples (35), Access Matrix (38), Session Control (55), Logon Parameters (12,
// byte 18 set to 15), Authentication (59), token port (48, id 1), User Access Record of every slot
// (0xAA03, id 31, 15 bytes; zero unless kind 1 or 2 and access passwords are not cleared), Group Id
// Record of every slot (0xAA03, id 56, 128 bytes).
//
// When the image holds DES keys, three blocks follow: "ECFG" (one 0xB103 record, "DES Repo update
// failed"), "REPO" (one 0xBA09 record: 0, 6, 4, ":#K1", NUL, the 1024-byte key stream) and "ECFG"
// (0xB103 "DES key manager error", 0xB508 with the 44-byte key-manager block, 0xB501 without data).
//
// Reading loads the "CFG " block and keeps the file's "ECFG" and "REPO" blocks, in file order, so
// that a save writes them again unchanged while no new keys are defined. Every record's length must
// be the record's size; a record of another length refuses the file as not valid.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config_image.h"
#include "identifiers.h"
#include "package_block.h"
#include "pkg_tags.h"

namespace ucf {

constexpr uint16_t kSlotRecordType = 0xAA03;
constexpr uint16_t kUserRecordId = 30, kAccessRecordId = 31, kGroupRecordId = 56;

constexpr char kDefaultConfigFileName[] = "Bulwark.Dft";
constexpr char kCfgDescription[] = "Global User Setup built configuration package.";
constexpr char kRepoDescription[] = "DES Keystream installation beginning";
constexpr char kEcfgDoneDescription[] = "DES Keystream installation complete";
constexpr char kDesRecordName[] = "DES Key Stream.";
constexpr char kAppendName[] = "Package Append Block";

// A tag's four characters as the 32-bit value handed to the package library (first character in
// the low byte).
uint32_t TagValue(const char four[4]);

std::array<uint8_t, kBlockHeaderSize> MakeBlockHeader(const std::string& description);
std::array<uint8_t, kRecordHeaderSize> MakeRecordHeader(uint16_t type, uint16_t slot, uint16_t id);

struct BuildResult {
  bool ok = false;  // false: DES keys are installed but their key stream is incomplete
  std::vector<PackageBlock> blocks;
};
// Every block of the configuration file of `image`, in file order. Without DES keys of its own the
// image's file DES blocks follow the "CFG " block unchanged; new keys replace them.
BuildResult BuildConfigurationBlocks(const ConfigImage& image);

// The package file bytes of a list of blocks (the package library's framing).
std::vector<uint8_t> ToPackageBytes(const std::vector<PackageBlock>& blocks);

// Where the records of a file come from: the package library (pkg.dll in the program) or parsed
// bytes.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual bool FindBlock(uint32_t tag) = 0;
  // The next record of the block after the last one read this way that matches type and id.
  virtual bool ReadNext(uint16_t type, uint16_t id, std::vector<uint8_t>& data) = 0;
  // The first record of the block that matches type and id (id 0: any).
  virtual bool ReadFirst(uint16_t type, uint16_t id, std::vector<uint8_t>& data) = 0;
  // The file's "ECFG" and "REPO" blocks in file order (the DES key stream blocks).
  virtual std::vector<PackageBlock> DesBlocks() = 0;
};

// The "ECFG" and "REPO" blocks of package bytes, in file order; none when the bytes are not an
// undamaged package. Only blocks of the shape this writer gives them (a 128-byte header, every
// record with its 14-byte header) can be written again byte for byte; others are not kept.
std::vector<PackageBlock> DesBlocksOf(const uint8_t* bytes, size_t length);

// A RecordSource over the bytes of a package file. It owns the bytes and the DES blocks it keeps
// (wiped when it ends), so it moves but is never copied: a copy would repeat the key stream and
// the reading position.
class PackageBytesSource : public RecordSource {
 public:
  explicit PackageBytesSource(std::vector<uint8_t> bytes);
  ~PackageBytesSource() override;
  PackageBytesSource(const PackageBytesSource&) = delete;
  PackageBytesSource& operator=(const PackageBytesSource&) = delete;
  PackageBytesSource(PackageBytesSource&&) noexcept;
  PackageBytesSource& operator=(PackageBytesSource&&) noexcept;
  bool Opened() const;  // false: the bytes are not an undamaged package
  bool FindBlock(uint32_t tag) override;
  bool ReadNext(uint16_t type, uint16_t id, std::vector<uint8_t>& data) override;
  bool ReadFirst(uint16_t type, uint16_t id, std::vector<uint8_t>& data) override;
  std::vector<PackageBlock> DesBlocks() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;  // null only in a source moved from
};

struct LoadResult {
  enum Status { Loaded, NoConfigBlock, NotValid, BadIdentifier } status = NotValid;
  std::vector<std::string> missing;  // names of single records the file does not hold
  LoadedIdentifierFault identifier;  // BadIdentifier: the first identifier the editor refuses
};

// The message that refuses a file holding an identifier the editor refuses: the file, the field,
// the slot and the rule's own message.
std::string BadIdentifierText(const std::string& path, const LoadedIdentifierFault& fault);

// Loads the "CFG " block into the image. Both Authentication words are set to 2 first. On
// NoConfigBlock, NotValid and BadIdentifier (an identifier the editor would refuse, checked with
// its rules before anything is taken) the image is otherwise unchanged. A loaded image holds the
// file's slots (slots the file does not carry are empty), every single record the file holds (the
// others keep their contents), the checked token port and the derived logon method, no DES keys,
// and the file's DES blocks to carry.
LoadResult LoadConfigurationBlock(RecordSource& source, ConfigImage& image);

// Record names, as the messages show them.
extern const char* const kSingleRecordNames[11];

}  // namespace ucf
