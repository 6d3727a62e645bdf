#include "pkg_format.h"

#include <cstdio>

namespace pkg {
namespace {

const uint8_t kBlockMagic[4] = {'P', 'k', 'g', 'B'};
const uint8_t kTrailerMagic[4] = {'P', 'k', 'g', 'E'};

bool SameMagic(const uint8_t* p, const uint8_t* magic) {
  return p[0] == magic[0] && p[1] == magic[1] && p[2] == magic[2] && p[3] == magic[3];
}

// The CRC continues from crcSoFar over the 16 trailer bytes written here. PlanAppend passes an
// `out` that holds only the tail of the file, so neither the CRC nor blocksLength can be worked
// out from `out` itself.
void PutTrailer(std::vector<uint8_t>& out, uint32_t crcSoFar, size_t blockCount,
                size_t blocksLength) {
  const size_t at = out.size();
  out.insert(out.end(), kTrailerMagic, kTrailerMagic + 4);
  Append16(out, kFormatVersion);
  Append16(out, 0);
  Append32(out, static_cast<uint32_t>(blockCount));
  Append32(out, static_cast<uint32_t>(blocksLength));
  const uint32_t crc = Crc32(crcSoFar, out.data() + at, out.size() - at);
  Append32(out, crc);
}

// Checks one block at `offset` (which has `avail` bytes up to the trailer) and fills `block`.
Fault ParseBlock(const uint8_t* file, size_t offset, size_t avail, BlockView& block) {
  const uint8_t* p = file + offset;
  if (avail < kBlockPrefixSize + kCheckSize) return Fault::kTruncated;
  ByteReader prefix(p, kBlockPrefixSize);
  if (!SameMagic(prefix.Take(4), kBlockMagic)) return Fault::kBadMagic;
  if (prefix.U16() != kFormatVersion) return Fault::kBadVersion;
  const size_t headerLength = prefix.U16();
  const uint32_t tag = prefix.U32();
  const uint32_t recordCount = prefix.U32();
  const size_t length = prefix.U32();
  if (headerLength > kMaxBlockHeader) return Fault::kBadLength;
  if (length > kMaxBlockLength) return Fault::kTooLarge;
  if (length < kBlockPrefixSize + headerLength + kCheckSize) return Fault::kBadLength;
  if (length > avail) return Fault::kTruncated;
  if (Crc32(0, p, length - kCheckSize) != Get32(p + length - kCheckSize))
    return Fault::kBadChecksum;

  block.tag = tag;
  block.header = headerLength ? p + kBlockPrefixSize : nullptr;
  block.headerLength = headerLength;
  block.offset = offset;
  block.length = length;
  block.records.clear();

  // The records: from the end of the block header up to the check value.
  const size_t first = kBlockPrefixSize + headerLength;
  ByteReader in(p + first, length - kCheckSize - first);
  // Each record takes at least its prefix, so a count beyond that is false on its face.
  if (recordCount > in.left() / kRecordPrefixSize) return Fault::kBadLength;
  block.records.reserve(recordCount);
  for (uint32_t i = 0; i < recordCount; ++i) {
    RecordView r;
    r.headerLength = in.U16();
    r.dataLength = in.U32();
    if (r.headerLength != 0 && r.headerLength != kRecordHeaderSize) return Fault::kBadLength;
    r.header = r.headerLength ? in.Take(r.headerLength) : nullptr;
    r.data = in.Take(r.dataLength);
    if (in.failed()) return Fault::kBadLength;
    block.records.push_back(r);
  }
  if (in.left() != 0) return Fault::kBadLength;
  return Fault::kOk;
}

}  // namespace

const char* FaultText(Fault f) {
  switch (f) {
    case Fault::kOk:
      return "valid";
    case Fault::kEmpty:
      return "empty file";
    case Fault::kTooLarge:
      return "too large";
    case Fault::kTruncated:
      return "truncated";
    case Fault::kBadMagic:
      return "not a package block";
    case Fault::kBadVersion:
      return "unknown format version";
    case Fault::kBadLength:
      return "inconsistent lengths";
    case Fault::kBadChecksum:
      return "check value does not match";
  }
  return "damaged";
}

// Drops whatever an earlier block left behind. ok_ turns true only once the whole prefix is in
// place.
bool BlockBuilder::Begin(uint32_t tag, const uint8_t* header, size_t headerLength) {
  bytes_.clear();
  records_ = 0;
  ok_ = false;
  if (headerLength > kMaxBlockHeader || (headerLength && !header)) return false;
  bytes_.insert(bytes_.end(), kBlockMagic, kBlockMagic + 4);
  Append16(bytes_, kFormatVersion);
  Append16(bytes_, static_cast<uint16_t>(headerLength));
  Append32(bytes_, tag);
  Append32(bytes_, 0);  // record count, set by Finish
  Append32(bytes_, 0);  // block length, set by Finish
  if (headerLength) bytes_.insert(bytes_.end(), header, header + headerLength);
  ok_ = true;
  return true;
}

bool BlockBuilder::AddRecord(const uint8_t* recordHeader, size_t recordHeaderLength,
                             const uint8_t* data, size_t dataLength) {
  if (!ok_) return false;
  const bool argsOk =
      (recordHeaderLength == 0 || (recordHeaderLength == kRecordHeaderSize && recordHeader)) &&
      (dataLength == 0 || data);
  const size_t grown = kRecordPrefixSize + recordHeaderLength;
  // dataLength is tested alone first, so a huge value cannot wrap the sum that follows. The sum
  // reserves room for the check value that Finish adds.
  if (!argsOk || dataLength > kMaxBlockLength ||
      bytes_.size() + grown + dataLength + kCheckSize > kMaxBlockLength) {
    ok_ = false;
    bytes_.clear();
    return false;
  }
  Append16(bytes_, static_cast<uint16_t>(recordHeaderLength));
  Append32(bytes_, static_cast<uint32_t>(dataLength));
  if (recordHeaderLength)
    bytes_.insert(bytes_.end(), recordHeader, recordHeader + recordHeaderLength);
  if (dataLength) bytes_.insert(bytes_.end(), data, data + dataLength);
  ++records_;
  return true;
}

std::vector<uint8_t> BlockBuilder::Finish() {
  if (!ok_) return {};
  // The builder is spent after this; another Finish returns an empty vector until Begin is called
  // again.
  ok_ = false;
  std::vector<uint8_t> out;
  out.swap(bytes_);
  // Both fields must be set before the CRC is taken, because it covers them. L counts the check
  // value not yet appended: one record of 6 bytes, with no headers, gives 20 + 6 + 6 + 4 = 36.
  Put32(out.data() + 12, records_);
  Put32(out.data() + 16, static_cast<uint32_t>(out.size() + kCheckSize));
  Append32(out, Crc32(0, out.data(), out.size()));
  return out;
}

std::vector<uint8_t> MakePackage(const std::vector<std::vector<uint8_t>>& blocks) {
  std::vector<uint8_t> out;
  for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
  const size_t blocksLength = out.size();
  PutTrailer(out, Crc32(0, out.data(), out.size()), blocks.size(), blocksLength);
  return out;
}

ParsedPackage ParsePackage(const uint8_t* data, size_t length) {
  ParsedPackage result;
  auto fail = [&result](Fault f) {
    result.fault = f;
    return result;
  };
  if (length == 0) return fail(Fault::kEmpty);
  if (length > kMaxFileLength) return fail(Fault::kTooLarge);
  if (length < kTrailerSize) return fail(Fault::kTruncated);
  ByteReader trailer(data + length - kTrailerSize, kTrailerSize);
  if (!SameMagic(trailer.Take(4), kTrailerMagic)) return fail(Fault::kBadMagic);
  if (trailer.U16() != kFormatVersion) return fail(Fault::kBadVersion);
  const uint16_t reserved = trailer.U16();
  const uint32_t blockCount = trailer.U32();
  const size_t blocksLength = trailer.U32();
  const uint32_t check = trailer.U32();
  if (reserved != 0 || blocksLength != length - kTrailerSize) return fail(Fault::kBadLength);
  if (Crc32(0, data, length - kCheckSize) != check) return fail(Fault::kBadChecksum);
  // The smallest block is a prefix and a check value.
  if (blockCount > blocksLength / (kBlockPrefixSize + kCheckSize)) return fail(Fault::kBadLength);
  std::vector<BlockView> blocks;
  blocks.reserve(blockCount);
  size_t at = 0;
  for (uint32_t i = 0; i < blockCount; ++i) {
    BlockView b;
    const Fault f = ParseBlock(data, at, blocksLength - at, b);
    if (f != Fault::kOk) return fail(f);
    at += b.length;
    blocks.push_back(std::move(b));
  }
  if (at != blocksLength) return fail(Fault::kBadLength);
  result.fault = Fault::kOk;
  result.blocks = std::move(blocks);
  result.blocksLength = blocksLength;
  return result;
}

AppendPlan PlanAppend(const uint8_t* target, size_t targetLength, const uint8_t* source,
                      size_t sourceLength, bool begin) {
  AppendPlan plan;
  const ParsedPackage src = ParsePackage(source, sourceLength);
  plan.sourceFault = src.fault;
  if (src.fault != Fault::kOk) return plan;
  if (src.blocks.empty()) {
    plan.sourceFault = Fault::kEmpty;
    return plan;
  }
  size_t keep = 0;
  size_t keptBlocks = 0;
  // With begin set or an empty target nothing of the target is parsed and keep stays 0; the CRC
  // over zero bytes below is then 0, the normal start value.
  if (!begin && targetLength != 0) {
    const ParsedPackage dst = ParsePackage(target, targetLength);
    plan.targetFault = dst.fault;
    if (dst.fault != Fault::kOk) return plan;
    keep = dst.blocksLength;
    keptBlocks = dst.blocks.size();
  }
  const size_t blocksLength = keep + src.blocksLength;
  if (blocksLength + kTrailerSize > kMaxFileLength) {
    plan.targetFault = Fault::kTooLarge;
    return plan;
  }
  // Takes the source's blocks without its trailer. With 300 bytes of blocks in the target and 100
  // in the source, keep is 300, the new trailer's offset is 400 and the tail is 100 + 20 = 120
  // bytes.
  plan.tail.assign(source, source + src.blocksLength);
  uint32_t crc = Crc32(0, target, keep);
  crc = Crc32(crc, plan.tail.data(), plan.tail.size());
  PutTrailer(plan.tail, crc, keptBlocks + src.blocks.size(), blocksLength);
  plan.keep = keep;
  plan.ok = true;
  return plan;
}

std::string TagText(uint32_t tag) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    // The first character sits in the low byte, as MakeTag packs it. Quotes and backslashes are
    // escaped too, so the result can stand between quotes.
    const unsigned c = (tag >> (8 * i)) & 0xFF;
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s;
}

}  // namespace pkg
