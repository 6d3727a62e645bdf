// Workstation activity scripts (grammar in activity_script.h).
#include "activity_script.h"

#include <cstdio>

#include "audit_record.h"
#include "catalogue.h"

namespace kstore {

using namespace ksvlayout;

namespace {

// One byte of the audit line's size is kept back, so a text of 160 characters is already too long.
constexpr std::size_t kMaxLine = kAuditLineSize - 1;  // 159

// A word of the script as a message shows it: control bytes escaped, at most 40 characters.
std::string Shown(const std::string& w) { return EscapedText(w, 40); }

// The days a kernel time can hold: day number 0 to 0xFFFE (0xFFFF is no day).
std::string DateRange() {
  // kNoDay marks "no day", so the day before it is the last valid one; deriving the message's
  // upper limit from it keeps the text in step with DayToDate.
  unsigned y = 0, m = 0, d = 0;
  DayToDate(static_cast<std::uint16_t>(kNoDay - 1), y, m, d);
  char text[48];
  std::snprintf(text, sizeof text, "mm/dd/yyyy, 01/01/1980 to %02u/%02u/%04u", m, d, y);
  return text;
}

// Handlers use text for single arguments and end to recover the rest of the line exactly as typed.
struct Word {
  std::string text;
  std::size_t end = 0;  // offset just after the word in the line
};

// Thrown nowhere: every check returns its message, empty for none.
using Err = std::string;

// Blanks and tabs separate words, and a quoted word may contain them; its quotes are dropped from
// text. There is no escape for a quote inside quotes. A closing quote must be followed by a blank
// or the line's end, so "A B"C is an error and not two words.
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
    // For a quoted word this offset lies past the closing quote, so the rest of the line starts
    // cleanly after it.
    w.end = i;
    words.push_back(w);
  }
}

