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
#include "kernel_model.h"
#include "ksv.h"
#include "secure_vars.h"
#include "store_io.h"

using namespace kstore;

namespace {

const char kUsage[] =
    "usage: ksvctl COMMAND [ARGS]\n"
    "  create [--demo]          new store in KSVROOT (empty, or the demo configuration)\n"
    "  logon PID | logoff       log a user on, or end the session\n"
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
    "  activity FILE            audit the workstation events of an activity script\n";

int Fail(const char *what, unsigned status) {
    std::fprintf(stderr, "ksvctl: %s (kernel status %u)\n", what, status);
    return 1;
}

bool ParseInt(const char *s, long &v) {
    char *end = nullptr;
    v = std::strtol(s, &end, 0);
    return s[0] && *end == 0;
}

ksvlayout::KernelTime Now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    ksvlayout::KernelTime t;
    ksvlayout::MakeKernelTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, t);
    return t;
}

// Queues an audit record: the transaction appends it once the change is committed.
void AuditOrWarn(Transaction &tx, AuditEvent e, const KernelState &s, const SlotTable &t, const std::string &pid,
                 const ksvlayout::KernelTime &now) {
    tx.audit(e, s, t, pid, now);
}

// The records of a committed change whose log cannot be written are reported; the change stays.
void WarnAudit(const Transaction &tx) {
    if (tx.auditFailed()) std::fprintf(stderr, "ksvctl: audit log %s not written\n", AuditLogPath(tx.state).c_str());
}

// Loads the state (absent or not), lets f change it, saves it; then the audit records queued.
// A refused change saves nothing, but its records (a failed logon) are still written.
template <typename F>
int Change(F f) {
    Transaction tx(true);
    std::uint8_t st = tx.load(true);
    if (st) return Fail("no kernel store here", st);
    std::string err = f(tx);
    if (!err.empty()) {
        tx.commit();
        WarnAudit(tx);
        std::fprintf(stderr, "ksvctl: %s\n", err.c_str());
        return 1;
    }
    tx.stateDirty = true;
    st = tx.commit();
    WarnAudit(tx);
    return st && !tx.auditFailed() ? Fail("store not written", st) : 0;
}

int Create(bool demo) {
    KernelState s;
    SlotTable t;
    if (demo) MakeDemo(s, t, StoreRoot());
    else MakeEmpty(s, t);
    if (demo) Logon(s, t, "SYSADM", Now());
    std::uint8_t st = CreateStore(s, t);
    if (st) return Fail("store not created", st);

    std::printf("created %s store in %s\n", demo ? "demo" : "empty", StoreRoot().c_str());
    return 0;
}

