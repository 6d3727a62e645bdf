// ksv.dll: the import of a package (KsvImportPackage). The package is checked whole first
// (core/package_import.h), then its configuration goes in through the configuration group, as
// Global User Setup's Save Current Configuration puts one into the kernel, with its rule sets
// and the record of the import beside it: one commit, all or nothing. Every import, accepted
// or refused, is audited (RECONFIG; the failed flag when refused).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audit_record.h"
#include "catalogue.h"
#include "cng.h"
#include "config_group.h"
#include "data_file.h"
#include "file_policy.h"
#include "kernel_clock.h"
#include "kernel_model.h"
#include "ksv.h"
#include "package_import.h"
#include "store_io.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

std::string SessionPid(const KernelState& s, const SlotTable& t) {
  return s.loggedOn && s.sessionSlot < t.size() ? t[s.sessionSlot].pid() : std::string("nobody");
}

// The record of an import: the time, the package's configuration ID, the outcome (first, so
// that the accounting file's activity text shows it), who, the package, its comment, its
// signer.
AuditEntry ImportRecord(const std::string& path, const std::string& who, const package::Decision& d,
                        const std::string& outcome, bool refused) {
  AuditEntry e;
  e.time = KernelNow();
  KernelTimeBytes b{};
  EncodeKernelTime(e.time, b.data());
  e.typeAndFlags = static_cast<std::uint8_t>(40 | (refused ? 0x80 : 0));
  e.lines = {KernelTimeHexText(b),
             d.headerRead && !d.header.configuration.empty() ? d.header.configuration : "-",
             outcome,
             "BY " + who,
             "PACKAGE " + path,
             "COMMENT " + (d.headerRead ? d.header.comment : std::string()),
             d.signedBy ? "SIGNED BY KEY " + d.keyId : std::string("UNSIGNED")};
  return e;
}

// Audits a refused import in a transaction of its own (the store as it is).
void AuditRefusal(const std::string& path, const package::Decision& d, const std::string& why) {
  Transaction tx(true);
  if (tx.load()) return;
  tx.audit(tx.state,
           {ImportRecord(path, SessionPid(tx.state, tx.slots), d, "REFUSED: " + why, true)});
  tx.commit();
}

KSVRESULT Give(KSVRESULT st, const std::string& message, char* text, uint16_t size) {
  if (text && size) {
    std::size_t n = std::min<std::size_t>(message.size(), size - 1u);
    std::memcpy(text, message.data(), n);
    text[n] = '\0';
  }
  return st;
}

// The package's bytes: a disk file of at most the 64 MiB a package may have.
KSVRESULT ReadPackage(const char* path, std::vector<std::uint8_t>& bytes, std::string& why) {
  if (!path || !*path) {
    why = "no package named";
    return KSV_E_PARAM;
  }
  if (std::strlen(path) > 259) {
    why = "the name is longer than 259 characters";
    return KSV_E_BAD_PATH;
  }
  ksvfile::FileKind kind = ksvfile::FileKind::kMissing;
  std::FILE* f = ksvfile::OpenDataFile(path, &kind);
  if (!f) {
    why = ksvfile::NotADataFileText(kind);
    return kind == ksvfile::FileKind::kMissing ? KSV_E_NO_FILE : KSV_E_BAD_PATH;
  }
  long long size = std::fseek(f, 0, SEEK_END) == 0 ? _ftelli64(f) : -1;
  if (size < 0 || static_cast<std::uint64_t>(size) > pkg::kMaxFileLength) {
    std::fclose(f);
    why = size < 0 ? "its size is unknown"
                   : "it has " + std::to_string(size) +
                         " bytes, more than the 64 MB (67108864 bytes) a package may have";
    return KSV_E_LENGTH;
  }
  bytes.resize(static_cast<std::size_t>(size));
  bool ok = std::fseek(f, 0, SEEK_SET) == 0 &&
            std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::fclose(f);
  if (!ok) {
    why = "it cannot be read";
    return KSV_E_READ;
  }
  return 0;
}

const char* WriteName(const package::ConfigWrite& w) {
  switch (w.kind) {
    case package::ConfigWrite::kUser:
      return "SetUser";
    case package::ConfigWrite::kGroups:
      return "SetUserGroupRecord";
    case package::ConfigWrite::kAccess:
      return "SetUserAccess";
    case package::ConfigWrite::kTokenPort:
      return "TokenPort()";
    default:
      return "configuration record";
  }
}

KSVRESULT ApplyWrite(package::ConfigWrite& w) {
  switch (w.kind) {
    case package::ConfigWrite::kUser:
      return KsvSetUser(w.slot, w.data.data());
    case package::ConfigWrite::kGroups:
      return KsvSetUserGroupRecord(w.slot, w.data.data());
    case package::ConfigWrite::kAccess:
      return KsvSetUserAccess(w.slot, w.data.data());
    case package::ConfigWrite::kTokenPort:
      return KsvQuery(48, 1, w.data.data());
    default:
      return KsvQuery(w.code, 0, w.data.data());
  }
}

}  // namespace

