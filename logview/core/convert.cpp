// The audit log conversion: kernel checks, the walk over the log and the state machine that
// turns records into accounting rows, and the two output formats.
#include "convert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "accounting_record.h"
#include "drive_table.h"
#include "string_pool.h"

namespace logview {

using ksvlayout::AuditRecord;
using ksvlayout::KernelTimeBytes;

namespace {

const char *const kTypeNames[45] = {
    "LOGON",    "LOGOFF",   "IDLE",     "",         "FLOGON",   "",         "",
    "FAILCMD",  "LOCKED",   "OPENFAIL", "FLOCKED",  "ACCVIOL",  "FILEVIOL", "CHDRIVE",
    "CHDIR",    "FILEOPEN", "SESSION",  "DELFILE",  "RENFILE",  "CREFILE",  "",
    "",         "",         "",         "",         "",         "",         "",
    "",         "",         "",         "",         "",         "",         "",
    "",         "",         "",         "",         "",         "RECONFIG", "FAILEDWT",
    "AUDITFCR", "POSTLOG",  "AUDFLUSH"};

constexpr unsigned kFirstRecordType = 42;
constexpr std::size_t kStackMax = 32;
constexpr std::size_t kOpenFilesMax = 256;
constexpr std::size_t kOutputChunk = 1 << 20;  // rows are flushed to the file in pieces of this size
constexpr std::size_t kRowMax = 1024;           // more than the longest row of either format
constexpr char kStars[] = "**:**:**";

std::string Format(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char small[256];
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        out = fmt;
    } else if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, ap2);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(ap2);
    return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The scan " /c %[^. ] " (either case of the c): the word after the switch, at most 8
// characters of it, upper-cased. False when the line does not match.
bool ScanCommandSwitch(const char *line, std::string &word) {
    const char *p = line;
    while (IsSpace(*p)) ++p;
    if (p[0] != '/' || (p[1] != 'c' && p[1] != 'C')) return false;
    p += 2;
    while (IsSpace(*p)) ++p;
    std::size_t n = 0;
    while (p[n] && p[n] != '.' && p[n] != ' ') ++n;
    if (n == 0) return false;
    word.clear();
    for (std::size_t i = 0; i < n && i < 8; ++i) word.push_back(Upper(p[i]));
    return true;
}

// Value of a hexadecimal text (as "%x"), 0 when there is none.
unsigned HexValue(const char *s) {
    while (IsSpace(*s)) ++s;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    unsigned v = 0;
    for (;; ++s) {
        char c = *s;
        if (c >= '0' && c <= '9') v = (v << 4) | static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') v = (v << 4) | static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v = (v << 4) | static_cast<unsigned>(c - 'A' + 10);
        else break;
    }
    return v;
}

bool Digits(const char *p, int count, int &value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

// "hh:mm:ss" into seconds.
bool ParseTime(const char *t, long &seconds) {
    int h, m, s;
    if (!Digits(t, 2, h) || t[2] != ':' || !Digits(t + 3, 2, m) || t[5] != ':' || !Digits(t + 6, 2, s) || t[8])
        return false;
    seconds = h * 3600L + m * 60L + s;
    return true;
}

// "mm/dd/yy".
bool ParseDate(const char *d, int &month, int &day, int &year) {
    return Digits(d, 2, month) && d[2] == '/' && Digits(d + 3, 2, day) && d[5] == '/' &&
           Digits(d + 6, 2, year) && d[8] == 0;
}

// The rows waiting to be written: one buffer for the whole run, never shrunk or zero-filled.
class RowBuffer {
public:
    RowBuffer() : data_(new char[kOutputChunk + kRowMax]) {}
    std::size_t size() const { return size_; }
    const char *data() const { return data_.get(); }
    void clear() { size_ = 0; }
    // Where the next bytes go: at least kRowMax are free there while size() < kOutputChunk.
    // Commit moves the end to what was written.
    char *End() { return data_.get() + size_; }
    void Commit(char *end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void Put(const char *s, std::size_t n) {
        std::memcpy(data_.get() + size_, s, n);
        size_ += n;
    }
    template <std::size_t N>
    void Put(const char (&s)[N]) { Put(s, N - 1); }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

template <std::size_t N>
char *Copy(char *p, const char (&s)[N]) {
    std::memcpy(p, s, N - 1);
    return p + N - 1;
}

// One field of a row as "text", (CDF) or as 1,0 "text" (DIF, text without double quotes). The
// copy is of the field's whole width, a size known here, and the end moves by the text's length.
struct CdfField {
    template <std::size_t F>
    static char *Put(char *p, const char *text, std::size_t n) {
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
    static char *Put(char *p, const char *text, std::size_t n) {
        p = Copy(p, "1,0\r\n\"");
        std::memcpy(p, text, kAccountFieldWidth[F] - 1);
        p += n;
        return Copy(p, "\"\r\n");
    }
};
template <class Field, std::size_t... F>
char *PutRow(char *p, const char *const *texts, const std::size_t *lengths, std::index_sequence<F...>) {
    ((p = Field::template Put<F>(p, texts[F], lengths[F])), ...);
    return p;
}

// Code, command, text, Date In and Time In: what a command stack entry keeps of a row.
void CopyActivity(AccountingRecord &to, const AccountingRecord &from) {
    to.CopyFields(from, kActivityCode, kDateIn);
    to.CopyFields(from, kTimeIn, kTimeIn);
}

// True when every byte of the record is NUL or printable (0x20..0x7E); quotes tells whether a
// double quote is among them.
bool Printable(const AccountingRecord &row, bool &quotes) {
    const char *b = row.bytes;
#if defined(__SSE2__)
    // Sixteen bytes at a time, read as signed: a byte is bad when it is below 0x20 (which takes
    // in 0x80..0xFF) but not NUL, or when it is 0x7F. The last block overlaps the one before.
    const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F), zero = _mm_setzero_si128(),
                  quote = _mm_set1_epi8('"');
    __m128i bad = zero, quo = zero;
    auto block = [&](std::size_t i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        __m128i low = _mm_andnot_si128(_mm_cmpeq_epi8(v, zero), _mm_cmplt_epi8(v, space));
        bad = _mm_or_si128(bad, _mm_or_si128(low, _mm_cmpeq_epi8(v, del)));
        quo = _mm_or_si128(quo, _mm_cmpeq_epi8(v, quote));
    };
    constexpr std::size_t kBlocks = kAccountRecordSize / 16;
    for (std::size_t k = 0; k < kBlocks; ++k) block(16 * k);
    block(kAccountRecordSize - 16);
    quotes = _mm_movemask_epi8(quo) != 0;
    return _mm_movemask_epi8(bad) == 0;
#else
    unsigned char bad = 0, quo = 0;
    for (std::size_t i = 0; i < kAccountRecordSize; ++i) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        bad |= static_cast<unsigned char>(c != 0 && (c < 0x20 || c > 0x7E));
        quo |= static_cast<unsigned char>(c == '"');
    }
    quotes = quo != 0;
    return bad == 0;
#endif
}

struct StackEntry {
    AccountingRecord fields;  // only code, command, text, Date In and Time In are used
};

struct OpenFile {
    int level;          // stack depth minus 1 when opened; -1 with no command pending
    bool alternate;
    int path;           // pooled
    int handle;         // pooled
    KernelTimeBytes openTime;
    std::uint8_t mode;  // line 3, hexadecimal
    unsigned count;
};

class Conversion {
public:
    Conversion(AuditKernel &kernel, StringPool &pool, OutputMode mode, OutputFile &out)
        : kernel_(kernel), pool_(pool), mode_(mode), out_(out) {}

    void WriteDifHeader();
    void WriteDifTrailer();
    void Start(const AuditRecord &rec) { SetIn(rec); }
    void Process(const AuditRecord &rec, bool failed, bool alternate);
    // Flushes the buffered rows; false when the file could not take them.
    bool Flush();
    bool failed() const { return writeFailed_; }
    unsigned long rows() const { return rows_; }

private:
    void Message(const std::string &text) { kernel_.Message(kModuleWord, kMsgText, kStyleExclamation, text.c_str()); }
    // The short date and the time text of t, from the kernel or from the cache of the last ones.
    void FormatTimes(const KernelTimeBytes &t, const char *&date, const char *&time) {
        if (!cacheValid_ || TimeKey(t) != cacheKey_) FormatNewTime(t);
        date = cacheDate_;
        time = cacheTimeText_;
    }
    void FormatNewTime(const KernelTimeBytes &t);
    static std::uint64_t TimeKey(const KernelTimeBytes &t) {
        return t[0] | (t[1] << 8) | (static_cast<std::uint64_t>(t[2]) << 16) | (static_cast<std::uint64_t>(t[3]) << 24) |
               (static_cast<std::uint64_t>(t[4]) << 32);
    }
    void SetIn(const AuditRecord &rec) { SetIn(rec_, rec.Time()); }
    void SetIn(AccountingRecord &row, const KernelTimeBytes &t);
    void SetOut(const AuditRecord &rec);
    void SetCode(unsigned code);
    void CloseSession(const AuditRecord &rec);
    void WriteRunningSegment();
    void Push(const AccountingRecord &row);
    void PopInto(AccountingRecord &row);
    void CloseFilesAtLevel(int level);
    void ClearOpenFiles();
    void AddOpenFile(const AuditRecord &rec, bool alternate);
    void CloseByHandle(const char *handle, bool alternate);
    void WriteFileRow(const OpenFile &f);
    void RemoveOpenFile(std::size_t i);
    void BuildCommandRow(const AuditRecord &rec);
    void ProcessOther(const AuditRecord &rec, unsigned t);
    void WriteRow(const AccountingRecord &row);
    // Elapsed Time of a row into elapsedText (10 bytes); may replace its Time Out in timeOut.
    void ComputeElapsed(const AccountingRecord &row, char *timeOut, char *elapsedText);
    void Emit(const AccountingRecord &row, const char *timeOut, const char *elapsed, const std::size_t *lengths,
              bool quotes);
    KernelTimeBytes TimeFromLine(const AuditRecord &rec);

    AuditKernel &kernel_;
    StringPool &pool_;
    OutputMode mode_;
    OutputFile &out_;
    RowBuffer buffer_;
    std::uint64_t flushed_ = 0;
    std::uint64_t countPos_ = 0;
    bool writeFailed_ = false;
    unsigned long rows_ = 0;

    AccountingRecord rec_;
    StackEntry stack_[kStackMax];
    std::size_t depth_ = 0;
    std::vector<OpenFile> files_;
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

void Conversion::FormatNewTime(const KernelTimeBytes &t) {
    unsigned minutes = static_cast<unsigned>(t[0] | (t[1] << 8));
    if (minutes < 1440 && t[4] < 60 && minuteKnown_[minutes]) {
        // A minute the kernel formatted before: its "hh:mm:" and these seconds.
        std::memcpy(cacheTimeText_, minuteText_[minutes], 6);
        cacheTimeText_[6] = static_cast<char>('0' + t[4] / 10);
        cacheTimeText_[7] = static_cast<char>('0' + t[4] % 10);
        cacheTimeText_[8] = 0;
        cacheTimeLength_ = 8;
    } else {
        char tm[9] = {};
        kernel_.FormatTime(t, tm);
        std::memcpy(cacheTimeText_, tm, 8);
        cacheTimeText_[8] = 0;
        cacheTimeLength_ = std::strlen(cacheTimeText_);
        // The minute's "hh:mm:" serves its other seconds when the kernel wrote this text as
        // "hh:mm:ss" with these seconds.
        if (minutes < 1440 && t[4] < 60 && cacheTimeLength_ == 8 && cacheTimeText_[2] == ':' &&
            cacheTimeText_[5] == ':' && cacheTimeText_[6] == '0' + t[4] / 10 && cacheTimeText_[7] == '0' + t[4] % 10) {
            std::memcpy(minuteText_[minutes], cacheTimeText_, 6);
            minuteKnown_[minutes] = true;
        }
    }
    cacheValid_ = true;
    // The date text depends on the day number only (bytes 2 and 3).
    if (!dateCacheValid_ || t[2] != cacheTime_[2] || t[3] != cacheTime_[3]) {
        char full[11] = {};
        kernel_.FormatDate(t, full);
        std::size_t n = strnlen(full, 10);
        // The short form: the first six characters of the kernel's text and its last two.
        if (n >= 8) {
            std::memcpy(cacheDate_, full, 6);
            cacheDate_[6] = full[n - 2];
            cacheDate_[7] = full[n - 1];
            cacheDate_[8] = 0;
            cacheDateLength_ = 8;
        } else {
            std::memset(cacheDate_, 0, sizeof cacheDate_);
            std::memcpy(cacheDate_, full, n);
            cacheDateLength_ = n;
        }
        dateCacheValid_ = true;
    }
    cacheTime_ = t;
    cacheKey_ = TimeKey(t);
}

void Conversion::SetIn(AccountingRecord &row, const KernelTimeBytes &t) {
    const char *d, *tm;
    FormatTimes(t, d, tm);
    row.SetPadded(kDateIn, cacheDate_, cacheDateLength_);
    row.SetPadded(kTimeIn, cacheTimeText_, cacheTimeLength_);
}

void Conversion::SetOut(const AuditRecord &rec) {
    const char *d, *tm;
    FormatTimes(rec.Time(), d, tm);
    rec_.SetPadded(kDateOut, cacheDate_, cacheDateLength_);
    rec_.SetPadded(kTimeOut, cacheTimeText_, cacheTimeLength_);
}

void Conversion::SetCode(unsigned code) {
    char text[3];
    std::size_t n = 0;
    if (code >= 10) text[n++] = static_cast<char>('0' + code / 10 % 10);
    text[n++] = static_cast<char>('0' + code % 10);
    rec_.Set(kActivityCode, text, n);
}

KernelTimeBytes Conversion::TimeFromLine(const AuditRecord &rec) {
    KernelTimeBytes t;
    // A record whose first line carries no time is taken at its own time.
    if (!ksvlayout::ParseKernelTimeHexText(rec.Line(1), t)) t = rec.Time();
    return t;
}

void Conversion::Push(const AccountingRecord &row) {
    if (depth_ >= kStackMax) {
        kernel_.Message(kModuleWord, kMsgStackFull, kStyleExclamation, nullptr);
        return;
    }
    CopyActivity(stack_[depth_++].fields, row);
}

void Conversion::PopInto(AccountingRecord &row) {
    CopyActivity(row, stack_[--depth_].fields);
}

void Conversion::WriteRunningSegment() {
    if (depth_ == 0) return;
    AccountingRecord row = rec_;
    CopyActivity(row, stack_[depth_ - 1].fields);
    WriteRow(row);
}

void Conversion::WriteFileRow(const OpenFile &f) {
    AccountingRecord row = rec_;
    row.Set(kActivityCode, "15");
    row.Set(kActivityCommand, "FILEOPEN");
    const std::string &path = pool_.Text(f.path);
    row.Set(kActivityText, path.c_str(), path.size());
    SetIn(row, f.openTime);
    WriteRow(row);
}

void Conversion::RemoveOpenFile(std::size_t i) {
    pool_.Release(files_[i].path);
    pool_.Release(files_[i].handle);
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(i));
}

void Conversion::CloseFilesAtLevel(int level) {
    for (std::size_t i = 0; i < files_.size();) {
        if (files_[i].level == level) {
            WriteFileRow(files_[i]);
            RemoveOpenFile(i);
        } else {
            ++i;
        }
    }
}

void Conversion::ClearOpenFiles() {
    for (OpenFile &f : files_) {
        pool_.Release(f.path);
        pool_.Release(f.handle);
    }
    files_.clear();
}

void Conversion::AddOpenFile(const AuditRecord &rec, bool alternate) {
    char path[DriveTable::kPathMax];
    std::size_t pathLength = drives_.FullPath(rec.Line(1), path);
    const char *handle = rec.Line(2);
    std::size_t handleLength = rec.LineLength(2);
    int level = static_cast<int>(depth_) - 1;
    for (OpenFile &f : files_) {
        if (f.level == level && std::strncmp(pool_.Text(f.path).c_str(), path, 59) == 0 &&
            std::strncmp(pool_.Text(f.handle).c_str(), handle, 16) == 0) {
            ++f.count;
            return;
        }
    }
    if (files_.size() >= kOpenFilesMax) return;
    OpenFile f;
    f.level = level;
    f.alternate = alternate;
    f.path = pool_.Intern(path, pathLength);
    f.handle = pool_.Intern(handle, handleLength);
    f.openTime = rec.Time();
    f.mode = static_cast<std::uint8_t>(HexValue(rec.Line(3)));
    f.count = 1;
    files_.push_back(f);
}

void Conversion::CloseByHandle(const char *handle, bool alternate) {
    int level = static_cast<int>(depth_) - 1;
    for (std::size_t i = 0; i < files_.size();) {
        OpenFile &f = files_[i];
        if (f.level == level && f.alternate == alternate &&
            std::strncmp(pool_.Text(f.handle).c_str(), handle, 16) == 0) {
            if (--f.count == 0) {
                WriteFileRow(f);
                RemoveOpenFile(i);
                i = 0;  // the scan starts again from the first entry
                continue;
            }
        }
        ++i;
    }
}

void Conversion::CloseSession(const AuditRecord &rec) {
    while (depth_ > 0) {
        PopInto(rec_);
        CloseFilesAtLevel(static_cast<int>(depth_));
        WriteRow(rec_);
    }
    ClearOpenFiles();
    char dateIn[9], timeIn[10];
    std::memcpy(dateIn, rec_.Get(kDateIn), sizeof dateIn);
    std::memcpy(timeIn, rec_.Get(kTimeIn), sizeof timeIn);
    rec_.Set(kDateIn, sessionDate_);
    rec_.Set(kTimeIn, sessionTime_);
    SetOut(rec);
    rec_.Clear(kProjectId);
    rec_.Clear(kActivityText);
    rec_.Set(kActivityCode, "16");
    rec_.Set(kActivityCommand, "SESSION");
    WriteRow(rec_);
    sessionDate_[0] = 0;
    sessionTime_[0] = 0;
    rec_.Set(kDateIn, dateIn);
    rec_.Set(kTimeIn, timeIn);
    drives_.Reset(false);
}

void Conversion::BuildCommandRow(const AuditRecord &rec) {
    // Text: the lines, each followed by a blank, as long as they fit in 160 characters.
    char text[161];
    std::size_t n = 0;
    for (unsigned i = 1; i <= rec.lineCount; ++i) {
        const char *line = rec.Line(i);
        std::size_t len = rec.LineLength(i);
        if (n + len + 1 > 160) break;
        std::memcpy(text + n, line, len);
        n += len;
        text[n++] = ' ';
    }
    rec_.Set(kActivityText, text, n);

    // Command: the name before the last '.' of line 1, after its last ':', '\' or '/', at most
    // nine characters back; its first eight characters, upper-cased.
    char line1[ksvlayout::kAuditLineSize];
    std::strcpy(line1, rec.Line(1));
    char *dot = std::strrchr(line1, '.');
    char command[9] = {};
    if (dot) {
        char *start = dot;
        while (start > line1 && !std::strchr(":\\/", start[-1]) && dot - start <= 8) --start;
        for (char *p = start; p < dot; ++p) *p = Upper(*p);
        std::size_t len = static_cast<std::size_t>(dot - start);
        std::memcpy(command, start, len < 8 ? len : 8);
    }
    if (std::strcmp(command, "COMMAND") == 0) {
        command[0] = 0;
        std::string word;
        for (unsigned i = 2; i <= rec.lineCount; ++i) {
            if (ScanCommandSwitch(rec.Line(i), word)) {
                std::memcpy(command, word.c_str(), word.size() + 1);
                break;
            }
        }
    }
    rec_.Set(kActivityCommand, command);
}

void Conversion::Process(const AuditRecord &rec, bool failed, bool alternate) {
    const unsigned t = rec.type;

    if (t < 5 && sessionDate_[0]) CloseSession(rec);

    if (t == 2) {
        if (!loggedOff_) {
            const char *d, *tm;
            FormatTimes(TimeFromLine(rec), d, tm);
            rec_.Set(kDateOut, d);
            rec_.Set(kTimeOut, tm);
            rec_.Set(kDateIn, d);
            rec_.Set(kTimeIn, tm);
            rec_.Set(kActivityCode, "1");
            rec_.Set(kActivityCommand, "LOGOFF");
            rec_.Set(kActivityText, "LOGOFF");
            WriteRow(rec_);
        }
        loggedOff_ = true;
        SetIn(rec);
    }

    SetOut(rec);

    if ((t == 0 || t == 2) && idleDate_[0]) {
        afterIdle_ = true;
        AccountingRecord saved = rec_;
        rec_.Set(kDateIn, idleDate_);
        rec_.Set(kTimeIn, idleTime_);
        for (AccountField f : {kPrimaryName, kSecondaryName, kUserClearance, kProjectId, kActivityText})
            rec_.Clear(f);
        rec_.Set(kActivityCode, "2");
        rec_.Set(kActivityCommand, "IDLE");
        WriteRow(rec_);
        for (AccountField f : {kDateIn, kTimeIn, kProjectId}) rec_.Set(f, saved.Get(f), saved.Length(f));
        idleDate_[0] = 0;
        idleTime_[0] = 0;
    }

    if (t == 2) {
        std::memcpy(idleDate_, rec_.Get(kDateIn), sizeof idleDate_);
        std::memcpy(idleTime_, rec_.Get(kTimeIn), sizeof idleTime_);
        return;
    }

    loggedOff_ = false;
    if (t == 5) {
        rec_.Set(kProjectId, rec.Line(1), rec.LineLength(1));
        SetIn(rec);
        return;
    }
    SetCode(t);
    rec_.Set(kActivityCommand, AuditTypeName(t));

    switch (t) {
    case 6:
        WriteRunningSegment();
        rec_.Clear(kActivityCommand);
        BuildCommandRow(rec);
        {
            std::size_t n = rec_.Length(kActivityText);
            while (n > 0 && rec_.Get(kActivityText)[n - 1] == ' ') --n;
            rec_.Set(kActivityText, rec_.Get(kActivityText), n);
        }
        SetIn(rec);
        if (depth_ > 0 && std::strcmp(stack_[depth_ - 1].fields.Get(kActivityCode), "6") == 0)
            WriteRow(rec_);
        else
            Push(rec_);
        break;
    case 7:
        if (depth_ == 0) return;  // dropped, In stays
        PopInto(rec_);
        CloseFilesAtLevel(static_cast<int>(depth_));
        if (failed) {
            rec_.Set(kActivityCode, "7");
            rec_.Set(kActivityCommand, "FAILCMD");
        } else {
            rec_.Set(kActivityCode, "6");
        }
        WriteRow(rec_);
        break;
    case 8:
        WriteRunningSegment();
        rec_.Set(kActivityText, "LOCKED");
        Push(rec_);
        break;
    case 9:
        while (depth_ > 0) {
            AccountingRecord popped = rec_;
            PopInto(popped);
            if (std::strcmp(popped.Get(kActivityCode), "8") == 0) {
                rec_ = popped;
                WriteRow(rec_);
                break;
            }
        }
        break;
    // Rows of types 13, 14 and failed opens are written from a copy: the working record keeps
    // its fields.
    case 13: {
        AccountingRecord row = rec_;
        std::string dir = drives_.MakeCurrent(Upper(rec.Line(1)[0]));
        row.Set(kActivityText, dir.c_str(), dir.size());
        SetIn(row, rec.Time());
        WriteRow(row);
        break;
    }
    case 14:
        if (!failed) {
            AccountingRecord row = rec_;
            std::string dir = drives_.ChangeDirectory(rec.Line(1));
            row.Set(kActivityText, dir.c_str(), dir.size());
            SetIn(row, rec.Time());
            WriteRow(row);
        }
        break;
    case 15:
    case 19:
        if (failed) {
            AccountingRecord row = rec_;
            row.Set(kActivityCode, "9");
            row.Set(kActivityCommand, "OPENFAIL");
            char path[DriveTable::kPathMax];
            std::size_t pathLength = drives_.FullPath(rec.Line(1), path);
            row.Set(kActivityText, path, pathLength);
            SetIn(row, rec.Time());
            WriteRow(row);
        } else {
            const char *name = rec.Line(1);
            if (afterIdle_ && (std::strcmp(name, "AUX") == 0 || std::strcmp(name, "PRN") == 0 ||
                               std::strcmp(name, "\\COMMAND.COM") == 0))
                return;  // dropped, In stays
            AddOpenFile(rec, alternate);
        }
        break;
    case 16:
        CloseByHandle(rec.Line(1), alternate);  // file rows are written from copies
        break;
    default:
        if (t > 44) {
            Message(Format("Record with type %d ignored.", static_cast<int>(t)));
            return;  // dropped, In stays
        }
        ProcessOther(rec, t);
        break;
    }
    SetIn(rec);
}

void Conversion::ProcessOther(const AuditRecord &rec, unsigned t) {
    if (t <= 10) {
        if (depth_ > 0) {
            PopInto(rec_);
            WriteRow(rec_);
        }
        depth_ = 0;
        ClearOpenFiles();
    }
    SetIn(rec);
    SetCode(t);
    if (t >= 20 && t <= 39) {
        const char *l1 = rec.Line(1);
        rec_.Set(kActivityCommand, l1, strnlen(l1, 8));
        rec_.Set(kActivityText, rec.Line(2), rec.LineLength(2));
    } else {
        rec_.Set(kActivityCommand, AuditTypeName(t));
        rec_.Set(kActivityText, AuditTypeName(t));
    }
    switch (t) {
    case 0:
        drives_.Reset(true);
        rec_.Set(kPrimaryName, rec.Line(1), rec.LineLength(1));
        rec_.Set(kSecondaryName, rec.Line(2), rec.LineLength(2));
        rec_.Set(kConfigurationId, rec.Line(4), rec.LineLength(4));
        rec_.Set(kMachineId, rec.Line(5), rec.LineLength(5));
        std::memcpy(sessionDate_, rec_.Get(kDateIn), sizeof sessionDate_);
        std::memcpy(sessionTime_, rec_.Get(kTimeIn), sizeof sessionTime_);
        break;
    case 4:
        rec_.Clear(kPrimaryName);
        rec_.Clear(kSecondaryName);
        rec_.Clear(kUserClearance);
        // fall through
    case 1:
        loggedOff_ = true;
        drives_.Reset(false);
        // fall through
    case 10:
        for (unsigned i = 1; i <= rec.lineCount; ++i) {
            rec_.Append(kActivityText, rec.Line(i));
            rec_.Append(kActivityText, ":");
        }
        break;
    case 11: {
        std::string text = std::string(rec.Line(1)) + "|VIOLATION";
        rec_.Set(kActivityText, text.c_str(), text.size());
        break;
    }
    case 12: {
        std::string text = drives_.FullPath(rec.Line(2)) + "|" + rec.Line(1) + "|VIOLATION";
        rec_.Set(kActivityText, text.c_str(), text.size());
        break;
    }
    case 40: {
        const char *d, *tm;
        FormatTimes(TimeFromLine(rec), d, tm);
        std::string text = Format("Reconfigured by HUB|%s|%s|", d, tm);
        for (unsigned i = 2; i <= rec.lineCount; ++i) {
            text += rec.Line(i);
            text += '|';
        }
        rec_.Set(kActivityText, text.c_str(), text.size());
        break;
    }
    default:
        break;
    }
    WriteRow(rec_);
    if (t == 1 || t == 4) rec_.Clear(kProjectId);
}

void Conversion::ComputeElapsed(const AccountingRecord &row, char *timeOut, char *elapsedText) {
    long days = 0;
    const char *dateIn = row.Get(kDateIn);
    const char *dateOut = row.Get(kDateOut);
    if (std::strcmp(dateIn, dateOut) != 0) {
        if (dayCacheValid_ && std::strcmp(dayCacheIn_, dateIn) == 0 && std::strcmp(dayCacheOut_, dateOut) == 0) {
            days = dayCacheDiff_;
        } else {
            int m1, d1, y1, m2, d2, y2;
            if (!ParseDate(dateIn, m1, d1, y1) || !ParseDate(dateOut, m2, d2, y2)) {
                days = -1;  // no day numbers for these texts
            } else {
                std::uint16_t n1 = kernel_.DayNumber(static_cast<std::uint16_t>(y1), static_cast<std::uint16_t>(m1),
                                                     static_cast<std::uint16_t>(d1));
                std::uint16_t n2 = kernel_.DayNumber(static_cast<std::uint16_t>(y2), static_cast<std::uint16_t>(m2),
                                                     static_cast<std::uint16_t>(d2));
                days = n1 == 0xFFFF || n2 == 0xFFFF ? -1 : static_cast<long>(n2) - static_cast<long>(n1);
            }
            std::memcpy(dayCacheIn_, dateIn, sizeof dayCacheIn_);
            std::memcpy(dayCacheOut_, dateOut, sizeof dayCacheOut_);
            dayCacheDiff_ = days;
            dayCacheValid_ = true;
        }
        if (days < 0 || days > 4) {
            std::memcpy(elapsedText, kStars, sizeof kStars);
            return;
        }
    }
    long in, out;
    long elapsed = -1;
    if (ParseTime(row.Get(kTimeIn), in) && ParseTime(row.Get(kTimeOut), out)) elapsed = out - in + 86400L * days;
    if (elapsed < 0 || elapsed > 360000L) {
        std::memcpy(timeOut, row.Get(kTimeIn), kAccountFieldWidth[kTimeIn]);
        std::memcpy(elapsedText, kStars, sizeof kStars);
        return;
    }
    char *text = elapsedText;
    long h = elapsed / 3600, m = elapsed / 60 % 60, s = elapsed % 60;
    std::size_t n = 0;
    if (h >= 100) text[n++] = static_cast<char>('0' + h / 100);
    text[n++] = static_cast<char>('0' + h / 10 % 10);
    text[n++] = static_cast<char>('0' + h % 10);
    text[n++] = ':';
    text[n++] = static_cast<char>('0' + m / 10);
    text[n++] = static_cast<char>('0' + m % 10);
    text[n++] = ':';
    text[n++] = static_cast<char>('0' + s / 10);
    text[n++] = static_cast<char>('0' + s % 10);
    text[n] = 0;
}

void Conversion::WriteRow(const AccountingRecord &row) {
    // A row with any byte that is neither NUL nor printable is not written (one branch-free pass
    // over the whole record, which the compiler vectorizes).
    bool quotes = false;
    if (!Printable(row, quotes)) return;
    std::size_t lengths[kAccountFieldCount];
    for (int f = 0; f < kAccountFieldCount; ++f) lengths[f] = row.lengths[f];
    if (lengths[kActivityCommand] == 7 && std::memcmp(row.Get(kActivityCommand), "COMMAND", 7) == 0) {
        afterIdle_ = false;
        return;
    }
    char timeOut[10];
    std::memcpy(timeOut, row.Get(kTimeOut), sizeof timeOut);
    char elapsed[10];
    ComputeElapsed(row, timeOut, elapsed);
    lengths[kTimeOut] = strnlen(timeOut, sizeof timeOut - 1);
    lengths[kElapsedTime] = strnlen(elapsed, sizeof elapsed - 1);
    Emit(row, timeOut, elapsed, lengths, quotes);
    ++rows_;
    if (buffer_.size() >= kOutputChunk) Flush();
}

void Conversion::Emit(const AccountingRecord &row, const char *timeOut, const char *elapsed,
                      const std::size_t *lengths, bool quotes) {
    const char *texts[kAccountFieldCount];
    for (int f = 0; f < kAccountFieldCount; ++f) texts[f] = row.Get(static_cast<AccountField>(f));
    texts[kTimeOut] = timeOut;
    texts[kElapsedTime] = elapsed;
    // A CDF row is at most 294 characters of text and 43 of quotes, commas and line end; a DIF
    // row at most twice its text (doubled quotes) and 151 of framing. The fixed-width copies
    // below may write up to 160 bytes past the row's end: all within kRowMax.
    char *p = buffer_.End();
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
            const char *text = texts[f];
            std::size_t n = lengths[f];
            // A double quote inside a DIF string is written doubled.
            while (n > 0) {
                const char *q = static_cast<const char *>(std::memchr(text, '"', n));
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

// The Logon Parameters option word bit 0x8000 (bit 7 of byte 25), cleared for the run and set
// again on every way out.
class OptionBitGuard {
public:
    explicit OptionBitGuard(AuditKernel &kernel) : kernel_(kernel) {}
    void Clear() {
        std::uint8_t params[28] = {};
        if ((kernel_.Query(kQueryGetConfig, 0, params, sizeof params) & 0xFF) != 0) return;
        if (!(params[25] & 0x80)) return;
        params[25] &= 0x7F;
        if ((kernel_.Query(kQuerySetConfig, 0, params, sizeof params) & 0xFF) == 0) cleared_ = true;
    }
    ~OptionBitGuard() {
        if (!cleared_) return;
        std::uint8_t params[28] = {};
        if ((kernel_.Query(kQueryGetConfig, 0, params, sizeof params) & 0xFF) != 0) return;
        params[25] |= 0x80;
        kernel_.Query(kQuerySetConfig, 0, params, sizeof params);
    }

private:
    AuditKernel &kernel_;
    bool cleared_ = false;
};

std::string TextField(const std::uint8_t *p, std::size_t size) {
    std::size_t n = 0;
    while (n < size && p[n]) ++n;
    return std::string(reinterpret_cast<const char *>(p), n);
}

// The kernel checks before a log is read, and the log's names. False after a message.
bool CheckKernel(AuditKernel &kernel, std::string &primary, std::string &cascade) {
    auto fail = [&](const std::string &text) {
        kernel.Message(kModuleWord, kMsgText, kStyleExclamation, text.c_str());
        return false;
    };
    const std::uint8_t mark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    kernel.SetMark(mark);

    std::uint8_t session[25] = {};
    unsigned status = kernel.Query(kQueryGetSession, 0, session, sizeof session) & 0xFF;
    if (status) return fail(Format("AuditAct GetSession aborted, %ld.", static_cast<long>(status)));
    kernel.EndService(kEndServiceSecurity);

    std::uint8_t ksvData[32] = {};
    status = kernel.Query(kQueryGetKsvData, 0, ksvData, sizeof ksvData) & 0xFF;
    if (status) return fail(Format("AuditAct GetKSVdata aborted, %ld.", static_cast<long>(status)));
    kernel.EndService(kEndServiceSecurity);

    // The whole record is read; only its first word, the product type, is used.
    std::uint8_t plexa[73] = {};
    status = kernel.Query(kQueryGetPlexaInfo, 0, plexa, sizeof plexa) & 0xFF;
    if (status) return fail(Format("AuditAct GetPlexaInfo aborted, %ld.", static_cast<long>(status)));
    kernel.EndService(kEndServiceSecurity);
    unsigned product = static_cast<unsigned>(plexa[0] | (plexa[1] << 8));
    if (product < 1 || product > 4) return fail("AuditAct aborted, Invalid Security product.");

    long level = (session[19] >> 4) & 3;
    if (level == 0) return fail(Format("AuditAct aborted, Invalid user %ld.", level));

    kernel.EndService(kEndServiceSecurity);
    std::uint8_t control[44] = {};
    if ((kernel.Query(kQueryGetAuditInfo, 0, control, sizeof control) & 0xFF) == 0)
        primary = TextField(control + 2, 42);
    std::uint8_t cascadeRecord[66] = {};
    if ((kernel.Query(kQueryGetAuditCascade, 0, cascadeRecord, sizeof cascadeRecord) & 0xFF) == 0)
        cascade = TextField(cascadeRecord, 66);
    if (primary.empty()) primary = cascade;
    return true;
}

}  // namespace

const char *AuditTypeName(unsigned type) { return type < 45 ? kTypeNames[type] : ""; }

OutputChoice ChooseOutput(int argc, const char *const *argv) {
    OutputChoice choice;
    for (int i = argc - 1; i >= 1; --i) {
        const char *a = argv[i];
        if (!a || (a[0] != '-' && a[0] != '/' && a[0] != '?')) continue;
        if (a[1] == 'C' || a[1] == 'c') {
            choice.mode = OutputMode::kCommaDelimited;
            choice.name = a + 2;
            if (choice.name.empty()) choice.name = "C:\\Accountf.Cdf";
        } else if (a[1] == 'D' || a[1] == 'd') {
            choice.mode = OutputMode::kDif;
            choice.name = a + 2;
            if (choice.name.empty()) choice.name = "C:\\Accountf.Dif";
        }
    }
    return choice;
}

int RunConversion(int argc, const char *const *argv, AuditKernel &kernel, ConvertFiles &files) {
    kernel.Query(kQueryBeforeConversion, 0, nullptr, 0);
    return ConvertAuditLog(argc, argv, kernel, files);
}

int ConvertAuditLog(int argc, const char *const *argv, AuditKernel &kernel, ConvertFiles &files) {
    auto message = [&](const std::string &text) {
        kernel.Message(kModuleWord, kMsgText, kStyleExclamation, text.c_str());
        return 0;
    };

    std::string logName, cascadeName;
    if (!CheckKernel(kernel, logName, cascadeName)) return 0;

    std::unique_ptr<StringPool> pool(new (std::nothrow) StringPool);
    if (!pool) {
        kernel.Message(kModuleWord, kMsgNoMemory, kStyleExclamation, nullptr);
        return 0;
    }

    OutputChoice choice = ChooseOutput(argc, argv);
    if (choice.mode == OutputMode::kNone) return 0;

    OptionBitGuard optionBit(kernel);
    optionBit.Clear();

    std::unique_ptr<ksvlayout::AuditByteSource> log = files.OpenLog(logName);
    if (!log && !cascadeName.empty()) {
        logName = cascadeName;
        log = files.OpenLog(logName);
    }
    if (!log) return message(Format("Couldn't open audit file %s.", logName.c_str()));

    ksvlayout::AuditReader reader(*log);
    reader.SetCommaDelimited(choice.mode == OutputMode::kCommaDelimited);
    std::unique_ptr<AuditRecord> rec(new AuditRecord);

    if (reader.ReadAuditRecord(*rec) && rec->type != kFirstRecordType)
        return message(Format("Invalid Audit log file %s.", logName.c_str()));
    bool found = false;
    while (reader.ReadAuditRecord(*rec)) {
        if (rec->type < 5) {
            found = true;
            break;
        }
    }
    if (!found) {
        if (reader.SourceFailed()) return message(Format("Couldn't read audit file %s.", logName.c_str()));
        return message(Format("No LOGOFF found in %.64s. Insufficient entries to process.", logName.c_str()));
    }

    // Writing over the log being read, or over the kernel's other log, would destroy it; the
    // names are compared as files, so no other spelling of a log gets through.
    if (EqualNoCase(choice.name, logName) || files.SameFile(choice.name, logName) ||
        (!cascadeName.empty() && files.SameFile(choice.name, cascadeName)))
        return message(Format("Cannot open accounting file %s.", choice.name.c_str()));
    std::unique_ptr<OutputFile> out = files.CreateOutput(choice.name);
    if (!out) return message(Format("Cannot open accounting file %s.", choice.name.c_str()));

    Conversion conversion(kernel, *pool, choice.mode, *out);
    if (choice.mode == OutputMode::kDif) conversion.WriteDifHeader();
    conversion.Start(*rec);
    do {
        conversion.Process(*rec, reader.failed(), reader.alternate());
    } while (reader.ReadAuditRecord(*rec));

    bool readFailed = reader.SourceFailed();
    if (choice.mode == OutputMode::kDif) conversion.WriteDifTrailer();
    bool ok = conversion.Flush() && !conversion.failed();
    ok = out->Close() && ok;
    out.reset();
    log.reset();
    if (readFailed) {
        files.Remove(choice.name);
        return message(Format("Couldn't read audit file %s.", logName.c_str()));
    }
    if (!ok) {
        files.Remove(choice.name);
        return message(Format("Cannot write accounting file %s.", choice.name.c_str()));
    }
    return 1;
}

}  // namespace logview