// Reads exactly n digits from position at; running off the end is a failure, not a shorter number.
// Callers ask for at most four digits, so v cannot overflow. After false, v may hold a partial
// value.
bool Digits(const std::string& s, std::size_t at, std::size_t n, unsigned& v) {
  v = 0;
  for (std::size_t k = at; k < at + n; ++k) {
    if (k >= s.size() || s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + static_cast<unsigned>(s[k] - '0');
  }
  return true;
}

// Tests only length and separators, so 13/45/1994 still counts as a date and gets ParseDate's
// message, while 3/1/1994 is not taken as a date at all.
bool LooksLikeDate(const std::string& w) { return w.size() == 10 && w[2] == '/' && w[5] == '/'; }
bool LooksLikeTime(const std::string& w) { return w.size() == 8 && w[2] == ':' && w[5] == ':'; }

// Relies on LooksLikeDate having checked the slashes, which are skipped here. DayNumber does the
// calendar check by returning kNoDay.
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
  // The loop variable is unsigned so that bytes from 0x80 up compare as large values and are
  // refused, not as negative ones.
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Accepts 1 to 8 digits in either case, which is what 32 bits hold; a prefix such as 0x fails on
// the x.
bool IsHex(const std::string& s) {
  if (s.empty() || s.size() > 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Trims blanks at both ends but leaves inner blanks and quotes alone.
std::string Rest(const std::string& line, std::size_t from) {
  while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
  std::string r = line.substr(from);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.pop_back();
  return r;
}

// Record types the handlers give beside their table's: a refused unlock, and the range of the
// user-defined events.
constexpr int kFailedUnlockType = 10;
// Both ends are inclusive; UserEvent uses the number itself as the record type.
constexpr unsigned kFirstUserEventType = 20, kLastUserEventType = 39;

KernelTimeBytes Bytes5(const KernelTime& t) {
  KernelTimeBytes b{};
  EncodeKernelTime(t, b.data());
  return b;
}

class LineParser;

// One event line being parsed: its words after the event word and its flags, the record's
// type (a handler may change it) and the lines the record gets.
struct EventLine {
  // The references point at Parse's own locals and arguments, so an EventLine must not outlive
  // that call. L is the entry's line list: what a handler pushes goes directly into the record.
  const std::string& line;
  const std::vector<Word>& w;
  std::size_t i;  // the first argument word
  std::size_t n;  // arguments left
  KernelTime when;
  std::uint8_t flags;
  int type;
  std::vector<std::string>& L;
  // No bounds check: a handler must compare n with its needs before asking for argument k.
  std::string arg(std::size_t k) const { return w[i + k].text; }
  // Starts after the word before argument k; with k = 0 that is the event word or a flag, which is
  // there in any case. For run "C:\A B.EXE" /x "y z", restFrom(1) gives /x "y z" with its quotes.
  std::string restFrom(std::size_t k) const { return Rest(line, w[i + k - 1].end); }
};

using Handler = Err (LineParser::*)(EventLine&);

// failed and alternate say which flag words Parse may take off before the handler runs; args
// serves only the usage message.
struct Usage {
  const char* event;
  int type;
  bool failed, alternate;
  const char* args;
  Handler handle;
};

// Declared ahead because Parse reads the table, while the table needs the addresses of
// LineParser's members. The size must match the number of rows: a missing row would leave a null
// event for Parse to compare with.
extern const Usage kUsages[20];

// Parses one line at a time. The last PID and date are references to the caller's variables, which
// is how one line supplies defaults to the next.
class LineParser {
 public:
  LineParser(const ActivityUserLookup& lookup, std::string& lastPid, bool& haveDate,
             unsigned (&date)[3])
      : lookup_(lookup), lastPid_(lastPid), haveDate_(haveDate), date_(date) {}

  // Works in the order time, event word, flags, arguments, then the checks common to all records.
  // The entry is appended only when all of them pass, so a refused line adds nothing to out.
  Err Parse(const std::string& line, std::vector<AuditEntry>& out) {
    std::vector<Word> w;
    Err e = SplitWords(line, w);
    if (!e.empty()) return e;
    std::size_t i = 0;
    KernelTime when;
    // Passing true keeps a date given here for the following lines, which may then start with the
    // time alone.
    e = TakeTime(w, i, true, when);
    if (!e.empty()) return e;
    if (i >= w.size()) return "event expected after the time";
    const Usage* u = nullptr;
    for (const Usage& k : kUsages)
      if (w[i].text == k.event) u = &k;
    if (!u) return "unknown event '" + Shown(w[i].text) + "'";
    ++i;
    // Built before the handler runs, since the handlers and CheckLines put it in their messages.
    usage_ = std::string("usage: ") + u->event + (*u->args ? " " : "") + u->args;
    AuditEntry entry;
    entry.time = when;
    std::uint8_t flags = 0;
    // Takes the flag words in either order, each once. In "delete failed failed" the first word
    // sets the flag and the second is the path.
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
    EventLine ev{line, w, i, w.size() - i, when, flags, u->type, entry.lines};
    if (!(e = (this->*u->handle)(ev)).empty()) return e;
    if ((e = CheckLines(ev.L)) != "") return e;
    // Uses ev, not the table row, because handlers may change both: a refused unlock ends with
    // type 10 and the failed flag, and flogon gets its flag from its handler.
    entry.typeAndFlags = static_cast<std::uint8_t>(ev.type | ev.flags);
    out.push_back(std::move(entry));
    return "";
  }

  // The handlers of the events, one each (or shared by events of one shape), from kUsages.

  Err Logon(EventLine& ev) {
    // The record's lines are PID, SID, user number, configuration and machine, in that order. With
    // the PID alone, the lookup must supply the other four; with four arguments it supplies only
    // the user number.
    std::vector<std::string>& L = ev.L;
    const std::size_t n = ev.n;
    if (n != 1 && n != 4) return usage_;
    L.push_back(ev.arg(0));
    ActivityUser user;
    if (n == 1) {
      if (!lookup_ || !lookup_(ev.arg(0), user))
        return "unknown user " + Shown(ev.arg(0)) + " (give SID CONFIG MACHINE)";
      L.insert(L.end(), {user.sid, user.uuid, user.configId, user.machineId});
    } else {
      // An unknown user is no error here, as the script gave the other fields; the number becomes
      // "0".
      bool known = lookup_ && lookup_(ev.arg(0), user);
      L.insert(L.end(), {ev.arg(1), known ? user.uuid : "0", ev.arg(2), ev.arg(3)});
    }
    // The kernel's own fields are taken as they are; given ones must fit their fields.
    Err e;
    if ((e = Width(L[0], 8, "PID")) != "") return e;
    if (n == 4 &&
        ((e = Width(L[1], 16, "SID")) != "" || (e = Width(L[3], 16, "configuration ID")) != "" ||
         (e = Width(L[4], 8, "machine ID")) != ""))
      return e;
    // Set only after the width checks, so that logoff and a refused unlock take an accepted PID as
    // their default.
    lastPid_ = L[0];
    return "";
  }

  // The remembered PID is not cleared, so a later line without a PID can still use it.
  Err Logoff(EventLine& ev) {
    if (ev.n > 1) return usage_;
    if (ev.n == 1)
      ev.L.push_back(ev.arg(0));
    else if (!lastPid_.empty())
      ev.L.push_back(lastPid_);
    else
      return "logoff before any logon needs its PID";
    return Width(ev.L[0], 8, "PID");
  }

  Err Idle(EventLine& ev) {
    // Without an argument, the idle time is the event's own time.
    KernelTime t = ev.when;
    std::size_t k = ev.i;
    Err e;
    // Passing false leaves the remembered date alone. A time without a date takes this line's:
    // 03/01/1994 10:15:00 idle 10:05:00 records 10:05:00 of that same day. The index is a copy,
    // and the next check requires it to have reached the last word.
    if (ev.n > 0 && !(e = TakeTime(ev.w, k, false, t)).empty()) return e;
    if (k != ev.w.size()) return usage_;
    ev.L.push_back(KernelTimeHexText(Bytes5(t)));
    return "";
  }

  Err FailedLogon(EventLine& ev) {
    if (ev.n != 1) return usage_;
    // The table row allows no "failed" word for this event; the flag is implied.
    ev.flags |= kAuditFailedFlag;
    ev.L.push_back(ev.arg(0));
    return Width(ev.L[0], 8, "PID");
  }

  Err Project(EventLine& ev) {
    if (ev.n != 1) return usage_;
    ev.L.push_back(ev.arg(0));
    return Width(ev.L[0], 16, "project ID");
  }

  Err Run(EventLine& ev) {
    if (ev.n < 1) return usage_;
    ev.L.push_back(ev.arg(0));
    // The command line is kept as typed, quotes included, whereas the path has lost its quotes.
    if (ev.n > 1) ev.L.push_back(ev.restFrom(1));
    return "";
  }

  Err NoArguments(EventLine& ev) { return ev.n != 0 ? usage_ : ""; }

  // A refused unlock is its own record type, with the PID of the last logon by default.
  Err Unlock(EventLine& ev) {
    // Without "failed" this is a plain unlock of type 9, which takes no PID.
    if (!(ev.flags & kAuditFailedFlag)) return ev.n != 0 ? usage_ : "";
    if (ev.n > 1) return usage_;
    ev.type = kFailedUnlockType;
    ev.L.push_back(ev.n ? ev.arg(0) : lastPid_);
    // With no argument and no earlier logon the PID is empty; the line is dropped, since
    // CheckLines refuses empty text, and the record has no lines.
    if (ev.L[0].empty()) ev.L.pop_back();
    return "";
  }

  Err Violation(EventLine& ev) {
    if (ev.n < 1) return usage_;
    ev.L.push_back(ev.restFrom(0));
    return "";
  }

  Err FileViolation(EventLine& ev) {
    if (ev.n < 2) return usage_;
    // The record holds the text first and the path second, the reverse of the script, where the
    // path leads because the text runs to the end of the line.
    ev.L.push_back(ev.restFrom(1));
    ev.L.push_back(ev.arg(0));
    return "";
  }

  Err Drive(EventLine& ev) {
    const std::string x = ev.n == 1 ? ev.arg(0) : "";
    // Accepts c, C, c: or C:. The size is tested before x[0], so an empty quoted argument is
    // refused without being indexed.
    if (ev.n != 1 || !(x.size() == 1 || (x.size() == 2 && x[1] == ':')) ||
        !((x[0] >= 'A' && x[0] <= 'Z') || (x[0] >= 'a' && x[0] <= 'z')))
      return usage_ + " (X a drive letter)";
    // Clearing bit 0x20 turns a lower-case ASCII letter into its capital: c, 0x63, becomes C,
    // 0x43.
    ev.L.push_back(std::string(1, static_cast<char>(x[0] & ~0x20)) + ":");
    return "";
  }

  Err OneWord(EventLine& ev) {
    if (ev.n != 1) return usage_;
    ev.L.push_back(ev.arg(0));
    return "";
  }

  // open and create: PATH [HANDLE [MODE]], the handle needed unless the event failed.
  Err FileHandle(EventLine& ev) {
    const std::size_t n = ev.n;
    // A failed event may stop at the path, giving a record of one line; otherwise the handle is
    // required.
    if (n < 1 || n > 3 || (n == 1 && !(ev.flags & kAuditFailedFlag))) return usage_;
    ev.L.push_back(ev.arg(0));
    if (n >= 2) ev.L.push_back(ev.arg(1));
    if (n == 3 && !IsHex(ev.arg(2))) return "mode " + Shown(ev.arg(2)) + " is not hexadecimal";
    // A handle without a mode gets "0", so a record has either the path alone or all three lines.
    if (n >= 2) ev.L.push_back(n == 3 ? ev.arg(2) : "0");
    return "";
  }

  Err Rename(EventLine& ev) {
    if (ev.n != 2) return usage_;
    ev.L.push_back(ev.arg(0));
    ev.L.push_back(ev.arg(1));
    return "";
  }

  // A user-defined event: its number is the record type.
  Err UserEvent(EventLine& ev) {
    unsigned v = 0;
    if (ev.n < 2) return usage_;
    if (ev.arg(0).size() != 2 || !Digits(ev.arg(0), 0, 2, v) || v < kFirstUserEventType ||
        v > kLastUserEventType)
      return "event number " + Shown(ev.arg(0)) + " is not 20..39";
    // Replaces the table's 20, which merely fills the row: event 25 gives record type 25.
    ev.type = static_cast<int>(v);
    ev.L.push_back(ev.arg(1));
    if (ev.n > 2) ev.L.push_back(ev.restFrom(2));
    return "";
  }

  Err Reconfig(EventLine& ev) {
    // The time takes the first line; a record holds at most ten.
    if (ev.n > kAuditMaxLines - 1)
      return "reconfig takes at most " + std::to_string(kAuditMaxLines - 1) + " fields (" +
             std::to_string(ev.n) + " given): an audit record holds at most " +
             std::to_string(kAuditMaxLines) + " lines";
    // With the time as line one, nine fields fill the record to its ten lines.
    ev.L.push_back(KernelTimeHexText(Bytes5(ev.when)));
    for (std::size_t k = 0; k < ev.n; ++k) ev.L.push_back(ev.arg(k));
    return "";
  }

 private:
  // Every record's lines: at most ten, each 1 to 159 printable characters.
  Err CheckLines(const std::vector<std::string>& L) const {
    if (L.size() > kAuditMaxLines)
      return "more than " + std::to_string(kAuditMaxLines) + " lines in one record";
    for (const std::string& l : L) {
      // An empty quoted argument gets this far, since Width sets only an upper limit.
      if (l.empty()) return "empty text in " + usage_;
      if (l.size() > kMaxLine) return "text longer than 159 characters";
      if (!Printable(l)) return "text with a character that is not printable: " + Shown(l);
    }
    return "";
  }

  static Err Width(const std::string& v, std::size_t max, const char* what) {
    return v.size() > max ? std::string(what) + " " + Shown(v) + " longer than " +
                                std::to_string(max) + " characters"
                          : "";
  }

  // [date] time at words[i]; with setsDate the date is remembered for later lines.
  Err TakeTime(const std::vector<Word>& w, std::size_t& i, bool setsDate, KernelTime& out) {
    // Starts from the remembered date, which a date in the line overrides. out and the remembered
    // date change only after everything has parsed; i may already have moved on failure, so
    // callers stop there.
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
    // Day and time have passed their range checks by now, either here or, for a remembered date,
    // on the earlier line that set it.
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

// The events: word, record type, the flags the event takes, its arguments for the usage
// message, and its handler.
const Usage kUsages[20] = {
    {"logon", 0, false, false, "PID [SID CONFIG MACHINE]", &LineParser::Logon},
    {"logoff", 1, false, false, "[PID]", &LineParser::Logoff},
    {"idle", 2, false, false, "[[mm/dd/yyyy] hh:mm:ss]", &LineParser::Idle},
    {"flogon", 4, false, false, "PID", &LineParser::FailedLogon},
    {"project", 5, false, false, "ID", &LineParser::Project},
    {"run", 6, false, false, "PATH [COMMAND-LINE]", &LineParser::Run},
    {"end", 7, true, false, "[failed]", &LineParser::NoArguments},
    {"lock", 8, false, false, "", &LineParser::NoArguments},
    {"unlock", 9, true, false, "[failed [PID]]", &LineParser::Unlock},
    {"violation", 11, false, false, "TEXT", &LineParser::Violation},
    {"file-violation", 12, false, false, "PATH TEXT", &LineParser::FileViolation},
    {"drive", 13, false, false, "X", &LineParser::Drive},
    {"cd", 14, true, false, "[failed] DIR", &LineParser::OneWord},
    {"open", 15, true, true, "[failed] [alternate] PATH [HANDLE [MODE]]", &LineParser::FileHandle},
    {"close", 16, false, true, "[alternate] HANDLE", &LineParser::OneWord},
    {"delete", 17, true, false, "[failed] PATH", &LineParser::OneWord},
    {"rename", 18, true, false, "[failed] OLD NEW", &LineParser::Rename},
    {"create", 19, true, true, "[failed] [alternate] PATH [HANDLE [MODE]]",
     &LineParser::FileHandle},
    {"event", 20, false, false, "N COMMAND [TEXT]", &LineParser::UserEvent},
    {"reconfig", 40, false, false, "[FIELD...]", &LineParser::Reconfig},
};

}  // namespace

// All or nothing: the first bad line stops the parse with its number and message, and out keeps
// its old contents. A script with no events succeeds and leaves out empty.
bool ParseActivityScript(const std::string& text, const ActivityUserLookup& lookup,
                         std::vector<AuditEntry>& out, ActivityError& error) {
  std::vector<AuditEntry> entries;
  // These three live here, outside the parser, and start afresh for each script, so no PID or date
  // carries over from an earlier call.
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
    // Counts blank and comment lines too, so error.line matches what an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    // Only a # that is the first non-blank character starts a comment; later in the line it is
    // ordinary text.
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
  // The lambda holds references, so the kernel state and slot table must outlive it; in return it
  // sees their contents as they are at each call.
  return [&s, &t](const std::string& pid, ActivityUser& out) {
    for (const Slot& sl : t) {
      // Skips free slots, slots without a PID, and user numbers of 0x40000000 and above. The first
      // remaining slot with the PID wins.
      if (!sl.inUse() || sl.pid().empty() || (sl.uuid() >> 30) != 0) continue;
      if (sl.pid() != pid) continue;
      out.sid = GetText(sl.user.data() + kUserSidOffset, kUserSidSize);
      out.uuid = std::to_string(sl.uuid());
      // Configuration and machine come from the kernel state, not from the slot, so they are the
      // same for every user found.
      out.configId = s.configId;
      out.machineId = s.plexa.installId;
      return true;
    }
    return false;
  };
}

}  // namespace kstore
