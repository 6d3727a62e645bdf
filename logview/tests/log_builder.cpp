/*
 * Builds audit logs from short text descriptions, keeps files in memory in place of a disk, and
 * reads CDF and DIF output back into rows. The bytes from BuildLog can be put in the files map of
 * MemoryFiles, where OpenLog hands out a private copy. An output reaches the same map only when it
 * is closed, and its text can then go to ReadCdf or ReadDif. Malformed descriptions throw, while
 * the two readers return false and name the first mismatch in their error text.
 */
#include "log_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "convert.h"
#include "kernel_time.h"
#include "native_kernel.h"

namespace logview::testing {

// Counted from 01/01/1980 as day 0: 44 years of 365 days are 16060, plus 11 leap days up to 2020,
// plus 31 and 29 days for January and February 2024.
const unsigned kBaseDay = 16131;  // NativeDayNumber(2024, 3, 1)

// The offset is unsigned, so d-1 arrives as 4294967295 and the sum wraps to 16130, the day before
// the base day. Hours past 23 simply become more minutes: 25:00:00 is stored as 1500.
ksvlayout::KernelTimeBytes TimeOf(unsigned dayOffset, int h, int m, int s) {
  return ksvlayout::MakeKernelTime(static_cast<std::uint16_t>(kBaseDay + dayOffset),
                                   static_cast<std::uint16_t>(h * 60 + m),
                                   static_cast<std::uint8_t>(s));
}

namespace {
// Takes off at most one blank at each end, so a description can be spaced for reading and still
// carry blanks of its own: two leading blanks leave one. The second test for empty is needed
// because a single blank is already gone by then.
std::string Trim1(std::string s) {
  if (!s.empty() && s.front() == ' ') s.erase(0, 1);
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// "[dN] hh:mm:ss" from the stream.
ksvlayout::KernelTimeBytes ReadTime(std::istringstream& in, const std::string& where) {
  std::string tok;
  in >> tok;
  // Without a dN token the time falls on the base day.
  unsigned day = 0;
  if (!tok.empty() && tok[0] == 'd') {
    day = static_cast<unsigned>(
        std::atoi(tok.c_str() + 1));  // a negative N counts back (modulo 2^32)
    in >> tok;
  }
  int h, m, s;
  if (std::sscanf(tok.c_str(), "%d:%d:%d", &h, &m, &s) != 3)
    throw std::runtime_error("bad time in: " + where);
  return TimeOf(day, h, m, s);
}
}  // namespace

// A description is a type with optional flags, an optional day, a time, and then the record's
// lines after bars. For example, "3!f d1 08:00:00 | A | B" gives type 3 with the failed flag, one
// day after the base day, with the lines A and B.
std::string BuildLog(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& desc : records) {
    std::string head = desc.substr(0, desc.find('|'));
    std::istringstream in(head);
    std::string typeTok;
    in >> typeTok;
    std::uint8_t flags = 0;
    std::size_t bang;
    // Flags are peeled off from the right, so 3!f!a loses a first and then f. They must be gone
    // before the look-up, which compares the whole token with a name.
    while ((bang = typeTok.rfind('!')) != std::string::npos) {
      std::string flag = typeTok.substr(bang + 1);
      if (flag == "f")
        flags |= ksvlayout::kAuditFailedFlag;
      else if (flag == "a")
        flags |= ksvlayout::kAuditAlternateFlag;
      else
        throw std::runtime_error("bad flag in: " + desc);
      typeTok.resize(bang);
    }
    // Names are tried first, and a token that matches none is read as a number. Types with an
    // empty name are passed over, so they can be given only by number.
    int type = -1;
    for (unsigned t = 0; t < 45; ++t)
      if (*logview::AuditTypeName(t) && typeTok == logview::AuditTypeName(t))
        type = static_cast<int>(t);
    if (type < 0) type = std::atoi(typeTok.c_str());
    ksvlayout::KernelTimeBytes time = ReadTime(in, desc);
    std::vector<std::string> lines;
    std::size_t bar = desc.find('|');
    // Each bar starts a line, even an empty one: "a||b" has an empty line in the middle, and a
    // closing bar adds an empty last line. A description without a bar gives a record with no
    // lines.
    while (bar != std::string::npos) {
      std::size_t next = desc.find('|', bar + 1);
      std::string line = Trim1(
          desc.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1));
      // A line starting with @ holds a time in the same form as the record's own and is stored as
      // its hex text. The test follows the trimming, so one blank before the @ does no harm.
      if (!line.empty() && line[0] == '@') {
        std::istringstream t(line.substr(1));
        line = ksvlayout::KernelTimeHexText(ReadTime(t, desc));
      }
      lines.push_back(line);
      bar = next;
    }
    ksvlayout::AppendAuditRecord(out, time, static_cast<std::uint8_t>(type | flags), lines);
  }
  return out;
}

