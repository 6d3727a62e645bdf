// The rules engine. One run reads the lines of its text in order:
//
//   - a parse error flushes the pending batch and is shown with the line;
//   - a line that names owners starts a new batch when the owners differ (same names in the
//     same order continue the batch); owners that cannot be resolved abort the new batch;
//   - rule lines join the batch; object-only and clear-all lines are carried out at once;
//   - after the last line the pending batch is flushed.
//
// A failing batch never stops the line loop. Only the "*.*" warning answered No (asked for
// every such line before anything is changed), the guest refusal and "Insufficient Privilege"
// on a clear end a run early. The batch text and the name tables are bounded; what would go
// past them is refused with a message and never stored.
#include "rules_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "rlm_messages.h"

namespace rlm {

using ksvlayout::Label;
using ksvlayout::LayoutResult;
using ksvlayout::RuleSet;
using suite::MakeStatus;
using suite::StatusCode;

bool IsRetrievalCommand(std::uint16_t command) {
  return command == 2440 || command == 2460 || command == 2500 || command == 2510;
}

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsPrintable(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; }

std::string WithBackslash(const std::string& dir) {
  return !dir.empty() && dir.back() == '\\' ? dir : dir + "\\";
}

std::string DirPattern(const std::string& dir) { return WithBackslash(dir) + "*.*"; }

std::string Hex(unsigned v, int width = 0) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", width, v);
  return buf;
}

enum class LabelRead { kOk, kNoLabel, kFailed, kDamaged };

struct Batch {
  std::vector<RosterEntry> owners;
  bool ownersKnown = false;  // owners resolved (named, or the current user by default)
  std::vector<std::string> lines;
  std::size_t textBytes = 2;  // the 16-bit count
  bool pending = false;
  bool aborted = false;
};

class Engine {
 public:
  Engine(const EngineSettings& s, EnginePorts& p, const EngineRun& r, EngineResult& out)
      : s_(s), p_(p), run_(r), out_(out) {
    action_ = r.action;
    priv_ = action_ == kPrivActive || action_ == kPrivApplied || action_ == kPrivDirectory ||
            action_ == kPrivDirPermit || action_ == kBinaryRuleSet;
    cls_ = priv_ ? RuleClass::kPrivileged : RuleClass::kUser;
    tableMax_ = 2 * s.roster.size();
    labelMax_ = s.maxLabelLength ? s.maxLabelLength : s.maxRuleSetLength;
  }

  StatusCode Run();

 private:
  // ---- reporting ----
  Answer Show(StatusCode code, ArgKind kind, const std::string& text, std::uint32_t number,
              bool failure, Buttons buttons = Buttons::kOk) {
    if (failure) out_.failed = true;
    if (!p_.report) return buttons == Buttons::kYesNo ? Answer::kYes : Answer::kOk;
    Report r;
    r.code = code;
    r.kind = kind;
    r.text = text;
    r.number = number;
    r.buttons = buttons;
    return p_.report(r);
  }
  void Fail(std::uint16_t id) { Show(Warn(id), ArgKind::kNone, "", 0, true); }
  void FailText(std::uint16_t id, const std::string& t) { Show(Warn(id), ArgKind::kText, t, 0, true); }
  void FailNumber(std::uint16_t id, std::uint32_t n) { Show(Warn(id), ArgKind::kNumber, "", n, true); }
  void ShowKernel(KernelStatus st) { Fail(st); }
  void NoteText(std::uint16_t id, const std::string& t) {
    Show(Warn(id), ArgKind::kText, t, 0, false);
  }
  Answer Ask(std::uint16_t id, const std::string& t) {
    return Show(Warn(id), t.empty() ? ArgKind::kNone : ArgKind::kText, t, 0, false,
                Buttons::kYesNo);
  }
  static StatusCode Warn(std::uint16_t id) { return MakeStatus(id, suite::kSevWarning); }

  void Respond(const std::string& text) {
    if (!response_ || text.empty()) return;
    if (!response_->Write(text)) {
      response_.reset();
      Fail(kMsgResponseFileError);
      return;
    }
    out_.responseHasText = true;
  }
  bool Tracing() const { return p_.trace && p_.trace->On(); }
  void TraceLabel(const std::string& path, const Label& label);

