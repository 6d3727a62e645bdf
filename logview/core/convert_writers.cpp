// The conversion's two output formats: rows comma-delimited (CDF) or in the Data Interchange
// Format (DIF) with its header and trailer, gathered in one buffer and written in pieces.
#include <cstdio>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert_internal.h"

namespace logview {
namespace convert_internal {

namespace {

template <std::size_t N>
char* Copy(char* p, const char (&s)[N]) {
  std::memcpy(p, s, N - 1);
  return p + N - 1;
}

// One field of a row as "text", (CDF) or as 1,0 "text" (DIF, text without double quotes). The
// copy is of the field's whole width, a size known here, and the end moves by the text's length.
struct CdfField {
  template <std::size_t F>
  static char* Put(char* p, const char* text, std::size_t n) {
    *p++ = '"';
    std::memcpy(p, text, kAccountFieldWidth[F] - 1);
    p += n;
    *p++ = '"';
    *p++ = ',';
    return p;
  }
};
struct DifField {
  template <std::size_t F>
  static char* Put(char* p, const char* text, std::size_t n) {
    p = Copy(p, "1,0\r\n\"");
    std::memcpy(p, text, kAccountFieldWidth[F] - 1);
    p += n;
    return Copy(p, "\"\r\n");
  }
};
template <class Field, std::size_t... F>
char* PutRow(char* p, const char* const* texts, const std::size_t* lengths,
             std::index_sequence<F...>) {
  ((p = Field::template Put<F>(p, texts[F], lengths[F])), ...);
  return p;
}

// True when every byte of the record is NUL or printable (0x20..0x7E); with Quotes, quotes tells
// whether a double quote is among them (the DIF needs to know, the CDF has none).
template <bool Quotes>
bool Printable(const AccountingRecord& row, bool& quotes) {
  const char* b = row.bytes;
#if defined(__SSE2__)
  // Sixteen bytes at a time: a byte less 0x20 (wrapping) is above 0x5E when it is outside
  // 0x20..0x7E; NUL is let through.
  const __m128i space = _mm_set1_epi8(0x20), top = _mm_set1_epi8(0x5E), zero = _mm_setzero_si128(),
                quote = _mm_set1_epi8('"');
  __m128i bad = zero, quo = zero;
  auto block = [&](std::size_t i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i outside = _mm_subs_epu8(_mm_sub_epi8(v, space), top);
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_cmpeq_epi8(v, zero), outside));
    if (Quotes) quo = _mm_or_si128(quo, _mm_cmpeq_epi8(v, quote));
  };
  // The bytes of a field past its text are NUL, so the Activity Text is looked at only as far
  // as its text reaches: the blocks up to its end, then the four fields after it (three
  // blocks, to the record's end).
  constexpr std::size_t kTextEnd = kAccountFieldOffset[kActivityText + 1];
  static_assert((kAccountRecordSize - kTextEnd) % 16 == 0, "the last fields are whole blocks");
  const std::size_t upTo = kAccountFieldOffset[kActivityText] + row.lengths[kActivityText];
  for (std::size_t i = 0; i < upTo; i += 16) block(i);
  for (std::size_t i = kTextEnd; i < kAccountRecordSize; i += 16) block(i);
  quotes = Quotes && _mm_movemask_epi8(quo) != 0;
  return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) == 0xFFFF;
#else
  unsigned char bad = 0, quo = 0;
  for (std::size_t i = 0; i < kAccountRecordSize; ++i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    bad |= static_cast<unsigned char>(c != 0 && (c < 0x20 || c > 0x7E));
    quo |= static_cast<unsigned char>(c == '"');
  }
  quotes = Quotes && quo != 0;
  return bad == 0;
#endif
}

}  // namespace

void Conversion::WriteRow(const AccountingRecord& row) {
  // A row with any byte that is neither NUL nor printable is not written (one branch-free pass
  // over the whole record, which the compiler vectorizes).
  bool quotes = false;
  if (mode_ == OutputMode::kCommaDelimited ? !Printable<false>(row, quotes)
                                           : !Printable<true>(row, quotes))
    return;
  std::size_t lengths[kAccountFieldCount];
  for (int f = 0; f < kAccountFieldCount; ++f) lengths[f] = row.lengths[f];
  if (lengths[kActivityCommand] == 7 && std::memcmp(row.Get(kActivityCommand), "COMMAND", 7) == 0) {
    afterIdle_ = false;
    return;
  }
  char timeOut[kAccountFieldWidth[kTimeOut]];
  std::memcpy(timeOut, row.Get(kTimeOut), sizeof timeOut);
  char elapsed[kAccountFieldWidth[kElapsedTime]];
  lengths[kElapsedTime] = ComputeElapsed(row, timeOut, lengths[kTimeOut], elapsed);
  Emit(row, timeOut, elapsed, lengths, quotes);
  ++rows_;
  if (buffer_.size() >= kOutputChunk) Flush();
}

