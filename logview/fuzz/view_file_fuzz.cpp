// libFuzzer target: accounting files as the browser opens them (view_fuzz.cpp covers the rows in
// memory). The input is the file: it is
// loaded through the line index from a temporary file (in memory, /dev/shm), every row is read back
// through the index and parsed into its fourteen fields, formatted for the screen and the report
// with all columns shown, and qualified (every other row kept); the qualified view must show those
// rows. The first line of the input, cut to 200 characters, doubles as the WIN.INI column setting.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audit_view.h"
#include "view_columns.h"
#include "view_row.h"

using namespace logview;

namespace {

std::string TempName(const char* what) {
  return "/dev/shm/lvfuzz_" + std::to_string(getpid()) + "_" + what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = TempName("view.cdf");
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  ColumnSettings settings =
      ParseColumnOptions(text.substr(0, std::min<std::size_t>(text.find('\n'), 200)));
  FormatColumnOptions(settings);
  ColumnSettings all;
  all.count = kColumnCount;
  for (int i = 0; i < kColumnCount; ++i) all.position[i] = i + 1;

  AuditView view({TempName("idx"), TempName("tmp"), TempName("sav")});
  if (view.Load(file) == LoadResult::kLoaded) {
    std::string line;
    for (std::uint32_t r = 0; r < view.rows(); ++r) {
      if (!view.ReadViewLine(r, &line)) std::abort();
      ViewRow row = ParseViewRow(line.data(), line.size());
      FormatViewLine(row, settings);
      ReportRow(row, all);
    }
    std::uint32_t before = view.rows(), n = 0;
    if (view.Qualify([&n](const char*, std::size_t) { return n++ % 2 == 0; }) ==
        QualifyResult::kApplied) {
      if (view.rows() != (before + 1) / 2 || view.allRows() != before) std::abort();
      for (std::uint32_t r = 0; r < view.rows(); ++r)
        if (!view.ReadViewLine(r, &line)) std::abort();
    }
    HeadingLine(settings);
  }
  view.Close();
  std::remove(file.c_str());
  return 0;
}