  // ---- names ----
  bool Add(std::vector<RosterEntry>& table, const RosterEntry& e) {
    if (table.size() >= tableMax_) {
      Fail(kMsgListTooLong);
      return false;
    }
    table.push_back(e);
    return true;
  }
  bool OwnerAllowed(const RosterEntry& e) {
    if (e.name == kTextAdmin || e.name == kTextOwner) {
      FailText(kMsgMayNotOwn, e.name);
      return false;
    }
    if (!e.All() && !e.Loggable() && !e.Group()) {
      Fail(kMsgNonLoggableOwner);
      return false;
    }
    return true;
  }
  struct Resolving {
    bool owners = false;
    bool allOwnersSeen = false;
    std::size_t listFileChars = 0;
  };
  bool ResolveName(const std::string& name, Resolving& how, bool inListFile,
                   std::vector<RosterEntry>& table);
  bool ResolveList(const std::string& list, bool owners, std::vector<RosterEntry>& table) {
    Resolving how;
    how.owners = owners;
    for (const std::string& n : SplitNameList(list))
      if (!ResolveName(n, how, false, table)) return false;
    return true;
  }
  bool ResolveOwners(LineKind kind, const RuleLine& l, std::vector<RosterEntry>& table);
  const std::vector<RosterEntry>& Owners();

  // ---- the line loop ----
  void Line(const std::string& raw, bool first);
  void NewOwners(LineKind kind, const RuleLine& l);
  void AppendRule(const std::string& text);
  void ResetBatch() {
    batch_.lines.clear();
    batch_.textBytes = 2;
    batch_.pending = false;
    batch_.aborted = false;
  }
  void FlushOrNote() {
    if (batch_.aborted)
      Fail(kMsgBatchAborted);
    else
      Flush();
    ResetBatch();
  }
  void Flush();
  void ObjectOnly(const RuleLine& l);
  void ClearAll(const RuleLine& l);

  // ---- new-file and directory rule sets ----
  bool directoryType() const { return action_ == kUserDirectory || action_ == kPrivDirectory; }
  bool GetSet(const RosterEntry& owner, const std::string* dir, RuleSet& set);
  void ReportSet(const RosterEntry& owner, const std::string* dir, const std::string& pattern);
  bool MergeLines(const RosterEntry& owner, RuleSet& set);
  bool MergeInto(const RosterEntry& owner, ksvlayout::RuleSetMerge& set);
  void StoreForOwner(const RosterEntry& owner, const std::string* dir);
  void StoreTree(const RosterEntry& owner, const std::string& dir, std::size_t depth);
  void WriteSetText(const RosterEntry& owner, const std::string* dir, const RuleSet& set,
                    const std::string& pattern, bool remote = false);
  void FlushBinary();

  // ---- labels of existing files ----
  std::string CompleteObject(const std::string& object);
  bool MatchFiles(const std::string& specifier, std::vector<std::string>& out);
  LabelRead ReadLabelOf(const std::string& path, Label& label, KernelStatus& st);
  bool WriteAndReport(const std::string& path, const Label& label);
  void ReportLabels(const std::string& object);
  void ClearLabels(const std::string& specifier);
  void FlushExisting();
  LabelClass labelClass() const { return priv_ ? LabelClass::kPrivileged : LabelClass::kUser; }

  const EngineSettings& s_;
  EnginePorts& p_;
  const EngineRun& run_;
  EngineResult& out_;
  std::uint16_t action_;
  bool priv_;
  RuleClass cls_;
  std::size_t tableMax_;
  std::size_t labelMax_;
  Batch batch_;
  bool endRun_ = false;
  std::unique_ptr<OutputFile> response_;
};

// ---------------------------------------------------------------------------------------------

void Engine::TraceLabel(const std::string& path, const Label& label) {
  if (!Tracing()) return;
  std::vector<std::uint8_t> bytes;
  ksvlayout::WriteLabel(label, bytes);
  p_.trace->Line(64, "Label dump for " + path + "... ( Total Size of 0x" + Hex(unsigned(bytes.size())) + " )");
  p_.trace->Line(64, "  Capabilities...");
  p_.trace->Hex(64, label.capabilities.data(), label.capabilities.size());
  p_.trace->Line(64, "  Rights...");
  std::size_t at = ksvlayout::kLabelHeaderSize + label.capabilities.size();
  for (std::size_t i = 0; i < label.records.size(); ++i) {
    p_.trace->Hex(64, bytes.data() + at, ksvlayout::kLabelRecordSize);
    at += ksvlayout::kLabelRecordSize;
    if ((i + 1) % ksvlayout::kLabelRecordsPerCheck == 0 || i + 1 == label.records.size()) {
      unsigned word = bytes[at] | (bytes[at + 1] << 8);
      p_.trace->Line(64, "Checksum = 0x" + Hex(word, 2) + "...");
      at += 2;
    }
  }
}

