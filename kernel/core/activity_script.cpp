// Workstation activity scripts (grammar in activity_script.h).
#include "activity_script.h"

#include <cstdio>

#include "audit_record.h"
#include "catalogue.h"

namespace kstore {

using namespace ksvlayout;

namespace {

constexpr std::size_t kMaxLine = kAuditLineSize - 1;  // 159

// A word of the script as a message shows it: control bytes escaped, at most 40 characters.
std::string Shown(const std::string& w) { return EscapedText(w, 40); }

// The days a kernel time can hold: day number 0 to 0xFFFE (0xFFFF is no day).
std::string DateRange() {
  unsigned y = 0, m = 0, d = 0;
  DayToDate(static_cast<std::uint16_t>(kNoDay - 1), y, m, d);
  char text[48];
  std::snprintf(text, sizeof text, "mm/dd/yyyy, 01/01/1980 to %02u/%02u/%04u", m, d, y);
  return text;
}

struct Word {
  std::string text;
  std::size_t end = 0;  // offset just after the word in the line
};

// Thrown nowhere: every check returns its message, empty for none.
using Err = std::string;

Err SplitWords(const std::string& line, std::vector<Word>& words) {
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return "";
    Word w;
    if (line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return "unterminated quote";
      w.text = line.substr(i + 1, close - i - 1);
      i = close + 1;
      if (i < line.size() && line[i] != ' ' && line[i] != '\t')
        return "blank expected after a quote";
    } else {
      std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      w.text = line.substr(start, i - start);
    }
    w.end = i;
    words.push_back(w);
  }
}

bool Digits(const std::string& s, std::size_t at, std::size_t n, unsigned& v) {
  v = 0;
  for (std::size_t k = at; k < at + n; ++k) {
    if (k >= s.size() || s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + static_cast<unsigned>(s[k] - '0');
  }
  return true;
}

bool LooksLikeDate(const std::string& w) { return w.size() == 10 && w[2] == '/' && w[5] == '/'; }
bool LooksLikeTime(const std::string& w) { return w.size() == 8 && w[2] == ':' && w[5] == ':'; }

Err ParseDate(const std::string& w, unsigned& y, unsigned& m, unsigned& d) {
  if (!Digits(w, 0, 2, m) || !Digits(w, 3, 2, d) || !Digits(w, 6, 4, y) ||
      DayNumber(y, m, d) == kNoDay)
    return "bad date " + Shown(w) + " (" + DateRange() + ")";
  return "";
}

Err ParseTime(const std::string& w, unsigned& h, unsigned& mi, unsigned& s) {
  if (!Digits(w, 0, 2, h) || !Digits(w, 3, 2, mi) || !Digits(w, 6, 2, s) || h > 23 || mi > 59 ||
      s > 59)
    return "bad time " + Shown(w) + " (hh:mm:ss)";
  return "";
}

bool Printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

bool IsHex(const std::string& s) {
  if (s.empty() || s.size() > 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string Rest(const std::string& line, std::size_t from) {
  while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
  std::string r = line.substr(from);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.pop_back();
  return r;
}

KernelTimeBytes Bytes5(const KernelTime& t) {
  KernelTimeBytes b{};
  EncodeKernelTime(t, b.data());
  return b;
}

struct Usage {
  const char* event;
  int type;
  bool failed, alternate;
  const char* args;
};

const Usage kUsages[] = {
    {"logon", kAuditLogon, false, false, "PID [SID CONFIG MACHINE]"},
    {"logoff", kAuditLogoff, false, false, "[PID]"},
    {"idle", kAuditIdle, false, false, "[[mm/dd/yyyy] hh:mm:ss]"},
    {"flogon", kAuditFailedLogon, false, false, "PID"},
    {"project", kAuditProject, false, false, "ID"},
    {"run", kAuditRun, false, false, "PATH [COMMAND-LINE]"},
    {"end", kAuditCommandEnd, true, false, "[failed]"},
    {"lock", kAuditLocked, false, false, ""},
    {"unlock", kAuditLockEnd, true, false, "[failed [PID]]"},
    {"violation", kAuditAccessViolation, false, false, "TEXT"},
    {"file-violation", kAuditFileViolation, false, false, "PATH TEXT"},
    {"drive", kAuditChangeDrive, false, false, "X"},
    {"cd", kAuditChangeDir, true, false, "[failed] DIR"},
    {"open", kAuditFileOpen, true, true, "[failed] [alternate] PATH [HANDLE [MODE]]"},
    {"close", kAuditFileClose, false, true, "[alternate] HANDLE"},
    {"delete", kAuditDeleteFile, true, false, "[failed] PATH"},
    {"rename", kAuditRenameFile, true, false, "[failed] OLD NEW"},
    {"create", kAuditCreateFile, true, true, "[failed] [alternate] PATH [HANDLE [MODE]]"},
    {"event", kAuditUserFirst, false, false, "N COMMAND [TEXT]"},
    {"reconfig", kAuditReconfig, false, false, "[FIELD...]"},
};

class LineParser {
 public:
  LineParser(const ActivityUserLookup& lookup, std::string& lastPid, bool& haveDate,
             unsigned (&date)[3])
      : lookup_(lookup), lastPid_(lastPid), haveDate_(haveDate), date_(date) {}

  Err Parse(const std::string& line, std::vector<AuditEntry>& out) {
    std::vector<Word> w;
    Err e = SplitWords(line, w);
    if (!e.empty()) return e;
    std::size_t i = 0;
    KernelTime when;
    e = TakeTime(w, i, true, when);
    if (!e.empty()) return e;
    if (i >= w.size()) return "event expected after the time";
    const Usage* u = nullptr;
    for (const Usage& k : kUsages)
      if (w[i].text == k.event) u = &k;
    if (!u) return "unknown event '" + Shown(w[i].text) + "'";
    ++i;
    usage_ = std::string("usage: ") + u->event + (*u->args ? " " : "") + u->args;
    AuditEntry entry;
    entry.time = when;
    std::uint8_t flags = 0;
    for (bool more = true; more && i < w.size();) {
      more = false;
      if (u->failed && w[i].text == "failed" && !(flags & kAuditFailedFlag)) {
        flags |= kAuditFailedFlag;
        ++i, more = true;
      } else if (u->alternate && w[i].text == "alternate" && !(flags & kAuditAlternateFlag)) {
        flags |= kAuditAlternateFlag;
        ++i, more = true;
      }
    }
    int type = u->type;
    std::vector<std::string>& L = entry.lines;
    std::size_t n = w.size() - i;  // arguments left
    auto arg = [&](std::size_t k) { return w[i + k].text; };
    auto restFrom = [&](std::size_t k) { return Rest(line, w[i + k - 1].end); };
    switch (type) {
      case kAuditLogon:
        if (n != 1 && n != 4) return usage_;
        L.push_back(arg(0));
        if (n == 1) {
          ActivityUser user;
          if (!lookup_ || !lookup_(arg(0), user))
            return "unknown user " + Shown(arg(0)) + " (give SID CONFIG MACHINE)";
          L.insert(L.end(), {user.sid, user.uuid, user.configId, user.machineId});
        } else {
          ActivityUser user;
          bool known = lookup_ && lookup_(arg(0), user);
          L.insert(L.end(), {arg(1), known ? user.uuid : "0", arg(2), arg(3)});
        }
        // The kernel's own fields are taken as they are; given ones must fit their fields.
        if ((e = Width(L[0], 8, "PID")) != "") return e;
        if (n == 4 && ((e = Width(L[1], 16, "SID")) != "" ||
                       (e = Width(L[3], 16, "configuration ID")) != "" ||
                       (e = Width(L[4], 8, "machine ID")) != ""))
          return e;
        lastPid_ = L[0];
        break;
      case kAuditLogoff:
        if (n > 1) return usage_;
        if (n == 1)
          L.push_back(arg(0));
        else if (!lastPid_.empty())
          L.push_back(lastPid_);
        else
          return "logoff before any logon needs its PID";
        if (!(e = Width(L[0], 8, "PID")).empty()) return e;
        break;
      case kAuditIdle: {
        KernelTime t = when;
        std::size_t k = i;
        if (n > 0 && !(e = TakeTime(w, k, false, t)).empty()) return e;
        if (k != w.size()) return usage_;
        L.push_back(KernelTimeHexText(Bytes5(t)));
        break;
      }
      case kAuditFailedLogon:
        if (n != 1) return usage_;
        flags |= kAuditFailedFlag;
        L.push_back(arg(0));
        if (!(e = Width(L[0], 8, "PID")).empty()) return e;
        break;
      case kAuditProject:
        if (n != 1) return usage_;
        L.push_back(arg(0));
        if (!(e = Width(L[0], 16, "project ID")).empty()) return e;
        break;
      case kAuditRun:
        if (n < 1) return usage_;
        L.push_back(arg(0));
        if (n > 1) L.push_back(restFrom(1));
        break;
      case kAuditCommandEnd:
      case kAuditLocked:
        if (n != 0) return usage_;
        break;
      case kAuditLockEnd:
        if (flags & kAuditFailedFlag) {
          if (n > 1) return usage_;
          type = kAuditFailedUnlock;
          L.push_back(n ? arg(0) : lastPid_);
          if (L[0].empty()) L.pop_back();
        } else if (n != 0) {
          return usage_;
        }
        break;
      case kAuditAccessViolation:
        if (n < 1) return usage_;
        L.push_back(restFrom(0));
        break;
      case kAuditFileViolation:
        if (n < 2) return usage_;
        L.push_back(restFrom(1));
        L.push_back(arg(0));
        break;
      case kAuditChangeDrive:
        if (n != 1 || !(arg(0).size() == 1 || (arg(0).size() == 2 && arg(0)[1] == ':')) ||
            !((arg(0)[0] >= 'A' && arg(0)[0] <= 'Z') || (arg(0)[0] >= 'a' && arg(0)[0] <= 'z')))
          return usage_ + " (X a drive letter)";
        L.push_back(std::string(1, static_cast<char>(arg(0)[0] & ~0x20)) + ":");
        break;
      case kAuditChangeDir:
      case kAuditDeleteFile:
        if (n != 1) return usage_;
        L.push_back(arg(0));
        break;
      case kAuditFileOpen:
      case kAuditCreateFile:
        if (n < 1 || n > 3 || (n == 1 && !(flags & kAuditFailedFlag))) return usage_;
        L.push_back(arg(0));
        if (n >= 2) L.push_back(arg(1));
        if (n == 3 && !IsHex(arg(2))) return "mode " + Shown(arg(2)) + " is not hexadecimal";
        if (n >= 2) L.push_back(n == 3 ? arg(2) : "0");
        break;
      case kAuditFileClose:
        if (n != 1) return usage_;
        L.push_back(arg(0));
        break;
      case kAuditRenameFile:
        if (n != 2) return usage_;
        L.push_back(arg(0));
        L.push_back(arg(1));
        break;
      case kAuditUserFirst: {
        unsigned v = 0;
        if (n < 2) return usage_;
        if (arg(0).size() != 2 || !Digits(arg(0), 0, 2, v) || v < kAuditUserFirst ||
            v > kAuditUserLast)
          return "event number " + Shown(arg(0)) + " is not 20..39";
        type = static_cast<int>(v);
        L.push_back(arg(1));
        if (n > 2) L.push_back(restFrom(2));
        break;
      }
      case kAuditReconfig:
        // The time takes the first line; a record holds at most ten.
        if (n > kAuditMaxLines - 1)
          return "reconfig takes at most " + std::to_string(kAuditMaxLines - 1) + " fields (" +
                 std::to_string(n) + " given): an audit record holds at most " +
                 std::to_string(kAuditMaxLines) + " lines";
        L.push_back(KernelTimeHexText(Bytes5(when)));
        for (std::size_t k = 0; k < n; ++k) L.push_back(arg(k));
        break;
    }
    if (L.size() > kAuditMaxLines)
      return "more than " + std::to_string(kAuditMaxLines) + " lines in one record";
    for (const std::string& l : L) {
      if (l.empty()) return "empty text in " + usage_;
      if (l.size() > kMaxLine) return "text longer than 159 characters";
      if (!Printable(l)) return "text with a character that is not printable: " + Shown(l);
    }
    entry.typeAndFlags = static_cast<std::uint8_t>(type | flags);
    out.push_back(std::move(entry));
    return "";
  }

 private:
  static Err Width(const std::string& v, std::size_t max, const char* what) {
    return v.size() > max ? std::string(what) + " " + Shown(v) + " longer than " +
                                std::to_string(max) + " characters"
                          : "";
  }

  // [date] time at words[i]; with setsDate the date is remembered for later lines.
  Err TakeTime(const std::vector<Word>& w, std::size_t& i, bool setsDate, KernelTime& out) {
    unsigned y = date_[0], m = date_[1], d = date_[2];
    bool have = haveDate_;
    if (i < w.size() && LooksLikeDate(w[i].text)) {
      Err e = ParseDate(w[i].text, y, m, d);
      if (!e.empty()) return e;
      have = true;
      ++i;
    }
    if (i >= w.size() || !LooksLikeTime(w[i].text))
      return i < w.size() ? "time expected (hh:mm:ss), not '" + Shown(w[i].text) + "'"
                          : "time expected (hh:mm:ss)";
    if (!have) return "the first event needs a date (mm/dd/yyyy hh:mm:ss)";
    unsigned h = 0, mi = 0, s = 0;
    Err e = ParseTime(w[i].text, h, mi, s);
    if (!e.empty()) return e;
    ++i;
    MakeKernelTime(y, m, d, h, mi, s, out);
    if (setsDate) {
      haveDate_ = true;
      date_[0] = y, date_[1] = m, date_[2] = d;
    }
    return "";
  }

  const ActivityUserLookup& lookup_;
  std::string& lastPid_;
  bool& haveDate_;
  unsigned (&date_)[3];
  std::string usage_;
};

}  // namespace

bool ParseActivityScript(const std::string& text, const ActivityUserLookup& lookup,
                         std::vector<AuditEntry>& out, ActivityError& error) {
  std::vector<AuditEntry> entries;
  std::string lastPid;
  bool haveDate = false;
  unsigned date[3] = {0, 0, 0};
  LineParser parser(lookup, lastPid, haveDate, date);
  std::size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Err e = parser.Parse(line, entries);
    if (!e.empty()) {
      error.line = number;
      error.message = e;
      return false;
    }
  }
  out = std::move(entries);
  return true;
}

ActivityUserLookup KernelUserLookup(const KernelState& s, const SlotTable& t) {
  return [&s, &t](const std::string& pid, ActivityUser& out) {
    for (const Slot& sl : t) {
      if (!sl.inUse() || sl.pid().empty() || (sl.uuid() >> 30) != 0) continue;
      if (sl.pid() != pid) continue;
      out.sid = GetText(sl.user.data() + kUserSidOffset, kUserSidSize);
      out.uuid = std::to_string(sl.uuid());
      out.configId = s.configId;
      out.machineId = s.plexa.installId;
      return true;
    }
    return false;
  };
}

}  // namespace kstore
