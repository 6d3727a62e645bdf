// Writes the seeds of the browser's fuzz targets (scripts/fuzz-seeds): each audit log the kernel
// wrote for an activity script (kernel/fuzz/corpus/activity/*.log) is converted to a CDF file by
// the conversion itself, and put behind a column choice and a qualification as a user makes
// them (view_fuzz_input.h):
//   corpus/view_file/  the input of logview_view_file_fuzz, a few rows each
//   corpus/view/       the same behind the block size byte of logview_view_fuzz
// Usage: logview_make_seeds LOGVIEW_FUZZ_DIR KERNEL_ACTIVITY_DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert.h"
#include "log_builder.h"
#include "native_kernel.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRowsPerSeed = 8;

struct Choice {
  const char* name;
  const char* columns;   // the WIN.INI value
  const char* criteria;  // the qualification
  char block;            // the block size byte of logview_view_fuzz
};

// Shown columns and criteria of every column type, as the dialogs let a user make them.
const Choice kChoices[] = {
    {"pid", "1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 ", "1 EQ SYSADM", 0},
    {"day", "3 1 0 0 0 0 0 0 0 0 2 0 3 0 0 ", "10 GE 03/01/24|12 LT 08:30:00", 31},
    {"all", "14 1 2 3 4 5 6 7 8 9 10 11 12 13 14", "case 9 CS EDIT|7 NE 6", 63},
    {"codes", "4 0 0 0 0 0 4 1 2 3 0 0 0 0 0 ", "7 LE 19|8 GT A|13 GE 00:00:00|11 LE 12/31/99", 7},
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: logview_make_seeds LOGVIEW_FUZZ_DIR KERNEL_ACTIVITY_DIR\n");
    return 2;
  }
  const fs::path viewFile = fs::path(argv[1]) / "corpus" / "view_file";
  const fs::path view = fs::path(argv[1]) / "corpus" / "view";
  fs::create_directories(viewFile);
  fs::create_directories(view);
  std::vector<fs::path> logs;
  for (const auto& e : fs::directory_iterator(argv[2]))
    if (e.path().extension() == ".log") logs.push_back(e.path());
  std::sort(logs.begin(), logs.end());
  std::size_t next = 0;
  for (const fs::path& log : logs) {
    logview::NativeAuditKernel kernel;
    logview_test::MemoryFiles files;
    files.files["C:\\AUDIT.LOG"] = ReadFile(log);
    const char* args[] = {"auditact", "/CC:\\OUT.CDF"};
    if (!logview::ConvertAuditLog(2, args, kernel, files)) {
      std::fprintf(stderr, "%s does not convert\n", log.c_str());
      return 1;
    }
    // The file in parts of kRowsPerSeed rows (seeds of about a kilobyte keep the fuzzer fast),
    // each behind the next choice; the last part keeps the file's end as it is.
    const std::string& cdf = files.files["C:\\OUT.CDF"];
    std::size_t part = 0;
    for (std::size_t from = 0; from < cdf.size(); ++part) {
      std::size_t to = from;
      for (int r = 0; r < kRowsPerSeed && to != std::string::npos; ++r) {
        to = cdf.find('\n', to);
        if (to != std::string::npos) ++to;
      }
      if (to == std::string::npos || to >= cdf.size()) to = cdf.size();
      const Choice& c = kChoices[next++ % std::size(kChoices)];
      const std::string input =
          std::string(c.columns) + "\n" + c.criteria + "\n" + cdf.substr(from, to - from);
      const std::string name = log.stem().string() + "_" + std::to_string(part) + "_" + c.name;
      WriteFile(viewFile / name, input);
      WriteFile(view / name, std::string(1, c.block) + input);
      from = to;
    }
  }
  return 0;
}
