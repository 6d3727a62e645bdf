// The rules-in-effect editors of File Rules: the pattern list of an owner's new-file rules or
// of a directory's rules (USERRULESDLGPROC), the rights of one pattern or file
// (RULESDLGPROC), and the commands that read the kernel's sets or labels into them and write
// them back on OK.
#include "rules_in_effect.h"

#include "engine_shell.h"

#include <algorithm>
#include <cstring>

#include "config_records.h"
#include "choosers.h"
#include "dialogs.h"
#include "editor_ids.h"
#include "file_dialog.h"
#include "frame.h"
#include "ksv.h"
#include "path_utils.h"
#include "resource.h"
#include "rlm_state.h"
#include "rule_grammar.h"

namespace rlm {
namespace editors {

using ksvlayout::Label;
using ksvlayout::LayoutResult;
using ksvlayout::RuleSet;

namespace {

constexpr std::uint16_t kMsgGuestRefused = 5122;
constexpr std::uint16_t kMsgInvalidSpec = 5025;
constexpr std::uint16_t kMsgRuleSetTooLarge = 4093;
constexpr std::uint16_t kMsgGetActiveFailed = 4098;
constexpr std::uint16_t kMsgGetDirFailed = 4099;
constexpr std::uint16_t kMsgSetAppliedFailed = 4201;
constexpr std::uint8_t kStatusUnrecoverable = 54;
constexpr std::uint8_t kStatusIntegrity = 39;

bool propagate = false;

std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// A get call's buffer: word 0 preset to its size.
std::vector<std::uint8_t> GetBuffer(std::size_t size) {
  size = std::min<std::size_t>(std::max<std::size_t>(size, 6), 0xFFFF);
  std::vector<std::uint8_t> b(size, 0);
  b[0] = std::uint8_t(size & 0xFF);
  b[1] = std::uint8_t(size >> 8);
  return b;
}

std::size_t MaxRuleSet() { return S().maxRuleSetLength ? S().maxRuleSetLength : 0xFFFF; }
std::size_t LabelBufferSize() {
  return S().labelBufferSize ? S().labelBufferSize : 2u * MaxRuleSet();
}

std::string ListText(HWND dialog, int list, int index) {
  LRESULT n = SendDlgItemMessageA(dialog, list, LB_GETTEXTLEN, WPARAM(index), 0);
  if (n == LB_ERR) return {};
  std::string text(std::size_t(n) + 1, '\0');
  SendDlgItemMessageA(dialog, list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(std::strlen(text.c_str()));
  return text;
}

int Selection(HWND dialog, int list) {
  return int(SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0));
}

std::string WithBackslash(const std::string& dir) {
  return !dir.empty() && dir.back() == '\\' ? dir : dir + "\\";
}

}  // namespace

void Show(HWND owner, std::uint16_t message, std::uint8_t severity) {
  frame::ReportStatus(frame::G().instance, owner, suite::MakeStatus(message, severity), 0,
                      frame::kArgNone, MB_OK, nullptr);
}

void ShowText(HWND owner, std::uint16_t message, const std::string& argument) {
  frame::ReportStatus(frame::G().instance, owner, suite::MakeStatus(message, suite::kSevWarning), 0,
                      frame::kArgText, MB_OK, argument.c_str());
}

void ShowNumber(HWND owner, std::uint16_t message, std::uint32_t number, std::uint8_t severity) {
  frame::ReportStatus(frame::G().instance, owner, suite::MakeStatus(message, severity), 0,
                      frame::kArgNumber, MB_OK, &number);
}

void ShowKernel(HWND owner, std::uint8_t status) { Show(owner, status, suite::kSevWarning); }

std::uint8_t ReadLabelStatus(const std::string& path, Label& label) {
  std::vector<std::uint8_t> buffer = GetBuffer(LabelBufferSize());
  std::uint8_t st = KSV_STATUS(KsvGetAppliedRules(buffer.data(), path.c_str()));
  if (st == KSV_E_NO_LABEL) label = ksvlayout::EmptyLabel();
  if (st) return st;
  if (ksvlayout::ReadLabel(buffer, label) != LayoutResult::kOk) return kStatusIntegrity;
  return 0;
}

std::uint8_t ReadLabel(const std::string& path, Label& label) {
  std::uint8_t st = ReadLabelStatus(path, label);
  return st == KSV_E_NO_LABEL ? 0 : st;
}

std::uint8_t WriteLabel(const std::string& path, const Label& label) {
  std::vector<std::uint8_t> bytes;
  if (ksvlayout::WriteLabel(label, bytes) != LayoutResult::kOk) return KSV_E_RULE_SIZE;
  return KSV_STATUS(KsvSetAppliedRules(bytes.data(), path.c_str()));
}

bool PropagateToChildDirectories() { return propagate; }

std::vector<std::string> FilesOf(const std::string& entry) {
  std::vector<std::string> out;
  std::string specifier = SelectionSpec(entry, frame::PathExists(entry.c_str(), 1) != 0);
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(specifier.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return out;
  std::string dir = full;
  std::size_t cut = dir.find_last_of("\\/:");
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(full, &f);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string path = dir + f.cFileName;
    CharUpperBuffA(&path[0], DWORD(path.size()));
    out.push_back(path);
  } while (FindNextFileA(h, &f));
  FindClose(h);
  return out;
}

// ---- "Rules in Effect for User1": the users and rights of one pattern or file ----------------

namespace {

constexpr int kRightsButtons[kRightsButtonCount] = {
    IDC_RD_NO_RULE, IDC_RD_NONE,    IDC_RD_ALL,          IDC_RD_READ,
    IDC_RD_READ_WRITE, IDC_RD_EXECUTE, IDC_RD_READ_EXECUTE, IDC_RD_READ_WRITE_EXE};

struct RightsState {
  RightsTarget target;
  std::string text;
  EditorFacts facts;
  RightsList list;
  RightsColumn column = RightsColumn::kUser;
  std::vector<std::uint32_t> available;  // the UUIDs of the available list, in its order
};

RightsState* RightsOf(HWND dialog) {
  return reinterpret_cast<RightsState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

bool Listed(const RightsState& s, std::uint32_t uuid) {
  for (const UserRights& u : s.list.users())
    if (u.uuid == uuid) return true;
  return false;
}

// The roster (users, groups and "ALL") less the users that have entries.
void FillAvailable(HWND dialog, RightsState& s) {
  SendDlgItemMessageA(dialog, IDC_RD_AVAILABLE, LB_RESETCONTENT, 0, 0);
  s.available.clear();
  for (const RosterEntry& e : ProgramRoster().entries()) {
    if (Listed(s, e.uuid)) continue;
    SendDlgItemMessageA(dialog, IDC_RD_AVAILABLE, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(e.name.c_str()));
    s.available.push_back(e.uuid);
  }
}

void FillUsers(HWND dialog, const RightsState& s, int select) {
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_RESETCONTENT, 0, 0);
  for (const UserRights& u : s.list.users()) {
    std::string line = UserLine(ProgramRoster(), u);
    SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  if (s.list.size()) {
    select = std::min(std::max(select, 0), int(s.list.size()) - 1);
    SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_SETCURSEL, WPARAM(select), 0);
  }
}

void RewriteLine(HWND dialog, const RightsState& s, int index) {
  const UserRights* u = s.list.At(std::size_t(index));
  if (!u) return;
  std::string line = UserLine(ProgramRoster(), *u);
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_DELETESTRING, WPARAM(index), 0);
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(line.c_str()));
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_SETCURSEL, WPARAM(index), 0);
}

