#include "audit_view.h"

#include <memory>

#include <cstring>
#include <vector>

#include "data_file.h"
#include "page_buffer.h"

namespace logview {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;     // file bytes read at once when indexing
constexpr std::size_t kEntryBlock = 8192;       // index entries read at once
constexpr std::size_t kWriteEntries = 1 << 17;  // index entries written at once (1 MiB)

// The index as it is built: entries encoded into one page-aligned block, written when full. The
// block holds no more entries than the index can get (a small file gets a small block).
struct IndexWriter {
  explicit IndexWriter(std::uint64_t mostEntries)
      : buffer((mostEntries < kWriteEntries ? std::size_t(mostEntries) + 1 : kWriteEntries) *
               kIndexEntrySize) {}
  std::FILE* out = nullptr;
  ksvfile::PageBuffer buffer;
  std::size_t used = 0;  // bytes of buffer taken
  bool failed = false;
  void Add(const IndexEntry& e) {
    EncodeIndexEntry(e, buffer.data() + used);
    used += kIndexEntrySize;
    if (used == buffer.size()) Flush();
  }
  void Flush() {
    if (used && std::fwrite(buffer.data(), 1, used, out) != used) failed = true;
    used = 0;
  }
};

void AddEntry(const IndexEntry& e, void* user) { static_cast<IndexWriter*>(user)->Add(e); }

void ReplaceFile(const std::string& from, const std::string& to) {
  std::remove(to.c_str());
  std::rename(from.c_str(), to.c_str());
}

}  // namespace

AuditView::~AuditView() {
  if (file_) std::fclose(file_);
  if (index_) std::fclose(index_);
}

void AuditView::Close() {
  if (file_) std::fclose(file_);
  if (index_) std::fclose(index_);
  file_ = nullptr;
  index_ = nullptr;
  rows_ = 0;
  qualified_ = false;
  cacheStart_ = kCacheEmpty;
  std::remove(paths_.index.c_str());
  std::remove(paths_.temporary.c_str());
  std::remove(paths_.saved.c_str());
}

LoadResult AuditView::Load(const std::string& name) {
  Close();
  name_ = name;
  ksvfile::FileKind kind = ksvfile::FileKind::kMissing;
  file_ = ksvfile::OpenDataFile(name.c_str(), &kind);
  if (!file_) {
    return kind == ksvfile::FileKind::kDevice || kind == ksvfile::FileKind::kDirectory
               ? LoadResult::kNotDiskFile
               : LoadResult::kOpenFailed;
  }
  const std::uint64_t fileSize = FileSize(file_);
  if (fileSize > kMaxViewFileSize) {
    std::fclose(file_);
    file_ = nullptr;
    return LoadResult::kTooLarge;
  }
  index_ = std::fopen(paths_.index.c_str(), "w+b");
  if (!index_) {
    std::fclose(file_);
    file_ = nullptr;
    return LoadResult::kOpenFailed;
  }
  IndexWriter writer(fileSize + 1);  // a row takes at least one byte, the last needs none
  writer.out = index_;
  IndexBuilder builder(AddEntry, &writer);
  // A small file gets a small buffer (one byte more than it holds, so the first read ends it);
  // the buffer is never zeroed, only read into.
  const std::size_t blockSize = fileSize < kReadBlock ? std::size_t(fileSize) + 1 : kReadBlock;
  ksvfile::PageBuffer block(blockSize);
  bool readError = false;
  for (;;) {
    std::size_t n = std::fread(block.data(), 1, blockSize, file_);
    if (n > 0 && !builder.Feed(block.data(), n)) break;
    if (n < blockSize) {
      readError = std::ferror(file_) != 0;
      break;
    }
  }
  builder.Finish();
  writer.Flush();
  if (std::fflush(index_) != 0) writer.failed = true;
  if (writer.failed || readError) {
    rows_ = 0;
    return readError ? LoadResult::kOpenFailed : LoadResult::kIndexWriteFailed;
  }
  rows_ = static_cast<std::uint32_t>(builder.rows());
  return LoadResult::kLoaded;
}

bool AuditView::Entry(std::uint32_t row, IndexEntry* out) {
  if (!index_ || row >= rows_) return false;
  if (cacheStart_ == kCacheEmpty || row < cacheStart_ || row >= cacheStart_ + cacheCount_) {
    std::uint32_t count = rows_ - row < kCacheSize ? rows_ - row : kCacheSize;
    if (!SeekFile(index_, std::uint64_t(row) * kIndexEntrySize)) return false;
    std::size_t got = std::fread(cache_, kIndexEntrySize, count, index_);
    ++indexReads_;
    if (got != count) {
      cacheStart_ = kCacheEmpty;
      return false;
    }
    cacheStart_ = row;
    cacheCount_ = count;
  }
  *out = DecodeIndexEntry(cache_ + std::size_t(row - cacheStart_) * kIndexEntrySize);
  return true;
}

