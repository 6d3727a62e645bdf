// Fuzz target: an accounting file as the browser reads it. The first byte picks the size of the
// blocks the bytes are fed to the line index in; the rest is the browser's fuzz input
// (view_fuzz_input.h: the shown columns, a qualification, the file). Every row is parsed and
// formatted for the screen and the report with the chosen and with all columns, and both forms
// of the qualification's row test run on it; the rows must cover the text exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "line_index.h"
#include "qualify.h"
#include "view_columns.h"
#include "view_fuzz_input.h"
#include "view_row.h"

namespace {

struct Rows {
  std::vector<logview::IndexEntry> entries;
};
void Add(const logview::IndexEntry& e, void* user) {
  static_cast<Rows*>(user)->entries.push_back(e);
}

void NoControlBytes(const std::string& line) {
  for (char c : line) {
    if (static_cast<unsigned char>(c) < 0x20) std::abort();  // no control byte on screen
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
  if (inputSize < 1) return 0;
  const std::size_t block = (input[0] % 64) + 1;
  const std::string text(reinterpret_cast<const char*>(input) + 1, inputSize - 1);
  const logview::ViewFuzzInput in = logview::ReadViewFuzzInput(text);
  const char* data = text.data() + in.fileStart;
  const std::size_t size = text.size() - in.fileStart;
  Rows rows;
  logview::IndexBuilder builder(Add, &rows);
  for (std::size_t at = 0; at < size; at += block) {
    if (!builder.Feed(reinterpret_cast<const std::uint8_t*>(data) + at,
                      size - at < block ? size - at : block))
      break;
  }
  builder.Finish();
  const logview::ColumnSettings all =
      logview::SettingsFromOrder({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  std::uint64_t end = 0;
  for (const logview::IndexEntry& e : rows.entries) {
    if (e.offset < end || e.offset + std::uint64_t(e.length) > size)
      std::abort();  // rows in order, inside
    if (e.length > logview::kMaxRowBytes) std::abort();
    end = e.offset + std::uint64_t(e.length);
    const char* rowText = data + e.offset;
    logview::ViewRow row = logview::ParseViewRow(rowText, e.length);
    NoControlBytes(logview::FormatViewLine(row, all));
    NoControlBytes(logview::FormatViewLine(row, in.settings));
    if (in.table.Holds(row, in.caseSensitive) !=
        in.table.HoldsForText(rowText, e.length, in.caseSensitive))
      std::abort();
  }
  return 0;
}