// The mask of the selected user in the class shown.
void ShowSelected(HWND dialog, const RightsState& s) {
  const UserRights* u = s.list.At(std::size_t(std::max(Selection(dialog, IDC_RD_USERS), 0)));
  std::uint16_t mask = 0x0200;  // nobody listed: "&None", no locks
  if (u && s.list.size()) mask = u->Mask(s.column);
  int button = kRightsButtons[static_cast<int>(ButtonOfMask(mask))];
  CheckRadioButton(dialog, IDC_RD_NO_RULE, IDC_RD_READ_WRITE_EXE, button);
  CheckDlgButton(dialog, IDC_RD_MACHINE_LOCK, (mask & kMachineLock) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_RD_CONFIG_LOCK, (mask & kConfigLock) ? BST_CHECKED : BST_UNCHECKED);
}

// The rights buttons and lock boxes are enabled exactly when the class shown may be changed.
void ApplyEnabling(HWND dialog, const RightsState& s) {
  bool on = ColumnEditable(s.target, s.column, s.facts);
  for (int id : kRightsButtons) EnableWindow(GetDlgItem(dialog, id), on);
  EnableWindow(GetDlgItem(dialog, IDC_RD_MACHINE_LOCK), on);
  EnableWindow(GetDlgItem(dialog, IDC_RD_CONFIG_LOCK), on);
}

