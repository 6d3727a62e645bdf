// The rules engine storing batches: the lines of a batch merged into an owner's or a
// directory's rule set and written back, a directory's subdirectories, and the blocks of a
// binary rule set file (engine_internal.h).
#include "engine_internal.h"

namespace rlm {
namespace engine {

// The set is moved into the merge and taken back even on failure, when it may hold part of the
// batch. Callers must therefore not store it after false.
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
    if (!frame::StatusOk(Parse(text, action_, l, kind, s_.tokens))) {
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
    if (dir && (st == KSV_E_NO_FILE || st == KSV_E_NO_LABEL || st == KSV_E_NO_DAC_LABEL))
      st = KSV_OK;
  } else {
    st = dir ? p_.kernel->SetDirRules(cls_, DirPattern(*dir), bytes)
             : p_.kernel->SetActiveRules(cls_, owner.uuid, bytes);
  }
  p_.kernel->EndService(service);
  if (st != KSV_OK) {
    ShowKernel(st);
    FailText(kMsgKernelAbortedBatch, owner.name);
    return;
  }
  WriteSetText(owner, dir, set, "");
  if (std::find(s_.groups.begin(), s_.groups.end(), owner.uuid) != s_.groups.end())
    out_.groupNote = true;
}

// Stores into the directory first, then into each subdirectory. A failure in one directory is
// reported by StoreForOwner and does not stop the others.
void Engine::StoreTree(const RosterEntry& owner, const std::string& dir, std::size_t depth) {
  StoreForOwner(owner, &dir);
  // Paths are bounded by the file system's 260 characters, which also bounds the depth.
  for (const std::string& name : p_.files->ListSubdirectories(dir)) {
    // Names starting with a dot are passed over; following "." or ".." would make the recursion
    // revisit directories.
    if (name.empty() || name[0] == '.') continue;
    std::string child = WithBackslash(dir) + name;
    // The length tested includes the four characters of "\*.*", so a 60-character path counts as
    // 64. A directory over the limit is skipped with everything below it.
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
    if (!frame::StatusOk(st)) {
      Show(st, ArgKind::kNone, "", 0, true);
      continue;
    }
    WriteSetText(o, nullptr, set, "");
  }
}

}  // namespace engine
}  // namespace rlm
