// Audit records of the kernel's own events and the audit settings (audit_writer.h).
#include "audit_writer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audit_record.h"
#include "catalogue.h"
#include "config_records.h"
#include "ksv_codes.h"
#include "text_tools.h"

namespace kstore {

using namespace ksvlayout;

namespace {

const Bytes* Record(const KernelState& s, std::uint16_t code, std::size_t size) {
  auto it = s.records.find(code);
  return it == s.records.end() || it->second.size() < size ? nullptr : &it->second;
}

using ksvlayout::text::TrimTrailingSpaces;
using ksvlayout::text::Upper;

KernelTimeBytes Bytes5(const KernelTime& t) {
  KernelTimeBytes b{};
  EncodeKernelTime(t, b.data());
  return b;
}

// A line as the record format holds it: printable text of at most 159 characters. Anything else
// (a control byte, a line-feed that would end the record, an overlong text) is escaped and cut,
// never written raw: the audit manager drops a record line it cannot read, and with it the row.
std::string RecordLine(const std::string& text, std::size_t maxChars = kAuditLineSize - 1) {
  bool fits = text.size() <= maxChars;
  for (unsigned char c : text) fits = fits && c >= 0x20 && c <= 0x7E;
  return fits ? text : EscapedText(text, maxChars, false);
}

}  // namespace

AuditTarget AuditTargetOf(const KernelState& s) {
  AuditTarget out;
  if (!s.configured) return out;
  const Bytes* ac = Record(s, KSVQ_GET_AUDIT_INFO, kAuditControlSize);
  if (!ac || !((*ac)[0] & 0x01)) return out;
  std::string primary = TrimTrailingSpaces(GetText(ac->data() + 2, kAuditControlSize - 2));
  const Bytes* cas = Record(s, KSVQ_GET_AUDIT_CASCADE, kAuditCascadeSize);
  std::string cascade = cas ? TrimTrailingSpaces(GetText(cas->data(), kAuditCascadeSize)) : "";
  out.flush = (*ac)[1] & 0x01;
  if (primary.empty()) std::swap(primary, cascade);
  if (primary.empty()) primary = "C:\\AUDIT.LOG";
  if (Upper(cascade) == Upper(primary)) cascade.clear();
  out.primary = primary;
  out.cascade = cascade;
  return out;
}

std::string AuditLogPath(const KernelState& s) { return AuditTargetOf(s).primary; }

bool AuditWants(const KernelState& s, std::uint8_t type) {
  type &= kAuditTypeMask;
  if (type == kAuditFileOpen || type == kAuditFileClose || type == kAuditCreateFile) {
    const Bytes* ap = Record(s, KSVQ_GET_AUDIT_PROFILE, kAuditProfileSize);
    return ap && ((*ap)[0] & 0x23);
  }
  if (type >= kAuditUserFirst && type <= kAuditUserLast) {
    const Bytes* lp = Record(s, KSVQ_GET_CONFIG, kLogonParamsSize);
    return lp && (Get16(lp->data() + kLpOptionWord) & kOptUserAuditEvent);
  }
  return true;
}

std::vector<AuditEntry> AuditEventEntries(AuditEvent e, const KernelState& s, const SlotTable& t,
                                          const std::string& pid, const KernelTime& now) {
  const Slot* user = s.loggedOn && s.sessionSlot < t.size() ? &t[s.sessionSlot] : nullptr;
  std::vector<AuditEntry> out;
  auto add = [&](std::uint8_t type, std::vector<std::string> lines) {
    out.push_back(AuditEntry{now, type, std::move(lines)});
  };
  switch (e) {
    case AuditEvent::Logon:
      if (user) {
        add(kAuditLogon, {user->pid(), GetText(user->user.data() + kUserSidOffset, kUserSidSize),
                          std::to_string(user->uuid()), s.configId, s.plexa.installId});
        // The session's project, as the workstation reports it after a logon.
        if (!s.project.empty()) add(kAuditProject, {RecordLine(s.project, kProjectMax)});
      }
      break;
    case AuditEvent::Logoff:
      if (user) add(kAuditLogoff, {user->pid()});
      break;
    case AuditEvent::FailedLogon:
      add(kAuditFailedLogon | kAuditFailedFlag, {RecordLine(pid, kUserPidSize - 1)});
      break;
    case AuditEvent::Locked:
      add(kAuditLocked, {});
      break;
    case AuditEvent::Unlocked:
      add(kAuditLockEnd, {});
      break;
    case AuditEvent::FailedUnlock:
      add(kAuditFailedUnlock | kAuditFailedFlag,
          pid.empty() ? std::vector<std::string>()
                      : std::vector<std::string>{RecordLine(pid, kUserPidSize - 1)});
      break;
    case AuditEvent::Reconfigured:
      add(kAuditReconfig, {KernelTimeHexText(Bytes5(now)), s.configId});
      break;
  }
  return out;
}

std::string EncodeAuditEntries(const KernelState& s, const std::vector<AuditEntry>& entries,
                               bool logEmpty) {
  std::string out;
  for (const AuditEntry& e : entries) {
    if (!AuditWants(s, e.typeAndFlags)) continue;
    if (out.empty() && logEmpty) AppendAuditRecord(out, Bytes5(e.time), kAuditFirstRecord, {});
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < e.lines.size() && i < kAuditMaxLines; ++i)
      lines.push_back(RecordLine(e.lines[i]));
    AppendAuditRecord(out, Bytes5(e.time), e.typeAndFlags, lines);
  }
  return out;
}

