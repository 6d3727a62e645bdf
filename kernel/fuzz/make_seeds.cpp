// Writes the seeds of the kernel's fuzz targets from the kernel's own encoders
// (scripts/fuzz-seeds):
//   corpus/store/     the demo store's files for kernel_store_fuzz: the first byte picks the
//                     decoder, as the target reads it (a whole container, the body of each kind,
//                     the audit-end note, the label log's records)
//   corpus/activity/  beside each activity script (*.txt, written by hand), the audit log the
//                     kernel writes for it (*.log), the input of the audit log readers
// Usage: kernel_make_seeds KERNEL_FUZZ_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "activity_script.h"
#include "audit_writer.h"
#include "file_policy.h"
#include "kernel_model.h"
#include "label_log.h"
#include "rule_set.h"
#include "secure_vars.h"
#include "store_codec.h"

using namespace kstore;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFrameSize = 16;  // the framing before a version 1 file's body

void Write(const fs::path& p, std::uint8_t pick, const Bytes& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(pick));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes Body(const Bytes& file) { return Bytes(file.begin() + kFrameSize, file.end()); }

Bytes RuleSetOf(std::initializer_list<ksvlayout::RuleEntry> entries) {
  ksvlayout::RuleSet set;
  set.entries = entries;
  Bytes out;
  ksvlayout::WriteRuleSet(set, out);
  return out;
}

Bytes LabelOf(std::initializer_list<ksvlayout::LabelRecord> records) {
  ksvlayout::Label label = ksvlayout::EmptyLabel();
  label.records = records;
  Bytes out;
  ksvlayout::WriteLabel(label, out);
  return out;
}

// The label log's records as the target frames them: each body after its 16-bit length.
Bytes LabelLogInput(const std::vector<Bytes>& records) {
  Bytes in;
  for (const Bytes& r : records) {
    const std::size_t n = r.size() - 8;
    in.push_back(static_cast<std::uint8_t>(n & 0xFF));
    in.push_back(static_cast<std::uint8_t>(n >> 8));
    in.insert(in.end(), r.begin() + 8, r.end());
  }
  return in;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kernel_make_seeds KERNEL_FUZZ_DIR\n");
    return 2;
  }
  const fs::path dir = fs::path(argv[1]) / "corpus";
  KernelState s;
  SlotTable t;
  MakeDemo(s, t, "C:\\KSV");
  Logon(s, t, "SYSADM", ksvlayout::KernelTime{600, 12000, 0});

  const fs::path store = dir / "store";
  fs::create_directories(store);
  // The first slots only: a seed of a few KB (the decoders take any number of slots).
  const Bytes state = EncodeState(s), slots = EncodeSlots(SlotTable(t.begin(), t.begin() + 6));
  Write(store / "state_container", 0, state);
  Write(store / "state_two_copies", 0, PlanCommit(CopyLayout{}, state).bytes);
  Write(store / "state_body", 1, Body(state));
  Write(store / "slots_body", 2, Body(slots));

  RuleStore rules;
  rules.activeUser[201] =
      RuleSetOf({{"*.DOC", {{201, 0x7F}, {200, 0x05}}}, {"*.TXT", {{0x4000000A, 0x01}}}});
  rules.activePriv[100] = RuleSetOf({{"*.*", {{100, 0x7F}}}});
  rules.dirUser["C:\\WORK"] = RuleSetOf({{"REPORT.*", {{201, 0x03}, {0xFFFFFFFF, 0x01}}}});
  rules.dirPriv["C:\\KSV"] = EmptyRuleSet();
  Write(store / "rules_body", 3, Body(EncodeRules(rules)));

  // A bucket of an old store keys its labels by path; the label log by the file's identity.
  std::vector<LabelEntry> bucket = {
      {"C:\\WORK\\REPORT.TXT", "", kLabelFlagLocal, LabelOf({{201, 0x7F, 0x07}, {200, 0, 0x01}})},
      {"C:\\DATA\\LEDGER.DOC", "", 0, LabelOf({{0x4000000B, 0x05, 0}})}};
  Write(store / "labels_body", 4, Body(EncodeLabels(bucket)));
  std::vector<LabelEntry> logged = bucket;
  for (std::size_t i = 0; i < logged.size(); ++i) {
    logged[i].name = logged[i].key;
    logged[i].key = FileIdentityKey(0x1234ABCD, 0x10000 + i, 133000000000000000ull);
  }

  VarSet vars;
  vars["HOME"] = {"HOME", kVarUserRead | kVarManagerRead | kVarManagerWrite, 0, 16,
                  Bytes{'C', ':', '\\', 'U', 'S', 'E', 'R', 'S'}};
  vars["PIN"] = {"PIN", kVarManagerRead | kVarManagerWrite, 1, 4, Bytes{1, 2, 3, 4}};
  Write(store / "vars_body", 5, Body(EncodeVars(vars)));

  const std::string end = FormatAuditEnd(4096, 0x1234ABCD, "C:\\KSV\\AUDIT.LOG");
  Write(store / "audit_end", 6, Bytes(end.begin(), end.end()));

  Write(store / "label_log_records", 7,
        LabelLogInput({LabelSetRecord(logged[0]), LabelSetRecord(logged[1]),
                       LabelDropRecord(logged[1].key), LabelSetRecord(logged[1])}));

  // The demo audits user-defined events too.
  ksvlayout::Put16(s.records[25].data() + 24, 0x4001);
  for (const auto& e : fs::directory_iterator(dir / "activity")) {
    if (e.path().extension() != ".txt") continue;
    std::vector<AuditEntry> entries;
    ActivityError err;
    if (!ParseActivityScript(ReadText(e.path()), KernelUserLookup(s, t), entries, err)) {
      std::fprintf(stderr, "%s: line %d: %s\n", e.path().c_str(), err.line, err.message.c_str());
      return 1;
    }
    const std::string log = EncodeAuditEntries(s, entries, true);
    fs::path out = e.path();
    out.replace_extension(".log");
    std::ofstream(out, std::ios::binary | std::ios::trunc) << log;
  }
  return 0;
}