void StoreShownMask(HWND dialog, RightsState& s) {
  int sel = Selection(dialog, IDC_RD_USERS);
  if (sel < 0 || !ColumnEditable(s.target, s.column, s.facts)) {
    ShowSelected(dialog, s);
    return;
  }
  int level = 0;
  for (int i = 0; i < kRightsButtonCount; ++i)
    if (IsDlgButtonChecked(dialog, kRightsButtons[i]) == BST_CHECKED) level = i;
  std::uint16_t mask = MaskOfButtons(RightsButton(level),
                                     IsDlgButtonChecked(dialog, IDC_RD_MACHINE_LOCK) == BST_CHECKED,
                                     IsDlgButtonChecked(dialog, IDC_RD_CONFIG_LOCK) == BST_CHECKED);
  s.list.SetMask(std::size_t(sel), s.column, mask);
  RewriteLine(dialog, s, sel);
}

void InitRights(HWND dialog, RightsState& s) {
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
  SetWindowTextA(dialog, RightsCaption(s.target, s.text).c_str());
  int stops[2] = {66, 116};
  SendDlgItemMessageA(dialog, IDC_RD_USERS, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  s.column = InitialColumn(s.facts);
  CheckRadioButton(dialog, IDC_RD_PRIVILEGED, IDC_RD_USER,
                   s.column == RightsColumn::kPrivileged ? IDC_RD_PRIVILEGED : IDC_RD_USER);
  FillAvailable(dialog, s);
  FillUsers(dialog, s, 0);
  ShowSelected(dialog, s);
  ApplyEnabling(dialog, s);
  frame::SubclassHelpButton(dialog);
}

UINT RightsGeneralContext(RightsTarget t) {
  switch (t) {
    case RightsTarget::kPattern: return HC_UR_NEW_FILE_RIGHTS;
    case RightsTarget::kMultipleFiles: return HC_UR_MULTIPLE;
    default: return HC_UR_FILE_RIGHTS;
  }
}

UINT RightsControlContext(int id, void* user) {
  if ((id >= IDC_RD_NO_RULE && id <= IDC_RD_READ_WRITE_EXE) || id == IDC_RD_MACHINE_LOCK ||
      id == IDC_RD_CONFIG_LOCK)
    return HC_UR_RIGHTS_BUTTONS;
  return RightsGeneralContext(static_cast<RightsState*>(user)->target);
}

INT_PTR RightsCommand(HWND dialog, RightsState& s, int id, int code) {
  switch (id) {
    case IDC_RD_PRIVILEGED:
    case IDC_RD_USER:
      if (code != BN_CLICKED) return TRUE;
      s.column = id == IDC_RD_PRIVILEGED ? RightsColumn::kPrivileged : RightsColumn::kUser;
      ApplyEnabling(dialog, s);
      ShowSelected(dialog, s);
      return TRUE;
    case IDC_RD_ADD_USER: {
      int sel = Selection(dialog, IDC_RD_AVAILABLE);
      if (sel < 0 || std::size_t(sel) >= s.available.size()) return TRUE;
      s.list.Add(s.available[std::size_t(sel)]);
      FillAvailable(dialog, s);
      if (!s.available.empty())
        SendDlgItemMessageA(dialog, IDC_RD_AVAILABLE, LB_SETCURSEL,
                            WPARAM(std::min<std::size_t>(std::size_t(sel), s.available.size() - 1)), 0);
      FillUsers(dialog, s, int(s.list.size()) - 1);
      ShowSelected(dialog, s);
      return TRUE;
    }
    case IDC_RD_REMOVE_USER: {
      int sel = Selection(dialog, IDC_RD_USERS);
      if (sel < 0 || !s.list.Remove(std::size_t(sel))) return TRUE;
      FillAvailable(dialog, s);
      FillUsers(dialog, s, sel);
      ShowSelected(dialog, s);
      return TRUE;
    }
    case IDC_RD_USERS:
      if (code == LBN_SELCHANGE) ShowSelected(dialog, s);
      return TRUE;
    case IDC_RD_MACHINE_LOCK:
    case IDC_RD_CONFIG_LOCK:
      if (code == BN_CLICKED) StoreShownMask(dialog, s);
      return TRUE;
    case IDOK:
      if (S().currentPid.empty()) {
        Show(dialog, kMsgGuestRefused);
        return TRUE;
      }
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case frame::kHelpButton:
      frame::HelpButtonPressed(dialog);
      return TRUE;
  }
  if (id >= IDC_RD_NO_RULE && id <= IDC_RD_READ_WRITE_EXE && code == BN_CLICKED) {
    StoreShownMask(dialog, s);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

bool RunRightsDialog(HWND owner, RightsTarget target, const std::string& text,
                     const EditorFacts& facts, std::vector<UserRights>& users) {
  RightsState s{target, text, facts, RightsList(users)};
  if (DialogBoxParamA(frame::G().instance, "Rules", owner, RULESDLGPROC,
                      reinterpret_cast<LPARAM>(&s)) != 1)
    return false;
  users = s.list.users();
  return true;
}

// ---- "Rules in Effect for User ...": the patterns of an owner's or a directory's rules -----

namespace {

struct PatternState {
  bool directory = false;
  std::string owner;  // the owner's name
  std::uint32_t ownerUuid = 0;
  std::string dir;    // the directory (4518)
  RulesModel model{ModelKind::kNewFile};
  EditorFacts facts;
};

PatternState* PatternsOf(HWND dialog) {
  return reinterpret_cast<PatternState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

std::string DirPattern(const std::string& dir) { return WithBackslash(dir) + "*.*"; }

// Reads one class's set into the model. False (after the messages) when the read failed.
bool LoadSet(HWND owner, PatternState& s, RightsColumn column) {
  bool priv = column == RightsColumn::kPrivileged;
  std::vector<std::uint8_t> buffer = GetBuffer(2 * MaxRuleSet());
  std::uint8_t st;
  if (s.directory) {
    std::string specifier = DirPattern(s.dir);
    st = KSV_STATUS(priv ? KsvGetDirPrivRules(buffer.data(), specifier.c_str())
                         : KsvGetDirUserRules(buffer.data(), specifier.c_str()));
    if (st == KSV_E_NO_FILE || st == KSV_E_NO_DAC_LABEL) return true;  // no rules yet
  } else {
    st = KSV_STATUS(priv ? KsvGetActivePrivRules(buffer.data(), s.ownerUuid)
                         : KsvGetActiveUserRules(buffer.data(), s.ownerUuid));
  }
  RuleSet set;
  if (st == 0 && ksvlayout::ReadRuleSet(buffer, set) != LayoutResult::kOk) st = kStatusUnrecoverable;
  if (st) {
    ShowKernel(owner, st);
    if (s.directory) ShowText(owner, kMsgGetDirFailed, s.dir);
    else ShowNumber(owner, kMsgGetActiveFailed, s.ownerUuid);
    return false;
  }
  s.model.MergeRuleSet(set, column);
  return true;
}

// Writes one class's set built from the model (a clear call for an empty set).
void WriteSet(HWND owner, const PatternState& s, RightsColumn column) {
  bool priv = column == RightsColumn::kPrivileged;
  EncodedSet e = EncodeForKernel(s.model.BuildRuleSet(column), MaxRuleSet());
  if (!e.ok) {
    Show(owner, kMsgRuleSetTooLarge);
    return;
  }
  std::uint8_t st;
  if (s.directory) {
    std::string specifier = DirPattern(s.dir);
    if (e.clear) {
      st = KSV_STATUS(priv ? KsvClearDirPrivRules(specifier.c_str()) : KsvClearDirUserRules(specifier.c_str()));
      if (st == KSV_E_NO_FILE || st == KSV_E_NO_LABEL || st == KSV_E_NO_DAC_LABEL) st = 0;
    } else {
      st = KSV_STATUS(priv ? KsvSetDirPrivRules(e.bytes.data(), specifier.c_str())
                           : KsvSetDirUserRules(e.bytes.data(), specifier.c_str()));
    }
    KsvEndService(0xB001);
  } else {
    if (e.clear)
      st = KSV_STATUS(priv ? KsvClearActivePrivRules(s.ownerUuid) : KsvClearActiveUserRules(s.ownerUuid));
    else
      st = KSV_STATUS(priv ? KsvSetActivePrivRules(e.bytes.data(), s.ownerUuid)
                           : KsvSetActiveUserRules(e.bytes.data(), s.ownerUuid));
    KsvEndService(0xA501);
  }
  if (st) ShowKernel(owner, st);
}

void FillPatterns(HWND dialog, const PatternState& s, int select) {
  SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_RESETCONTENT, 0, 0);
  for (const PatternRecord& p : s.model.patterns())
    SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.pattern.c_str()));
  if (!s.model.patterns().empty())
    SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_SETCURSEL,
                        WPARAM(std::min<std::size_t>(std::size_t(std::max(select, 0)), s.model.patterns().size() - 1)), 0);
}

void AddPattern(HWND dialog, PatternState& s) {
  char typed[300] = "";
  GetDlgItemTextA(dialog, IDC_UR_PATTERN, typed, sizeof typed);
  AddPatternResult r = s.model.AddTyped(typed);
  if (!r.valid) {
    ShowText(dialog, kMsgInvalidSpec, r.text);
    SetFocus(GetDlgItem(dialog, IDC_UR_PATTERN));
    return;
  }
  if (r.added)
    SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.text.c_str()));
  SetDlgItemTextA(dialog, IDC_UR_PATTERN, "");
  SendDlgItemMessageA(dialog, IDC_UR_LIST, LB_SETCURSEL, WPARAM(r.index), 0);
  SetFocus(GetDlgItem(dialog, IDC_UR_PATTERN));
}

