// Inside the audit log conversion (not for callers; convert.h is the interface): the constants,
// the text helpers, the row buffer and the state machine that turns audit records into
// accounting rows. The parts live in three files:
//   convert.cpp          the command line, the kernel checks and the walk over the log
//   convert_machine.cpp  the state machine (sessions, commands, open files, times)
//   convert_writers.cpp  the two output formats (CDF and DIF rows, the DIF header and trailer)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "accounting_record.h"
#include "audit_kernel.h"
#include "convert.h"
#include "drive_table.h"
#include "open_file_table.h"
#include "page_buffer.h"
#include "string_pool.h"
#include "text_tools.h"

namespace logview {
namespace convert_internal {

using ksvlayout::AuditRecord;
using ksvlayout::KernelTimeBytes;

constexpr std::size_t kStackMax = 32;
constexpr std::size_t kOutputChunk = 1
                                     << 20;  // rows are flushed to the file in pieces of this size
constexpr std::size_t kRowMax = 1024;        // more than the longest row of either format
constexpr char kStars[] = "**:**:**";

using ksvlayout::text::EqualNoCase;
using ksvlayout::text::Format;
using ksvlayout::text::UpperChar;

// The rows waiting to be written: one page-aligned buffer for the whole run, never shrunk or
// zero-filled. It starts small and doubles as rows come, up to a flush piece and a row, so a
// short log does not take a whole piece.
class RowBuffer {
 public:
  RowBuffer() : data_(kFirstSize) {}
  std::size_t size() const { return size_; }
  const char* data() const { return data_.chars(); }
  void clear() { size_ = 0; }
  // Where the next bytes go: at least kRowMax are free there while size() < kOutputChunk.
  // Commit moves the end to what was written.
  char* End() {
    Room(kRowMax);
    return data_.chars() + size_;
  }
  void Commit(char* end) { size_ = static_cast<std::size_t>(end - data_.chars()); }
  void Put(const char* s, std::size_t n) {
    Room(n);
    std::memcpy(data_.chars() + size_, s, n);
    size_ += n;
  }
  template <std::size_t N>
  void Put(const char (&s)[N]) {
    Put(s, N - 1);
  }

 private:
  static constexpr std::size_t kFirstSize = 16 * kRowMax;
  void Room(std::size_t n) {
    if (data_.size() - size_ >= n) return;
    std::size_t want = std::min(data_.size() * 2, kOutputChunk + kRowMax);
    if (want < size_ + n) want = size_ + n;
    ksvfile::PageBuffer bigger(want);
    std::memcpy(bigger.data(), data_.data(), size_);
    data_ = std::move(bigger);
  }
  ksvfile::PageBuffer data_;
  std::size_t size_ = 0;
};

struct StackEntry {
  AccountingRecord fields;  // only code, command, text, Date In and Time In are used
};

class Conversion {
 public:
  Conversion(AuditKernel& kernel, StringPool& pool, OutputMode mode, OutputFile& out)
      : kernel_(kernel), pool_(pool), mode_(mode), out_(out) {}

  void WriteDifHeader();
  void WriteDifTrailer();
  void Start(const AuditRecord& rec) { SetIn(rec); }
  void Process(const AuditRecord& rec, bool failed, bool alternate);
  // Flushes the buffered rows; false when the file could not take them.
  bool Flush();
  bool failed() const { return writeFailed_; }
  unsigned long rows() const { return rows_; }

 private:
  void Message(const std::string& text) {
    kernel_.Message(kModuleWord, KSV_MSG_TEXT, kStyleExclamation, text.c_str());
  }
  // The short date and the time text of t, from the kernel or from the cache of the last ones.
  void FormatTimes(const KernelTimeBytes& t, const char*& date, const char*& time) {
    if (!cacheValid_ || TimeKey(t) != cacheKey_) FormatNewTime(t);
    date = cacheDate_;
    time = cacheTimeText_;
  }
  void FormatNewTime(const KernelTimeBytes& t);
  static std::uint64_t TimeKey(const KernelTimeBytes& t) {
    return t[0] | (t[1] << 8) | (static_cast<std::uint64_t>(t[2]) << 16) |
           (static_cast<std::uint64_t>(t[3]) << 24) | (static_cast<std::uint64_t>(t[4]) << 32);
  }
  void SetIn(const AuditRecord& rec) { SetIn(rec_, rec.Time()); }
  void SetIn(AccountingRecord& row, const KernelTimeBytes& t);
  void SetOut(const AuditRecord& rec);
  void SetCode(unsigned code);
  void CloseSession(const AuditRecord& rec);
  void WriteRunningSegment();
  void Push(const AccountingRecord& row);
  void PopInto(AccountingRecord& row);
  void CloseFilesAtLevel(int level);
  void ClearOpenFiles();
  void AddOpenFile(const AuditRecord& rec, bool alternate);
  void CloseByHandle(const char* handle, std::size_t length, bool alternate);
  void WriteFileRow(const OpenFile& f);
  void RemoveOpenFile(int i);
  void BuildCommandRow(const AuditRecord& rec);
  void ProcessOther(const AuditRecord& rec, unsigned t);
  void WriteRow(const AccountingRecord& row);
  // Elapsed Time of a row into elapsedText (10 bytes), giving its length; may replace its Time
  // Out in timeOut (and timeOutLength).
  std::size_t ComputeElapsed(const AccountingRecord& row, char* timeOut, std::size_t& timeOutLength,
                             char* elapsedText);
  void Emit(const AccountingRecord& row, const char* timeOut, const char* elapsed,
            const std::size_t* lengths, bool quotes);
  KernelTimeBytes TimeFromLine(const AuditRecord& rec);

  AuditKernel& kernel_;
  StringPool& pool_;
  OutputMode mode_;
  OutputFile& out_;
  RowBuffer buffer_;
  std::uint64_t flushed_ = 0;
  std::uint64_t countPos_ = 0;
  bool writeFailed_ = false;
  unsigned long rows_ = 0;

  AccountingRecord rec_;
  StackEntry stack_[kStackMax];
  std::size_t depth_ = 0;
  OpenFileTable files_;
  DriveTable drives_;
  char sessionDate_[9] = {}, sessionTime_[10] = {};
  char idleDate_[9] = {}, idleTime_[10] = {};
  bool loggedOff_ = false;
  bool afterIdle_ = false;

  // Last formatted KernelTime, since consecutive records often share it.
  bool cacheValid_ = false;
  // "hh:mm:" of each minute of the day the kernel has formatted.
  char minuteText_[1440][6] = {};
  bool minuteKnown_[1440] = {};
  bool dateCacheValid_ = false;
  KernelTimeBytes cacheTime_{};
  std::uint64_t cacheKey_ = 0;
  // Both NUL-padded to their field widths, so that setting a field is one copy.
  char cacheDate_[9] = {}, cacheTimeText_[10] = {};
  std::size_t cacheDateLength_ = 0, cacheTimeLength_ = 0;
  // Last pair of dates given to DayNumber.
  char dayCacheIn_[9] = {}, dayCacheOut_[9] = {};
  long dayCacheDiff_ = 0;
  bool dayCacheValid_ = false;
};

}  // namespace convert_internal
}  // namespace logview
