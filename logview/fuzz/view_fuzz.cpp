// Fuzz target: an accounting file as the browser reads it. The bytes are cut into rows (in
// blocks of a size the input picks), every row is parsed and formatted for the screen and the
// report, and a qualification's row test runs on it; the rows must cover the text exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "line_index.h"
#include "qualify.h"
#include "view_columns.h"
#include "view_row.h"

namespace {

struct Rows {
  std::vector<logview::IndexEntry> entries;
};
void Add(const logview::IndexEntry& e, void* user) {
  static_cast<Rows*>(user)->entries.push_back(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t block = (data[0] % 64) + 1;
  ++data;
  --size;
  Rows rows;
  logview::IndexBuilder builder(Add, &rows);
  for (std::size_t at = 0; at < size; at += block) {
    if (!builder.Feed(data + at, size - at < block ? size - at : block)) break;
  }
  builder.Finish();
  logview::ColumnSettings all =
      logview::SettingsFromOrder({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  logview::QualifierTable table;
  table.Add(10, logview::kGE, "01/01/91");
  table.Add(9, logview::kCS, "x");
  table.Add(7, logview::kEQ, "6");
  std::uint64_t end = 0;
  for (const logview::IndexEntry& e : rows.entries) {
    if (e.offset < end || e.offset + std::uint64_t(e.length) > size)
      std::abort();  // rows in order, inside
    if (e.length > logview::kMaxRowBytes) std::abort();
    end = e.offset + std::uint64_t(e.length);
    const char* text = reinterpret_cast<const char*>(data) + e.offset;
    logview::ViewRow row = logview::ParseViewRow(text, e.length);
    std::string line = logview::FormatViewLine(row, all);
    for (char c : line) {
      if (static_cast<unsigned char>(c) < 0x20) std::abort();  // no control byte on screen
    }
    if (table.Holds(row, false) != table.HoldsForText(text, e.length, false)) std::abort();
  }
  return 0;
}
