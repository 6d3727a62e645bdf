// libFuzzer target: the audit record reader over arbitrary bytes, in both modes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audit_record.h"

// Reads the same bytes twice, with comma mode off and then on, until the reader returns false. A
// type above 63, more than ten lines, an unterminated line, a length that differs from the text
// or, in comma mode, a double quote traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool comma : {false, true}) {
    ksvlayout::AuditMemorySource src(data, size);
    ksvlayout::AuditReader reader(src);
    reader.SetCommaDelimited(comma);
    ksvlayout::AuditRecord rec;
    while (reader.ReadAuditRecord(rec)) {
      if (rec.type > 63 || rec.lineCount > 10) __builtin_trap();
      for (unsigned i = 1; i <= rec.lineCount; ++i) {
        std::size_t n = strnlen(rec.Line(i), ksvlayout::kAuditLineSize);
        if (n >= ksvlayout::kAuditLineSize || n != rec.LineLength(i)) __builtin_trap();
        if (comma && std::memchr(rec.Line(i), '"', n)) __builtin_trap();
      }
    }
  }
  return 0;
}
