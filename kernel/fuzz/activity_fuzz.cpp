// libFuzzer target: activity scripts and torn audit logs. A script that parses must give records
// that read back one for one with the same lines; the end of the complete records of any bytes
// must lie within them, and the reader must give the same records up to it as for all of them.
// An error message holds printable characters only.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "activity_script.h"
#include "audit_record.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

std::size_t CountRecords(const std::string& bytes) {
  AuditMemorySource src(bytes.data(), bytes.size());
  AuditReader reader(src);
  AuditRecord r;
  std::size_t n = 0;
  while (reader.ReadAuditRecord(r)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  static KernelState s;
  static SlotTable t;
  static bool made = false;
  if (!made) {
    MakeDemo(s, t, "C:\\KSV");
    Put16(s.records[KSVQ_GET_CONFIG].data() + 24, 0x4001);
    made = true;
  }
  std::vector<AuditEntry> entries;
  ActivityError err;
  if (ParseActivityScript(text, KernelUserLookup(s, t), entries, err)) {
    std::string log = EncodeAuditEntries(s, entries, false);
    AuditMemorySource src(log.data(), log.size());
    AuditReader reader(src);
    AuditRecord r;
    for (const AuditEntry& e : entries) {
      if (!reader.ReadAuditRecord(r) || r.lineCount != e.lines.size()) std::abort();
      for (std::size_t i = 0; i < e.lines.size(); ++i)
        if (e.lines[i] != r.Line(static_cast<unsigned>(i + 1))) std::abort();
    }
    if (reader.ReadAuditRecord(r)) std::abort();
  } else if (err.line < 1 || err.message.empty()) {
    std::abort();
  } else {
    // A message shows the script's bytes escaped: nothing in it can cut or scramble it.
    for (unsigned char c : err.message)
      if (c < 0x20 || c > 0x7E) std::abort();
  }
  std::uint64_t end = CompleteRecordsEnd(data, size, 0);
  if (end > size) std::abort();
  if (CountRecords(text.substr(0, static_cast<std::size_t>(end))) != CountRecords(text))
    std::abort();
  return 0;
}
