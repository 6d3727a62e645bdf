// The rules engine's one run, shared by its files: rules_engine.cpp (the line loop, name
// resolution and the dispatch of each line), engine_store.cpp (storing batches of new-file and
// directory rules, and binary rule set files), engine_retrieve.cpp (reading rule sets back and
// writing their text) and engine_labels.cpp (labels of existing files). Not for other users.
#pragma once

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rlm_messages.h"
#include "rules_engine.h"
#include "text_tools.h"

namespace rlm {
namespace engine {

using frame::MakeStatus;
using frame::StatusCode;
using ksvlayout::Label;
using ksvlayout::LayoutResult;
using ksvlayout::RuleSet;
using ksvlayout::text::Upper;

// The cast keeps bytes from 0x80 up printable where char is signed.
inline bool IsPrintable(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; }

inline std::string WithBackslash(const std::string& dir) {
  return !dir.empty() && dir.back() == '\\' ? dir : dir + "\\";
}

inline std::string DirPattern(const std::string& dir) { return WithBackslash(dir) + "*.*"; }

// Lower-case digits, padded with zeros to the width: Hex(10, 4) gives 000a, and width 0 gives a
// without padding.
inline std::string Hex(unsigned v, int width = 0) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", width, v);
  return buf;
}

// How ReadLabelOf ended. With kNoLabel the caller gets an empty label it can fill; with kDamaged
// the kernel call itself succeeded, so its status says nothing and the caller must choose the
// message.
enum class LabelRead { kOk, kNoLabel, kFailed, kDamaged };
// What a loop over files does after NextLabel: work on the label, go on to the next file, or leave
// the loop.
enum class LabelStep { kUse, kSkip, kStop };

// Rule lines gathered until a flush, with the owners they are for. ResetBatch empties the rules
// but leaves owners and ownersKnown as they are.
struct Batch {
  std::vector<RosterEntry> owners;
  bool ownersKnown = false;  // owners resolved (named, or the current user by default)
  std::vector<std::string> lines;
  std::size_t textBytes = 2;  // the 16-bit count
  bool pending = false;
  bool aborted = false;
};

// Holds references to the settings, ports, run and result, so all four must outlive the engine.
// Messages go through Show, and failures are marked in the result as they are shown.
class Engine {
 public:
  Engine(const EngineSettings& s, EnginePorts& p, const EngineRun& r, EngineResult& out)
      : s_(s), p_(p), run_(r), out_(out) {
    action_ = r.action;
    // The class follows from the action alone and decides which masks of a label are changed; a
    // binary rule set counts as privileged.
    priv_ = action_ == kPrivActive || action_ == kPrivApplied || action_ == kPrivDirectory ||
            action_ == kPrivDirPermit || action_ == kBinaryRuleSet;
    cls_ = priv_ ? RuleClass::kPrivileged : RuleClass::kUser;
    // Upper limit of a resolved name table: a roster of 40 entries allows 80 names, and Add
    // refuses the 81st.
    tableMax_ = 2 * s.roster.size();
    // A label length of 0 means none was given, so the rule set length is the limit.
    labelMax_ = s.maxLabelLength ? s.maxLabelLength : s.maxRuleSetLength;
  }

  StatusCode Run();

 private:
  // ---- reporting ----
  Answer Show(StatusCode code, ArgKind kind, const std::string& text, std::uint32_t number,
              bool failure, Buttons buttons = Buttons::kOk) {
    // Marked before the port is looked at, so a run without a report function still ends as
    // failed.
    if (failure) out_.failed = true;
    // With nobody to ask, a yes/no question counts as Yes, so the loops over files go on.
    if (!p_.report) return buttons == Buttons::kYesNo ? Answer::kYes : Answer::kOk;
    Report r;
    r.code = code;
    r.kind = kind;
    r.text = text;
    r.number = number;
    r.buttons = buttons;
    return p_.report(r);
  }
  // Only shows and marks the failure; the caller must still return or break by itself.
  void Fail(std::uint16_t id) { Show(Warn(id), ArgKind::kNone, "", 0, true); }
  void FailText(std::uint16_t id, const std::string& t) {
    Show(Warn(id), ArgKind::kText, t, 0, true);
  }
  void FailNumber(std::uint16_t id, std::uint32_t n) {
    Show(Warn(id), ArgKind::kNumber, "", n, true);
  }
  // The status byte is widened and used as the message number.
  void ShowKernel(KernelStatus st) { Fail(st); }
  // Unlike FailText, leaves the run's failed mark alone.
  void NoteText(std::uint16_t id, const std::string& t) {
    Show(Warn(id), ArgKind::kText, t, 0, false);
  }
  Answer Ask(std::uint16_t id, const std::string& t) {
    return Show(Warn(id), t.empty() ? ArgKind::kNone : ArgKind::kText, t, 0, false,
                Buttons::kYesNo);
  }
  static StatusCode Warn(std::uint16_t id) { return MakeStatus(id, frame::kSevWarning); }

  void Respond(const std::string& text) {
    if (!response_ || text.empty()) return;
    if (!response_->Write(text)) {
      // Dropping the file makes later calls return at the top, so the error is shown once and the
      // run goes on without a response file.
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
  // Refuses the two reserved names first, whatever their kind, then entries that are neither ALL,
  // loggable nor a group. Each refusal shows its own message.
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
  // State carried from name to name within one list; ResolveList starts a fresh one for each call.
  struct Resolving {
    bool owners = false;
    bool allOwnersSeen = false;
    std::size_t listFileChars = 0;
  };
  bool ResolveName(const std::string& name, Resolving& how, bool inListFile,
                   std::vector<RosterEntry>& table);
  // Stops at the first name that fails. Entries added before it stay in the table, so a caller
  // must not use the table after false.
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
    // Back to the size of the count, not to 0, as in a new batch.
    batch_.textBytes = 2;
    batch_.pending = false;
    batch_.aborted = false;
  }
  // An aborted batch is reported and not stored. Either way the batch is emptied, so its lines
  // cannot enter the next one.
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
  LabelStep NextLabel(const std::string& path, Label& label);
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
  // Set together with endedEarly in the result when a clearing meets a file the user may not
  // change.
  bool endRun_ = false;
  // Null when no response file is open, also after a failed write; Respond then does nothing.
  std::unique_ptr<OutputFile> response_;
};

}  // namespace engine
}  // namespace rlm