extern "C" KSVRESULT KSVAPI KsvImportPackage(const char* path, char* text, uint16_t textSize) {
  std::string shownPath = path ? EscapedText(path, 260) : std::string();
  std::vector<std::uint8_t> bytes;
  std::string why;
  package::Decision none;
  if (KSVRESULT st = ReadPackage(path, bytes, why)) {
    AuditRefusal(shownPath, none, why);
    return Give(st, "cannot read " + shownPath + ": " + why, text, textSize);
  }

  // The facts the checks need, read as the store is now.
  package::Facts facts;
  std::uint16_t firstSlot = 0, slotCount = 0;
  std::uint8_t loggable = 0;
  KernelState before;
  std::string who;  // the session's user, before the package's slots come in
  {
    Transaction tx(false);
    if (std::uint8_t st = tx.load())
      return Give(st, "the kernel store is not there", text, textSize);
    const KernelState& s = tx.state;
    facts.installation = s.plexa.installId;
    facts.productType = static_cast<std::uint8_t>(s.plexa.productType & 0xFF);
    facts.now = KernelNow();
    facts.acceptUnsigned = s.acceptUnsigned;
    facts.trusted = s.trustedKeys;
    facts.lastCreated = s.lastPackageCreated;
    facts.lastBuilt = s.lastPackageBuilt;
    // Slot 0, the security officer's, is written only by the security officer or while no
    // configuration is active (as Save Current Configuration does).
    firstSlot = s.configured && s.loggedOn && s.sessionSlot != 0 ? 1 : 0;
    slotCount = s.slotCount;
    loggable = s.loggable;
    before = s;
    who = SessionPid(s, tx.slots);
  }
  package::Decision d = package::CheckPackage(bytes.data(), bytes.size(), facts, cng::Crypto());
  std::vector<package::ConfigWrite> writes;
  std::vector<package::RuleWrite> rules;
  if (d.refusal == package::Refusal::kNone &&
      ((d.configBlock >= 0 &&
        !package::PlanConfigWrites(d.parsed.blocks[static_cast<std::size_t>(d.configBlock)],
                                   slotCount, loggable, firstSlot, writes, why)) ||
       !package::PlanRuleWrites(d.parsed, d.ruleBlocks, rules, why))) {
    d.refusal = package::Refusal::kOrder;
    d.reason = why;
  }
  if (d.refusal != package::Refusal::kNone) {
    AuditRefusal(shownPath, d, d.reason);
    return Give(KSV_E_FAILED, "package " + shownPath + " refused: " + d.reason, text, textSize);
  }

  // One group: the configuration's writes, the rule sets, then the record of the import.
  OpenConfigGroup();
  KSVRESULT st = 0;
  std::string failed;
  for (std::size_t i = 0; !st && i < writes.size(); ++i) {
    st = ApplyWrite(writes[i]);
    if (st) failed = std::string("the kernel refused ") + WriteName(writes[i]);
    std::fill(writes[i].data.begin(), writes[i].data.end(), 0);  // access records hold secrets
  }
  for (std::size_t i = 0; !st && i < rules.size(); ++i) {
    package::RuleWrite r = rules[i];
    // As the configuration's writes: the administrator class, or any caller while no
    // configuration is active (the machine's first configuration).
    const bool first = !before.configured;
    st = StageInConfigGroup([r, first](Transaction& tx) -> std::uint8_t {
      if (!first)
        if (std::uint8_t s = MayWriteActiveRules(CallerOf(tx.state, tx.slots), true, r.owner))
          return s;
      Bytes set;
      if (std::uint8_t s = TakeRuleSet(r.set.data(), tx.state.maxRuleSet, set)) return s;
      if (std::uint8_t s = tx.loadRules()) return s;
      if (set.size() <= kRuleSetHeaderSize)
        tx.rules.activePriv.erase(r.owner);
      else
        tx.rules.activePriv[r.owner] = set;
      tx.rulesDirty = true;
      return 0;
    });
    if (st) failed = "the kernel refused the rule set of owner " + std::to_string(r.owner);
  }
  if (!st) {
    const std::uint32_t created = d.header.created;
    const KernelTime built = d.header.built;
    const std::uint32_t lastCreated = facts.lastCreated;
    const KernelTime lastBuilt = facts.lastBuilt;
    const bool bringsConfiguration = d.configBlock >= 0;
    const std::string accepted = "ACCEPTED: " + std::to_string(writes.size()) + " kernel writes, " +
                                 std::to_string(rules.size()) + " rule sets";
    st = StageInConfigGroup([=](Transaction& tx) -> std::uint8_t {
      // Another import may have come in since the check.
      if (tx.state.lastPackageCreated != lastCreated ||
          tx.state.lastPackageBuilt.day != lastBuilt.day ||
          tx.state.lastPackageBuilt.minutes != lastBuilt.minutes ||
          tx.state.lastPackageBuilt.seconds != lastBuilt.seconds)
        return KSV_E_FAILED;
      // Audited in the log of the configuration in force; on a machine without one, in the log
      // of the configuration the package brings.
      KernelState logState = before;
      if (!before.configured && bringsConfiguration) {
        logState = tx.state;
        logState.configured = true;
      }
      tx.audit(logState, {ImportRecord(shownPath, who, d, accepted, false)});
      tx.state.lastPackageCreated = created;
      tx.state.lastPackageBuilt = built;
      tx.stateDirty = true;
      return 0;
    });
    if (st) failed = "another package was imported meanwhile";
  }
  if (!st) {
    st = CommitOpenConfigGroup();
    if (st) failed = "the store could not take it";
  } else {
    DropOpenConfigGroup();
  }
  if (st) {
    AuditRefusal(shownPath, d, failed + " (kernel status " + std::to_string(st) + ")");
    return Give(st, "package " + shownPath + " refused: " + failed, text, textSize);
  }
  return Give(0,
              "package " + shownPath + " imported: " + std::to_string(writes.size()) +
                  " kernel writes, " + std::to_string(rules.size()) + " rule sets",
              text, textSize);
}