namespace {
// Keeps its own copy of the log, so reading goes on unchanged if the file is replaced or removed
// from the map meanwhile.
class OwnedMemorySource : public ksvlayout::AuditByteSource {
 public:
  explicit OwnedMemorySource(std::string data)
      : data_(std::move(data)), inner_(data_.data(), data_.size()) {}
  std::size_t Read(std::uint8_t* buf, std::size_t size) override { return inner_.Read(buf, size); }

 private:
  // Must stay declared before inner_, because members are built in this order and inner_ is given
  // the address and size of this string.
  std::string data_;
  ksvlayout::AuditMemorySource inner_;
};

// Written into its own buffer, which takes the target's place only at Close.
class MemoryOutput : public logview::OutputFile {
 public:
  MemoryOutput(std::map<std::string, std::string>& files, const std::string& name,
               std::size_t limit)
      : files_(files), name_(name), limit_(limit) {}
  bool Append(const char* data, std::size_t size) override {
    return WriteAt(target_.size(), data, size);
  }
  bool WriteAt(std::uint64_t pos, const char* data, std::size_t size) override {
    // A write that would pass the limit is refused whole, with the buffer left as it was: at a
    // limit of 10, three bytes at position 8 fail. This lets a test imitate a full disk.
    if (pos + size > limit_) return false;
    // Grows only when needed, so overwriting earlier bytes keeps the rest. A gap before pos is
    // filled with NULs.
    if (pos + size > target_.size()) target_.resize(pos + size);
    std::memcpy(&target_[pos], data, size);
    return true;
  }
  bool ReadAt(std::uint64_t pos, char* data, std::size_t size) override {
    // All or nothing: a read reaching past the end copies no bytes.
    if (pos + size > target_.size()) return false;
    std::memcpy(data, target_.data() + pos, size);
    return true;
  }
  std::uint64_t Size() const override { return target_.size(); }
  bool Close() override {
    files_[name_] = target_;
    return true;
  }
  // Drops only the pending bytes; a file already stored under the name stays in the map.
  void Discard() override { target_.clear(); }

 private:
  // A reference to the map of the MemoryFiles that made this output, which must therefore outlive
  // it.
  std::map<std::string, std::string>& files_;
  std::string name_;
  std::string target_;
  std::size_t limit_;
};
}  // namespace

std::unique_ptr<ksvlayout::AuditByteSource> MemoryFiles::OpenLog(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  return std::unique_ptr<ksvlayout::AuditByteSource>(new OwnedMemorySource(it->second));
}

std::unique_ptr<logview::OutputFile> MemoryFiles::CreateOutput(const std::string& name) {
  if (name.empty() || name.find('?') != std::string::npos) return nullptr;  // a name no file takes
  return std::unique_ptr<logview::OutputFile>(new MemoryOutput(files, name, outputLimit));
}

// The name is recorded even if no such file exists, so removed lists every request in call order.
void MemoryFiles::Remove(const std::string& name) {
  files.erase(name);
  removed.push_back(name);
}

bool MemoryFiles::IsKernelFile(const std::string& name, const ksvfile::KernelFiles& kernel) {
  // Empty kernel names are skipped first, since SameFile would call two empty names equal.
  return (!kernel.activeLog.empty() && SameFile(name, kernel.activeLog)) ||
         (!kernel.cascadeLog.empty() && SameFile(name, kernel.cascadeLog));
}

// Compares text only, after turning slashes into backslashes and ASCII letters into capitals:
// c:/logs/a.log equals C:\LOGS\A.LOG. Relative parts such as .. are not resolved.
bool MemoryFiles::SameFile(const std::string& a, const std::string& b) {
  auto fold = [](std::string s) {
    for (char& c : s) {
      if (c == '/') c = '\\';
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
  };
  return fold(a) == fold(b);
}

namespace {
// Splits CR LF lines; false when a line feed comes without its carriage return or the data does
// not end with a line end.
bool SplitLines(const std::string& data, std::vector<std::string>& lines, std::string& error) {
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t lf = data.find('\n', pos);
    if (lf == std::string::npos) {
      error = "data does not end with a line end";
      return false;
    }
    // The first test catches a line feed at the very start of a line, where the character before
    // it belongs to the previous line or does not exist.
    if (lf == pos || data[lf - 1] != '\r') {
      error = "line " + std::to_string(lines.size() + 1) + " does not end with CR LF";
      return false;
    }
    lines.push_back(data.substr(pos, lf - 1 - pos));
    pos = lf + 1;
  }
  return true;
}
}  // namespace

