#include "pkg_report.h"

#include <cstdarg>
#include <cstdio>

#include "pkg_tags.h"
#include "text_tools.h"

namespace pkg {
namespace {

constexpr size_t kDumpLimit = 4096;  // bytes of one opaque record or header shown in hex

class Text {
 public:
  void Line(const char* fmt, ...) KSV_PRINTF(2, 3) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out_ += buf;
    out_ += "\r\n";
  }
  void Raw(const std::string& s) { out_ += s; }
  std::string& str() { return out_; }

 private:
  std::string out_;
};

// A NUL-terminated text of at most `width` bytes, quoted, with non-printing bytes as \xNN.
std::string Quoted(const uint8_t* p, size_t width) {
  std::string s = "\"";
  // The width is tested before the byte, so a field filled to its end without a NUL is not read
  // past.
  for (size_t i = 0; i < width && p[i]; ++i) {
    const unsigned c = p[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s + "\"";
}

void Dump(Text& t, const char* indent, const uint8_t* p, size_t n) {
  // A record of 5000 bytes shows 4096 and then "904 more bytes".
  const size_t shown = n > kDumpLimit ? kDumpLimit : n;
  for (size_t at = 0; at < shown; at += 16) {
    std::string line = indent;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04zX ", at);
    line += buf;
    std::string ascii;
    for (size_t i = 0; i < 16; ++i) {
      if (at + i < shown) {
        std::snprintf(buf, sizeof buf, " %02X", p[at + i]);
        line += buf;
        const unsigned c = p[at + i];
        ascii += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
      } else {
        // Pads a short last row so that its text column lines up with the rows above.
        line += "   ";
      }
    }
    t.Line("%s  |%s|", line.c_str(), ascii.c_str());
  }
  if (shown < n) t.Line("%s... %zu more bytes", indent, n - shown);
}

// Day 0 is 1 January 1980.
void DayToDate(unsigned day, int& y, unsigned& m, unsigned& d) {
  // Days from 1970-01-01, then the civil calendar (Howard Hinnant's algorithm).
  long z = static_cast<long>(day) + 3652 + 719468;
  // z counts days from 1 March of year 0; 3652 is the number of days from 1970 to 1980. Years run
  // from March here, which puts the leap day last. Day 0 gives z = 723120, era 4, doe 138732, yoe
  // 379, doy 306 and mp 10, hence day 1, month 1 and year 379 + 1600 + 1 = 1980.
  const long era = z / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (m <= 2 ? 1 : 0);
}

// A DateTimeStamp (minutes, day number, seconds).
std::string Stamp(const uint8_t* p) {
  // Reads five bytes. The first word counts minutes since midnight, so 605 prints as 10:05, and
  // day 366 is 1 January 1981.
  const unsigned minutes = Get16(p), day = Get16(p + 2), seconds = p[4];
  // The seconds are not looked at, so midnight of day 0 also counts as not set.
  if (minutes == 0 && day == 0) return "not set";
  int y;
  unsigned m, d;
  DayToDate(day, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02u:%02u:%02u (day %u)", m, d, y, minutes / 60,
                minutes % 60, seconds, day);
  return buf;
}

std::string UnixTime(uint32_t t) {
  int y;
  unsigned m, d;
  const unsigned days = t / 86400, rest = t % 86400;
  // DayToDate counts from 1980, and days - 3652 would wrap for an earlier time. Anything below
  // 315532800 seconds is therefore printed as a plain number.
  if (days < 3652) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u seconds since 1970", t);
    return buf;
  }
  DayToDate(days - 3652, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02u:%02u:%02u UTC", m, d, y, rest / 3600,
                rest / 60 % 60, rest % 60);
  return buf;
}

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// --- block headers ------------------------------------------------------------------------

void ReportSuiteHeader(Text& t, const BlockView& b) {
  const uint8_t* h = b.header;
  t.Line("  Header: %u %u %u %u %u", Get16(h), Get16(h + 2), Get16(h + 4), Get16(h + 6),
         Get16(h + 8));
  t.Line("  Description: %s", Quoted(h + 14, 80).c_str());
}

void ReportPackageHeader(Text& t, const BlockView& b) {
  const uint8_t* h = b.header;
  t.Line("  Format number: %u", Get16(h));
  t.Line("  Built: %s", Stamp(h + 2).c_str());
  t.Line("  Comment: %s", Quoted(h + 8, 80).c_str());
  t.Line("  Administrator: %s", Quoted(h + 88, 9).c_str());
  t.Line("  Installation: %s", Quoted(h + 97, 9).c_str());
  t.Line("  Configuration: %s", Quoted(h + 106, 18).c_str());
  // This field ends at 124 + 4 = 128, the last byte of the header, so the caller must have checked
  // that length.
  t.Line("  Created: %s", UnixTime(Get32(h + 124)).c_str());
}

void ReportBlockHeader(Text& t, const BlockView& b) {
  if (b.headerLength == 0) return;
  if (b.tag == PKG_TAG_HDR && b.headerLength == 128) {
    ReportPackageHeader(t, b);
  } else if (b.headerLength == 128 && Get16(b.header) == 3333) {
    ReportSuiteHeader(t, b);
  } else {
    t.Line("  Header:");
    Dump(t, "    ", b.header, b.headerLength);
  }
}

// --- records ------------------------------------------------------------------------------

const char* ConfigRecordName(uint16_t type, uint16_t id) {
  if (type == 0xAA03) {
    switch (id) {
      case 30:
        return "User Record";
      case 31:
        return "User Access Record";
      case 56:
        return "Group Id Record";
    }
    // An unknown id under this type gets no name, so the caller prints the raw numbers.
    return nullptr;
  }
  switch (type) {
    case 33:
      return "Clearance Names";
    case 36:
      return "Custom Names";
    case 37:
      return "Time Zone";
    case 53:
      return "Audit Profile";
    case 32:
      return "Audit Control";
    case 63:
      return "Audit Cascade";
    case 35:
      return "Access Tuples";
    case 38:
      return "Access Matrix";
    case 55:
      return "Session Control";
    case 12:
      return "Logon Parameters";
    case 59:
      return "Authentication";
    case 48:
      return "Token Port";
  }
  return nullptr;
}

void ReportConfigRecord(Text& t, const RecordView& r) {
  const uint16_t type = r.type(), id = r.id();
  const uint8_t* d = r.data;
  const size_t n = r.dataLength;
  const char* name = ConfigRecordName(type, id);
  // A record without a header has type and id 0 and no slot word to read.
  const unsigned slot = r.header ? Get16(r.header + 8) : 0;
  if (type == 0xAA03 && name)
    t.Line("  %s, slot %u (%zu bytes)", name, slot, n);
  else if (name)
    t.Line("  %s (%zu bytes)", name, n);
  else
    t.Line("  Record type 0x%04X, id %u (%zu bytes)", type, id, n);

  // The last field read is the 32-bit value at 32, hence 36 bytes. A shorter record falls through
  // to the hex dump, as do the other layouts below when their length test fails.
  if (type == 0xAA03 && id == 30 && n >= 36) {
    t.Line("    Primary ID %s, Secondary ID %s", Quoted(d, 9).c_str(), Quoted(d + 9, 17).c_str());
    const uint32_t uuid = Get32(d + 32);
    // The top two bits give the class and the low 30 the number: 0x40000005 prints as 000000005
    // (group).
    const char* kind = (uuid >> 30) == 0 ? "user" : (uuid >> 30) == 1 ? "group" : "invalid class";
    std::string flags;
    const struct {
      uint8_t bit;
      const char* name;
    } names[] = {{0x08, "in use"},
                 {0x04, "logon enabled"},
                 {0x02, "Secondary ID required"},
                 {0x01, "Project ID required"}};
    // Joins the names of the bits that are set; 0x0C gives " (in use, logon enabled)".
    for (const auto& f : names)
      if (d[27] & f.bit) flags += (flags.empty() ? " (" : ", ") + std::string(f.name);
    if (!flags.empty()) flags += ")";
    t.Line("    Class %u, flags 0x%02X%s, UUID %09lu (%s)", d[26] & 7, d[27], flags.c_str(),
           static_cast<unsigned long>(uuid & 0x3FFFFFFF), kind);
  } else if (type == 0xAA03 && id == 31 && n >= 2) {
    const unsigned kind = Get16(d);
    // The bytes after the kind word are only tested for being non-zero, so the report tells
    // whether a password is there without showing it.
    const bool set = n > 2 && !AllZero(d + 2, n - 2);
    t.Line("    Kind %u (%s), default password %s", kind,
           kind == 1   ? "default password"
           : kind == 2 ? "password left alone"
           : kind == 0 ? "password cleared"
                       : "unknown",
           set ? "set (not shown)" : "none");
  } else if (type == 0xAA03 && id == 56) {
    std::string groups;
    // Entries are four bytes each; a partial one at the end is ignored, so 10 bytes yield two.
    // Zero entries are skipped as empty.
    for (size_t i = 0; i + 4 <= n; i += 4) {
      const uint32_t g = Get32(d + i);
      if (!g) continue;
      char buf[16];
      std::snprintf(buf, sizeof buf, " %09lu", static_cast<unsigned long>(g & 0x3FFFFFFF));
      groups += buf;
    }
    t.Line("    Groups:%s", groups.empty() ? " none" : groups.c_str());
  } else if (type == 12 && n >= 28) {
    t.Line("    Configuration ID %s, auto lock %u min, password life %u to %u days, length %u",
           Quoted(d, 17).c_str(), d[17], Get16(d + 22), Get16(d + 20), d[26]);
    t.Line("    Option word 0x%04X, option byte 0x%02X", Get16(d + 24), d[27]);
  } else if (type == 32 && n >= 44) {
    t.Line("    Control 0x%04X, primary log %s", Get16(d), Quoted(d + 2, 42).c_str());
  } else if (type == 63 && n >= 1) {
    t.Line("    Cascade log %s", Quoted(d, n).c_str());
  } else if (type == 59 && n >= 4) {
    t.Line("    Device words %u, %u", Get16(d), Get16(d + 2));
  } else if (type == 48 && n >= 2) {
    const int16_t port = static_cast<int16_t>(Get16(d));
    // Codes -3 to -6 map to Lpt1 to Lpt4: -(-3) - 2 = 1 and -(-6) - 2 = 4.
    if (port <= -3 && port >= -6)
      t.Line("    Port Lpt%d:", -port - 2);
    else
      t.Line("    Port code %d", port);
  } else {
    Dump(t, "    ", d, n);
  }
}

// Kernel-applied steps: only the texts and the shapes are shown; what the records carry (key
// stream, DES keys) stays out of the report.
void ReportStepRecord(Text& t, const RecordView& r) {
  const uint16_t type = r.type();
  const uint8_t* d = r.data;
  const size_t n = r.dataLength;
  switch (type) {
    case 0xB103:
      t.Line("  Message on failure (type 0xB103): %s", Quoted(d, n).c_str());
      return;
    case 0xBA09:
      t.Line(
          "  Key stream installation (type 0xBA09, %zu bytes): name %s, key stream %zu bytes (not "
          "shown)",
          n, n >= 8 ? Quoted(d + 3, 5).c_str() : "\"\"", n >= 8 ? n - 8 : 0);
      return;
    case 0xB508: {
      ByteReader in(d, n);  // a short record shows 0 for what it lacks
      const unsigned blockSize = in.U16(), flags = in.U16();
      t.Line(
          "  DES key manager request (type 0xB508, %zu bytes): block size %u, flags 0x%04X, keys "
          "not shown",
          n, blockSize, flags);
      return;
    }
    case 0xB501:
      t.Line("  DES key manager completion (type 0xB501, %zu bytes)", n);
      return;
  }
  t.Line("  Record type 0x%04X, id %u: %zu bytes (not shown)", type, r.id(), n);
}

void ReportQualRecords(Text& t, const BlockView& b) {
  for (size_t i = 0; i < b.records.size(); ++i) {
    const RecordView& r = b.records[i];
    // The position gives the meaning, not the record type: the first record is the expiration, the
    // second the activation, and the rest are machines. A record of another length than its place
    // calls for is dumped.
    if (i < 2 && r.dataLength == 6) {
      t.Line("  %s: %s", i == 0 ? "Expiration" : "Activation", Stamp(r.data).c_str());
    } else if (i >= 2 && r.dataLength == 10) {
      // An empty name stands for any machine; the product type is the byte after the nine-byte
      // name field.
      if (r.data[0] == 0)
        t.Line("  Machine: any machine, product type %u", r.data[9]);
      else
        t.Line("  Machine: %s, product type %u", Quoted(r.data, 9).c_str(), r.data[9]);
    } else {
      t.Line("  Record %zu (%zu bytes)", i + 1, r.dataLength);
      Dump(t, "    ", r.data, r.dataLength);
    }
  }
}

void ReportRuleRecord(Text& t, const RecordView& r) {
  const uint16_t type = r.type();
  const uint8_t* h = r.header;
  if (type == 0xA507 && h) {
    // Here the id word is the high half of the owner's number: 0x0005 at 8 and 0x0001 at 10 make
    // 0x00010005, printed as 000065541.
    const uint32_t owner = Get16(h + 8) | (static_cast<uint32_t>(Get16(h + 10)) << 16);
    t.Line("  Privileged new-file rule set, owner UUID %09lu (%zu bytes)",
           static_cast<unsigned long>(owner & 0x3FFFFFFF), r.dataLength);
  } else if (type == 0xB005 && h) {
    // The stored word is one more than the length printed; the zero test keeps 0 - 1u from
    // wrapping.
    t.Line("  Directory rule set, path length %u (%zu bytes)",
           Get16(h + 10) ? Get16(h + 10) - 1u : 0u, r.dataLength);
  } else {
    t.Line("  Record type 0x%04X, id %u (%zu bytes)", type, r.id(), r.dataLength);
  }
  Dump(t, "    ", r.data, r.dataLength);
}

const char* BlockKind(uint32_t tag) {
  if (tag == PKG_TAG_CFG) return " (configuration)";
  if (tag == PKG_TAG_ECFG) return " (configuration step)";
  if (tag == PKG_TAG_REPO) return " (key stream step)";
  if (tag == PKG_TAG_RULE) return " (rule set)";
  if (tag == PKG_TAG_HDR) return " (package header)";
  if (tag == PKG_TAG_QUAL) return " (qualifications)";
  return "";
}

}  // namespace

std::string BuildReport(const ParsedPackage& parsed, const std::string& title,
                        const std::string& packageName) {
  Text t;
  t.Line("%s", title.c_str());
  t.Line("Package report of %s", packageName.c_str());
  t.Line("%zu block%s", parsed.blocks.size(), parsed.blocks.size() == 1 ? "" : "s");
  for (size_t i = 0; i < parsed.blocks.size(); ++i) {
    const BlockView& b = parsed.blocks[i];
    t.Line("%s", "");
    t.Line("Block %zu: \"%s\"%s, %zu-byte header, %zu record%s", i + 1, TagText(b.tag).c_str(),
           BlockKind(b.tag), b.headerLength, b.records.size(), b.records.size() == 1 ? "" : "s");
    ReportBlockHeader(t, b);
    if (b.tag == PKG_TAG_QUAL) {
      ReportQualRecords(t, b);
      continue;
    }
    for (const RecordView& r : b.records) {
      if (b.tag == PKG_TAG_ECFG || b.tag == PKG_TAG_REPO)
        ReportStepRecord(t, r);
      else if (b.tag == PKG_TAG_RULE)
        ReportRuleRecord(t, r);
      else
        ReportConfigRecord(t, r);
    }
  }
  t.Line("%s", "");
  t.Line("End of report");
  return std::move(t.str());
}

}  // namespace pkg
