#include "printer_device.h"

#include <cstring>

namespace frame {

namespace {

// The next token ended by one of the delimiters, as strtok takes it: leading delimiters are
// skipped, the token ends at the next delimiter or at the end.
std::string NextToken(const std::string& text, std::size_t* pos, const char* delimiters) {
  std::size_t p = *pos;
  while (p < text.size() && std::strchr(delimiters, text[p])) ++p;
  std::size_t start = p;
  while (p < text.size() && !std::strchr(delimiters, text[p])) ++p;
  std::string token = text.substr(start, p - start);
  if (p < text.size()) ++p;  // past the delimiter that ended it
  *pos = p;
  return token;
}

}  // namespace

bool ParsePrinterDevice(const std::string& value, PrinterDevice* out) {
  const std::string text = value.substr(0, 64);
  std::size_t pos = 0;
  PrinterDevice d;
  d.device = NextToken(text, &pos, ",");
  d.driver = NextToken(text, &pos, ", ");
  d.port = NextToken(text, &pos, ", ");
  if (d.device.empty() || d.driver.empty() || d.port.empty()) return false;
  if (out) *out = d;
  return true;
}

PrinterMetrics ComputePrinterMetrics(int horzRes, int vertRes, int fontHeight, int externalLeading,
                                     int averageCharWidth) {
  PrinterMetrics m;
  m.lineHeight = fontHeight + externalLeading;
  m.columns = averageCharWidth > 0 ? horzRes / averageCharWidth : 0;
  m.linesPerPage = m.lineHeight > 0 ? vertRes / m.lineHeight : 0;
  return m;
}

}  // namespace frame
