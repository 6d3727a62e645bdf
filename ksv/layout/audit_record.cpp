// Reader and writer of audit log records (layout in audit_record.h).
#include "audit_record.h"

#include "data_file.h"

#include <cstring>

namespace ksvlayout {

namespace {
// The read buffer starts small, so that a reader of a short log costs little, and doubles up to
// 1 MiB while the source keeps filling it. It is never zeroed: only bytes read are looked at.
constexpr std::size_t kFirstReadSize = 4096;
constexpr std::size_t kReadBufferSize = 1 << 20;
constexpr std::size_t kPieceMax = kAuditLineSize - 1;
}  // namespace

KernelTimeBytes MakeKernelTime(std::uint16_t day, std::uint16_t minutes, std::uint8_t seconds) {
  return {static_cast<std::uint8_t>(minutes), static_cast<std::uint8_t>(minutes >> 8),
          static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(day >> 8), seconds};
}

KernelTimeBytes AuditRecord::Time() const {
  return {static_cast<std::uint8_t>(timeCount), static_cast<std::uint8_t>(timeCount >> 8),
          static_cast<std::uint8_t>(timeCount >> 16), static_cast<std::uint8_t>(timeCount >> 24),
          timeExtension};
}

std::size_t AuditMemorySource::Read(std::uint8_t* buf, std::size_t size) {
  std::size_t n = size_ - pos_ < size ? size_ - pos_ : size;
  if (n) std::memcpy(buf, data_ + pos_, n);
  pos_ += n;
  return n;
}

AuditFileSource* AuditFileSource::Open(const char* path) {
  // Only a disk file: a log named AUX or NUL, a pipe or a directory does not open.
  std::FILE* f = ksvfile::OpenDataFile(path);
  return f ? new AuditFileSource(f) : nullptr;
}

AuditFileSource::~AuditFileSource() { std::fclose(file_); }

std::size_t AuditFileSource::Read(std::uint8_t* buf, std::size_t size) {
  return std::fread(buf, 1, size, file_);
}

bool AuditFileSource::Failed() const { return std::ferror(file_) != 0; }

AuditReader::AuditReader(AuditByteSource& source) : source_(source) {}

bool AuditReader::Fill() {
  if (eof_) return false;
  if (end_ == capacity_ && capacity_ < kReadBufferSize) {  // the last read filled it: grow
    capacity_ = capacity_ ? capacity_ * 2 : kFirstReadSize;
    buf_.Reset(capacity_);
  }
  pos_ = 0;
  end_ = source_.Read(buf_.data(), capacity_);
  if (end_ == 0) {
    eof_ = true;
    return false;
  }
  return true;
}

bool AuditReader::ReadPiece(char* out, std::size_t& length, bool& endedByLineFeed) {
  length = 0;
  endedByLineFeed = false;
  while (length < kPieceMax) {
    if (pos_ == end_ && !Fill()) return false;  // end of data inside the record
    std::size_t want = kPieceMax - length;
    std::size_t avail = end_ - pos_;
    std::size_t n = avail < want ? avail : want;
    const std::uint8_t* p = buf_.data() + pos_;
    const void* lf = std::memchr(p, '\n', n);
    if (lf) n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - p) + 1;
    std::memcpy(out + length, p, n);
    length += n;
    pos_ += n;
    if (lf) {
      endedByLineFeed = true;
      return true;
    }
  }
  return true;  // a full piece of a longer line
}

