// libFuzzer target: accounting files as the browser opens them (view_fuzz.cpp covers the rows in
// memory). The input is the browser's fuzz input (view_fuzz_input.h: the shown columns, a
// qualification, the file). The file is loaded through the line index from a temporary file (in
// memory, /dev/shm); every row is read back through the index, parsed into its fourteen fields
// and formatted for the screen and the report. The qualification is applied twice (the second
// starts from all rows again): the view must then hold exactly the rows the row test keeps. The
// pages of a print, the text report of a selection and the DIF file are written (to /dev/null).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audit_view.h"
#include "view_columns.h"
#include "view_fuzz_input.h"
#include "view_report.h"
#include "view_row.h"

using namespace logview;

namespace {

std::string TempName(const char* what) {
  return "/dev/shm/lvfuzz_" + std::to_string(getpid()) + "_" + what;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The qualified view holds the kept rows, in order.
void Qualified(AuditView& view, const ViewFuzzInput& in, std::uint32_t rows, std::uint32_t kept) {
  auto keep = [&in](const char* text, std::size_t n) {
    return in.table.HoldsForText(text, n, in.caseSensitive);
  };
  if (view.Qualify(keep) != QualifyResult::kApplied) return;
  Check(view.rows() == kept && view.allRows() == rows);
  std::string line;
  for (std::uint32_t r = 0; r < view.rows(); ++r) {
    Check(view.ReadViewLine(r, &line));
    Check(in.table.Holds(ParseViewRow(line.data(), line.size()), in.caseSensitive));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ViewFuzzInput in = ReadViewFuzzInput(text);
  FormatColumnOptions(in.settings);
  const std::string file = TempName("view.cdf");
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(text.data() + in.fileStart, 1, text.size() - in.fileStart, f);
    std::fclose(f);
  } else {
    return 0;
  }
  ColumnSettings all;
  all.count = kColumnCount;
  for (int i = 0; i < kColumnCount; ++i) all.position[i] = i + 1;

  AuditView view({TempName("idx"), TempName("tmp"), TempName("sav")});
  if (view.Load(file) == LoadResult::kLoaded) {
    std::string line;
    const std::uint32_t rows = view.rows();
    std::uint32_t kept = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
      Check(view.ReadViewLine(r, &line));
      ViewRow row = ParseViewRow(line.data(), line.size());
      FormatViewLine(row, in.settings);
      ReportRow(row, all);
      if (in.table.Holds(row, in.caseSensitive)) ++kept;
    }
    HeadingLine(in.settings);
    ReportHeading(in.settings);
    ReportUnderline(in.settings);
    Qualified(view, in, rows, kept);
    Qualified(view, in, rows, kept);

    // A print of a selection from the last row back to the second, on pages of 20 lines.
    const RowRange range = RowsToOutput(view.rows(), true, view.rows(), 1);
    std::vector<PageLine> lines;
    const std::uint32_t pages = range.empty ? 0 : PageCount(range.last - range.first + 1, 20);
    for (std::uint32_t p = 0; p < pages && p < 4; ++p)
      Check(PageLines(view, in.settings, range, 20, p, &lines));
    if (std::FILE* out = std::fopen("/dev/null", "wb")) {
      Check(WriteTextReport(view, in.settings, range, out));
      Check(WriteDif(view, true, FileStamp{}, out));
      std::fclose(out);
    }
  }
  view.Close();
  std::remove(file.c_str());
  return 0;
}