bool Engine::ResolveName(const std::string& name, Resolving& how, bool inListFile,
                         std::vector<RosterEntry>& table) {
  if (const RosterEntry* e = s_.roster.FindByName(name)) {
    if (how.owners && !OwnerAllowed(*e)) return false;
    return Add(table, *e);
  }
  if (name == kTextAllOwners) {
    if (!how.owners) {
      Fail(kMsgAllOwnersNotForUsers);
      return false;
    }
    if (how.allOwnersSeen) {
      Fail(kMsgOneAllOwners);
      return false;
    }
    how.allOwnersSeen = true;
    for (const RosterEntry& e : s_.roster.entries()) {
      // ADMIN and OWNER may never own a rule, so the expansion leaves them out.
      if (e.name == kTextAdmin || e.name == kTextOwner) continue;
      bool take = action_ == kUserActive ? (e.Loggable() && !e.Group() && !e.All())
                                         : (e.Loggable() || e.Group() || e.All());
      if (take && !Add(table, e)) return false;
    }
    return true;
  }
  if (inListFile) {
    Fail(kMsgSdlNesting);
    return false;
  }
  std::string file = name.find('.') == std::string::npos ? name + kTextListExtension : name;
  std::optional<std::string> path = p_.files->FindFile(file);
  if (!path) {
    FailText(kMsgInvalidTarget, name);
    return false;
  }
  // The names of a list file are bounded (256 characters), so a few KB always hold them.
  std::optional<std::string> text = p_.files->ReadText(*path, 64 * 1024);
  if (!text) {
    Fail(kMsgSdlOpenError);
    return false;
  }
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    start = end + 1;
    std::size_t q = line.find('"');
    if (q != std::string::npos) {
      std::size_t e = line.find('"', q + 1);
      line = line.substr(q + 1, e == std::string::npos ? std::string::npos : e - q - 1);
    }
    std::size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) continue;
    line = line.substr(b, line.find_last_not_of(" \t\r") - b + 1);
    if (how.listFileChars + line.size() > kListFileNamesMax) {
      Show(Warn(kMsgSdlTruncated), ArgKind::kNone, "", 0, false);
      break;
    }
    how.listFileChars += line.size();
    if (!ResolveName(line, how, true, table)) return false;
  }
  return true;
}

bool Engine::ResolveOwners(LineKind kind, const RuleLine& l, std::vector<RosterEntry>& table) {
  if (kind == kUserHeader) {
    const RosterEntry* e = s_.roster.FindByName(l.owners);
    if (!e) {
      FailText(kMsgInvalidTarget, l.owners);
      return false;
    }
    return OwnerAllowed(*e) && Add(table, *e);
  }
  return ResolveList(l.owners, true, table);
}

const std::vector<RosterEntry>& Engine::Owners() {
  if (!batch_.ownersKnown) {
    batch_.ownersKnown = true;
    batch_.owners.clear();
    if (const RosterEntry* me = s_.roster.FindByName(s_.currentPid)) {
      batch_.owners.push_back(*me);
    } else {
      FailText(kMsgInvalidTarget, s_.currentPid);
      batch_.aborted = true;
    }
  }
  return batch_.owners;
}

// ---------------------------------------------------------------------------------------------

