// The viewed accounting file and its line index: loading, reading rows through the index (a cache
// of 64 entries serves painting), and the qualification's filtered index with the full index kept
// aside. Pure code over C files; the work files have fixed names given by the caller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "line_index.h"

namespace logview {

struct ViewPaths {
  std::string index;      // the active index ("\auditidx.$$$" on the temporary drive)
  std::string temporary;  // the filtered index being built ("\audittmp.$$$")
  std::string saved;      // the full index while a qualification is in force ("\auditsav.$$$")
};

enum class LoadResult {
  kLoaded,
  kOpenFailed,        // the viewed file or the index did not open: "Unable to open the file..."
  kNotDiskFile,       // a device, a directory
  kTooLarge,          // 4 GB or more: 32-bit offsets cannot reach every row
  kIndexWriteFailed,  // the view stays empty: "Unable to create index file..."
};

enum class QualifyResult { kApplied, kCreateFailed, kReadFailed, kWriteFailed };

class AuditView {
 public:
  explicit AuditView(ViewPaths paths) : paths_(std::move(paths)) {}
  ~AuditView();
  AuditView(const AuditView&) = delete;
  AuditView& operator=(const AuditView&) = delete;

  // Shows a comma-delimited file: deletes the old index, forgets a qualification, builds the
  // index of the new file.
  LoadResult Load(const std::string& name);
  // Closes the files and deletes the three work files (program end).
  void Close();

  bool loaded() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }
  std::uint32_t rows() const { return rows_; }
  std::uint32_t allRows() const { return qualified_ ? savedRows_ : rows_; }
  bool qualified() const { return qualified_; }

  // The index entry of a row (0-based); for painting the cache holds 64 entries from the row
  // asked for first. False past the last row or on a read error.
  bool Entry(std::uint32_t row, IndexEntry* out);
  // The text of a row (without its line end). False on a read error.
  bool ReadViewLine(std::uint32_t row, std::string* text);
  // Empties the cache (after the index changed).
  void ForgetCache() { cacheStart_ = kCacheEmpty; }
  // Counts of index and file reads (for the benchmark of painting).
  std::uint64_t indexReads() const { return indexReads_; }

  // Builds the filtered index of the rows that keep (given each row's text), starting from all
  // rows, then makes it active and keeps the full index aside.
  QualifyResult Qualify(const std::function<bool(const char* text, std::size_t length)>& keep);
  // Visits every row of the full index in order (for the DIF file); false on a read error.
  bool ForEachRowOfFile(const std::function<bool(const char* text, std::size_t length)>& visit);

 private:
  static constexpr std::uint32_t kCacheEmpty = 0xFFFFFFFFu;
  static constexpr std::uint32_t kCacheSize = 64;
  void RestoreFullIndex();
  bool ForEachRow(std::FILE* index, std::uint32_t count,
                  const std::function<bool(const IndexEntry&, const char*, std::size_t)>& visit);

  ViewPaths paths_;
  std::string name_;
  std::FILE* file_ = nullptr;
  std::FILE* index_ = nullptr;
  std::uint32_t rows_ = 0;
  std::uint32_t savedRows_ = 0;
  bool qualified_ = false;
  std::uint8_t cache_[kCacheSize * kIndexEntrySize] = {};
  std::uint32_t cacheStart_ = kCacheEmpty;
  std::uint32_t cacheCount_ = 0;
  std::uint64_t indexReads_ = 0;
};

}  // namespace logview