// Rows are appended to the caller's vector, and those read before a bad line stay there on
// failure. Empty data is valid and adds none.
bool ReadCdf(const std::string& data, std::vector<Row>& rows, std::string& error) {
  std::vector<std::string> lines;
  if (!SplitLines(data, lines, error)) return false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    Row row;
    std::size_t i = 0;
    // Each turn reads one quoted field and then needs a comma or the line's end. A closing comma
    // therefore fails on the next turn as a field that is not quoted.
    for (;;) {
      if (i >= line.size() || line[i] != '"') {
        error = "line " + std::to_string(n + 1) + ": field " + std::to_string(row.size() + 1) +
                " not quoted";
        return false;
      }
      std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        error = "line " + std::to_string(n + 1) + ": unterminated field";
        return false;
      }
      row.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      if (i == line.size()) break;
      // A quote always ends the field here, with no doubling as in DIF, so "a""b" is refused.
      if (line[i] != ',') {
        error =
            "line " + std::to_string(n + 1) + ": quote inside field " + std::to_string(row.size());
        return false;
      }
      ++i;
    }
    if (row.size() != 14) {
      error = "line " + std::to_string(n + 1) + ": " + std::to_string(row.size()) + " fields";
      return false;
    }
    rows.push_back(row);
  }
  return true;
}

namespace {
bool DifString(const std::string& line, std::string& out) {
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    if (line[i] == '"') {
      // A quote inside must be doubled, and the pair must end before the closing quote: "a""b"
      // reads as a"b, while "a"" is refused.
      if (i + 2 >= line.size() || line[i + 1] != '"') return false;  // a lone quote
      ++i;
    }
    out.push_back(line[i]);
  }
  return true;
}
}  // namespace

// The twelve header lines are checked in order before any tuple is read. Rows are added to those
// already in dif.
bool ReadDif(const std::string& data, DifFile& dif, std::string& error) {
  std::vector<std::string> l;
  if (!SplitLines(data, l, error)) return false;
  auto expect = [&](std::size_t i, const std::string& text) {
    if (i >= l.size() || l[i] != text) {
      error = "line " + std::to_string(i + 1) + ": expected '" + text + "', got '" +
              (i < l.size() ? l[i] : "<end>") + "'";
      return false;
    }
    return true;
  };
  if (!expect(0, "TABLE") || !expect(1, "0,1")) return false;
  // The size test also covers the direct access to l[7] further down.
  if (l.size() < 13 || !DifString(l[2], dif.title)) {
    error = "bad title";
    return false;
  }
  std::string s;
  if (!expect(3, "VECTORS") || !expect(4, "0,14") || !expect(5, "\"\"") || !expect(6, "TUPLES"))
    return false;
  if (l[7].compare(0, 2, "0,") != 0) {
    error = "bad tuple count line";
    return false;
  }
  dif.countField = l[7].substr(2);
  std::size_t digits = 0;
  while (digits < dif.countField.size() && dif.countField[digits] >= '0' &&
         dif.countField[digits] <= '9')
    ++digits;
  // Blanks may pad the count on the right, but nothing may follow them: "12   " passes and "12 3"
  // does not. At least one digit is required, which std::stoul relies on at the end.
  if (digits == 0 || dif.countField.find_first_not_of(' ', digits) != std::string::npos) {
    error = "bad tuple count '" + dif.countField + "'";
    return false;
  }
  if (!expect(8, "\"\"") || !expect(9, "DATA") || !expect(10, "0,0") || !expect(11, "\"\""))
    return false;
  std::size_t i = 12;
  for (;;) {
    // Both a tuple and the end of data open with -1,0, and the next line tells them apart. A tuple
    // takes 30 lines: these two and 14 pairs of type and string.
    if (!expect(i, "-1,0")) return false;
    if (i + 1 < l.size() && l[i + 1] == "EOD") {
      i += 2;
      break;
    }
    if (!expect(i + 1, "BOT")) return false;
    i += 2;
    Row row;
    for (int f = 0; f < 14; ++f, i += 2) {
      if (!expect(i, "1,0")) return false;
      if (i + 1 >= l.size() || !DifString(l[i + 1], s)) {
        error = "line " + std::to_string(i + 2) + ": bad string";
        return false;
      }
      row.push_back(s);
    }
    dif.rows.push_back(row);
  }
  if (i != l.size()) {
    error = "data after EOD";
    return false;
  }
  // The conversion stops at the padding, so "2   " must match two rows read.
  if (std::stoul(dif.countField) != dif.rows.size()) {
    error = "tuple count " + dif.countField + " but " + std::to_string(dif.rows.size()) + " rows";
    return false;
  }
  return true;
}

}  // namespace logview::testing
