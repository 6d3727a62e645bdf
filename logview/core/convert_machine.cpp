// The conversion's state machine: each audit record moves the session, the command stack, the
// open files and the times, and finished activities become rows (convert_internal.h).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "convert_internal.h"

namespace logview {
namespace convert_internal {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The scan " /c %[^. ] " (either case of the c): the word after the switch, at most 8
// characters of it, upper-cased. False when the line does not match.
bool ScanCommandSwitch(const char* line, std::string& word) {
  const char* p = line;
  while (IsSpace(*p)) ++p;
  if (p[0] != '/' || (p[1] != 'c' && p[1] != 'C')) return false;
  p += 2;
  while (IsSpace(*p)) ++p;
  std::size_t n = 0;
  while (p[n] && p[n] != '.' && p[n] != ' ') ++n;
  if (n == 0) return false;
  word.clear();
  for (std::size_t i = 0; i < n && i < 8; ++i) word.push_back(UpperChar(p[i]));
  return true;
}

// Value of a hexadecimal text (as "%x"), 0 when there is none.
unsigned HexValue(const char* s) {
  while (IsSpace(*s)) ++s;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  unsigned v = 0;
  for (;; ++s) {
    char c = *s;
    if (c >= '0' && c <= '9')
      v = (v << 4) | static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v = (v << 4) | static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v = (v << 4) | static_cast<unsigned>(c - 'A' + 10);
    else
      break;
  }
  return v;
}

bool Digits(const char* p, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + (p[i] - '0');
  }
  return true;
}

// "hh:mm:ss" (a time field: nine bytes, NUL-terminated) into seconds. The eight characters are
// checked together: each XOR '0' (the colons XOR ':') must be a digit's value (the colons 0);
// a byte from 0x80 up is caught by its own top bit before a carry of the sum can matter.
inline bool ParseTime(const char* t, long& seconds) {
  std::uint64_t v;
  std::memcpy(&v, t, 8);
  const std::uint64_t x = v ^ 0x30303A30303A3030ull;
  if (t[8] || ((x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull) ||
      (x & 0x0000FF0000FF0000ull))
    return false;
  // Each byte times ten plus the next: hours, minutes and seconds in bytes 0, 3 and 6.
  const std::uint64_t pairs = x * 10 + (x >> 8);
  seconds = static_cast<long>(pairs & 0xFF) * 3600L +
            static_cast<long>((pairs >> 24) & 0xFF) * 60L + static_cast<long>((pairs >> 48) & 0xFF);
  return true;
}

// "mm/dd/yy".
bool ParseDate(const char* d, int& month, int& day, int& year) {
  return Digits(d, 2, month) && d[2] == '/' && Digits(d + 3, 2, day) && d[5] == '/' &&
         Digits(d + 6, 2, year) && d[8] == 0;
}

// Code, command, text, Date In and Time In: what a command stack entry keeps of a row.
void CopyActivity(AccountingRecord& to, const AccountingRecord& from) {
  to.CopyFields(from, kActivityCode, kDateIn);
  to.CopyFields(from, kTimeIn, kTimeIn);
}

}  // namespace

void Conversion::FormatNewTime(const KernelTimeBytes& t) {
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
        cacheTimeText_[5] == ':' && cacheTimeText_[6] == '0' + t[4] / 10 &&
        cacheTimeText_[7] == '0' + t[4] % 10) {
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

void Conversion::SetIn(AccountingRecord& row, const KernelTimeBytes& t) {
  const char *d, *tm;
  FormatTimes(t, d, tm);
  row.SetPadded(kDateIn, cacheDate_, cacheDateLength_);
  row.SetPadded(kTimeIn, cacheTimeText_, cacheTimeLength_);
}

void Conversion::SetOut(const AuditRecord& rec) {
  const char *d, *tm;
  FormatTimes(rec.Time(), d, tm);
  rec_.SetPadded(kDateOut, cacheDate_, cacheDateLength_);
  rec_.SetPadded(kTimeOut, cacheTimeText_, cacheTimeLength_);
}

void Conversion::SetCode(unsigned code) {
  char text[kAccountFieldWidth[kActivityCode]] = {};
  std::size_t n = 0;
  if (code >= 10) text[n++] = static_cast<char>('0' + code / 10 % 10);
  text[n++] = static_cast<char>('0' + code % 10);
  rec_.SetPadded(kActivityCode, text, n);
}

KernelTimeBytes Conversion::TimeFromLine(const AuditRecord& rec) {
  KernelTimeBytes t;
  // A record whose first line carries no time is taken at its own time.
  if (!ksvlayout::ParseKernelTimeHexText(rec.Line(1), t)) t = rec.Time();
  return t;
}

void Conversion::Push(const AccountingRecord& row) {
  if (depth_ >= kStackMax) {
    kernel_.Message(kModuleWord, kMsgStackFull, kStyleExclamation, nullptr);
    return;
  }
  CopyActivity(stack_[depth_++].fields, row);
}

void Conversion::PopInto(AccountingRecord& row) { CopyActivity(row, stack_[--depth_].fields); }

void Conversion::WriteRunningSegment() {
  if (depth_ == 0) return;
  AccountingRecord row = rec_;
  CopyActivity(row, stack_[depth_ - 1].fields);
  WriteRow(row);
}

void Conversion::WriteFileRow(const OpenFile& f) {
  AccountingRecord row = rec_;
  row.Set(kActivityCode, "15");
  row.Set(kActivityCommand, "FILEOPEN");
  row.SetPadded(kActivityText, f.pathText, f.pathLength);
  row.SetPadded(kDateIn, f.date, f.dateLength);
  row.SetPadded(kTimeIn, f.time, f.timeLength);
  WriteRow(row);
}

void Conversion::RemoveOpenFile(int i) {
  pool_.Release(files_[i].path);
  pool_.Release(files_[i].handle);
  files_.Remove(i);
}

void Conversion::CloseFilesAtLevel(int level) {
  for (int i = files_.First(); i != OpenFileTable::kNone;) {
    int next = files_.Next(i);
    if (files_[i].level == level) {
      WriteFileRow(files_[i]);
      RemoveOpenFile(i);
    }
    i = next;
  }
}

void Conversion::ClearOpenFiles() {
  for (int i = files_.First(); i != OpenFileTable::kNone; i = files_.Next(i)) {
    pool_.Release(files_[i].path);
    pool_.Release(files_[i].handle);
  }
  files_.Clear();
}

void Conversion::AddOpenFile(const AuditRecord& rec, bool alternate) {
  char path[DriveTable::kPathMax];
  std::size_t pathLength = drives_.FullPath(rec.Line(1), path);
  const char* handle = rec.Line(2);
  std::size_t handleLength = rec.LineLength(2);
  const HandleKey key = HandleKey::Of(handle, handleLength);
  int level = static_cast<int>(depth_) - 1;
  for (int i = files_.FirstWith(key); i != OpenFileTable::kNone; i = files_.NextWith(i)) {
    OpenFile& f = files_[i];
    if (f.level == level && f.handleKey == key && std::strncmp(f.pathText, path, 59) == 0) {
      ++f.count;
      return;
    }
  }
  if (files_.size() >= OpenFileTable::kMax) return;
  int pooledPath = pool_.Intern(path, pathLength);
  int pooledHandle = pool_.Intern(handle, handleLength);
  // A string the full pool did not take reads back as empty.
  if (pooledPath == StringPool::kNone) pathLength = 0;
  if (pooledHandle == StringPool::kNone) handleLength = 0;
  OpenFile& f = files_[files_.Add(HandleKey::Of(handle, handleLength))];
  f.level = level;
  f.alternate = alternate;
  f.path = pooledPath;
  f.handle = pooledHandle;
  std::memset(f.pathText, 0, sizeof f.pathText);
  f.pathLength = pathLength < sizeof f.pathText - 1 ? pathLength : sizeof f.pathText - 1;
  std::memcpy(f.pathText, path, f.pathLength);
  const char *d, *tm;
  FormatTimes(rec.Time(), d, tm);
  std::memcpy(f.date, cacheDate_, sizeof f.date);
  std::memcpy(f.time, cacheTimeText_, sizeof f.time);
  f.dateLength = cacheDateLength_;
  f.timeLength = cacheTimeLength_;
  f.mode = static_cast<std::uint8_t>(HexValue(rec.Line(3)));
  f.count = 1;
}

void Conversion::CloseByHandle(const char* handle, std::size_t length, bool alternate) {
  const HandleKey key = HandleKey::Of(handle, length);
  int level = static_cast<int>(depth_) - 1;
  // Only entries of this handle can match, and they lie in the table's order in its bucket.
  for (int i = files_.FirstWith(key); i != OpenFileTable::kNone;) {
    OpenFile& f = files_[i];
    if (f.level == level && f.alternate == alternate && f.handleKey == key && --f.count == 0) {
      WriteFileRow(f);
      RemoveOpenFile(i);
      i = files_.FirstWith(key);  // the scan starts again from the first entry
      continue;
    }
    i = files_.NextWith(i);
  }
}

void Conversion::CloseSession(const AuditRecord& rec) {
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

void Conversion::BuildCommandRow(const AuditRecord& rec) {
  // Text: the lines, each followed by a blank, as long as they fit in 160 characters.
  char text[161];
  std::size_t n = 0;
  for (unsigned i = 1; i <= rec.lineCount; ++i) {
    const char* line = rec.Line(i);
    std::size_t len = rec.LineLength(i);
    if (n + len + 1 > 160) break;
    std::memcpy(text + n, line, len);
    n += len;
    text[n++] = ' ';
  }
  rec_.Set(kActivityText, text, n);

  // Command: the name before the last '.' of line 1, after its last ':', '\' or '/', at most
  // nine characters back; its first eight characters, upper-cased.
  const char* line1 = rec.Line(1);
  const char* dot = line1 + rec.LineLength(1);
  while (dot > line1 && dot[-1] != '.') --dot;
  char command[9] = {};
  if (dot > line1) {
    --dot;  // the last '.'
    const char* start = dot;
    while (start > line1 && start[-1] != ':' && start[-1] != '\\' && start[-1] != '/' &&
           dot - start <= 8)
      --start;
    std::size_t len = static_cast<std::size_t>(dot - start);
    for (std::size_t i = 0; i < len && i < 8; ++i) command[i] = UpperChar(start[i]);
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

void Conversion::Process(const AuditRecord& rec, bool failed, bool alternate) {
  const unsigned t = rec.type;

  if (t < ksvlayout::kAuditProject && sessionDate_[0]) CloseSession(rec);

  if (t == ksvlayout::kAuditIdle) {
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

  if ((t == ksvlayout::kAuditLogon || t == ksvlayout::kAuditIdle) && idleDate_[0]) {
    afterIdle_ = true;
    AccountingRecord saved = rec_;
    rec_.Set(kDateIn, idleDate_);
    rec_.Set(kTimeIn, idleTime_);
    for (AccountField f : {kPrimaryName, kSecondaryName, kUserClearance, kProjectId, kActivityText})
      rec_.Clear(f);
    rec_.Set(kActivityCode, "2");
    rec_.Set(kActivityCommand, "IDLE");
    WriteRow(rec_);
    for (AccountField f : {kDateIn, kTimeIn, kProjectId})
      rec_.Set(f, saved.Get(f), saved.Length(f));
    idleDate_[0] = 0;
    idleTime_[0] = 0;
  }

  if (t == ksvlayout::kAuditIdle) {
    std::memcpy(idleDate_, rec_.Get(kDateIn), sizeof idleDate_);
    std::memcpy(idleTime_, rec_.Get(kTimeIn), sizeof idleTime_);
    return;
  }

  loggedOff_ = false;
  if (t == ksvlayout::kAuditProject) {
    rec_.Set(kProjectId, rec.Line(1), rec.LineLength(1));
    SetIn(rec);
    return;
  }
  SetCode(t);
  rec_.Set(kActivityCommand, AuditTypeName(t));

  switch (t) {
    case ksvlayout::kAuditRun:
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
    case ksvlayout::kAuditCommandEnd:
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
    case ksvlayout::kAuditLocked:
      WriteRunningSegment();
      rec_.Set(kActivityText, "LOCKED");
      Push(rec_);
      break;
    case ksvlayout::kAuditLockEnd:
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
    case ksvlayout::kAuditChangeDrive: {
      AccountingRecord row = rec_;
      char dir[DriveTable::kPathMax];
      std::size_t n = drives_.MakeCurrent(UpperChar(rec.Line(1)[0]), dir);
      row.Set(kActivityText, dir, n);
      SetIn(row, rec.Time());
      WriteRow(row);
      break;
    }
    case ksvlayout::kAuditChangeDir:
      if (!failed) {
        AccountingRecord row = rec_;
        char dir[DriveTable::kPathMax];
        std::size_t n = drives_.ChangeDirectory(rec.Line(1), dir);
        row.Set(kActivityText, dir, n);
        SetIn(row, rec.Time());
        WriteRow(row);
      }
      break;
    case ksvlayout::kAuditFileOpen:
    case ksvlayout::kAuditCreateFile:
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
        const char* name = rec.Line(1);
        if (afterIdle_ && (std::strcmp(name, "AUX") == 0 || std::strcmp(name, "PRN") == 0 ||
                           std::strcmp(name, "\\COMMAND.COM") == 0))
          return;  // dropped, In stays
        AddOpenFile(rec, alternate);
      }
      break;
    case ksvlayout::kAuditFileClose:
      CloseByHandle(rec.Line(1), rec.LineLength(1),
                    alternate);  // file rows are written from copies
      break;
    default:
      if (t >= ksvlayout::kAuditTypeCount) {
        Message(Format("Record with type %d ignored.", static_cast<int>(t)));
        return;  // dropped, In stays
      }
      ProcessOther(rec, t);
      break;
  }
  SetIn(rec);
}

void Conversion::ProcessOther(const AuditRecord& rec, unsigned t) {
  if (t <= ksvlayout::kAuditFailedUnlock) {
    if (depth_ > 0) {
      PopInto(rec_);
      WriteRow(rec_);
    }
    depth_ = 0;
    ClearOpenFiles();
  }
  SetIn(rec);
  SetCode(t);
  if (t >= ksvlayout::kAuditUserFirst && t <= ksvlayout::kAuditUserLast) {
    const char* l1 = rec.Line(1);
    rec_.Set(kActivityCommand, l1, strnlen(l1, 8));
    rec_.Set(kActivityText, rec.Line(2), rec.LineLength(2));
  } else {
    rec_.Set(kActivityCommand, AuditTypeName(t));
    rec_.Set(kActivityText, AuditTypeName(t));
  }
  switch (t) {
    case ksvlayout::kAuditLogon:
      drives_.Reset(true);
      rec_.Set(kPrimaryName, rec.Line(1), rec.LineLength(1));
      rec_.Set(kSecondaryName, rec.Line(2), rec.LineLength(2));
      rec_.Set(kConfigurationId, rec.Line(4), rec.LineLength(4));
      rec_.Set(kMachineId, rec.Line(5), rec.LineLength(5));
      std::memcpy(sessionDate_, rec_.Get(kDateIn), sizeof sessionDate_);
      std::memcpy(sessionTime_, rec_.Get(kTimeIn), sizeof sessionTime_);
      break;
    case ksvlayout::kAuditFailedLogon:
      rec_.Clear(kPrimaryName);
      rec_.Clear(kSecondaryName);
      rec_.Clear(kUserClearance);
      // fall through
    case ksvlayout::kAuditLogoff:
      loggedOff_ = true;
      drives_.Reset(false);
      // fall through
    case ksvlayout::kAuditFailedUnlock:
      for (unsigned i = 1; i <= rec.lineCount; ++i) {
        rec_.Append(kActivityText, rec.Line(i));
        rec_.Append(kActivityText, ":");
      }
      break;
    case ksvlayout::kAuditAccessViolation:
      rec_.Set(kActivityText, rec.Line(1), rec.LineLength(1));
      rec_.Append(kActivityText, "|VIOLATION");
      break;
    case ksvlayout::kAuditFileViolation: {
      char path[DriveTable::kPathMax];
      rec_.Set(kActivityText, path, drives_.FullPath(rec.Line(2), path));
      rec_.Append(kActivityText, "|");
      rec_.Append(kActivityText, rec.Line(1));
      rec_.Append(kActivityText, "|VIOLATION");
      break;
    }
    case ksvlayout::kAuditReconfig: {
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
  if (t == ksvlayout::kAuditLogoff || t == ksvlayout::kAuditFailedLogon) rec_.Clear(kProjectId);
}

std::size_t Conversion::ComputeElapsed(const AccountingRecord& row, char* timeOut,
                                       std::size_t& timeOutLength, char* elapsedText) {
  long days = 0;
  const char* dateIn = row.Get(kDateIn);
  const char* dateOut = row.Get(kDateOut);
  // Both are NUL-padded to their width, so one comparison of the whole fields serves.
  if (std::memcmp(dateIn, dateOut, kAccountFieldWidth[kDateIn]) != 0) {
    if (dayCacheValid_ && std::strcmp(dayCacheIn_, dateIn) == 0 &&
        std::strcmp(dayCacheOut_, dateOut) == 0) {
      days = dayCacheDiff_;
    } else {
      int m1, d1, y1, m2, d2, y2;
      if (!ParseDate(dateIn, m1, d1, y1) || !ParseDate(dateOut, m2, d2, y2)) {
        days = -1;  // no day numbers for these texts
      } else {
        std::uint16_t n1 =
            kernel_.DayNumber(static_cast<std::uint16_t>(y1), static_cast<std::uint16_t>(m1),
                              static_cast<std::uint16_t>(d1));
        std::uint16_t n2 =
            kernel_.DayNumber(static_cast<std::uint16_t>(y2), static_cast<std::uint16_t>(m2),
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
      return sizeof kStars - 1;
    }
  }
  long in, out;
  long elapsed = -1;
  if (ParseTime(row.Get(kTimeIn), in) && ParseTime(row.Get(kTimeOut), out))
    elapsed = out - in + 86400L * days;
  if (elapsed < 0 || elapsed > 360000L) {
    std::memcpy(timeOut, row.Get(kTimeIn), kAccountFieldWidth[kTimeIn]);
    timeOutLength = row.Length(kTimeIn);
    std::memcpy(elapsedText, kStars, sizeof kStars);
    return sizeof kStars - 1;
  }
  char* text = elapsedText;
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
  return n;
}

}  // namespace convert_internal
}  // namespace logview