std::string AuditEventBytes(AuditEvent e, const KernelState& s, const SlotTable& t,
                            const std::string& pid, const KernelTime& now, bool logEmpty) {
  return EncodeAuditEntries(s, AuditEventEntries(e, s, t, pid, now), logEmpty);
}

std::uint64_t CompleteRecordsEnd(const std::uint8_t* data, std::size_t size, std::uint64_t base) {
  std::size_t done = 0, pos = 0;
  while (size - pos >= kAuditHeaderSize) {
    std::size_t p = pos + kAuditHeaderSize;
    bool complete = false;
    // Lines up to an empty one (a line-feed right at the start of a line).
    while (p < size) {
      const void* lf = std::memchr(data + p, '\n', size - p);
      if (!lf) break;
      std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - data);
      bool empty = at == p;
      p = at + 1;
      if (empty) {
        complete = true;
        break;
      }
    }
    if (!complete) break;
    done = pos = p;
  }
  return base + done;
}

std::uint32_t AuditEndCrc(const std::uint8_t* log, std::uint64_t end) {
  std::size_t n = end < kAuditEndTail ? static_cast<std::size_t>(end) : kAuditEndTail;
  return Crc32(log + (end - n), n);
}

std::string FormatAuditEnd(std::uint64_t end, std::uint32_t crc, const std::string& path) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(crc));
  return std::to_string(end) + " " + hex + " " + path + "\n";
}

bool ParseAuditEnd(const std::string& text, std::uint64_t& end, std::uint32_t& crc,
                   std::string& path) {
  std::size_t blank = text.find(' ');
  if (blank == 0 || blank == std::string::npos || blank > 19 || text.back() != '\n') return false;
  for (std::size_t i = 0; i < blank; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // Eight hexadecimal digits and a blank, then at least one character of the name.
  if (text.size() < blank + 12 || text[blank + 9] != ' ') return false;
  for (std::size_t i = blank + 1; i < blank + 9; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  end = std::strtoull(text.c_str(), nullptr, 10);
  crc = static_cast<std::uint32_t>(std::strtoul(text.substr(blank + 1, 8).c_str(), nullptr, 16));
  path = text.substr(blank + 10, text.size() - blank - 11);
  return !path.empty() && path.find('\n') == std::string::npos;
}

std::string DumpAuditSettings(const KernelState& s) {
  AuditTarget t = AuditTargetOf(s);
  const Bytes* ac = Record(s, KSVQ_GET_AUDIT_INFO, kAuditControlSize);
  const Bytes* ap = Record(s, KSVQ_GET_AUDIT_PROFILE, kAuditProfileSize);
  const Bytes* cas = Record(s, KSVQ_GET_AUDIT_CASCADE, kAuditCascadeSize);
  const Bytes* lp = Record(s, KSVQ_GET_CONFIG, kLogonParamsSize);
  char buf[96];
  std::string out;
  out += std::string("configured ") + (s.configured ? "yes" : "no") + "\n";
  std::snprintf(buf, sizeof buf, "control 0x%02X 0x%02X\n", ac ? (*ac)[0] : 0, ac ? (*ac)[1] : 0);
  out += buf;
  out += "primary " + (ac ? GetText(ac->data() + 2, kAuditControlSize - 2) : std::string()) + "\n";
  out += "cascade " + (cas ? GetText(cas->data(), kAuditCascadeSize) : std::string()) + "\n";
  std::snprintf(buf, sizeof buf, "profile 0x%02X 0x%02X\n", ap ? (*ap)[0] : 0, ap ? (*ap)[2] : 0);
  out += buf;
  bool user = lp && (Get16(lp->data() + kLpOptionWord) & kOptUserAuditEvent);
  out += std::string("enabled ") + (t.primary.empty() ? "no" : "yes") + "\n";
  out += std::string("flush ") + (t.flush ? "yes" : "no") + "\n";
  out += std::string("file-events ") + (AuditWants(s, kAuditFileOpen) ? "yes" : "no") + "\n";
  out += std::string("user-events ") + (user ? "yes" : "no") + "\n";
  out += "writes " + t.primary + "\n";
  out += "then " + t.cascade + "\n";
  return out;
}

}  // namespace kstore
