#include "view_row.h"

namespace logview {

void ParseRowFields(const char* text, std::size_t length, int lastColumn, RowFields* out) {
  for (int f = 0; f < kColumnCount; ++f) out->length[f] = 0;
  std::size_t pos = 0;
  for (int f = 0; f <= lastColumn && f < kColumnCount; ++f) {
    if (length - pos <= 2) break;
    if (text[pos] == '"') ++pos;  // the opening quote
    char* dst = out->text[f];
    std::size_t n = 0;
    const std::size_t limit = static_cast<std::size_t>(Column(f).parsedWidth);
    bool lineEnd = false;
    while (pos < length) {
      const char c = text[pos];
      if (c == '"') {
        const unsigned char next = pos + 1 < length ? static_cast<unsigned char>(text[pos + 1]) : 0;
        if (next == '"') {
          if (n < limit) dst[n++] = '"';
          pos += 2;
          continue;
        }
        if (next == ',') {
          pos += 2;  // the next field's opening quote is skipped by its own step
          break;
        }
        if (next < 0x20) {
          lineEnd = true;
          break;
        }
      }
      if (n < limit) dst[n++] = c;
      ++pos;
    }
    out->length[f] = static_cast<unsigned char>(n);
    if (lineEnd || pos >= length) break;
  }
}

ViewRow ParseViewRow(const char* text, std::size_t length) {
  RowFields fields;
  ParseRowFields(text, length, kColumnCount - 1, &fields);
  ViewRow row;
  for (int f = 0; f < kColumnCount; ++f) row.field[f].assign(fields.text[f], fields.length[f]);
  return row;
}

namespace {

void Pad(std::string& out, const std::string& text, std::size_t width, bool clean) {
  std::size_t start = out.size();
  out += text;
  if (clean) {
    for (std::size_t i = start; i < out.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(out[i]);
      if (c < 0x20 || c == 0x7F) out[i] = '.';
    }
  }
  if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

std::string FormatViewLine(const ViewRow& row, const ColumnSettings& settings) {
  std::string out;
  for (int c : DisplayOrder(settings)) {
    Pad(out, row.field[c], static_cast<std::size_t>(Column(c).width) + 1, true);
  }
  return out;
}

std::string HeadingLine(const ColumnSettings& settings) {
  std::string out = " ";
  for (int c : DisplayOrder(settings)) {
    Pad(out, ColumnHeading(c), static_cast<std::size_t>(Column(c).width) + 1, false);
  }
  if (out.size() < 255) out.append(255 - out.size(), ' ');
  return out;
}

std::string ReportHeading(const ColumnSettings& settings) {
  std::string out;
  for (int c : DisplayOrder(settings)) {
    Pad(out, ColumnHeading(c), static_cast<std::size_t>(Column(c).width) + 1, false);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string ReportUnderline(const ColumnSettings& settings) {
  std::string out;
  for (int c : DisplayOrder(settings)) {
    out.append(static_cast<std::size_t>(Column(c).width), '_');
    out += ' ';
  }
  return out;
}

}  // namespace logview
