// libFuzzer target: parse any bytes as a package; whatever parses is walked through the reader,
// reported and appended to itself, all of which must stay inside the input. Almost every mutation
// breaks a check value, which stops the parser at its first test; so each input is also tried
// resealed (every block's and the trailer's CRC-32 recomputed), which lets the fuzzer reach the
// lengths, records, reader and report behind the checks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pkg_format.h"
#include "pkg_reader.h"
#include "pkg_report.h"
#include "pkg_test_util.h"

namespace {

void One(const uint8_t* data, size_t size) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  One(data, size);
  std::vector<uint8_t> sealed(data, data + size);
  pkg::testing::Reseal(sealed);
  One(sealed.data(), sealed.size());
  return 0;
}