StatusCode Engine::Run() {
  if (Tracing())
    p_.trace->Line(1, "RulesEngine( wRuleAction " + std::to_string(action_) + ",  npFilePath " +
                          run_.path);
  if (s_.currentPid.empty()) {
    out_.guestRefused = true;
    Show(Warn(kMsgGuest), ArgKind::kNone, "", 0, false);
    return Warn(kMsgGuest);
  }
  response_ = p_.files->OpenForWrite(kTextResponseFile);
  out_.responseOpened = response_ != nullptr;
  if (!response_) Show(Warn(kMsgResponseFileError), ArgKind::kNone, "", 0, false);

  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= run_.text.size();) {
    std::size_t end = run_.text.find('\n', start);
    if (end == std::string::npos) end = run_.text.size();
    lines.push_back(run_.text.substr(start, end - start));
    start = end + 1;
  }

  // The "*.*" warning comes before anything is changed.
  for (const std::string& raw : lines) {
    RuleLine l;
    LineKind k;
    std::string text = raw;
    if (!text.empty() && !IsPrintable(text.back())) text.pop_back();
    if (suite::StatusOk(Parse(text, action_, l, k, s_.tokens)) &&
        l.object.find("*.*") != std::string::npos && Ask(kMsgStarDotStarWarning, "") == Answer::kNo) {
      out_.cancelled = true;
      response_.reset();
      return suite::kStatusSuccess;
    }
  }

  for (std::size_t i = 0; i < lines.size() && !endRun_; ++i) Line(lines[i], i == 0);
  if (!endRun_ && batch_.pending) FlushOrNote();
  response_.reset();

  StatusCode status = suite::kStatusSuccess;
  if (out_.failed) {
    status = Warn(IsRetrievalCommand(run_.command) ? kMsgRetrievalFailed : kMsgStorageFailed);
    Show(status, ArgKind::kNone, "", 0, false);
  }
  if (out_.groupNote) Show(Warn(kMsgGroupRulesNote), ArgKind::kNone, "", 0, false);
  return status;
}

void Engine::Line(const std::string& raw, bool first) {
  std::string text = raw;
  if (!text.empty() && !IsPrintable(text.back())) text.pop_back();
  RuleLine l;
  LineKind kind = kNoKind;
  // A longer line would not fit the edit box's line buffer; it is refused rather than cut.
  StatusCode st = text.size() > kEditLineMax ? MakeStatus(kMsgWrongParameters)
                                             : Parse(text, action_, l, kind, s_.tokens);
  if (Tracing()) p_.trace->Line(1, ParseTraceText(kind, l));
  if (!suite::StatusOk(st)) {
    if (batch_.pending && !batch_.aborted) {
      Flush();
      ResetBatch();
    }
    FailText(suite::StatusMessage(st), text.substr(0, kEditLineMax));
    return;
  }
  if (kind == kBlankLine) {
    if (first) {
      Owners();
      FlushOrNote();
    }
    return;
  }
  bool namesOwners = kind == kUserHeader || kind == kOwnerList ||
                     ((kind == kObjectOnly || kind == kClearAll || kind == kRule) &&
                      !l.owners.empty());
  if (namesOwners) NewOwners(kind, l);
  switch (kind) {
    case kObjectOnly:
      ObjectOnly(l);
      break;
    case kClearAll:
      ClearAll(l);
      break;
    case kRule:
      AppendRule(text);
      break;
    default:
      break;
  }
}

void Engine::NewOwners(LineKind kind, const RuleLine& l) {
  std::vector<RosterEntry> candidates;
  bool ok = ResolveOwners(kind, l, candidates);
  if (batch_.pending && (!ok || !batch_.ownersKnown || candidates != batch_.owners))
    FlushOrNote();
  batch_.owners = ok ? candidates : std::vector<RosterEntry>{};
  batch_.ownersKnown = true;
  batch_.pending = true;
  if (!ok) batch_.aborted = true;
}

void Engine::AppendRule(const std::string& text) {
  const std::vector<RosterEntry>& owners = Owners();
  batch_.pending = true;
  if (batch_.aborted) return;
  if (action_ == kUserActive && (owners.size() != 1 || owners[0].name != s_.currentPid)) {
    Fail(kMsgOwnerListForUserRules);
    batch_.aborted = true;
    return;
  }
  if (batch_.textBytes + text.size() + 1 > kBatchTextMax) {
    FailText(kMsgBatchTooBig, owners.empty() ? std::string() : owners[0].name);
    batch_.aborted = true;
    return;
  }
  batch_.lines.push_back(text);
  batch_.textBytes += text.size() + 1;
}