void Conversion::Emit(const AccountingRecord& row, const char* timeOut, const char* elapsed,
                      const std::size_t* lengths, bool quotes) {
  const char* texts[kAccountFieldCount];
  for (int f = 0; f < kAccountFieldCount; ++f) texts[f] = row.Get(static_cast<AccountField>(f));
  texts[kTimeOut] = timeOut;
  texts[kElapsedTime] = elapsed;
  // A CDF row is at most 294 characters of text and 43 of quotes, commas and line end; a DIF
  // row at most twice its text (doubled quotes) and 151 of framing. The fixed-width copies
  // below may write up to 160 bytes past the row's end: all within kRowMax.
  char* p = buffer_.End();
  std::make_index_sequence<kAccountFieldCount> fields;
  if (mode_ == OutputMode::kCommaDelimited) {
    p = PutRow<CdfField>(p, texts, lengths, fields);
    p[-1] = '\r';
    *p++ = '\n';
  } else if (!quotes) {
    p = Copy(p, "-1,0\r\nBOT\r\n");
    p = PutRow<DifField>(p, texts, lengths, fields);
  } else {
    p = Copy(p, "-1,0\r\nBOT\r\n");
    for (int f = 0; f < kAccountFieldCount; ++f) {
      p = Copy(p, "1,0\r\n\"");
      const char* text = texts[f];
      std::size_t n = lengths[f];
      // A double quote inside a DIF string is written doubled.
      while (n > 0) {
        const char* q = static_cast<const char*>(std::memchr(text, '"', n));
        std::size_t run = q ? static_cast<std::size_t>(q - text) + 1 : n;
        std::memcpy(p, text, run);
        p += run;
        if (q) *p++ = '"';
        text += run;
        n -= run;
      }
      p = Copy(p, "\"\r\n");
    }
  }
  buffer_.Commit(p);
}

bool Conversion::Flush() {
  if (buffer_.size() > 0) {
    if (!writeFailed_ && !out_.Append(buffer_.data(), buffer_.size())) writeFailed_ = true;
    flushed_ += buffer_.size();
    buffer_.clear();
  }
  return !writeFailed_;
}

void Conversion::WriteDifHeader() {
  KernelTimeBytes now{};
  kernel_.GetTime(now);
  char date[11] = {}, time[9] = {};
  kernel_.FormatDate(now, date);
  kernel_.FormatTime(now, time);
  std::string title = Format("TABLE\r\n0,1\r\n\"Audit account at %s on %s\"\r\n", time, date);
  buffer_.Put(title.data(), title.size());
  buffer_.Put("VECTORS\r\n0,14\r\n\"\"\r\n");
  buffer_.Put("TUPLES\r\n0,");
  countPos_ = flushed_ + buffer_.size();
  buffer_.Put("    \r\n\"\"\r\n");
  buffer_.Put("DATA\r\n0,0\r\n\"\"\r\n");
}

void Conversion::WriteDifTrailer() {
  buffer_.Put("-1,0\r\nEOD\r\n");
  if (!Flush()) return;
  char count[24];
  int n = std::snprintf(count, sizeof count, "%-4lu", rows_);
  if (n <= 4) {
    if (!out_.WriteAt(countPos_, count, 4)) writeFailed_ = true;
    return;
  }
  // More rows than four characters hold: the file is widened at the count so that the count
  // is written whole (everything after the reserved field moves up).
  std::uint64_t shift = static_cast<std::uint64_t>(n) - 4;
  std::uint64_t from = countPos_ + 4;
  std::uint64_t end = out_.Size();
  std::vector<char> chunk(1 << 16);
  while (end > from) {
    std::uint64_t len = end - from < chunk.size() ? end - from : chunk.size();
    std::uint64_t pos = end - len;
    if (!out_.ReadAt(pos, chunk.data(), len) || !out_.WriteAt(pos + shift, chunk.data(), len)) {
      writeFailed_ = true;
      return;
    }
    end = pos;
  }
  if (!out_.WriteAt(countPos_, count, static_cast<std::size_t>(n))) writeFailed_ = true;
}

}  // namespace convert_internal
}  // namespace logview