void EditPattern(HWND dialog, PatternState& s) {
  int sel = Selection(dialog, IDC_UR_LIST);
  if (sel < 0 || std::size_t(sel) >= s.model.patterns().size()) {
    Show(dialog, IDS_UR_SELECT_EDIT);
    return;
  }
  PatternRecord& p = s.model.patterns()[std::size_t(sel)];
  RunRightsDialog(dialog, RightsTarget::kPattern, p.pattern, s.facts, p.users);
  SetFocus(GetDlgItem(dialog, IDC_UR_LIST));
}

void RemovePattern(HWND dialog, PatternState& s) {
  int sel = Selection(dialog, IDC_UR_LIST);
  if (sel < 0 || !s.model.RemovePattern(std::size_t(sel))) {
    Show(dialog, IDS_UR_SELECT_REMOVE);
    return;
  }
  FillPatterns(dialog, s, sel > 0 ? sel - 1 : 0);
}

// OK: the privileged set for administrator class, the user set for one's own rules.
void WriteBack(HWND dialog, const PatternState& s) {
  if (s.facts.administrator) WriteSet(dialog, s, RightsColumn::kPrivileged);
  if (s.facts.ownerIsCurrentUser) WriteSet(dialog, s, RightsColumn::kUser);
}

UINT PatternContext(int, void* user) {
  return static_cast<PatternState*>(user)->directory ? HC_UR_DIRECTORY : HC_UR_PATTERNS;
}