void Engine::Flush() {
  switch (action_) {
    case kUserActive:
    case kPrivActive:
    case kUserDirectory:
    case kPrivDirectory: {
      const std::string* dir = directoryType() ? &run_.path : nullptr;
      if (batch_.lines.empty()) {
        for (const RosterEntry& o : Owners()) ReportSet(o, dir, "");
        return;
      }
      if (priv_ && !s_.administrator) {
        Fail(kMsgNewNotAdmin);
        return;
      }
      for (const RosterEntry& o : Owners()) {
        if (dir && s_.propagate)
          StoreTree(o, *dir, 0);
        else
          StoreForOwner(o, dir);
      }
      return;
    }
    case kUserApplied:
    case kPrivApplied:
    case kUserDirPermit:
    case kPrivDirPermit:
      if (!batch_.lines.empty()) FlushExisting();
      return;
    case kBinaryRuleSet:
      if (batch_.lines.empty())
        Fail(kMsgBinaryBatchAborted);
      else
        FlushBinary();
      return;
    default:
      return;
  }
}

void Engine::ObjectOnly(const RuleLine& l) {
  if (batch_.aborted) return;
  switch (action_) {
    case kUserActive:
    case kPrivActive:
      for (const RosterEntry& o : Owners()) ReportSet(o, nullptr, l.object);
      break;
    case kUserDirectory:
    case kPrivDirectory:
      for (const RosterEntry& o : Owners()) ReportSet(o, &run_.path, l.object);
      break;
    case kUserApplied:
    case kPrivApplied:
      ReportLabels(l.object);
      break;
    case kUserDirPermit:
    case kPrivDirPermit:
      Fail(kMsgNoObjectForDirPermits);
      break;
    case kBinaryRuleSet:
      Fail(kMsgNoInputRules);
      break;
  }
}

void Engine::ClearAll(const RuleLine& l) {
  if (batch_.aborted) return;
  switch (action_) {
    case kUserActive:
    case kPrivActive:
      if (action_ == kUserActive && !l.owners.empty()) {
        Fail(kMsgOwnerListForUserRules);
        return;
      }
      if (priv_ && !s_.administrator) {
        Fail(kMsgNewNotAdmin);
        return;
      }
      for (const RosterEntry& o : Owners()) {
        KernelStatus st = p_.kernel->ClearActiveRules(cls_, o.uuid);
        if (st != kKsvOk) ShowKernel(st);
      }
      p_.kernel->EndService(0xA501);
      break;
    case kUserDirectory:
    case kPrivDirectory:
      for (std::size_t i = 0; i < Owners().size(); ++i) {
        KernelStatus st = p_.kernel->ClearDirRules(cls_, DirPattern(run_.path));
        if (st != kKsvOk && st != kKsvNoFile && st != kKsvNoLabel && st != kKsvNoDacLabel)
          ShowKernel(st);
      }
      p_.kernel->EndService(0xB001);
      break;
    case kUserApplied:
    case kPrivApplied:
      if (l.object.empty()) {
        Fail(kMsgClearAllNeedsObject);
        return;
      }
      ClearLabels(CompleteObject(l.object));
      break;
    case kUserDirPermit:
    case kPrivDirPermit:
      ClearLabels(DirPattern(run_.path));
      break;
    default:
      break;  // type 9: ignored
  }
}

// ---- new-file and directory rule sets -------------------------------------------------------

bool Engine::GetSet(const RosterEntry& owner, const std::string* dir, RuleSet& set) {
  std::vector<std::uint8_t> bytes;
  KernelStatus st = dir ? p_.kernel->GetDirRules(cls_, DirPattern(*dir), bytes)
                        : p_.kernel->GetActiveRules(cls_, owner.uuid, bytes);
  auto failed = [&](KernelStatus shown) {
    ShowKernel(shown);
    if (dir)
      FailText(kMsgGetDirFailed, *dir);
    else
      FailNumber(kMsgGetActiveFailed, owner.uuid);
    return false;
  };
  if (dir && (st == kKsvNoFile || st == kKsvNoDacLabel)) {
    set = RuleSet{};
    return true;
  }
  if (st != kKsvOk) return failed(st);
  if (ksvlayout::ReadRuleSet(bytes, set) != LayoutResult::kOk) return failed(kMsgRulesUnrecoverable);
  return true;
}

void Engine::WriteSetText(const RosterEntry& owner, const std::string* dir, const RuleSet& set,
                          const std::string& pattern, bool remote) {
  RuleSetTextSpec specifier;
  specifier.layout = run_.layout;
  specifier.owner = owner.name;
  specifier.privileged = priv_;
  specifier.directory = dir != nullptr;
  if (dir) specifier.directoryPath = *dir;
  specifier.remote = remote;
  specifier.pattern = pattern;
  std::string text;
  WriteRuleSetText(text, specifier, set, s_.roster);
  Respond(text);
}