bool AuditView::ReadViewLine(std::uint32_t row, std::string* text) {
  IndexEntry e;
  if (!Entry(row, &e)) return false;
  text->assign(e.length, '\0');
  if (!SeekFile(file_, e.offset)) return false;
  if (e.length == 0) return true;
  return std::fread(&(*text)[0], 1, e.length, file_) == e.length;
}

bool AuditView::ForEachRow(
    std::FILE* index, std::uint32_t count,
    const std::function<bool(const IndexEntry&, const char*, std::size_t)>& visit) {
  std::vector<std::uint8_t> entries((count < kEntryBlock ? count : kEntryBlock) * kIndexEntrySize);
  // No row is longer than the file, so a small file needs no more window than its size.
  const std::uint64_t fileSize = FileSize(file_);
  const std::size_t windowSize = fileSize < kReadBlock ? std::size_t(fileSize) + 1 : kReadBlock;
  ksvfile::PageBuffer windowBuffer(windowSize);
  char* const window = windowBuffer.chars();
  std::uint64_t windowStart = 0, windowEnd = 0;  // bytes of the file held in window
  if (!SeekFile(index, 0)) return false;
  std::uint32_t done = 0;
  while (done < count) {
    std::uint32_t n = count - done < kEntryBlock ? count - done : std::uint32_t(kEntryBlock);
    if (!SeekFile(index, std::uint64_t(done) * kIndexEntrySize)) return false;
    if (std::fread(entries.data(), kIndexEntrySize, n, index) != n) return false;
    for (std::uint32_t k = 0; k < n; ++k) {
      IndexEntry e = DecodeIndexEntry(entries.data() + std::size_t(k) * kIndexEntrySize);
      std::uint64_t end = std::uint64_t(e.offset) + e.length;
      if (e.offset < windowStart || end > windowEnd) {
        if (!SeekFile(file_, e.offset)) return false;
        std::size_t got = std::fread(window, 1, windowSize, file_);
        windowStart = e.offset;
        windowEnd = e.offset + got;
        if (end > windowEnd) return false;
      }
      if (!visit(e, window + (e.offset - windowStart), e.length)) return false;
    }
    done += n;
  }
  return true;
}

void AuditView::RestoreFullIndex() {
  if (!qualified_) return;
  if (index_) std::fclose(index_);
  ReplaceFile(paths_.saved, paths_.index);
  index_ = std::fopen(paths_.index.c_str(), "r+b");
  rows_ = index_ ? savedRows_ : 0;
  qualified_ = false;
  cacheStart_ = kCacheEmpty;
}

QualifyResult AuditView::Qualify(const std::function<bool(const char*, std::size_t)>& keep) {
  RestoreFullIndex();
  if (!index_) return QualifyResult::kReadFailed;
  std::FILE* tmp = std::fopen(paths_.temporary.c_str(), "wb");
  if (!tmp) return QualifyResult::kCreateFailed;
  IndexWriter writer(rows_);
  writer.out = tmp;
  std::uint32_t kept = 0;
  bool ok = ForEachRow(index_, rows_, [&](const IndexEntry& e, const char* text, std::size_t n) {
    if (keep(text, n)) {
      writer.Add(e);
      ++kept;
    }
    return true;
  });
  writer.Flush();
  if (std::fclose(tmp) != 0) writer.failed = true;
  if (!ok || writer.failed) {
    std::remove(paths_.temporary.c_str());
    cacheStart_ = kCacheEmpty;
    return ok ? QualifyResult::kWriteFailed : QualifyResult::kReadFailed;
  }
  savedRows_ = rows_;
  std::fclose(index_);
  ReplaceFile(paths_.index, paths_.saved);
  ReplaceFile(paths_.temporary, paths_.index);
  index_ = std::fopen(paths_.index.c_str(), "r+b");
  rows_ = index_ ? kept : 0;
  qualified_ = true;
  cacheStart_ = kCacheEmpty;
  return index_ ? QualifyResult::kApplied : QualifyResult::kReadFailed;
}

bool AuditView::ForEachRowOfFile(const std::function<bool(const char*, std::size_t)>& visit) {
  if (!file_) return false;
  auto each = [&](const IndexEntry&, const char* text, std::size_t n) { return visit(text, n); };
  if (!qualified_) return ForEachRow(index_, rows_, each);
  std::FILE* saved = std::fopen(paths_.saved.c_str(), "rb");
  if (!saved) return false;
  bool ok = ForEachRow(saved, savedRows_, each);
  std::fclose(saved);
  return ok;
}

}  // namespace logview
