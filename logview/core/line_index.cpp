#include "line_index.h"

#include <cstring>

#include "byte_io.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace logview {

namespace {

// The first byte c in [p, p + n), or null: sixteen bytes a step (the C library's memchr is a
// byte loop in some runtimes the programs run on).
const std::uint8_t* FindByte(const std::uint8_t* p, std::size_t n, std::uint8_t c) {
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(static_cast<char>(c));
  while (n >= 32) {  // two blocks a step: one test of both
    __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), want);
    __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), want);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) {
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                      static_cast<unsigned>(_mm_movemask_epi8(b)) << 16;
      return p + __builtin_ctz(mask);
    }
    p += 32;
    n -= 32;
  }
  while (n >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, want));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
    n -= 16;
  }
#endif
  for (; n > 0; ++p, --n) {
    if (*p == c) return p;
  }
  return nullptr;
}

}  // namespace

void IndexBuilder::Emit(std::uint64_t start, std::size_t length) {
  IndexEntry e;
  e.offset = static_cast<std::uint32_t>(start);
  e.length = static_cast<std::uint16_t>(length);
  ++rows_;
  sink_(e, user_);
}

bool IndexBuilder::Feed(const std::uint8_t* data, std::size_t size) {
  if (ended_) return false;
  const std::uint8_t* eof = FindByte(data, size, 26);
  if (eof) {
    size = static_cast<std::size_t>(eof - data);
    ended_ = true;
  }
  std::size_t i = 0;
  while (i < size) {
    if (skip_ != 0) {
      // After a row ended by CR LF: an empty line CR LF that follows gets no row.
      if (skip_ == 1) {
        if (data[i] == '\r') {
          skip_ = 2;
          ++i;
          continue;
        }
        skip_ = 0;
      } else {
        skip_ = 0;
        if (data[i] == '\n') {
          rowStart_ += 2;
          ++i;
          continue;
        }
        // The carriage return starts the next row.
        count_ = 1;
        lastWasCr_ = true;
      }
    }
    // Look for the line feed within what the row may still take.
    std::size_t room = kMaxRowBytes - count_;
    std::size_t avail = size - i;
    std::size_t look = avail < room ? avail : room;
    const std::uint8_t* lf = FindByte(data + i, look, '\n');
    if (lf) {
      std::size_t take = static_cast<std::size_t>(lf - (data + i)) + 1;
      bool cr = take >= 2 ? data[i + take - 2] == '\r' : lastWasCr_;
      std::size_t total = count_ + take;
      Emit(rowStart_, total - 1 - (cr ? 1 : 0));
      rowStart_ += total;
      count_ = 0;
      lastWasCr_ = false;
      skip_ = cr ? 1 : 0;
      i += take;
      continue;
    }
    count_ += look;
    lastWasCr_ = data[i + look - 1] == '\r';
    i += look;
    if (count_ == kMaxRowBytes) {
      Emit(rowStart_, count_);
      rowStart_ += count_;
      count_ = 0;
      lastWasCr_ = false;
    }
  }
  return !ended_;
}

void IndexBuilder::Finish() {
  if (skip_ == 2) {  // a lone carriage return at the end
    count_ = 1;
    lastWasCr_ = true;
    skip_ = 0;
  }
  if (count_ > 0) {
    Emit(rowStart_, count_ - (lastWasCr_ ? 1 : 0));
    rowStart_ += count_;
    count_ = 0;
  }
}

bool SeekFile(std::FILE* f, std::uint64_t pos) {
#ifdef _WIN32
  return _fseeki64(f, static_cast<long long>(pos), SEEK_SET) == 0;
#else
  return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
}

std::uint64_t FileSize(std::FILE* f) {
#ifdef _WIN32
  long long here = _ftelli64(f);
  _fseeki64(f, 0, SEEK_END);
  long long size = _ftelli64(f);
  _fseeki64(f, here, SEEK_SET);
#else
  off_t here = ftello(f);
  fseeko(f, 0, SEEK_END);
  off_t size = ftello(f);
  fseeko(f, here, SEEK_SET);
#endif
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace logview
