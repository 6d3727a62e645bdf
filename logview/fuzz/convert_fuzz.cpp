// libFuzzer target: the whole conversion of an audit log into an accounting file, both formats,
// over files in memory and the native kernel stand-in. The input is the audit log. A run that
// succeeds must give a file that the strict CDF or DIF reader of the tests takes whole; a run
// that fails must leave no accounting file behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert.h"
#include "log_builder.h"
#include "native_kernel.h"

using namespace logview;
using namespace logview::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool dif : {false, true}) {
    NativeAuditKernel kernel;
    MemoryFiles files;
    files.files["C:\\AUDIT.LOG"].assign(reinterpret_cast<const char*>(data), size);
    const std::string out = dif ? "C:\\OUT.DIF" : "C:\\OUT.CDF";
    const std::string sw = (dif ? "/D" : "/C") + out;
    const char* argv[] = {"auditact", sw.c_str()};
    int result = ConvertAuditLog(2, argv, kernel, files);
    auto it = files.files.find(out);
    if (!result) {
      if (it != files.files.end()) std::abort();
      continue;
    }
    if (it == files.files.end()) std::abort();
    std::string error;
    if (dif) {
      DifFile file;
      if (!ReadDif(it->second, file, error)) std::abort();
    } else {
      std::vector<Row> rows;
      if (!ReadCdf(it->second, rows, error)) std::abort();
    }
  }
  return 0;
}