void Engine::ReportSet(const RosterEntry& owner, const std::string* dir,
                       const std::string& pattern) {
  RuleSet set;
  if (GetSet(owner, dir, set)) WriteSetText(owner, dir, set, pattern);
  p_.kernel->EndService(dir ? 0xB001 : 0xA501);
}

bool Engine::MergeLines(const RosterEntry& owner, RuleSet& set) {
  // Merged through indexes, so a batch costs in proportion to its lines and users.
  ksvlayout::RuleSetMerge merge(std::move(set));
  bool ok = MergeInto(owner, merge);
  set = merge.Take();
  return ok;
}

bool Engine::MergeInto(const RosterEntry& owner, ksvlayout::RuleSetMerge& set) {
  for (const std::string& text : batch_.lines) {
    RuleLine l;
    LineKind kind;
    if (!suite::StatusOk(Parse(text, action_, l, kind, s_.tokens))) {
      FailText(kMsgObjectInvalid, text);
      return false;
    }
    std::string object = l.object;
    if (object.size() > 13) {
      FailText(kMsgObjectTooLong, object);
      return false;
    }
    if (CheckObjectName(object) != 1) {
      FailText(kMsgObjectInvalid, object);
      return false;
    }
    if (object.find('.') == std::string::npos) object += '.';
    std::vector<RosterEntry> users;
    if (!ResolveList(l.users, false, users)) {
      FailText(kMsgBatchAbortedForUser, owner.name);
      return false;
    }
    if (l.activity == "-") {
      if (!set.HasEntry(object)) {
        for (const RosterEntry& u : users) FailText(kMsgNoMatchingRule, u.name);
        continue;
      }
      for (const RosterEntry& u : users) set.RemoveUser(object, u.uuid);
      continue;
    }
    for (const RosterEntry& u : users) {
      LayoutResult r = set.SetUserRights(object, u.uuid, l.mask, s_.maxRuleSetLength);
      if (r == LayoutResult::kTooLarge) {
        Fail(kMsgRuleSetTooLarge);
        FailText(kMsgBatchTooBig, owner.name);
        return false;
      }
      if (r != LayoutResult::kOk) {
        FailText(kMsgObjectTooLong, object);
        return false;
      }
    }
  }
  return true;
}

void Engine::StoreForOwner(const RosterEntry& owner, const std::string* dir) {
  if (!priv_ && (owner.Group() || owner.All())) {
    Fail(kMsgGroupsMayNotOwn);
    return;
  }
  const std::uint16_t service = dir ? 0xB001 : 0xA501;
  RuleSet set;
  if (!GetSet(owner, dir, set) || !MergeLines(owner, set)) {
    p_.kernel->EndService(service);
    return;
  }
  std::vector<std::uint8_t> bytes;
  if (ksvlayout::WriteRuleSet(set, bytes) != LayoutResult::kOk) {
    Fail(kMsgRuleSetTooLarge);
    FailText(kMsgBatchTooBig, owner.name);
    p_.kernel->EndService(service);
    return;
  }
  KernelStatus st;
  if (bytes.size() <= ksvlayout::kRuleSetHeaderSize) {
    st = dir ? p_.kernel->ClearDirRules(cls_, DirPattern(*dir))
             : p_.kernel->ClearActiveRules(cls_, owner.uuid);
    if (dir && (st == kKsvNoFile || st == kKsvNoLabel || st == kKsvNoDacLabel)) st = kKsvOk;
  } else {
    st = dir ? p_.kernel->SetDirRules(cls_, DirPattern(*dir), bytes)
             : p_.kernel->SetActiveRules(cls_, owner.uuid, bytes);
  }
  p_.kernel->EndService(service);
  if (st != kKsvOk) {
    ShowKernel(st);
    FailText(kMsgKernelAbortedBatch, owner.name);
    return;
  }
  WriteSetText(owner, dir, set, "");
  if (std::find(s_.groups.begin(), s_.groups.end(), owner.uuid) != s_.groups.end())
    out_.groupNote = true;
}

