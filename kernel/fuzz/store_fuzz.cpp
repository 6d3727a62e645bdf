// libFuzzer target: the decoders of the kernel store's files and the audit-end note. The first
// byte picks the decoder (anything else: all of them). For the container (0) and the audit-end
// note (6) the rest is the whole file; for the others it is the body of items, framed here with
// the right kind and checksum so that the fuzzer reaches the item decoders (a mutated file
// almost never passes the CRC). A file a decoder takes must encode again to a file that decodes
// to the same contents, and a refused container must give no items. For the label log (7) the
// rest is cut into record bodies, each framed with its right checksum, and read as a log of the
// current format and of the earlier one kept by path.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audit_writer.h"
#include "file_policy.h"
#include "kernel_model.h"
#include "label_log.h"
#include "secure_vars.h"
#include "store_codec.h"

using namespace kstore;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A store file of kind around body: the framing of store_codec.h with a correct checksum.
Bytes Framed(StoreKind kind, const Bytes& body) {
  Writer f;
  f.Raw(reinterpret_cast<const std::uint8_t*>("KSVS"), 4);
  f.U16(kStoreVersion);
  f.U16(static_cast<std::uint16_t>(kind));
  f.U32(static_cast<std::uint32_t>(body.size()));
  f.U32(Crc32(body.data(), body.size()));
  f.Raw(body);
  return f.take();
}