INT_PTR PatternCommand(HWND dialog, PatternState& s, int id, int code) {
  switch (id) {
    case IDC_UR_ADD:
      AddPattern(dialog, s);
      return TRUE;
    case IDC_UR_EDIT:
      EditPattern(dialog, s);
      return TRUE;
    case IDC_UR_REMOVE:
      RemovePattern(dialog, s);
      return TRUE;
    case IDC_UR_LIST:
      if (code == LBN_DBLCLK) EditPattern(dialog, s);
      return TRUE;
    case IDOK:
      if (S().currentPid.empty()) {
        Show(dialog, kMsgGuestRefused);
        return TRUE;
      }
      if (s.directory) propagate = IsDlgButtonChecked(dialog, IDC_UR_PROPAGATE) == BST_CHECKED;
      WriteBack(dialog, s);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case frame::kHelpButton:
      frame::HelpButtonPressed(dialog);
      return TRUE;
  }
  return FALSE;
}

// The owner chosen with "Owners of Rule Set" (one owner); false on Cancel.
bool ChooseOneOwner(HWND window, std::string& name, std::uint32_t& uuid) {
  std::vector<std::string> names;
  std::vector<std::uint32_t> uuids;
  if (!ChooseOwners(window, false, &names, &uuids) || names.empty()) return false;
  name = names[0];
  uuid = uuids.empty() ? 0 : uuids[0];
  if (!uuid) {
    const RosterEntry* e = ProgramRoster().FindByName(name);
    if (!e) return false;
    uuid = e->uuid;
  }
  return true;
}