void Engine::StoreTree(const RosterEntry& owner, const std::string& dir, std::size_t depth) {
  StoreForOwner(owner, &dir);
  // Paths are bounded by the file system's 260 characters, which also bounds the depth.
  for (const std::string& name : p_.files->ListSubdirectories(dir)) {
    if (name.empty() || name[0] == '.') continue;
    std::string child = WithBackslash(dir) + name;
    if (DirPattern(child).size() >= kObjectScanMax) {
      Fail(kMsgObjectTooLongParse);
      continue;
    }
    StoreTree(owner, child, depth + 1);
  }
}

void Engine::FlushBinary() {
  for (const RosterEntry& o : Owners()) {
    RuleSet set;
    if (!MergeLines(o, set)) continue;
    std::vector<std::uint8_t> bytes;
    if (ksvlayout::WriteRuleSet(set, bytes) != LayoutResult::kOk) {
      Fail(kMsgRuleSetTooLarge);
      FailText(kMsgBatchTooBig, o.name);
      continue;
    }
    if (!p_.remote) {
      Fail(kMsgBinaryBatchAborted);
      return;
    }
    StatusCode st = p_.remote->WriteRuleSet(o.uuid, bytes);
    if (!suite::StatusOk(st)) {
      Show(st, ArgKind::kNone, "", 0, true);
      continue;
    }
    WriteSetText(o, nullptr, set, "");
  }
}

// ---- labels of existing files ---------------------------------------------------------------

std::string Engine::CompleteObject(const std::string& object) {
  if (object.size() == 2 && std::isalpha(static_cast<unsigned char>(object[0])) && object[1] == ':')
    return object + "\\*.*";
  if (!object.empty() && object.back() == '\\') return object + "*.*";
  if (p_.files->IsDirectory(object)) return object + "\\*.*";
  return object;
}

bool Engine::MatchFiles(const std::string& specifier, std::vector<std::string>& out) {
  out.clear();
  std::vector<std::string> names = p_.files->ListFiles(specifier);
  if (names.empty()) {
    FailText(kMsgFileNotFound, specifier);
    return false;
  }
  // The names go through the work file, as the other tools of the suite expect to find it.
  std::unique_ptr<OutputFile> work = p_.files->OpenForWrite(kTextWorkFile);
  bool ok = work != nullptr;
  std::size_t bytes = 0;
  for (const std::string& n : names) {
    if (!ok) break;
    ok = work->Write(n + "\r\n");
    bytes += n.size() + 2;
  }
  work.reset();
  std::optional<std::string> text;
  if (ok) text = p_.files->ReadText(kTextWorkFile, bytes + 1);
  if (!text) {
    Fail(kMsgWorkFileError);
    p_.files->Remove(kTextWorkFile);
    return false;
  }
  const std::string self = Upper(kTextWorkFile);
  for (std::size_t start = 0; start < text->size();) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.size() > kObjectScanMax) {
      Fail(kMsgWorkFileError);
      continue;
    }
    line = Upper(line);
    if (line != self) out.push_back(line);
  }
  p_.files->Remove(kTextWorkFile);
  return !out.empty();
}

LabelRead Engine::ReadLabelOf(const std::string& path, Label& label, KernelStatus& st) {
  std::vector<std::uint8_t> bytes;
  st = p_.kernel->GetAppliedRules(path, bytes);
  if (st == kKsvNoLabel) {
    label = ksvlayout::EmptyLabel();
    return LabelRead::kNoLabel;
  }
  if (st != kKsvOk) return LabelRead::kFailed;
  if (ksvlayout::ReadLabel(bytes, label) != LayoutResult::kOk) return LabelRead::kDamaged;
  return LabelRead::kOk;
}

bool Engine::WriteAndReport(const std::string& path, const Label& label) {
  TraceLabel(path, label);
  std::vector<std::uint8_t> bytes;
  if (ksvlayout::WriteLabel(label, bytes) != LayoutResult::kOk) {
    FailText(kMsgExistingTooBig, path);
    return false;
  }
  KernelStatus st = p_.kernel->SetAppliedRules(path, bytes);
  if (st != kKsvOk) {
    ShowKernel(st);
    FailText(kMsgSetAppliedFailed, path);
    return false;
  }
  Label back;
  LabelRead r = ReadLabelOf(path, back, st);
  if (r != LabelRead::kOk && r != LabelRead::kNoLabel) {
    Fail(kMsgBatchAborted);
    return false;
  }
  TraceLabel(path, back);
  std::string text;
  WriteLabelText(text, back, path, labelClass(), run_.layout, s_.roster, p_.report);
  Respond(text);
  return true;
}

