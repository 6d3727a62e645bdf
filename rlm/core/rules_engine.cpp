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

#include "engine_internal.h"

namespace rlm {

using frame::MakeStatus;
using frame::StatusCode;
using ksvlayout::Label;
using ksvlayout::LayoutResult;
using ksvlayout::RuleSet;

// In this file the answer only picks the summary status in Run; whether a line reads or stores
// rules depends on its kind and on what the batch holds.
bool IsRetrievalCommand(std::uint16_t command) {
  return command == 2440 || command == 2460 || command == 2500 || command == 2510;
}

namespace engine {

// ---------------------------------------------------------------------------------------------

void Engine::TraceLabel(const std::string& path, const Label& label) {
  // Leaving first spares an untraced run the work of encoding the whole label.
  if (!Tracing()) return;
  std::vector<std::uint8_t> bytes;
  ksvlayout::WriteLabel(label, bytes);
  p_.trace->Line(
      64, "Label dump for " + path + "... ( Total Size of 0x" + Hex(unsigned(bytes.size())) + " )");
  p_.trace->Line(64, "  Capabilities...");
  p_.trace->Hex(64, label.capabilities.data(), label.capabilities.size());
  p_.trace->Line(64, "  Rights...");
  // `at` walks the encoded bytes in step with the records, starting just past the header and the
  // capabilities area.
  std::size_t at = ksvlayout::kLabelHeaderSize + label.capabilities.size();
  for (std::size_t i = 0; i < label.records.size(); ++i) {
    p_.trace->Hex(64, bytes.data() + at, ksvlayout::kLabelRecordSize);
    at += ksvlayout::kLabelRecordSize;
    // A checksum word follows each full group of records and also the last group when it is short.
    // With a group size of 4, six records would have words after the 4th and the 6th. Stepping
    // over its two bytes, low byte first, keeps `at` on the next record.
    if ((i + 1) % ksvlayout::kLabelRecordsPerCheck == 0 || i + 1 == label.records.size()) {
      unsigned word = bytes[at] | (bytes[at + 1] << 8);
      p_.trace->Line(64, "Checksum = 0x" + Hex(word, 2) + "...");
      at += 2;
    }
  }
}

// Tries the roster first, then the all-owners word, then a list file, so a roster name wins over a
// file of the same name. On false the table may already hold some entries; NewOwners drops them by
// keeping an empty owner list.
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
    // The flag lives in `how`, which the recursive calls share, so a second all-owners word is
    // refused even when it stands inside a list file.
    if (how.allOwnersSeen) {
      Fail(kMsgOneAllOwners);
      return false;
    }
    how.allOwnersSeen = true;
    for (const RosterEntry& e : s_.roster.entries()) {
      // ADMIN and OWNER may never own a rule, so the expansion leaves them out.
      if (e.name == kTextAdmin || e.name == kTextOwner) continue;
      // User rules for new files expand only to entries that can log on and are neither a group
      // nor the all entry; the other actions take an entry with any of the three properties.
      bool take = action_ == kUserActive ? (e.Loggable() && !e.Group() && !e.All())
                                         : (e.Loggable() || e.Group() || e.All());
      if (take && !Add(table, e)) return false;
    }
    return true;
  }
  // Lines of a list file come back here with inListFile set. They may be roster names or the
  // all-owners word, but not a further file, which holds the recursion to one level.
  if (inListFile) {
    Fail(kMsgSdlNesting);
    return false;
  }
  // A dot anywhere in the name counts as an extension: STAFF gets the list extension appended,
  // STAFF.OLD is looked up as it stands.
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
    // The text between the first two quotes is the name and the rest of the line is ignored, so
    // "ANN LEE" followed by a remark gives ANN LEE. Without a closing quote the name runs to the
    // end of the line.
    if (q != std::string::npos) {
      std::size_t e = line.find('"', q + 1);
      line = line.substr(q + 1, e == std::string::npos ? std::string::npos : e - q - 1);
    }
    std::size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) continue;
    line = line.substr(b, line.find_last_not_of(" \t\r") - b + 1);
    // The total builds up in `how`, not per line: after 250 characters a name of 7 would make 257
    // and is not taken. Reading stops there with a warning, but the names already added stay and
    // the call still succeeds.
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
  // A user header holds exactly one roster name, so neither the all-owners word nor a list file is
  // tried for it.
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
  // A batch without an owner line belongs to the current user, looked up on first use. The known
  // flag is set before the lookup, so a failure is reported once per batch and leaves an empty
  // list with the batch aborted.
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
    p_.trace->Line(
        1, "RulesEngine( wRuleAction " + std::to_string(action_) + ",  npFilePath " + run_.path);
  // Checked before the response file is opened, so a refused guest run leaves responseOpened
  // false.
  if (s_.currentPid.empty()) {
    out_.guestRefused = true;
    Show(Warn(kMsgGuest), ArgKind::kNone, "", 0, false);
    return Warn(kMsgGuest);
  }
  // Failing to open the response file is only a warning; the run goes on with response_ null.
  response_ = p_.files->OpenForWrite(kTextResponseFile);
  out_.responseOpened = response_ != nullptr;
  if (!response_) Show(Warn(kMsgResponseFileError), ArgKind::kNone, "", 0, false);

  std::vector<std::string> lines;
  // The <= lets an empty text, or one ending in a newline, yield a last empty line. An empty text
  // therefore still gives one blank first line, which Line treats as a request.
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
    // Drops one trailing control character, such as the carriage return left when a CRLF text is
    // split at the newline.
    if (!text.empty() && !IsPrintable(text.back())) text.pop_back();
    // Parse errors are passed over silently here, because Line parses the same text again and
    // reports them then.
    if (frame::StatusOk(Parse(text, action_, l, k, s_.tokens)) &&
        l.object.find("*.*") != std::string::npos &&
        Ask(kMsgStarDotStarWarning, "") == Answer::kNo) {
      out_.cancelled = true;
      response_.reset();
      return frame::kStatusSuccess;
    }
  }

  for (std::size_t i = 0; i < lines.size() && !endRun_; ++i) Line(lines[i], i == 0);
  // Rule lines are stored only when something flushes them, so the last batch needs this call. A
  // run ended early leaves its pending batch unflushed.
  if (!endRun_ && batch_.pending) FlushOrNote();
  if (p_.remote) {
    // Finish runs even after an early end, and before out_.failed is read, so that an error from
    // it can still count in the summary.
    StatusCode st = p_.remote->Finish();
    if (!frame::StatusOk(st)) Show(st, ArgKind::kNone, "", 0, true);
  }
  response_.reset();

  StatusCode status = frame::kStatusSuccess;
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
  if (!frame::StatusOk(st)) {
    // An aborted batch is neither flushed nor reset: its flag has to stay, so that rule lines
    // after the bad line are still dropped until new owners are named.
    if (batch_.pending && !batch_.aborted) {
      Flush();
      ResetBatch();
    }
    FailText(frame::StatusMessage(st), text.substr(0, kEditLineMax));
    return;
  }
  if (kind == kBlankLine) {
    // A blank first line acts for the current user: with no rule lines collected, a flush for the
    // new-file and directory actions reports the set. Later blank lines do nothing and do not end
    // a batch.
    if (first) {
      Owners();
      FlushOrNote();
    }
    return;
  }
  bool namesOwners =
      kind == kUserHeader || kind == kOwnerList ||
      ((kind == kObjectOnly || kind == kClearAll || kind == kRule) && !l.owners.empty());
  // Must run before the switch: it flushes the former owners' rules and installs the new owners,
  // which ObjectOnly, ClearAll and AppendRule then work with.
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
  // The flush has to precede the assignment below, since Flush takes its owners from batch_. The
  // comparison covers order too, so A,B followed by B,A flushes. Owners not yet known also force a
  // flush.
  if (batch_.pending && (!ok || !batch_.ownersKnown || candidates != batch_.owners)) FlushOrNote();
  batch_.owners = ok ? candidates : std::vector<RosterEntry>{};
  batch_.ownersKnown = true;
  batch_.pending = true;
  // The aborted batch has no owners and stays pending, so the rule lines that follow are skipped
  // instead of falling to the current user.
  if (!ok) batch_.aborted = true;
}

