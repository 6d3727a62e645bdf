// The rules engine on existing files: the labels of the files a line names, reported, cleared
// by class and set user by user (engine_internal.h).
#include "engine_internal.h"

namespace rlm {
namespace engine {

std::string Engine::CompleteObject(const std::string& object) {
  if (object.size() == 2 && std::isalpha(static_cast<unsigned char>(object[0])) && object[1] == ':')
    return object + "\\*.*";
  if (!object.empty() && object.back() == '\\') return object + "*.*";
  if (p_.files->IsDirectory(object)) return object + "\\*.*";
  return object;
}

// Gives the matching paths in upper case. False can come without a message, when the work file's
// own name was the only match.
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
  // Ends the writing before the file is read back and removed.
  work.reset();
  std::optional<std::string> text;
  // The limit is one byte above what was written: names of 10 and 12 characters make 12 + 14 = 26
  // bytes with their line ends, so up to 27 are read. A failed open, write or read leaves text
  // empty and ends below.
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
    // An overlong name is reported and left out; the other names are still used.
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

// Hands the kernel's status back in st for the caller to show. A file without a label is no error
// here: the label is set to an empty one.
LabelRead Engine::ReadLabelOf(const std::string& path, Label& label, KernelStatus& st) {
  std::vector<std::uint8_t> bytes;
  st = p_.kernel->GetAppliedRules(path, bytes);
  if (st == KSV_E_NO_LABEL) {
    label = ksvlayout::EmptyLabel();
    return LabelRead::kNoLabel;
  }
  if (st != KSV_OK) return LabelRead::kFailed;
  if (ksvlayout::ReadLabel(bytes, label) != LayoutResult::kOk) return LabelRead::kDamaged;
  return LabelRead::kOk;
}

// Writes the label, then reads it back, so the listing shows what the kernel holds rather than
// what was asked for. Callers here ignore the result, so a failed write on one file does not stop
// the others.
bool Engine::WriteAndReport(const std::string& path, const Label& label) {
  TraceLabel(path, label);
  std::vector<std::uint8_t> bytes;
  if (ksvlayout::WriteLabel(label, bytes) != LayoutResult::kOk) {
    FailText(kMsgExistingTooBig, path);
    return false;
  }
  KernelStatus st = p_.kernel->SetAppliedRules(path, bytes);
  if (st != KSV_OK) {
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

// Reads the label of one matched file for a listing or a clearing: a damaged label is reported
// and skipped; a file without one asks whether to go on with the others.
LabelStep Engine::NextLabel(const std::string& f, Label& label) {
  KernelStatus st;
  LabelRead r = ReadLabelOf(f, label, st);
  if (r == LabelRead::kDamaged) {
    ShowKernel(kMsgLabelIntegrity);
    return LabelStep::kSkip;
  }
  if (r != LabelRead::kOk) {
    // A failed read is asked about in the same way as a missing label. Any answer but No skips
    // just this file.
    return Ask(kMsgNotProtectedContinue, f) == Answer::kNo ? LabelStep::kStop : LabelStep::kSkip;
  }
  return LabelStep::kUse;
}

void Engine::ReportLabels(const std::string& object) {
  std::vector<std::string> files;
  if (!MatchFiles(CompleteObject(object), files)) return;
  for (const std::string& f : files) {
    Label label;
    LabelStep step = NextLabel(f, label);
    if (step == LabelStep::kStop) break;
    if (step == LabelStep::kSkip) continue;
    TraceLabel(f, label);
    std::string text;
    WriteLabelText(text, label, f, labelClass(), run_.layout, s_.roster, p_.report);
    Respond(text);
  }
  p_.kernel->EndService(KSV_END_LABELS);
}

// Takes the specifier as it is; unlike ReportLabels it does not complete a drive or directory to a
// pattern.
void Engine::ClearLabels(const std::string& specifier) {
  std::vector<std::string> files;
  if (!MatchFiles(specifier, files)) return;
  for (const std::string& f : files) {
    Label label;
    LabelStep step = NextLabel(f, label);
    if (step == LabelStep::kStop) break;
    if (step == LabelStep::kSkip) continue;
    bool owns = false;
    KernelStatus q = p_.kernel->FileQuery(f, owns);
    // Called before the status is looked at, so the query is closed on failure too.
    p_.kernel->EndService(KSV_END_FILE_INFO);
    // A failed query counts as not owning the file, so only an administrator gets past the next
    // test.
    if (q != KSV_OK) owns = false;
    if (!owns && !s_.administrator) {
      ShowKernel(kMsgInsufficientPrivilege);
      out_.endedEarly = true;
      endRun_ = true;
      // Leaves the loop instead of returning, so the label service is still ended below.
      break;
    }
    // Clears only the masks of the run's class; the rights of the other class in the same records
    // stay.
    for (ksvlayout::LabelRecord& rec : label.records) (priv_ ? rec.privMask : rec.userMask) = 0;
    ksvlayout::RebuildLabel(label);
    NoteText(priv_ ? kMsgPrivPermissionsRemoved : kMsgUserPermissionsRemoved, f);
    WriteAndReport(f, label);
  }
  p_.kernel->EndService(KSV_END_LABELS);
}

// Applies each gathered line to the files it matches, user by user. Labels are written file by
// file, so an abort leaves those already written in place.
void Engine::FlushExisting() {
  if (priv_ && !s_.administrator) {
    Fail(kMsgExistingNotAdmin);
    return;
  }
  const bool dirPermit = action_ == kUserDirPermit || action_ == kPrivDirPermit;
  for (const std::string& text : batch_.lines) {
    RuleLine l;
    LineKind kind;
    // A line that does not parse is passed over; the rest of the batch goes on.
    if (!frame::StatusOk(Parse(text, action_, l, kind, s_.tokens))) continue;
    std::vector<RosterEntry> users;
    if (!ResolveList(l.users, false, users)) {
      FailText(kMsgExistingAbortedOnList, l.users);
      // A user list that fails ends the whole batch, not just this line.
      break;
    }
    std::vector<std::string> files;
    // For the directory permit actions the files come from the run's path and the line's object is
    // not used.
    if (!MatchFiles(dirPermit ? DirPattern(run_.path) : CompleteObject(l.object), files)) continue;
    bool aborted = false;
    for (const std::string& f : files) {
      Label label;
      KernelStatus st;
      LabelRead r = ReadLabelOf(f, label, st);
      // kNoLabel passes this test: the empty label is filled below and becomes the file's first
      // one.
      if (r == LabelRead::kFailed || r == LabelRead::kDamaged) {
        ShowKernel(r == LabelRead::kDamaged ? KernelStatus(kMsgLabelIntegrity) : st);
        Fail(kMsgExistingAborted);
        aborted = true;
        break;
      }
      // The activity "-" sets the rights to 0 whatever mask the line holds; otherwise the mask is
      // set for each user, in the run's class only.
      for (const RosterEntry& u : users)
        ksvlayout::SetLabelRights(label, u.uuid, priv_, l.activity == "-" ? 0 : l.mask);
      ksvlayout::RebuildLabel(label);
      // Checked before writing, so a label over the limit never reaches the kernel; the remaining
      // files and lines are dropped.
      if (ksvlayout::LabelSize(label) > labelMax_) {
        FailText(kMsgExistingTooBig, text);
        aborted = true;
        break;
      }
      WriteAndReport(f, label);
    }
    // Comes before the abort test, so the label service is ended for an aborted line as well.
    p_.kernel->EndService(KSV_END_LABELS);
    if (aborted) break;
  }
}

}  // namespace engine
}  // namespace rlm