void Engine::ReportLabels(const std::string& object) {
  std::vector<std::string> files;
  if (!MatchFiles(CompleteObject(object), files)) return;
  for (const std::string& f : files) {
    Label label;
    KernelStatus st;
    LabelRead r = ReadLabelOf(f, label, st);
    if (r == LabelRead::kDamaged) {
      ShowKernel(kMsgLabelIntegrity);
      continue;
    }
    if (r != LabelRead::kOk) {
      if (Ask(kMsgNotProtectedContinue, f) == Answer::kNo) break;
      continue;
    }
    TraceLabel(f, label);
    std::string text;
    WriteLabelText(text, label, f, labelClass(), run_.layout, s_.roster, p_.report);
    Respond(text);
  }
  p_.kernel->EndService(0xBD01);
}

void Engine::ClearLabels(const std::string& specifier) {
  std::vector<std::string> files;
  if (!MatchFiles(specifier, files)) return;
  for (const std::string& f : files) {
    Label label;
    KernelStatus st;
    LabelRead r = ReadLabelOf(f, label, st);
    if (r == LabelRead::kDamaged) {
      ShowKernel(kMsgLabelIntegrity);
      continue;
    }
    if (r != LabelRead::kOk) {
      if (Ask(kMsgNotProtectedContinue, f) == Answer::kNo) break;
      continue;
    }
    bool owns = false;
    KernelStatus q = p_.kernel->FileQuery(f, owns);
    p_.kernel->EndService(0x9A01);
    if (q != kKsvOk) owns = false;
    if (!owns && !s_.administrator) {
      ShowKernel(kMsgInsufficientPrivilege);
      out_.endedEarly = true;
      endRun_ = true;
      break;
    }
    for (ksvlayout::LabelRecord& rec : label.records) (priv_ ? rec.privMask : rec.userMask) = 0;
    ksvlayout::RebuildLabel(label);
    NoteText(priv_ ? kMsgPrivPermissionsRemoved : kMsgUserPermissionsRemoved, f);
    WriteAndReport(f, label);
  }
  p_.kernel->EndService(0xBD01);
}

void Engine::FlushExisting() {
  if (priv_ && !s_.administrator) {
    Fail(kMsgExistingNotAdmin);
    return;
  }
  const bool dirPermit = action_ == kUserDirPermit || action_ == kPrivDirPermit;
  for (const std::string& text : batch_.lines) {
    RuleLine l;
    LineKind kind;
    if (!suite::StatusOk(Parse(text, action_, l, kind, s_.tokens))) continue;
    std::vector<RosterEntry> users;
    if (!ResolveList(l.users, false, users)) {
      FailText(kMsgExistingAbortedOnList, l.users);
      break;
    }
    std::vector<std::string> files;
    if (!MatchFiles(dirPermit ? DirPattern(run_.path) : CompleteObject(l.object), files)) continue;
    bool aborted = false;
    for (const std::string& f : files) {
      Label label;
      KernelStatus st;
      LabelRead r = ReadLabelOf(f, label, st);
      if (r == LabelRead::kFailed || r == LabelRead::kDamaged) {
        ShowKernel(r == LabelRead::kDamaged ? KernelStatus(kMsgLabelIntegrity) : st);
        Fail(kMsgExistingAborted);
        aborted = true;
        break;
      }
      for (const RosterEntry& u : users)
        ksvlayout::SetLabelRights(label, u.uuid, priv_, l.activity == "-" ? 0 : l.mask);
      ksvlayout::RebuildLabel(label);
      if (ksvlayout::LabelSize(label) > labelMax_) {
        FailText(kMsgExistingTooBig, text);
        aborted = true;
        break;
      }
      WriteAndReport(f, label);
    }
    p_.kernel->EndService(0xBD01);
    if (aborted) break;
  }
}

}  // namespace

suite::StatusCode RulesEngine(const EngineSettings& settings, EnginePorts& ports,
                              const EngineRun& run, EngineResult* result) {
  EngineResult local;
  EngineResult& out = result ? *result : local;
  out = EngineResult{};
  Engine engine(settings, ports, run, out);
  return engine.Run();
}

}  // namespace rlm