int Dump(const std::vector<std::string> &a) {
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
    if (st) return Fail("no kernel store here", st);
    if (what == "rules") {
        if ((st = tx.loadRules())) return Fail("rule sets damaged", st);
        std::fputs(DumpRules(tx.rules).c_str(), stdout);
        return 0;
    }
    if (what == "label") {
        std::string full, key;
        if (a.size() < 4 || CanonicalName(a[3].c_str(), full, key)) return Fail("dump label needs a path", 3);
        if ((st = tx.loadLabels(key))) return Fail("labels damaged", st);
        const LabelEntry *e = tx.label(key);
        if (!e) return Fail("no label", 30);
        std::fputs(DumpLabel(*e).c_str(), stdout);
        return 0;
    }
    if (what == "vars") {
        long slot;
        if (a.size() < 4 || !ParseInt(a[3].c_str(), slot) || slot < 0 || slot > 999) return Fail("dump vars needs a slot", 3);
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
    if (what == "state") std::fputs(DumpState(tx.state, tx.slots).c_str(), stdout);
    else if (what == "slots") std::fputs(DumpSlots(tx.state, tx.slots).c_str(), stdout);
    else if (what == "roster") {
        for (const auto &e : Roster(tx.slots))
            std::printf("%-8s uuid=0x%08X flags=0x%02X slot=%u\n", e.pid.c_str(), e.uuid, e.flags, e.slot);
    } else return Fail("unknown dump", 3);
    return 0;
}

// Sets one audit switch in the configuration records (as the Audit Parameters dialog would).
std::string SetAuditSwitch(KernelState &s, const std::string &name, bool on) {
    auto bits = [&](std::uint16_t code, std::size_t size, std::size_t at, std::uint8_t mask) -> std::string {
        Bytes &r = s.records[code];
        if (r.size() < size) r.resize(size, 0);
        r[at] = static_cast<std::uint8_t>(on ? r[at] | mask : r[at] & ~mask);
        return "";
    };
    if (name == "enabled") return bits(27, ksvlayout::kAuditControlSize, 0, 0x01);
    if (name == "flush") return bits(27, ksvlayout::kAuditControlSize, 1, 0x01);
    if (name == "user-events") return bits(25, ksvlayout::kLogonParamsSize, 25, 0x40);  // option word 0x4000
    if (name == "files") {
        bits(52, ksvlayout::kAuditProfileSize, 0, 0x23);
        Bytes &r = s.records[52];
        r[2] = static_cast<std::uint8_t>(on ? (r[2] | 0x21) & ~0x02 : r[2] & ~0x23);
        return "";
    }
    return "unknown audit switch " + name;
}

// Reads an activity script and appends its records to the audit log, all or nothing. The
// script changes no state: the records are the only thing written, so a run that fails wrote
// nothing and may be run again.
int Activity(const std::string &file) {
    Bytes text;
    if (file.empty() || !ReadWholeFile(file, text)) return Fail(("cannot read " + file).c_str(), 11);
    Transaction tx(true);
    if (std::uint8_t st = tx.load(true)) return Fail("no kernel store here", st);
    std::vector<AuditEntry> entries;
    ActivityError err;
    if (!ParseActivityScript(std::string(text.begin(), text.end()), KernelUserLookup(tx.state, tx.slots), entries,
                             err)) {
        std::fprintf(stderr, "ksvctl: %s\n", (file + " line " + std::to_string(err.line) + ": " + err.message).c_str());
        return 1;
    }
    std::string log = AuditLogPath(tx.state);
    if (log.empty()) {
        std::fprintf(stderr, "ksvctl: auditing is off (no active configuration, or Audit Control bit 0x01 clear)\n");
        return 1;
    }
    std::size_t kept = 0;
    for (const AuditEntry &e : entries) kept += AuditWants(tx.state, e.typeAndFlags);
    std::size_t total = entries.size();
    tx.audit(tx.state, std::move(entries));
    if (std::uint8_t st = tx.commit()) {
        std::fprintf(stderr, "ksvctl: audit log %s not written (kernel status %u)\n", log.c_str(), static_cast<unsigned>(st));
        return 1;
    }
    std::printf("%zu of %zu events audited to %s\n", kept, total,
                tx.auditLogWritten().empty() ? log.c_str() : tx.auditLogWritten().c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> a(argv, argv + argc);
    if (a.size() < 2 || a[1] == "help" || a[1] == "--help") {
        std::fputs(kUsage, a.size() < 2 ? stderr : stdout);
        return a.size() < 2 ? 2 : 0;
    }
    const std::string &cmd = a[1];
    const std::string arg = a.size() > 2 ? a[2] : "";
    long n = 0;
    if (cmd == "create") return Create(arg == "--demo");
    if (cmd == "dump") return Dump(a);
    if (cmd == "logon") {
        return Change([&](Transaction &tx) -> std::string {
            ksvlayout::KernelTime now = Now();
            KernelState before = tx.state;
            if (Logon(tx.state, tx.slots, arg, now)) {
                AuditOrWarn(tx, AuditEvent::FailedLogon, before, tx.slots, arg, now);
                return "no loggable user " + arg;
            }
            // A logon ends the session before it.
            if (before.loggedOn) AuditOrWarn(tx, AuditEvent::Logoff, before, tx.slots, "", now);
            AuditOrWarn(tx, AuditEvent::Logon, tx.state, tx.slots, "", now);
            return "";
        });
    }
    if (cmd == "logoff")
        return Change([](Transaction &tx) {
            AuditOrWarn(tx, AuditEvent::Logoff, tx.state, tx.slots, "", Now());
            Logoff(tx.state);
            return std::string();
        });
    if (cmd == "activity") return Activity(arg);
    if (cmd == "lock" && a.size() == 2)
        return Change([](Transaction &tx) {
            AuditOrWarn(tx, AuditEvent::Locked, tx.state, tx.slots, "", Now());
            return std::string();
        });
    if (cmd == "unlock" && (a.size() == 2 || (arg == "failed" && a.size() <= 4)))
        return Change([&](Transaction &tx) {
            if (a.size() == 2) {
                AuditOrWarn(tx, AuditEvent::Unlocked, tx.state, tx.slots, "", Now());
            } else {
                const Slot *u = tx.state.loggedOn && tx.state.sessionSlot < tx.slots.size()
                                    ? &tx.slots[tx.state.sessionSlot] : nullptr;
                AuditOrWarn(tx, AuditEvent::FailedUnlock, tx.state, tx.slots,
                            a.size() == 4 ? a[3] : u ? u->pid() : "", Now());
            }
            return std::string();
        });
    if (cmd == "audit-switch" && a.size() == 4 && (a[3] == "on" || a[3] == "off"))
        return Change([&](Transaction &tx) { return SetAuditSwitch(tx.state, arg, a[3] == "on"); });
    if (cmd == "absent" || cmd == "present")
        return Change([&](Transaction &tx) { tx.state.absent = cmd == "absent"; return std::string(); });
    if (cmd == "configured" && (arg == "yes" || arg == "no"))
        return Change([&](Transaction &tx) { tx.state.configured = arg == "yes"; return std::string(); });
    if (cmd == "product-type" && ParseInt(arg.c_str(), n) && n >= 0 && n <= 0xFFFF)
        return Change([&](Transaction &tx) { tx.state.plexa.productType = static_cast<std::uint16_t>(n); return std::string(); });
    if (cmd == "product-options" && a.size() == 3 && arg.size() <= 7)
        return Change([&](Transaction &tx) { tx.state.plexa.options = arg; return std::string(); });
    if (cmd == "privilege" && arg == "auto")
        return Change([](Transaction &tx) { tx.state.byte19Override = -1; return std::string(); });
    if (cmd == "privilege" && ParseInt(arg.c_str(), n) && n >= 0 && n <= 15)
        return Change([&](Transaction &tx) {
            int b = SessionByte19(tx.state, tx.slots);
            tx.state.byte19Override = (b & 0x0F) | static_cast<int>(n << 4);
            return std::string();
        });
    if (cmd == "audit-level" && ParseInt(arg.c_str(), n) && n >= 0 && n <= 3)
        return Change([&](Transaction &tx) {
            int b = SessionByte19(tx.state, tx.slots);
            tx.state.byte19Override = (b & ~0x30) | static_cast<int>(n << 4);
            return std::string();
        });
    if (cmd == "token-port" && ParseInt(arg.c_str(), n) && n >= -32768 && n <= 32767)
        return Change([&](Transaction &tx) { tx.state.tokenPort = static_cast<std::int16_t>(n); return std::string(); });
    if (cmd == "token" && arg == "insert" && a.size() > 3)
        return Change([&](Transaction &tx) {
            tx.state.tokenInserted = true;
            tx.state.token.fill(0);
            ksvlayout::PutText(tx.state.token.data() + ksvlayout::kTokenPidOffset,
                              ksvlayout::kTokenPidSize, a[3]);
            return std::string();
        });
    if (cmd == "token" && arg == "remove")
        return Change([](Transaction &tx) { tx.state.tokenInserted = false; return std::string(); });
    if (cmd == "override" && (arg == "on" || arg == "off"))
        return Change([&](Transaction &tx) { tx.state.overrideMode = arg == "on"; return std::string(); });
    std::fputs(kUsage, stderr);
    return 2;
}