bool ChooseDirectory(HWND window, std::string& dir) {
  char path[MAX_PATH] = "";
  frame::ChooseFileOptions o;
  o.title = "Directory Selection";
  o.mustExist = true;
  o.fileMode = false;
  o.checkName = CheckChosenName;
  if (!frame::ChooseFile(window, path, o)) return false;
  dir = path;
  return true;
}

void RunPatternEditor(HWND window, PatternState& s) {
  s.facts.administrator = S().administrator;
  s.facts.ownerIsCurrentUser = s.owner == S().currentPid;
  // The user-class set only for one's own rules, read first; the privileged set always.
  bool ok = !s.facts.ownerIsCurrentUser || LoadSet(window, s, RightsColumn::kUser);
  if (ok) ok = LoadSet(window, s, RightsColumn::kPrivileged);
  KsvEndService(s.directory ? 0xB001 : 0xA501);
  if (!ok) return;
  DialogBoxParamA(frame::G().instance, s.directory ? "UserRulesDir" : "UserRules", window,
                  USERRULESDLGPROC, reinterpret_cast<LPARAM>(&s));
}

// The caller's ownership of a file, for the user column.
void QueryFile(const std::string& path, EditorFacts& facts) {
  std::uint8_t block[16] = {};
  std::uint8_t st = KSV_STATUS(KsvFileQuery(path.c_str(), block));
  KsvEndService(0x9A01);
  facts.fileQueryFailed = st != 0;
  facts.fileOwner = st == 0 && (Get16(block + 2) & 0x2000) != 0;
}

// 4517 and 4519: the label of one path, edited and written back on OK. The kernel keeps a
// label per file: when it has none for a directory's "*.*", the directory's files stand for
// it, the first one's label is shown, and OK writes every file (each keeping its own
// capabilities area).
void RunFileEditor(HWND window, const std::string& path, RightsTarget target) {
  Label label;
  std::vector<std::string> files{path};
  std::uint8_t st = ReadLabel(path, label);
  if (target == RightsTarget::kDirectoryFiles && (st == KSV_E_NO_FILE || st == KSV_E_BAD_PATH)) {
    files = FilesOf(path);
    st = files.empty() ? std::uint8_t(KSV_E_NO_FILE) : ReadLabel(files[0], label);
  }
  if (st) {
    ShowKernel(window, st);
    if (target == RightsTarget::kDirectoryFiles) {
      KsvEndService(0xBD01);
      return;
    }
    label = ksvlayout::EmptyLabel();  // the dialog opens with no users
  }
  RulesModel model(ModelKind::kLabel);
  model.LoadLabel(path, label);
  EditorFacts facts;
  facts.administrator = S().administrator;
  QueryFile(files[0], facts);
  std::vector<UserRights> users = model.patterns()[0].users;
  if (RunRightsDialog(window, target, path, facts, users)) {
    model.patterns()[0].users = users;
    for (const std::string& file : files) {
      Label current = label;
      if (file != files[0] && ReadLabel(file, current) != 0) current = ksvlayout::EmptyLabel();
      st = WriteLabel(file, BuildLabel(current, model.patterns()[0].users));
      if (st) {
        ShowKernel(window, st);
        ShowText(window, kMsgSetAppliedFailed, file);
      }
    }
  }
  KsvEndService(0xBD01);
}

}  // namespace
}  // namespace editors