bool AuditReader::ReadAuditRecord(AuditRecord& rec) {
  rec.timeCount = 0;
  rec.timeExtension = 0;
  rec.reserved = 0;
  rec.type = 0;
  rec.lineCount = 0;
  rec.lines[0][0] = 0;

  std::uint8_t header[kAuditHeaderSize];
  std::size_t got = 0;
  if (end_ - pos_ >= kAuditHeaderSize) {  // the usual case: the header is in the buffer
    std::memcpy(header, buf_.data() + pos_, kAuditHeaderSize);
    pos_ += kAuditHeaderSize;
    got = kAuditHeaderSize;
  }
  while (got < kAuditHeaderSize) {
    if (pos_ == end_ && !Fill()) return false;
    std::size_t n = end_ - pos_;
    if (n > kAuditHeaderSize - got) n = kAuditHeaderSize - got;
    std::memcpy(header + got, buf_.data() + pos_, n);
    got += n;
    pos_ += n;
  }
  rec.timeCount =
      static_cast<std::uint32_t>(header[0]) | (static_cast<std::uint32_t>(header[1]) << 8) |
      (static_cast<std::uint32_t>(header[2]) << 16) | (static_cast<std::uint32_t>(header[3]) << 24);
  rec.timeExtension = header[4];
  rec.reserved = header[5];
  failed_ = (header[6] & kAuditFailedFlag) != 0;
  alternate_ = (header[6] & kAuditAlternateFlag) != 0;
  rec.type = header[6] & kAuditTypeMask;

  char scratch[kAuditLineSize];
  bool continuing = false;  // the previous piece was a full piece of a longer line
  for (;;) {
    char* out = rec.lineCount < kAuditMaxLines ? rec.lines[rec.lineCount] : scratch;
    std::size_t length = 0;
    bool lf = false;
    if (end_ - pos_ >= kPieceMax) {
      // The usual case: a whole piece is in the buffer.
      const std::uint8_t* p = buf_.data() + pos_;
      const void* nl = std::memchr(p, '\n', kPieceMax);
      length =
          nl ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nl) - p) + 1 : kPieceMax;
      lf = nl != nullptr;
      std::memcpy(out, p, length);
      pos_ += length;
    } else if (!ReadPiece(out, length, lf)) {
      return false;
    }
    std::size_t textLength = lf ? length - 1 : length;
    if (lf && textLength == 0) {
      if (continuing) {  // the line-feed that ends a long line
        continuing = false;
        continue;
      }
      return true;
    }
    continuing = !lf;
    if (out == scratch) continue;  // an eleventh or further line: read and dropped
    out[textLength] = 0;
    // A NUL inside the line ends its text.
    const void* nul = std::memchr(out, 0, textLength);
    std::size_t textEnd =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - out) : textLength;
    if (commaDelimited_) {
      for (std::size_t i = 0; i < textEnd; ++i)
        if (out[i] == '"') out[i] = '\'';
    }
    rec.lineLengths[rec.lineCount] = static_cast<std::uint8_t>(textEnd);
    ++rec.lineCount;
  }
}

void AppendAuditRecord(std::string& out, const KernelTimeBytes& time, std::uint8_t typeAndFlags,
                       const std::vector<std::string>& lines) {
  out.push_back(static_cast<char>(time[0]));
  out.push_back(static_cast<char>(time[1]));
  out.push_back(static_cast<char>(time[2]));
  out.push_back(static_cast<char>(time[3]));
  out.push_back(static_cast<char>(time[4]));
  out.push_back(0);
  out.push_back(static_cast<char>(typeAndFlags));
  out.push_back(0);
  for (const std::string& line : lines) {
    if (line.empty()) {
      out.push_back(' ');
    } else {
      for (char c : line) out.push_back(c == '\n' ? ' ' : c);
    }
    out.push_back('\n');
  }
  out.push_back('\n');
}

std::string EncodeAuditRecord(const KernelTimeBytes& time, std::uint8_t typeAndFlags,
                              const std::vector<std::string>& lines) {
  std::string out;
  AppendAuditRecord(out, time, typeAndFlags, lines);
  return out;
}

std::string KernelTimeHexText(const KernelTimeBytes& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%x %x %x", static_cast<unsigned>(time[2] | (time[3] << 8)),
                static_cast<unsigned>(time[0] | (time[1] << 8)), static_cast<unsigned>(time[4]));
  return text;
}

namespace {
// One "%x" conversion: optional blanks, an optional sign and "0x", at least one hex digit.
bool ScanHex(const char*& p, std::uint32_t& value) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && p[2] &&
      std::strchr("0123456789abcdefABCDEF", p[2]))
    p += 2;
  std::uint32_t v = 0;
  int digits = 0;
  for (;; ++p, ++digits) {
    char c = *p;
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    v = (v << 4) | d;
  }
  if (digits == 0) return false;
  value = negative ? 0u - v : v;
  return true;
}
}  // namespace

bool ParseKernelTimeHexText(const char* text, KernelTimeBytes& time) {
  std::uint32_t day = 0, minutes = 0, seconds = 0;
  const char* p = text;
  if (!ScanHex(p, day) || !ScanHex(p, minutes) || !ScanHex(p, seconds)) return false;
  time = MakeKernelTime(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(minutes),
                        static_cast<std::uint8_t>(seconds));
  return true;
}

}  // namespace ksvlayout
