/*
 * Escapes outside text and prints failures: Fail writes its text as given, so OpenInput passes the
 * file name through ShownFile first, and a caller that gets null back need not report again.
 */
#include "ksvctl_report.h"

#include "catalogue.h"
#include "data_file.h"

namespace ksvctl {

int Fail(const std::string& what, unsigned status) {
  std::fprintf(stderr, "ksvctl: %s (kernel status %u)\n", what.c_str(), status);
  return 1;
}

std::string Shown(const std::string& text, std::size_t maxChars) {
  return kstore::EscapedText(text, maxChars);
}
std::string ShownFile(const std::string& file) { return Shown(file, 260); }

std::FILE* OpenInput(const std::string& file) {
  ksvfile::FileKind kind = ksvfile::FileKind::kMissing;
  std::FILE* f = ksvfile::OpenDataFile(file.c_str(), &kind);
  if (!f) Fail("cannot read " + ShownFile(file) + ": " + ksvfile::NotADataFileText(kind), 11);
  return f;
}

}  // namespace ksvctl
