// Reader and writer of audit log records (layout in audit_record.h).
#include "audit_record.h"

#include "data_file.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ksvlayout {

namespace {
// The read buffer starts small, so that a reader of a short log costs little, and doubles up to
// 1 MiB while the source keeps filling it. It is never zeroed: only bytes read are looked at.
constexpr std::size_t kFirstReadSize = 4096;
constexpr std::size_t kReadBufferSize = 1 << 20;
constexpr std::size_t kPieceMax = kAuditLineSize - 1;
// Bytes past the data that a piece's scan may read (zeroed after every read).
constexpr std::size_t kScanSlack = 16;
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

AuditRecord& AuditRecord::operator=(const AuditRecord& other) {
  if (&other == this) return *this;
  timeCount = other.timeCount;
  timeExtension = other.timeExtension;
  reserved = other.reserved;
  type = other.type;
  lineCount = other.lineCount;
  for (unsigned k = 0; k < lineCount; ++k) {
    lineLengths[k] = other.lineLengths[k];
    std::memcpy(lines[k], other.text[k], lineLengths[k]);
    lines[k][lineLengths[k]] = 0;
    text[k] = lines[k];
  }
  return *this;
}

namespace {
// What one piece of a line holds: its length up to a line-feed (or n when none lies in the n
// bytes), whether it ended at a line-feed, where its first NUL is (its length when none) and
// whether it holds a double quote. One pass over the piece.
struct PieceScan {
  std::size_t length;
  bool lineFeed;
  std::size_t nul;
  bool quote;
};

// The whole scan, sixteen bytes a step; the reader's buffer has room past its data for the
// last step.
PieceScan ScanLongPiece(const char* p, std::size_t n) {
  PieceScan s{n, false, n, false};
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128(), quote = _mm_set1_epi8('"');
  unsigned nulMask = 0, quoteMask = 0;
  for (std::size_t i = 0; i < n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned valid = n - i >= 16 ? 0xFFFFu : (1u << (n - i)) - 1;
    unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))) & valid;
    if (lfs) valid &= (1u << __builtin_ctz(lfs)) - 1;
    nulMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & valid;
    quoteMask |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote))) & valid;
    if (nulMask && s.nul == n) s.nul = i + static_cast<std::size_t>(__builtin_ctz(nulMask));
    if (lfs) {
      s.length = i + static_cast<std::size_t>(__builtin_ctz(lfs));
      s.lineFeed = true;
      break;
    }
  }
  if (s.nul > s.length) s.nul = s.length;
  s.quote = quoteMask != 0;
#else
  const void* nl = std::memchr(p, '\n', n);
  if (nl) {
    s.length = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
    s.lineFeed = true;
  }
  const void* nul = std::memchr(p, 0, s.length);
  s.nul = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : s.length;
  s.quote = std::memchr(p, '"', s.length) != nullptr;
#endif
  return s;
}

// The usual line ends within its first sixteen bytes: one step, here in the reader's loop.
inline PieceScan ScanPiece(const char* p, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    if (lfs) {
      unsigned at = static_cast<unsigned>(__builtin_ctz(lfs));
      unsigned before = (1u << at) - 1;
      unsigned nuls =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & before;
      unsigned quotes =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')))) & before;
      return {at, true, nuls ? static_cast<std::size_t>(__builtin_ctz(nuls)) : at, quotes != 0};
    }
  }
#endif
  return ScanLongPiece(p, n);
}
}  // namespace

AuditReader::AuditReader(AuditByteSource& source) : source_(source) {}

bool AuditReader::Fill() {
  if (eof_) return false;
  if (end_ == capacity_ && capacity_ < kReadBufferSize) {  // the last read filled it: grow
    capacity_ = capacity_ ? capacity_ * 2 : kFirstReadSize;
    buf_.Reset(capacity_ + kScanSlack);
  }
  pos_ = 0;
  end_ = source_.Read(buf_.data(), capacity_);
  std::memset(buf_.data() + end_, 0, kScanSlack);
  if (end_ == 0) {
    eof_ = true;
    return false;
  }
  return true;
}

void AuditReader::KeepLines(AuditRecord& rec) {
  for (unsigned k = 0; k < rec.lineCount; ++k) {
    if (rec.text[k] == rec.lines[k]) continue;
    std::memcpy(rec.lines[k], rec.text[k], rec.lineLengths[k]);
    rec.lines[k][rec.lineLengths[k]] = 0;
    rec.text[k] = rec.lines[k];
  }
}

bool AuditReader::ReadPiece(AuditRecord& rec, char* out, std::size_t& length,
                            bool& endedByLineFeed) {
  length = 0;
  endedByLineFeed = false;
  while (length < kPieceMax) {
    if (pos_ == end_) {
      KeepLines(rec);             // the refill overwrites the lines left in the buffer
      if (!Fill()) return false;  // end of data inside the record
    }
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
    const unsigned k = rec.lineCount;
    const bool keep = k < kAuditMaxLines;  // an eleventh or further line is read and dropped
    char* own = keep ? rec.lines[k] : scratch;
    char* text;
    PieceScan piece;
    if (end_ - pos_ >= kPieceMax) {
      // The usual case: a whole piece is in the buffer. A line ended by its line-feed stays
      // there, the line-feed becoming its NUL; a full piece of a longer line is copied out.
      text = buf_.chars() + pos_;
      piece = ScanPiece(text, kPieceMax);
      pos_ += piece.lineFeed ? piece.length + 1 : piece.length;
    } else {
      std::size_t length = 0;
      bool lf = false;
      if (!ReadPiece(rec, own, length, lf)) return false;
      text = own;
      own[length] = 0;
      piece = ScanPiece(own, length);  // a line-feed can only be its last byte
    }
    if (piece.lineFeed && piece.length == 0) {
      if (continuing) {  // the line-feed that ends a long line
        continuing = false;
        continue;
      }
      return true;
    }
    continuing = !piece.lineFeed;
    if (!keep) continue;
    // A NUL inside the line ends its text.
    if (commaDelimited_ && piece.quote) {
      for (std::size_t i = 0; i < piece.nul; ++i)
        if (text[i] == '"') text[i] = '\'';
    }
    if (text != own && !piece.lineFeed) {
      std::memcpy(own, text, piece.nul);
      text = own;
    }
    text[piece.nul] = 0;
    rec.text[k] = text;
    rec.lineLengths[k] = static_cast<std::uint8_t>(piece.nul);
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
