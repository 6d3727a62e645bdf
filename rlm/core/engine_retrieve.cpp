// The rules engine reading rule sets back: an owner's or a directory's new-file rules from the
// kernel, and their text in the response file (engine_internal.h).
#include "engine_internal.h"

namespace rlm {
namespace engine {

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
  if (dir && (st == KSV_E_NO_FILE || st == KSV_E_NO_DAC_LABEL)) {
    set = RuleSet{};
    return true;
  }
  if (st != KSV_OK) return failed(st);
  if (ksvlayout::ReadRuleSet(bytes, set) != LayoutResult::kOk)
    return failed(kMsgRulesUnrecoverable);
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

// Ends the service even when the read failed, with the code that matches the kind of rules read.
void Engine::ReportSet(const RosterEntry& owner, const std::string* dir,
                       const std::string& pattern) {
  RuleSet set;
  if (GetSet(owner, dir, set)) WriteSetText(owner, dir, set, pattern);
  p_.kernel->EndService(dir ? KSV_END_DIR_RULES : KSV_END_RULES);
}

}  // namespace engine
}  // namespace rlm
