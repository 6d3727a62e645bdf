// "Protect &Multiple Files...": the multiple file selection with the owner recorded in each
// file's label, and "&Set Rules", which writes one set of rights to every listed file.
#include <cstring>
#include <string>
#include <vector>

#include "choosers.h"
#include "editor_ids.h"
#include "engine_shell.h"
#include "file_dialog.h"
#include "frame.h"
#include "ksv.h"
#include "rlm_dialogs.h"
#include "rlm_state.h"
#include "rules_in_effect.h"

namespace rlm {
namespace {

using ksvlayout::Label;

constexpr std::uint16_t kMsgFileNotFound = 5050;
constexpr std::uint16_t kMsgSetAppliedFailed = 4201;

void Text(UINT id, char* out, int size) { frame::LoadText(id, out, size); }

// The owner column of one listed file: the owner's roster name, or why there is none.
void OwnerColumn(const char* fullPath, char* owner, int ownerSize, void*) {
  Label label;
  switch (editors::ReadLabelStatus(fullPath, label)) {
    case 0: {
      Text(IDS_PM_UNKNOWN_OWNER, owner, ownerSize);
      std::optional<std::uint32_t> uuid = ksvlayout::LabelOwner(label);
      if (uuid && *uuid) {
        if (const RosterEntry* e = ProgramRoster().FindByUuid(*uuid))
          lstrcpynA(owner, e->name.c_str(), ownerSize);
      }
      return;
    }
    case KSV_E_NO_FILE:
      Text(IDS_PM_MISSING, owner, ownerSize);
      return;
    case KSV_E_NO_LABEL:
      Text(IDS_PM_NO_LABEL, owner, ownerSize);
      return;
    case KSV_E_NO_DAC_LABEL:
      Text(IDS_PM_NO_LOC_LABEL, owner, ownerSize);
      return;
    case KSV_E_LABEL_INTEGRITY:
      Text(IDS_PM_INTEGRITY, owner, ownerSize);
      return;
    default:
      Text(IDS_PM_OTHER, owner, ownerSize);
      return;
  }
}

void OwnerColumnDone(void*) {
  static const std::uint8_t kZeroMark[8] = {};
  KsvSetMark(kZeroMark);
  KsvEndService(KSV_END_RULES);
}

// "&Set Rules": one set of rights, written to every file the list stands for. Each file keeps
// its own capabilities area (its owner); its rights records are replaced.
void SetRules(HWND dialog, const char* paths, int count, void*) {
  std::vector<std::string> entries;
  for (const char* p = paths; count-- > 0 && *p; p += std::strlen(p) + 1) entries.push_back(p);
  EditorFacts facts;
  facts.administrator = S().administrator;
  facts.fileQueryFailed = true;  // many files: the kernel checks each one's owner when written
  std::vector<UserRights> users;
  if (!editors::RunRightsDialog(dialog, RightsTarget::kMultipleFiles, "", facts, users)) return;

  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::uint32_t written = 0;
  for (const std::string& entry : entries) {
    std::vector<std::string> files = editors::FilesOf(entry);
    if (files.empty()) {
      editors::ShowText(dialog, kMsgFileNotFound, entry);
      continue;
    }
    for (const std::string& file : files) {
      Label current;
      if (editors::ReadLabel(file, current) != 0) current = ksvlayout::EmptyLabel();
      std::uint8_t st = editors::WriteLabel(file, BuildLabel(current, users));
      if (st) {
        editors::ShowKernel(dialog, st);
        editors::ShowText(dialog, kMsgSetAppliedFailed, file);
        continue;
      }
      ++written;
    }
  }
  KsvEndService(KSV_END_LABELS);
  SetCursor(old);
  editors::ShowNumber(dialog, IDS_PM_COMPLETE, written, frame::kSevInfo);
}

}  // namespace

void ProtectMultipleFiles(HWND window) {
  char path[MAX_PATH] = "";
  frame::ChooseFileOptions o;
  o.title = "Protect Multiple Files";
  o.mustExist = true;
  o.secureStart = true;
  o.multiple = true;
  o.fileMode = true;
  o.checkName = CheckChosenName;
  o.ownerOf = OwnerColumn;
  o.setRules = SetRules;
  o.ownerColumnDone = OwnerColumnDone;
  frame::ChooseFile(window, path, o);
}

}  // namespace rlm
