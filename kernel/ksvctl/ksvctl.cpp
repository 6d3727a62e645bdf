// ksvctl: the console of the kernel stand-in. Creates a kernel store, logs users on and off,
// sets the session facts the programs check at start-up, and dumps the state as stable text.
// Usage is in kernel/README.md and from "ksvctl help".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "activity_script.h"
#include "catalogue.h"
#include "data_file.h"
#include "kernel_clock.h"
#include "kernel_model.h"
#include "ksv.h"
#include "ksvctl_report.h"
#include "package_commands.h"
#include "password_hash.h"
#include "secure_vars.h"
#include "store_io.h"

using namespace kstore;

namespace {

const char kUsage[] =
    "usage: ksvctl COMMAND [ARGS]\n"
    "  create [--demo] [--replace]   new store in KSVROOT (empty, or the demo configuration);\n"
    "                           an existing store is replaced only with --replace\n"
    "  logon PID [PROJECT] | logoff   log a user on (with the session's project), or end the\n"
    "                           session; a user's password is read from standard input\n"
    "  absent | present         mark the kernel absent or present\n"
    "  configured yes|no        an active configuration exists or not\n"
    "  product-type N           word 0 of the product information\n"
    "  product-options TEXT     the option letters of the product information (\"\" for none)\n"
    "  privilege N|auto         privilege class (high nibble of session byte 19)\n"
    "  audit-level N            audit level (bits 4-5 of session byte 19)\n"
    "  token-port N             token port code, stored as given\n"
    "  token insert PID | token remove\n"
    "  override on|off          override mode\n"
    "  dump [state|slots|roster|query CODE]\n"
    "  dump rules | dump label PATH | dump vars SLOT\n"
    "  dump audit               audit settings: logs and switches\n"
    "  lock | unlock | unlock failed [PID]   audit a lock, an unlock or a refused unlock\n"
    "  audit-switch enabled|flush|files|user-events on|off\n"
    "  activity FILE            audit the workstation events of an activity script\n"
    "  import PACKAGE           import a package on this machine, all or nothing\n"
    "  trust add FILE | trust list | trust remove ID | trust unsigned on|off\n"
    "                           the keys whose signed packages are imported (security officer)\n"
    "  key create               a signing key pair in the secure directory (security officer)\n"
    "  machine-id TEXT          the installation ID packages name this machine by\n";

using ksvctl::Fail;
using ksvctl::Shown;
using ksvctl::ShownFile;

// Why the store did not load: missing, or damaged in which file.
int StoreFail(std::uint8_t status) {
  std::string root = StoreRoot();
  if (status != 16) return Fail("no kernel store in " + root, status);
  std::string where = "slots.ksv";
  // A commit of state and slots that a kill cut short and whose journal is damaged.
  std::string found = DamagedStoreFile();
  if (found.size() >= 11 && found.compare(found.size() - 11, 11, "journal.ksv") == 0)
    return Fail(
        "the kernel store in " + root +
            " is damaged (journal.ksv); ksvctl create --replace makes a new one in its place",
        status);
  Bytes b;
  KernelState s;
  SlotTable t;
  if (!ReadWholeFile(StorePath("store.ksv"), b) || DecodeState(b, s) != DecodeError::None)
    where = "store.ksv";
  else if (ReadWholeFile(StorePath("slots.ksv"), b) && DecodeSlots(b, t) == DecodeError::None &&
           t.size() != s.slotCount)
    where = "slots.ksv (slot count)";
  return Fail("the kernel store in " + root + " is damaged (" + where +
                  "); ksvctl create --replace makes a new one in its place",
              status);
}

// Why a PID cannot go into a token's PID field (9 characters and its NUL), or "" when it can:
// empty, too long, or holding a control character.
std::string TokenPidFault(const std::string& pid) {
  const std::size_t most = ksvlayout::kTokenPidSize - 1;
  if (pid.empty()) return "is empty";
  if (pid.size() > most)
    return Shown(pid) + " has " + std::to_string(pid.size()) +
           " characters; a token holds at most " + std::to_string(most);
  for (unsigned char c : pid)
    if (c < 0x20 || c == 0x7F) return Shown(pid) + " holds a control character";
  return std::string();
}

bool ParseInt(const char* s, long& v) {
  char* end = nullptr;
  v = std::strtol(s, &end, 0);
  return s[0] && *end == 0;
}

ksvlayout::KernelTime Now() { return KernelNow(); }

// Queues the records of an event: the transaction appends them once the change is committed
// (never for a change that was not), so the log tells only what was done.
void AuditOrWarn(Transaction& tx, AuditEvent e, const KernelState& s, const SlotTable& t,
                 const std::string& pid, const ksvlayout::KernelTime& now) {
  tx.audit(e, s, t, pid, now);
}

// The records of a committed change whose log cannot be written are reported; the change stays.
void WarnAudit(const Transaction& tx) {
  if (tx.auditFailed())
    std::fprintf(stderr, "ksvctl: audit log %s not written\n",
                 Shown(AuditLogPath(tx.state)).c_str());
}

// " (audited to LOG)" for a line saying what was done, or nothing when no record was written.
std::string AuditedTo(const std::string& log) {
  return log.empty() ? "" : " (audited to " + log + ")";
}

// Loads the state (absent or not), lets f change it, saves it, then appends the audit records
// queued. f gives an error, or sets done to the one line that says what it did, printed once
// the change is on disk (with the log its records went to). A refused change saves nothing,
// but its records (a failed logon) are still written.
template <typename F>
int Change(F f) {
  Transaction tx(true);
  std::uint8_t st = tx.load(true);
  if (st) return StoreFail(st);
  std::string done;
  std::string err = f(tx, done);
  if (!err.empty()) {
    tx.commit();
    WarnAudit(tx);
    std::fprintf(stderr, "ksvctl: %s\n", err.c_str());
    return 1;
  }
  tx.stateDirty = true;
  st = tx.commit();
  WarnAudit(tx);
  if (st && !tx.auditFailed()) return Fail("store not written", st);
  if (!done.empty()) std::printf("%s%s\n", done.c_str(), AuditedTo(tx.auditLogWritten()).c_str());
  return 0;
}

// Reads a password from standard input: typed on a console with the echo off, else the first
// line (a carriage return before the line-feed dropped). At most 255 bytes are read; a longer
// line is no password of this kernel. Never taken from the command line.
std::string ReadPassword() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pw;
  DWORD mode = 0;
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return pw;
  bool console = GetConsoleMode(in, &mode);
  if (console) {
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    SetConsoleMode(in, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
  }
  char c;
  DWORD got = 0;
  while (pw.size() < 256 && ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') pw += c;
  if (console) {
    SetConsoleMode(in, mode);
    std::fputs("\n", stderr);
  }
  if (!pw.empty() && pw.back() == '\r') pw.pop_back();
  return pw;
}

// Wipes a password held in a string.
void Wipe(std::string& s) {
  if (!s.empty()) SecureZeroMemory(&s[0], s.size());
  s.clear();
}

// The iteration count of a new store's password hashes: KSV_PASSWORD_ITERATIONS when set (tests
// use a small count to stay fast), else the default. 0 when the setting is not a count.
std::uint32_t NewStoreIterations() {
  char buf[24];
  DWORD n = GetEnvironmentVariableA("KSV_PASSWORD_ITERATIONS", buf, sizeof buf);
  if (n == 0) return kDefaultPasswordIterations;
  long v = 0;
  if (n >= sizeof buf || !ParseInt(buf, v) || v < 1 || v > 100000000) return 0;
  return static_cast<std::uint32_t>(v);
}

// The demo users' passwords: the file KSV_DEMO_PASSWORDS names, lines "PID PASSWORD" (1 to 10
// characters; blank lines and lines beginning with '#' skipped). Without the setting the demo
// users have no password. An error message, or empty.
std::string DemoPasswords(KernelState& s, SlotTable& t) {
  char name[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("KSV_DEMO_PASSWORDS", name, sizeof name);
  if (n == 0) return "";
  if (n >= sizeof name) return "KSV_DEMO_PASSWORDS: the file name is too long";
  ksvfile::FileKind kind = ksvfile::FileKind::kMissing;
  std::FILE* f = ksvfile::OpenDataFile(name, &kind);
  if (!f) return "KSV_DEMO_PASSWORDS: cannot read " + ShownFile(name);
  std::string err;
  char line[512];
  for (int no = 1; err.empty() && std::fgets(line, sizeof line, f); ++no) {
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    std::size_t sp = l.find(' ');
    std::string where = "KSV_DEMO_PASSWORDS line " + std::to_string(no) + ": ";
    if (l.empty() || l[0] == '#') continue;
    std::string pid = l.substr(0, sp);
    std::string pw = sp == std::string::npos ? "" : l.substr(sp + 1);
    std::uint16_t slot = 0;
    if (LoggableSlot(s, t, pid, slot))
      err = where + "no loggable demo user " + Shown(pid);
    else if (pw.empty() || pw.size() > 10)
      err = where + "a password has 1 to 10 characters";
    else if (!SetSlotPassword(t[slot], pw, s.passwordIterations))
      err = where + "the password could not be hashed";
    Wipe(pw);
    Wipe(l);
  }
  SecureZeroMemory(line, sizeof line);
  std::fclose(f);
  return err;
}

int Create(const std::vector<std::string>& a) {
  bool demo = false, replace = false;
  for (std::size_t i = 2; i < a.size(); ++i) {
    if (a[i] == "--demo")
      demo = true;
    else if (a[i] == "--replace")
      replace = true;
    else
      return Fail("create takes --demo and --replace, not " + Shown(a[i]), 3);
  }
  std::string root = StoreRoot();
  bool exists = GetFileAttributesA(StorePath("store.ksv").c_str()) != INVALID_FILE_ATTRIBUTES ||
                GetFileAttributesA(StorePath("slots.ksv").c_str()) != INVALID_FILE_ATTRIBUTES;
  if (exists && !replace)
    return Fail("a kernel store exists in " + root + "; ksvctl create --replace replaces it", 22);
  KernelState s;
  SlotTable t;
  ksvlayout::KernelTime now = Now();
  if (demo)
    MakeDemo(s, t, root);
  else
    MakeEmpty(s, t);
  s.passwordIterations = NewStoreIterations();
  if (s.passwordIterations == 0)
    return Fail("KSV_PASSWORD_ITERATIONS is not a count from 1 to 100000000", 3);
  if (demo) {
    std::string err = DemoPasswords(s, t);
    if (!err.empty()) return Fail(err, 3);
  }
  if (demo) Logon(s, t, "SYSADM", now);
  std::uint8_t st = CreateStore(s, t);
  if (st) return Fail("store not created in " + root, st);
  std::string log;
  if (demo) {
    // The demo session begins with its LOGON record, so that activity audited later converts.
    Transaction tx(true);
    if (tx.load(true) == 0) {
      tx.audit(AuditEvent::Logon, s, t, "", now);
      tx.commit();
      WarnAudit(tx);
      log = tx.auditLogWritten();
    }
  }
  std::printf("%s %s store in %s%s\n", exists ? "replaced the store with a new" : "created",
              demo ? "demo" : "empty", root.c_str(),
              demo ? ("; SYSADM logged on" + AuditedTo(log)).c_str() : "");
  return 0;
}

int Dump(const std::vector<std::string>& a) {
  std::string what = a.size() > 2 ? a[2] : "state";
  if (what == "query") {
    long code;
    if (a.size() < 4 || !ParseInt(a[3].c_str(), code)) return Fail("dump query needs a code", 3);
    std::size_t n = QueryRecordSize(static_cast<std::uint16_t>(code));
    std::vector<std::uint8_t> buf(n ? n : 1);
    KSVRESULT r = KsvQuery(static_cast<uint16_t>(code), 0, buf.data());
    if (KSV_STATUS(r)) return Fail("query failed", KSV_STATUS(r));
    std::printf("%s\n", DumpRecord(static_cast<std::uint16_t>(code), buf.data(), n).c_str());
    return 0;
  }
  Transaction tx(false);
  std::uint8_t st = tx.load(true);
  if (st) return StoreFail(st);
  if (what == "rules") {
    if ((st = tx.loadRules())) return Fail("rule sets damaged", st);
    std::fputs(DumpRules(tx.rules).c_str(), stdout);
    return 0;
  }
  if (what == "label") {
    if (a.size() < 4 || a[3].empty()) return Fail("dump label needs a path", 3);
    // The kernel labels files whose full path has at most 259 characters; every name of a file
    // (every spelling, hard and symbolic links) reaches its label.
    std::string full, key, name;
    if (CanonicalName(a[3].c_str(), full, name))
      return Fail("dump label: the full path of " + Shown(a[3]) + " is longer than 259 characters",
                  59);
    if (FileIdentity(full, key)) return Fail("no label", 30);  // no such file, or a directory
    if ((st = tx.loadLabels(key))) return Fail("labels damaged", st);
    const LabelEntry* e = tx.label(key);
    if (!e) return Fail("no label", 30);
    LabelEntry shown = *e;
    shown.name = name;  // the file as it was asked about (the log may know it by another name)
    std::fputs(DumpLabel(shown).c_str(), stdout);
    return 0;
  }
  if (what == "vars") {
    long slot;
    if (a.size() < 4 || !ParseInt(a[3].c_str(), slot) || slot < 0 || slot > 999)
      return Fail("dump vars needs a slot", 3);
    std::string path = StorePath(VarFileName(static_cast<std::uint16_t>(slot)).c_str());
    VarSet set;
    Bytes b;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        (!ReadWholeFile(path, b) || DecodeVars(b, set) != DecodeError::None))
      return Fail("variables damaged", 18);
    std::fputs(DumpVars(set).c_str(), stdout);
    return 0;
  }
  if (what == "audit") {
    std::fputs(DumpAuditSettings(tx.state).c_str(), stdout);
    return 0;
  }
  if (what == "state")
    std::fputs(DumpState(tx.state, tx.slots).c_str(), stdout);
  else if (what == "slots")
    std::fputs(DumpSlots(tx.state, tx.slots).c_str(), stdout);
  else if (what == "roster") {
    for (const auto& e : Roster(tx.slots))
      std::printf("%-8s uuid=0x%08X flags=0x%02X slot=%u\n", e.pid.c_str(), e.uuid, e.flags,
                  e.slot);
  } else
    return Fail("unknown dump", 3);
  return 0;
}

// Sets one audit switch in the configuration records (as the Audit Parameters dialog would).
std::string SetAuditSwitch(KernelState& s, const std::string& name, bool on) {
  auto bits = [&](std::uint16_t code, std::size_t size, std::size_t at,
                  std::uint8_t mask) -> std::string {
    Bytes& r = s.records[code];
    if (r.size() < size) r.resize(size, 0);
    r[at] = static_cast<std::uint8_t>(on ? r[at] | mask : r[at] & ~mask);
    return "";
  };
  if (name == "enabled") return bits(27, ksvlayout::kAuditControlSize, 0, 0x01);
  if (name == "flush") return bits(27, ksvlayout::kAuditControlSize, 1, 0x01);
  if (name == "user-events")
    return bits(25, ksvlayout::kLogonParamsSize, 25, 0x40);  // option word 0x4000
  if (name == "files") {
    bits(52, ksvlayout::kAuditProfileSize, 0, 0x23);
    Bytes& r = s.records[KSVQ_GET_AUDIT_PROFILE];
    r[2] = static_cast<std::uint8_t>(on ? (r[2] | 0x21) & ~0x02 : r[2] & ~0x23);
    return "";
  }
  return "unknown audit switch " + name;
}

// An activity script is read whole, and only from a disk file of at most 64 MB.
constexpr std::uint64_t kMaxScript = std::uint64_t(64) << 20;

// Reads a script; false after its message.
bool ReadScript(const std::string& file, std::string& text) {
  if (file.empty()) {
    Fail("activity needs a script file", 3);
    return false;
  }
  std::FILE* f = ksvctl::OpenInput(file);
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long long size = ok ? _ftelli64(f) : -1;
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxScript) {
    std::fclose(f);
    Fail("cannot read " + ShownFile(file) + ": " +
             (size < 0 ? std::string("its size is unknown")
                       : "it has " + std::to_string(size) +
                             " bytes, more than the 64 MB (67108864 bytes) a script may have"),
         8);
    return false;
  }
  text.resize(static_cast<std::size_t>(size));
  ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fread(&text[0], 1, text.size(), f) == text.size();
  std::fclose(f);
  if (!ok) Fail("cannot read " + ShownFile(file), 16);
  return ok;
}

// Reads an activity script and appends its records to the audit log, all or nothing. The
// script changes no state: its records are all it writes, so a run that failed wrote nothing
// and may be run again.
int Activity(const std::string& file) {
  std::string text;
  if (!ReadScript(file, text)) return 1;
  Transaction tx(true);
  if (std::uint8_t st = tx.load(true)) return StoreFail(st);
  std::vector<AuditEntry> entries;
  ActivityError err;
  if (!ParseActivityScript(text, KernelUserLookup(tx.state, tx.slots), entries, err)) {
    std::fprintf(stderr, "ksvctl: %s line %zu: %s\n", ShownFile(file).c_str(),
                 static_cast<std::size_t>(err.line), err.message.c_str());
    return 1;
  }
  std::string log = AuditLogPath(tx.state);
  if (log.empty()) {
    std::fprintf(
        stderr,
        "ksvctl: auditing is off (no active configuration, or Audit Control bit 0x01 clear)\n");
    return 1;
  }
  std::size_t kept = 0, total = entries.size();
  for (const AuditEntry& e : entries) kept += AuditWants(tx.state, e.typeAndFlags);
  tx.audit(tx.state, std::move(entries));
  if (std::uint8_t st = tx.commit()) return Fail("audit log " + Shown(log) + " not written", st);
  const std::string& written = tx.auditLogWritten();
  std::printf(
      "%zu of %zu events audited%s\n", kept, total,
      written.empty() ? " (the audit switches let none through)" : (" to " + written).c_str());
  return 0;
}

// logon PID [PROJECT]: the user of PID logs on (giving the password from standard input when it
// has one), ending the session before it; a refused logon is audited as such.
int LogonCommand(const std::string& arg, const std::vector<std::string>& a) {
  const std::string project = a.size() == 4 ? a[3] : "";
  if (a.size() == 4 && !ValidProject(project))
    return Fail("a project ID has 1 to 16 printable characters, not " + Shown(project), 3);
  return Change([&](Transaction& tx, std::string& done) -> std::string {
    ksvlayout::KernelTime now = Now();
    KernelState before = tx.state;
    std::uint16_t slot = 0;
    if (LoggableSlot(tx.state, tx.slots, arg, slot)) {
      AuditOrWarn(tx, AuditEvent::FailedLogon, before, tx.slots, arg, now);
      return "no loggable user " + Shown(arg);
    }
    // A user with a password gives it; the kernel checks it against the hash.
    if (tx.slots[slot].hasPassword()) {
      std::string pw = ReadPassword();
      PasswordCheck c = CheckSlotPassword(tx.slots[slot], pw, tx.state.passwordIterations);
      // A hash of an older form (or of fewer iterations) is made anew.
      if (c == PasswordCheck::RightButOld) {
        if (!SetSlotPassword(tx.slots[slot], pw, tx.state.passwordIterations))
          c = PasswordCheck::Failed;
        else
          tx.slotsDirty = true;
      }
      Wipe(pw);
      if (c == PasswordCheck::Failed) return "the password could not be checked";
      if (c == PasswordCheck::Wrong) {
        AuditOrWarn(tx, AuditEvent::FailedLogon, before, tx.slots, arg, now);
        return "logon of " + Shown(arg) + " refused: wrong password";
      }
    }
    Logon(tx.state, tx.slots, arg, now, project);
    // A logon ends the session before it.
    if (before.loggedOn) AuditOrWarn(tx, AuditEvent::Logoff, before, tx.slots, "", now);
    AuditOrWarn(tx, AuditEvent::Logon, tx.state, tx.slots, "", now);
    done = arg + " logged on" + (project.empty() ? "" : " with project " + project);
    return "";
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv, argv + argc);
  if (a.size() < 2 || a[1] == "help" || a[1] == "--help") {
    std::fputs(kUsage, a.size() < 2 ? stderr : stdout);
    return a.size() < 2 ? 2 : 0;
  }
  const std::string& cmd = a[1];
  const std::string arg = a.size() > 2 ? a[2] : "";
  long n = 0;
  if (cmd == "create") return Create(a);
  if (cmd == "dump") return Dump(a);
  bool handled = false;
  int code = ksvctl::PackageCommand(a, handled);
  if (handled) return code;
  if (cmd == "logon" && (a.size() == 3 || a.size() == 4)) return LogonCommand(arg, a);
  if (cmd == "logoff" && a.size() == 2)
    return Change([](Transaction& tx, std::string& done) {
      const Slot* u = tx.state.loggedOn && tx.state.sessionSlot < tx.slots.size()
                          ? &tx.slots[tx.state.sessionSlot]
                          : nullptr;
      std::string who = u ? u->pid() : "";
      AuditOrWarn(tx, AuditEvent::Logoff, tx.state, tx.slots, "", Now());
      Logoff(tx.state);
      done = who.empty() ? "nobody was logged on" : who + " logged off";
      return std::string();
    });
  if (cmd == "activity" && a.size() == 3) return Activity(arg);
  if (cmd == "lock" && a.size() == 2)
    return Change([](Transaction& tx, std::string& done) {
      AuditOrWarn(tx, AuditEvent::Locked, tx.state, tx.slots, "", Now());
      done = "workstation lock";
      return std::string();
    });
  if (cmd == "unlock" && (a.size() == 2 || (arg == "failed" && a.size() <= 4)))
    return Change([&](Transaction& tx, std::string& done) {
      if (a.size() == 2) {
        AuditOrWarn(tx, AuditEvent::Unlocked, tx.state, tx.slots, "", Now());
        done = "workstation unlock";
      } else {
        const Slot* u = tx.state.loggedOn && tx.state.sessionSlot < tx.slots.size()
                            ? &tx.slots[tx.state.sessionSlot]
                            : nullptr;
        std::string pid = a.size() == 4 ? a[3] : u ? u->pid() : "";
        AuditOrWarn(tx, AuditEvent::FailedUnlock, tx.state, tx.slots, pid, Now());
        done = "refused unlock" + (pid.empty() ? std::string() : " of " + Shown(pid));
      }
      return std::string();
    });
  if (cmd == "audit-switch" && a.size() == 4 && (a[3] == "on" || a[3] == "off"))
    return Change([&](Transaction& tx, std::string& done) {
      done = "audit switch " + arg + " " + a[3];
      return SetAuditSwitch(tx.state, arg, a[3] == "on");
    });
  if ((cmd == "absent" || cmd == "present") && a.size() == 2)
    return Change([&](Transaction& tx, std::string& done) {
      tx.state.absent = cmd == "absent";
      done = "kernel marked " + cmd;
      return std::string();
    });
  if (cmd == "configured" && (arg == "yes" || arg == "no"))
    return Change([&](Transaction& tx, std::string& done) {
      tx.state.configured = arg == "yes";
      done = arg == "yes" ? "a configuration is active" : "no configuration is active";
      return std::string();
    });
  if (cmd == "product-type" && ParseInt(arg.c_str(), n) && n >= 0 && n <= 0xFFFF)
    return Change([&](Transaction& tx, std::string& done) {
      tx.state.plexa.productType = static_cast<std::uint16_t>(n);
      done = "product type " + std::to_string(n);
      return std::string();
    });
  if (cmd == "product-options" && a.size() == 3 && arg.size() <= 7)
    return Change([&](Transaction& tx, std::string& done) {
      tx.state.plexa.options = arg;
      done = "product options " + Shown(arg);
      return std::string();
    });
  if (cmd == "privilege" && arg == "auto")
    return Change([](Transaction& tx, std::string& done) {
      tx.state.byte19Override = -1;
      done = "privilege class from the logged-on user";
      return std::string();
    });
  if (cmd == "privilege" && ParseInt(arg.c_str(), n) && n >= 0 && n <= 15)
    return Change([&](Transaction& tx, std::string& done) {
      int b = SessionByte19(tx.state, tx.slots);
      tx.state.byte19Override = (b & 0x0F) | static_cast<int>(n << 4);
      done = "privilege class " + std::to_string(n);
      return std::string();
    });
  if (cmd == "audit-level" && ParseInt(arg.c_str(), n) && n >= 0 && n <= 3)
    return Change([&](Transaction& tx, std::string& done) {
      int b = SessionByte19(tx.state, tx.slots);
      tx.state.byte19Override = (b & ~0x30) | static_cast<int>(n << 4);
      done = "audit level " + std::to_string(n);
      return std::string();
    });
  if (cmd == "token-port" && ParseInt(arg.c_str(), n) && n >= -32768 && n <= 32767)
    return Change([&](Transaction& tx, std::string& done) {
      tx.state.tokenPort = static_cast<std::int16_t>(n);
      done = "token port " + std::to_string(n);
      return std::string();
    });
  if (cmd == "token" && arg == "insert" && a.size() == 4) {
    if (std::string why = TokenPidFault(a[3]); !why.empty())
      return Fail("token insert: the PID " + why, KSV_E_PARAM);
    return Change([&](Transaction& tx, std::string& done) {
      tx.state.tokenInserted = true;
      tx.state.token.fill(0);
      ksvlayout::PutText(tx.state.token.data() + ksvlayout::kTokenPidOffset,
                         ksvlayout::kTokenPidSize, a[3]);
      done = "token inserted";  // its contents are not shown
      return std::string();
    });
  }
  if (cmd == "token" && arg == "remove")
    return Change([](Transaction& tx, std::string& done) {
      tx.state.tokenInserted = false;
      done = "token removed";
      return std::string();
    });
  if (cmd == "override" && (arg == "on" || arg == "off"))
    return Change([&](Transaction& tx, std::string& done) {
      tx.state.overrideMode = arg == "on";
      done = "override mode " + arg;
      return std::string();
    });
  std::fputs(kUsage, stderr);
  return 2;
}
