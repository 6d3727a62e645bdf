/*
 * Turns a configuration image into package blocks and bytes, and reads it back from a record
 * source. Saving and loading walk the same SingleRecords table, so record types and sizes agree in
 * both directions. PackageBytesSource serves records out of package bytes and keeps a copy of the
 * DES blocks, which pass beside the image and are either built from its keys or carried over as
 * read. Loading works on a copy and replaces the image only once the identifiers have been
 * checked.
 */
#include "config_blocks.h"

#include <cstring>

#include "pkg_format.h"
#include "pkg_reader.h"
#include "ucf_bytes.h"

namespace ucf {

uint32_t TagValue(const char four[4]) { return pkg::MakeTag(four); }

// Indexed by the rows of SingleRecords, so the order here must match; the load also reports
// missing records by these names.
const char* const kSingleRecordNames[11] = {"Clearance Names",  "Custom Names",  "Time Zone",
                                            "Audit Profile",    "Audit Control", "Audit Cascade",
                                            "Access Tuples",    "Access Matrix", "Session Control",
                                            "Logon Parameters", "Authentication"};

namespace {

// A view into an image and not a copy: bytes points at the image's own array, read-only for a
// const image and writable for the load. It must not outlive the image.
template <class Bytes>
struct SingleRecord {
  const char* name;
  uint16_t type;
  Bytes bytes;
  size_t size;
};

// The single records of the "CFG " block in file order (the token port follows them).
template <class Image>
auto SingleRecords(Image& im) {
  using Bytes = decltype(im.clearanceNames.data());
  // Each size is both what the save writes and the exact length the load insists on. A new row
  // needs a name in kSingleRecordNames as well.
  return std::vector<SingleRecord<Bytes>>{
      {kSingleRecordNames[0], 0x0021, im.clearanceNames.data(), im.clearanceNames.size()},
      {kSingleRecordNames[1], 0x0024, im.customNames.data(), im.customNames.size()},
      {kSingleRecordNames[2], 0x0025, im.timeZone.data(), im.timeZone.size()},
      {kSingleRecordNames[3], 0x0035, im.auditProfile.data(), im.auditProfile.size()},
      {kSingleRecordNames[4], 0x0020, im.auditControl.data(), im.auditControl.size()},
      {kSingleRecordNames[5], 0x003F, im.auditCascade.data(), im.auditCascade.size()},
      {kSingleRecordNames[6], 0x0023, im.accessTuples.data(), im.accessTuples.size()},
      {kSingleRecordNames[7], 0x0026, im.accessMatrix.data(), im.accessMatrix.size()},
      {kSingleRecordNames[8], 0x0037, im.sessionControl.data(), im.sessionControl.size()},
      {kSingleRecordNames[9], 0x000C, im.logonParams.data(), im.logonParams.size()},
      {kSingleRecordNames[10], 0x003B, im.authentication.data(), im.authentication.size()},
  };
}

constexpr uint16_t kTokenPortType = 0x0030;
constexpr char kTokenPortName[] = "TokenPort()";

PackageRecord Record(uint16_t type, uint16_t slot, uint16_t id, const uint8_t* data, size_t size,
                     const char* name) {
  PackageRecord r;
  r.header = MakeRecordHeader(type, slot, id);
  // Copies the bytes, so the caller may wipe or reuse its buffer afterwards. A null pointer with
  // size 0 gives an empty record.
  r.data.assign(data, data + size);
  r.name = name;
  return r;
}

PackageRecord TextRecord(uint16_t type, const char* text) {
  size_t size = std::strlen(text) + 1;
  // The id holds the length, with its terminator, in the high byte and 1 in the low byte: "DES
  // Repo update failed" has 22 characters, so size is 23 and the id 1 + 256 * 23 = 5889. The size
  // must therefore stay below 256.
  return Record(type, 0, static_cast<uint16_t>(1 + 256 * size),
                reinterpret_cast<const uint8_t*>(text), size, kDesRecordName);
}

}  // namespace

// Overwrites the record data before clear() frees the memory, because it may hold key material.
// The list is empty afterwards.
void WipeBlockData(std::vector<PackageBlock>& blocks) {
  for (PackageBlock& b : blocks) {
    for (PackageRecord& r : b.records) WipeBytes(r.data.data(), r.data.size());
  }
  blocks.clear();
}

std::array<uint8_t, kBlockHeaderSize> MakeBlockHeader(const std::string& description) {
  // Starts from zeros, so the bytes not set below are zero in the file.
  std::array<uint8_t, kBlockHeaderSize> h{};
  Put16(h.data() + 0, 3333);
  Put16(h.data() + 2, kBlockHeaderSize);
  Put16(h.data() + 4, 921);
  Put16(h.data() + 6, 272);
  Put16(h.data() + 8, 0);
  PutText(h.data() + 14, 80, description);
  return h;
}

std::array<uint8_t, kRecordHeaderSize> MakeRecordHeader(uint16_t type, uint16_t slot, uint16_t id) {
  std::array<uint8_t, kRecordHeaderSize> h{};
  Put16(h.data() + 0, type);
  Put16(h.data() + 8, slot);
  Put16(h.data() + 10, id);
  return h;
}

BuildResult BuildConfigurationBlocks(const ConfigImage& image) {
  BuildResult result;
  // Keys without a complete stream cannot be written, so the save gives up before building any
  // block.
  if (image.des.HoldsKeys() && !image.des.streamComplete) return result;
  const int n = image.SlotCount();

  PackageBlock cfg;
  cfg.tag = PKG_TAG_CFG;
  cfg.header = MakeBlockHeader(kCfgDescription);
  // Unused slots are written as well, because the load assigns records to slots by their order and
  // not by the slot number in the header.
  for (int i = 0; i < n; ++i) {
    cfg.records.push_back(Record(kSlotRecordType, static_cast<uint16_t>(i), kUserRecordId,
                                 image.slots[i].user(), lay::kUserRecordSize, "User Record"));
  }
  for (const auto& s : SingleRecords(image)) {
    PackageRecord r = Record(s.type, 0, 0, s.bytes, s.size, s.name);
    // Changes only the record's copy; the image keeps its own byte.
    if (s.type == 0x000C) r.data[lay::kLpFixed] = lay::kLpFixedValue;
    cfg.records.push_back(std::move(r));
  }
  uint8_t port[2];
  Put16(port, static_cast<uint16_t>(image.tokenPort));
  cfg.records.push_back(Record(kTokenPortType, 0, 1, port, 2, kTokenPortName));
  for (int i = 0; i < n; ++i) {
    const Slot& s = image.slots[i];
    uint16_t kind = s.AccessKind();
    uint8_t zero[lay::kUserAccessSize] = {0};
    // A slot's access data is written only for these two kinds and while clearAccessPasswords is
    // off. Otherwise a record of zeros takes its place, so the count still matches the number of
    // slots.
    bool own = !image.clearAccessPasswords && (kind == lay::kAccessSet || kind == lay::kAccessKeep);
    cfg.records.push_back(Record(kSlotRecordType, static_cast<uint16_t>(i), kAccessRecordId,
                                 own ? s.access() : zero, lay::kUserAccessSize,
                                 "User Access Record"));
  }
  for (int i = 0; i < n; ++i) {
    cfg.records.push_back(Record(kSlotRecordType, static_cast<uint16_t>(i), kGroupRecordId,
                                 image.slots[i].groups(), lay::kGroupRecordMax, "Group Id Record"));
  }
  result.blocks.push_back(std::move(cfg));

  // Keys held by the image replace the blocks that came with the file; the three new blocks are
  // written in this fixed order.
  if (image.des.HoldsKeys()) {
    PackageBlock begin;
    begin.tag = PKG_TAG_ECFG;
    begin.header = MakeBlockHeader("");
    begin.records.push_back(TextRecord(0xB103, "DES Repo update failed"));
    result.blocks.push_back(std::move(begin));

    PackageBlock repo;
    repo.tag = PKG_TAG_REPO;
    repo.header = MakeBlockHeader(kRepoDescription);
    std::vector<uint8_t> data(8 + keyarea::kStreamSize, 0);
    data[0] = 0;
    data[1] = 6;  // name length + 2
    data[2] = 4;  // name length
    // Five bytes are the four characters and their terminator; they fill offsets 3 to 7, so the
    // stream starts at 8.
    std::memcpy(data.data() + 3, ":#K1", 5);
    std::memcpy(data.data() + 8, image.des.stream.data(), keyarea::kStreamSize);
    repo.records.push_back(Record(0xBA09, 0, 1024, data.data(), data.size(), kDesRecordName));
    // The record has its own copy, so this second copy of the key stream is cleared before the
    // buffer is freed.
    WipeBytes(data.data(), data.size());
    result.blocks.push_back(std::move(repo));

    PackageBlock done;
    done.tag = PKG_TAG_ECFG;
    done.header = MakeBlockHeader(kEcfgDoneDescription);
    done.records.push_back(TextRecord(0xB103, "DES key manager error"));
    done.records.push_back(
        Record(0xB508, 0, 0, image.des.request.data(), keyreq::kSize, kDesRecordName));
    done.records.push_back(Record(0xB501, 0, 0, nullptr, 0, kDesRecordName));
    result.blocks.push_back(std::move(done));
  } else {
    // The key stream of the file the image came from goes on as it was.
    for (const PackageBlock& b : image.fileDesBlocks) result.blocks.push_back(b);
  }
  result.ok = true;
  return result;
}

std::vector<uint8_t> ToPackageBytes(const std::vector<PackageBlock>& blocks) {
  std::vector<std::vector<uint8_t>> built;
  for (const PackageBlock& b : blocks) {
    pkg::BlockBuilder builder;
    builder.Begin(b.tag, b.header.data(), b.header.size());
    for (const PackageRecord& r : b.records) {
      builder.AddRecord(r.header.data(), r.header.size(), r.data.data(), r.data.size());
    }
    std::vector<uint8_t> bytes = builder.Finish();
    // One block that cannot be built empties the whole result, so the caller never gets a package
    // with a block left out.
    if (bytes.empty()) return {};
    built.push_back(std::move(bytes));
  }
  return pkg::MakePackage(built);
}

std::vector<PackageBlock> DesBlocksOf(const uint8_t* bytes, size_t length) {
  std::vector<PackageBlock> out;
  pkg::ParsedPackage parsed = pkg::ParsePackage(bytes, length);
  // A package that does not parse gives no blocks and no error here; Opened tells whether the
  // reader accepted the bytes.
  if (parsed.fault != pkg::Fault::kOk) return out;
  for (const pkg::BlockView& view : parsed.blocks) {
    if (view.tag != PKG_TAG_ECFG && view.tag != PKG_TAG_REPO) continue;
    // The header is copied into an array of fixed size, so a block with any other length is
    // skipped.
    if (view.headerLength != kBlockHeaderSize) continue;
    PackageBlock block;
    block.tag = view.tag;
    std::memcpy(block.header.data(), view.header, kBlockHeaderSize);
    // A block is kept whole or not at all: one record with an unexpected header length drops it.
    bool whole = true;
    for (const pkg::RecordView& r : view.records) {
      if (r.headerLength != kRecordHeaderSize) {
        whole = false;
        break;
      }
      PackageRecord record;
      std::memcpy(record.header.data(), r.header, kRecordHeaderSize);
      record.data.assign(r.data, r.data + r.dataLength);
      record.name = kDesRecordName;
      block.records.push_back(std::move(record));
    }
    if (whole) {
      out.push_back(std::move(block));
    } else {
      // Moved into a list of one so that WipeBlockData can clear the records copied so far.
      std::vector<PackageBlock> one{std::move(block)};
      WipeBlockData(one);
    }
  }
  return out;
}

struct PackageBytesSource::Impl {
  pkg::PackageReader reader;
  std::vector<PackageBlock> desBlocks;
};

PackageBytesSource::PackageBytesSource(std::vector<uint8_t> bytes)
    : impl_(std::make_unique<Impl>()) {
  // Must come before the next line, which moves the bytes away.
  impl_->desBlocks = DesBlocksOf(bytes.data(), bytes.size());
  impl_->reader.Load(std::move(bytes));
}
PackageBytesSource::~PackageBytesSource() {
  // impl_ is null after the object has been moved from.
  if (impl_) WipeBlockData(impl_->desBlocks);
}
PackageBytesSource::PackageBytesSource(PackageBytesSource&&) noexcept = default;
PackageBytesSource& PackageBytesSource::operator=(PackageBytesSource&& other) noexcept {
  // Without this test, assigning an object to itself would wipe its own blocks.
  if (this != &other) {
    if (impl_) WipeBlockData(impl_->desBlocks);
    impl_ = std::move(other.impl_);
  }
  return *this;
}
std::vector<PackageBlock> PackageBytesSource::DesBlocks() {
  // Hands out a copy; the source keeps its own until it is destroyed or assigned to.
  return impl_ ? impl_->desBlocks : std::vector<PackageBlock>{};
}
bool PackageBytesSource::Opened() const {
  return impl_ && impl_->reader.fault() == pkg::Fault::kOk;
}
bool PackageBytesSource::FindBlock(uint32_t tag) { return impl_ && impl_->reader.FindFirst(tag); }

bool PackageBytesSource::ReadNext(uint16_t type, uint16_t id, std::vector<uint8_t>& data) {
  if (!impl_) return false;
  const pkg::RecordView* r =
      impl_->reader.ReadNext(type, id, [](const pkg::RecordView&) { return true; });
  if (!r) return false;
  // Copies the data out of the reader's view. When no record is found, data keeps its former
  // content, so callers must test the result.
  data.assign(r->data, r->data + r->dataLength);
  return true;
}

bool PackageBytesSource::ReadFirst(uint16_t type, uint16_t id, std::vector<uint8_t>& data) {
  if (!impl_) return false;
  const pkg::RecordView* r = impl_->reader.Find(type, id);
  if (!r) return false;
  data.assign(r->data, r->data + r->dataLength);
  return true;
}

std::string BadIdentifierText(const std::string& path, const LoadedIdentifierFault& fault) {
  // A negative slot marks a fault that belongs to no slot, and then only the field is named.
  std::string where = fault.slot < 0 ? std::string(FieldName(fault.rule.field))
                                     : std::string(FieldName(fault.rule.field)) + " of slot " +
                                           std::to_string(fault.slot);
  return FormatMessage(Msg::FileBadIdentifier, path, where) + "\n" + MessageText(fault.rule.msg);
}

LoadResult LoadConfigurationBlock(RecordSource& source, ConfigImage& image) {
  LoadResult result;
  // Written to the image itself, so the preset stays even when the load fails. The copy taken
  // below starts with it too, which covers a file without an Authentication record.
  PresetAuthentication(image.authentication.data());
  if (!source.FindBlock(PKG_TAG_CFG)) {
    result.status = LoadResult::NoConfigBlock;
    return result;
  }
  ConfigImage next = image;
  // The file may hold fewer records than there are slots, so old slot contents must not show
  // through.
  for (Slot& s : next.slots) s.Clear();
  const int n = next.SlotCount();
  std::vector<uint8_t> data;
  struct Part {
    uint16_t id;
    size_t offset, size;
  } parts[] = {{kUserRecordId, lay::kSlotUserOffset, lay::kUserRecordSize},
               {kAccessRecordId, lay::kSlotAccessOffset, lay::kUserAccessSize},
               {kGroupRecordId, lay::kSlotGroupOffset, lay::kGroupRecordMax}};
  for (const Part& part : parts) {
    for (int i = 0; i < n; ++i) {
      // Running out of records is no error: with records for 10 slots, the slots from index 10 on
      // stay cleared for this part.
      if (!source.ReadNext(kSlotRecordType, part.id, data)) break;
      if (data.size() != part.size) return result;  // NotValid
      std::memcpy(next.slots[i].bytes.data() + part.offset, data.data(), part.size);
    }
  }
  for (const auto& s : SingleRecords(next)) {
    if (!source.ReadFirst(s.type, 0, data)) {
      // A missing record does not stop the load; the copy keeps the value the image had, and the
      // name is reported.
      result.missing.push_back(s.name);
      continue;
    }
    if (data.size() != s.size) {
      // A failed load reports no missing records, so the list is emptied on each such exit.
      result.missing.clear();
      return result;  // NotValid
    }
    std::memcpy(s.bytes, data.data(), s.size);
  }
  if (source.ReadFirst(kTokenPortType, 0, data)) {
    if (data.size() != 2) {
      result.missing.clear();
      return result;
    }
    // Read as a signed number, so 0xFFFF reaches CheckTokenPort as -1.
    next.tokenPort = CheckTokenPort(static_cast<int16_t>(Get16(data.data())));
  }
  // Has to follow the record loop, as it depends on the authentication bytes just loaded or
  // preset.
  next.logonMethod = DeriveLogonMethod(next.authentication.data());
  result.identifier = CheckLoadedIdentifiers(next);
  if (!result.identifier.ok()) {
    result.missing.clear();
    result.status = LoadResult::BadIdentifier;
    return result;
  }
  // Keys from before the load are dropped, so the next save carries over the file's own DES blocks
  // instead of writing old keys.
  next.des.Clear();
  WipeBlockData(next.fileDesBlocks);
  next.fileDesBlocks = source.DesBlocks();
  // The copy and the image each hold the previous blocks; both are wiped before the move replaces
  // them.
  WipeBlockData(image.fileDesBlocks);
  image = std::move(next);
  result.status = LoadResult::Loaded;
  return result;
}

}  // namespace ucf
