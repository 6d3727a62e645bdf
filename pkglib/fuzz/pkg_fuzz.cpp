// libFuzzer target: parse any bytes as a package; whatever parses is walked through the reader,
// reported and appended to itself, all of which must stay inside the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pkg_format.h"
#include "pkg_reader.h"
#include "pkg_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pkg::ParsedPackage p = pkg::ParsePackage(data, size);
  if (p.fault == pkg::Fault::kOk) {
    (void)pkg::BuildReport(p, "fuzz", "fuzz.pkg");
    pkg::PackageReader r;
    r.Load(std::vector<uint8_t>(data, data + size));
    for (const auto& b : p.blocks) {
      if (!r.FindFirst(b.tag)) __builtin_trap();
      while (r.ReadNext(0, 0, [](const pkg::RecordView&) { return true; })) {
      }
    }
  }
  // Appending the input to itself must either be refused or give a valid package.
  const pkg::AppendPlan plan = pkg::PlanAppend(data, size, data, size, false);
  if (plan.ok) {
    std::vector<uint8_t> out(data, data + plan.keep);
    out.insert(out.end(), plan.tail.begin(), plan.tail.end());
    if (pkg::ParsePackage(out.data(), out.size()).fault != pkg::Fault::kOk) __builtin_trap();
  }
  return 0;
}