using namespace editors;

void EditNewFileRules(HWND window) {
  PatternState s;
  if (!ChooseOneOwner(window, s.owner, s.ownerUuid)) return;
  s.model = RulesModel(ModelKind::kNewFile);
  RunPatternEditor(window, s);
}

void EditDirectoryRules(HWND window) {
  PatternState s;
  s.directory = true;
  if (!ChooseDirectory(window, s.dir)) return;
  if (!ChooseOneOwner(window, s.owner, s.ownerUuid)) return;
  s.model = RulesModel(ModelKind::kDirectory);
  RunPatternEditor(window, s);
}

void EditExistingFileRules(HWND window) {
  char path[MAX_PATH] = "";
  frame::ChooseFileOptions o;
  o.title = "File Selection";
  o.mustExist = true;
  o.secureStart = true;
  o.fileMode = true;
  o.checkName = CheckChosenName;
  if (!frame::ChooseFile(window, path, o)) return;
  RunFileEditor(window, path, RightsTarget::kFile);
}

void EditDirectoryPermits(HWND window) {
  std::string dir;
  if (!ChooseDirectory(window, dir)) return;
  RunFileEditor(window, WithBackslash(dir) + "*.*", RightsTarget::kDirectoryFiles);
}

}  // namespace rlm

using namespace rlm;
using namespace rlm::editors;

extern "C" __declspec(dllexport) INT_PTR CALLBACK USERRULESDLGPROC(HWND dialog, UINT message,
                                                                   WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* s = reinterpret_cast<PatternState*>(lParam);
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
      SetWindowTextA(dialog, (s->directory ? "Rules for Directory " + s->dir
                                           : "Rules for User " + s->owner).c_str());
      SendDlgItemMessageA(dialog, IDC_UR_PATTERN, EM_LIMITTEXT, 260, 0);
      if (s->directory)
        CheckDlgButton(dialog, IDC_UR_PROPAGATE, PropagateToChildDirectories() ? BST_CHECKED : BST_UNCHECKED);
      FillPatterns(dialog, *s, 0);
      frame::SubclassHelpButton(dialog);
      SetFocus(GetDlgItem(dialog, IDC_UR_PATTERN));
      return FALSE;
    }
    case frame::kHelpRequest: {
      PatternState* s = PatternsOf(dialog);
      frame::DialogHelpRequest(dialog, wParam, lParam, PatternContext(0, s), PatternContext, s);
      return TRUE;
    }
    case WM_COMMAND:
      if (PatternState* s = PatternsOf(dialog))
        return PatternCommand(dialog, *s, LOWORD(wParam), HIWORD(wParam));
      break;
  }
  return FALSE;
}

extern "C" __declspec(dllexport) INT_PTR CALLBACK RULESDLGPROC(HWND dialog, UINT message,
                                                               WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitRights(dialog, *reinterpret_cast<RightsState*>(lParam));
      return TRUE;
    case frame::kHelpRequest: {
      RightsState* s = RightsOf(dialog);
      frame::DialogHelpRequest(dialog, wParam, lParam, RightsGeneralContext(s->target),
                               RightsControlContext, s);
      return TRUE;
    }
    case WM_COMMAND:
      if (RightsState* s = RightsOf(dialog))
        return RightsCommand(dialog, *s, LOWORD(wParam), HIWORD(wParam));
      break;
  }
  return FALSE;
}