void Container(const Bytes& file) {
  for (StoreKind kind :
       {StoreKind::State, StoreKind::Slots, StoreKind::Rules, StoreKind::Labels, StoreKind::Vars}) {
    std::vector<Item> items;
    if (DecodeContainer(file, kind, items) != DecodeError::None) {
      Check(items.empty());
      continue;
    }
    std::vector<Item> again;
    Check(DecodeContainer(EncodeContainer(kind, items), kind, again) == DecodeError::None);
    Check(again.size() == items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      Check(again[i].id == items[i].id && again[i].data == items[i].data);
  }
}

void State(const Bytes& body) {
  const Bytes file = Framed(StoreKind::State, body);
  KernelState s;
  if (DecodeState(file, s) != DecodeError::None) return;
  KernelState again;
  Check(DecodeState(EncodeState(s), again) == DecodeError::None);
  Check(EncodeState(again) == EncodeState(s));
  DumpAuditSettings(s);
}

void Slots(const Bytes& body) {
  const Bytes file = Framed(StoreKind::Slots, body);
  SlotTable t;
  if (DecodeSlots(file, t) != DecodeError::None) return;
  SlotTable again;
  Check(DecodeSlots(EncodeSlots(t), again) == DecodeError::None);
  Check(EncodeSlots(again) == EncodeSlots(t));
}

void Rules(const Bytes& body) {
  const Bytes file = Framed(StoreKind::Rules, body);
  RuleStore r;
  if (DecodeRules(file, r) != DecodeError::None) return;
  RuleStore again;
  Check(DecodeRules(EncodeRules(r), again) == DecodeError::None);
  Check(again.activeUser == r.activeUser && again.activePriv == r.activePriv &&
        again.dirUser == r.dirUser && again.dirPriv == r.dirPriv);
}

void Labels(const Bytes& body) {
  const Bytes file = Framed(StoreKind::Labels, body);
  std::vector<LabelEntry> bucket;
  if (DecodeLabels(file, bucket) != DecodeError::None) return;
  std::vector<LabelEntry> again;
  Check(DecodeLabels(EncodeLabels(bucket), again) == DecodeError::None);
  Check(again.size() == bucket.size());
  for (std::size_t i = 0; i < bucket.size(); ++i)
    Check(again[i].key == bucket[i].key && again[i].flags == bucket[i].flags &&
          again[i].label == bucket[i].label);
}

void Vars(const Bytes& body) {
  const Bytes file = Framed(StoreKind::Vars, body);
  VarSet set;
  if (DecodeVars(file, set) != DecodeError::None) return;
  VarSet again;
  Check(DecodeVars(EncodeVars(set), again) == DecodeError::None);
  Check(EncodeVars(again) == EncodeVars(set));
}

void AuditEnd(const Bytes& file) {
  std::string text(file.begin(), file.end());
  std::uint64_t end = 0;
  std::uint32_t crc = 0;
  std::string path;
  if (!ParseAuditEnd(text, end, crc, path)) return;
  std::uint64_t end2 = 0;
  std::uint32_t crc2 = 0;
  std::string path2;
  Check(ParseAuditEnd(FormatAuditEnd(end, crc, path), end2, crc2, path2));
  Check(end2 == end && crc2 == crc && path2 == path);
  // The check value of the bytes before a cut anywhere in the note's own bytes.
  AuditEndCrc(file.data(), file.size() < end ? file.size() : end);
}

// The label log read at once and in two parts (cut where the first byte says) gives the same
// log; a log written anew reads back to the same labels; raw bytes as records never crash.
void LabelLogRecords(const Bytes& in) {
  Bytes log;
  for (std::size_t i = 0; i + 2 <= in.size();) {
    std::size_t n = std::min<std::size_t>(ksvlayout::Get16(in.data() + i) % 512, in.size() - i - 2);
    i += 2;
    Bytes r(8);
    ksvlayout::Put32(r.data(), static_cast<std::uint32_t>(n));
    r.insert(r.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
             in.begin() + static_cast<std::ptrdiff_t>(i + n));
    ksvlayout::Put32(r.data() + 4, Crc32(Crc32(0, r.data(), 4), r.data() + 8, n));
    log.insert(log.end(), r.begin(), r.end());
    i += n;
  }
  LabelLog whole;
  whole.Reset(1);
  LabelLog::Scan all = whole.Append(log);
  LabelLog parts;
  parts.Reset(1);
  std::size_t cut = in.empty() ? 0 : in[0] * log.size() / 256;
  if (parts.Append(log.data(), cut) != LabelLog::Scan::Damaged) {
    std::size_t done = parts.end() - kLabelLogHeaderSize;
    LabelLog::Scan rest = parts.Append(log.data() + done, log.size() - done);
    Check((rest == LabelLog::Scan::Damaged) == (all == LabelLog::Scan::Damaged));
    Check(all == LabelLog::Scan::Damaged ||
          (parts.end() == whole.end() && parts.count() == whole.count() &&
           parts.liveBytes() == whole.liveBytes()));
  } else {
    Check(all == LabelLog::Scan::Damaged);
  }
  if (all != LabelLog::Scan::Damaged) {
    Bytes again = whole.Rewritten(2);
    std::uint64_t id = 0;
    Check(ReadLabelLogHeader(again.data(), again.size(), id) && id == 2);
    LabelLog back;
    back.Reset(id);
    Check(back.Append(again.data() + kLabelLogHeaderSize, again.size() - kLabelLogHeaderSize) ==
          LabelLog::Scan::Whole);
    Check(back.count() == whole.count() && back.liveBytes() == whole.liveBytes());
  }
  LabelLog raw;
  raw.Reset(3);
  raw.Append(in);
  raw.Entries();
  // The same records as a log of the earlier format kept by path (taken in by the kernel).
  LabelLog byPath;
  byPath.Reset(4, kLabelLogPathVersion);
  if (byPath.Append(log) != LabelLog::Scan::Damaged)
    for (const LabelEntry& e : byPath.Entries()) Check(e.name == e.key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const Bytes file(data + 1, data + size);
  switch (pick) {
    case 0:
      Container(file);
      break;
    case 1:
      State(file);
      break;
    case 2:
      Slots(file);
      break;
    case 3:
      Rules(file);
      break;
    case 4:
      Labels(file);
      break;
    case 5:
      Vars(file);
      break;
    case 6:
      AuditEnd(file);
      break;
    case 7:
      LabelLogRecords(file);
      break;
    default:
      Container(file);
      State(file);
      Slots(file);
      Rules(file);
      Labels(file);
      Vars(file);
      AuditEnd(file);
      LabelLogRecords(file);
  }
  return 0;
}