void Engine::AppendRule(const std::string& text) {
  const std::vector<RosterEntry>& owners = Owners();
  batch_.pending = true;
  if (batch_.aborted) return;
  // User rules for new files can be set only by the current user for himself, so any other owner,
  // or more than one, aborts the batch.
  if (action_ == kUserActive && (owners.size() != 1 || owners[0].name != s_.currentPid)) {
    Fail(kMsgOwnerListForUserRules);
    batch_.aborted = true;
    return;
  }
  // The extra 1 is the line's terminating NUL. With textBytes at 32760 a line of 7 characters just
  // fits 32768, while one of 8 aborts the batch.
  if (batch_.textBytes + text.size() + 1 > kBatchTextMax) {
    FailText(kMsgBatchTooBig, owners.empty() ? std::string() : owners[0].name);
    batch_.aborted = true;
    return;
  }
  batch_.lines.push_back(text);
  batch_.textBytes += text.size() + 1;
}

// A batch with rule lines is stored. An empty one means a report for the new-file and directory
// actions, nothing for existing files and directory permits, and an error for a binary rule set.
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
      // Only storing privileged rules is checked here; the report above is reached without
      // administrator class.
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
  // After failed owners nothing is cleared, so a mistyped owner name cannot turn into a clear for
  // someone else.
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
      // One owner's failure is shown and the loop goes on; the service is ended once, after the
      // last owner.
      for (const RosterEntry& o : Owners()) {
        KernelStatus st = p_.kernel->ClearActiveRules(cls_, o.uuid);
        if (st != KSV_OK) ShowKernel(st);
      }
      p_.kernel->EndService(KSV_END_RULES);
      break;
    case kUserDirectory:
    case kPrivDirectory:
      for (std::size_t i = 0; i < Owners().size(); ++i) {
        KernelStatus st = p_.kernel->ClearDirRules(cls_, DirPattern(run_.path));
        // A missing file or label means there was nothing to clear, so these three statuses are
        // not shown as errors.
        if (st != KSV_OK && st != KSV_E_NO_FILE && st != KSV_E_NO_LABEL && st != KSV_E_NO_DAC_LABEL)
          ShowKernel(st);
      }
      p_.kernel->EndService(KSV_END_DIR_RULES);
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

}  // namespace engine

frame::StatusCode RulesEngine(const EngineSettings& settings, EnginePorts& ports,
                              const EngineRun& run, EngineResult* result) {
  EngineResult local;
  EngineResult& out = result ? *result : local;
  // Resetting the caller's result keeps flags of an earlier run out of this one. The engine object
  // is also new for each call, so no batch carries over.
  out = EngineResult{};
  engine::Engine engine(settings, ports, run, out);
  return engine.Run();
}

}  // namespace rlm
