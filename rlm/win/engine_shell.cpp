/*
 * Turns menu commands into runs of the rules engine and brings the results back to the user.
 * RunRulesCommand collects the input from a chooser or the edit box, builds the ports and runs the
 * engine, whose questions come back through ShowReport as message boxes. ReadRemoteRules bypasses
 * the engine: it decodes a package itself and writes the same response file. Both end in
 * ShowResponse, which displays or inserts that file, so the file name, roster and size limits in
 * the shared State must be set before either is called.
 */
#include "engine_shell.h"

#include "rlm_ksv_ports.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config_records.h"
#include "edit_file.h"
#include "file_dialog.h"
#include "frame.h"
#include "path_utils.h"
#include "pkg.h"
#include "resource.h"
#include "rlm_dialogs.h"
#include "rlm_messages.h"
#include "rlm_state.h"
#include "rule_set.h"
#include "rule_sources.h"
#include "rule_text.h"
#include "rules_engine.h"

namespace rlm {
namespace {

// Falls back to twice the rule set limit when no label size was given: a limit of 1000 then yields
// 2000.
std::uint16_t LabelBuffer() {
  std::uint16_t n = S().labelBufferSize;
  return n ? n : std::uint16_t(2 * S().maxRuleSetLength);
}

// Code 0 means the report brings its own finished text; otherwise the code selects the message and
// the text or number is its argument. The argument is passed as a pointer, which stays valid
// because the report outlives the call. In a Yes/No box, any answer but IDYES counts as No.
Answer ShowReport(HWND window, const Report& r) {
  UINT style = r.buttons == Buttons::kYesNo ? MB_YESNO : MB_OK;
  int answer;
  if (r.code == 0) {
    answer = frame::MessageBoxTitled(window, r.text.c_str(), style);
  } else {
    int kind = r.kind == ArgKind::kText     ? frame::kArgText
               : r.kind == ArgKind::kNumber ? frame::kArgNumber
                                            : frame::kArgNone;
    const void* arg = r.kind == ArgKind::kText ? static_cast<const void*>(r.text.c_str())
                                               : static_cast<const void*>(&r.number);
    answer = frame::ReportStatus(frame::G().instance, window, r.code, 0, kind, style, arg);
  }
  if (r.buttons == Buttons::kOk) return Answer::kOk;
  return answer == IDYES ? Answer::kYes : Answer::kNo;
}

// The label limit goes through LabelBuffer, as it does for the KsvKernel port, so engine and port
// work with the same size.
EngineSettings Settings(bool propagate) {
  State& s = S();
  EngineSettings e;
  e.currentPid = s.currentPid;
  e.administrator = s.administrator;
  e.groups = s.groups;
  e.roster = ProgramRoster();
  e.maxRuleSetLength = s.maxRuleSetLength;
  e.maxLabelLength = LabelBuffer();
  e.propagate = propagate;
  return e;
}

// After a run: the response file is shown (report layout) or inserted at the caret, then
// deleted.
void ShowResponse(HWND window, bool reportLayout, bool hasText) {
  State& s = S();
  if (hasText) {
    if (reportLayout) {
      ShowReportDisplay(window);
      return;  // the display copies the response file into its hold file
    }
    frame::LoadTextIntoEdit(s.responseFile, frame::G().editWindow);
  }
  // Reached when the text has been loaded into the edit box or when there was none.
  DeleteFileA(s.responseFile);
}

}  // namespace

// The decoded table is kept between calls and rebuilt when the byte count of the raw roster
// changes. The starting value matches no real size, so the first call builds it even from an empty
// roster.
const Roster& ProgramRoster() {
  static Roster roster;
  static std::size_t builtFrom = std::size_t(-1);
  const std::vector<std::uint8_t>& raw = S().roster;
  if (builtFrom != raw.size()) {
    std::vector<RosterEntry> entries;
    // Testing the end of the entry, not its start, keeps a partial entry at the tail from being
    // decoded.
    for (std::size_t off = 0; off + ksvlayout::kRosterEntrySize <= raw.size();
         off += ksvlayout::kRosterEntrySize) {
      ksvlayout::RosterEntry k = ksvlayout::DecodeRosterEntry(raw.data() + off);
      if (k.pid.empty()) continue;
      entries.push_back(RosterEntry{k.pid, k.flags, k.uuid});
    }
    roster = Roster(std::move(entries));
    builtFrom = raw.size();
  }
  return roster;
}

// The switch sets the action number and, for retrievals, the text that says what to fetch; a
// cancelled chooser returns before anything has run. Stores use the report layout whatever the
// menu option says, because the option is consulted for retrievals alone.
void RunRulesCommand(HWND window, UINT command) {
  State& s = S();
  EngineRun run;
  run.command = std::uint16_t(command);
  bool retrieval = IsRetrievalCommand(run.command);
  bool reportLayout = !retrieval || s.reportOption;
  run.layout = reportLayout ? TextLayout::kReport : TextLayout::kRuleText;
  std::string remoteTarget;
  switch (command) {
    case CMD_GET_PRIV_NEW:
    case CMD_GET_USER_NEW: {
      std::vector<std::string> names;
      std::vector<std::uint32_t> uuids;
      // "ALL" and the groups may own privileged new-file rules, so they are offered for those.
      if (!ChooseOwners(window, true, &names, &uuids, command == CMD_GET_PRIV_NEW) || names.empty())
        return;
      run.action = command == CMD_GET_PRIV_NEW ? 2 : 1;
      run.text = "(";
      // Two names give "(", the first quoted name, a comma, the second quoted name and ")".
      for (std::size_t i = 0; i < names.size(); ++i)
        run.text += (i ? "," : "") + QuoteName(names[i]);
      run.text += ")";
      break;
    }
    case CMD_GET_PRIV_EXISTING:
    case CMD_GET_USER_EXISTING: {
      char path[260];
      if (!ChooseRuleFile(window, path, "*.*", true)) return;
      run.action = command == CMD_GET_PRIV_EXISTING ? 4 : 3;
      run.text = path;
      break;
    }
    case CMD_PUT_PRIV_NEW:
      run.action = 2;
      break;
    case CMD_PUT_USER_NEW:
      run.action = 1;
      break;
    case CMD_PUT_PRIV_EXISTING:
      run.action = 4;
      break;
    case CMD_PUT_USER_EXISTING:
      run.action = 3;
      break;
    case CMD_PUT_REMOTE: {
      char path[260];
      if (!ChooseRuleFile(window, path, "*.rcr", false)) return;
      // A name without a dot gets the extension, so RULES becomes RULES.RCR while RULES.OLD stays
      // as typed.
      if (frame::NameOfPath(path).find('.') == std::string::npos) lstrcatA(path, ".RCR");
      remoteTarget = path;  // replaced whole once every set is written
      run.action = 9;
      break;
    }
    default:
      return;
  }
  // A store sends the whole edit box; a retrieval already has its owner list or path in run.text.
  if (!retrieval) run.text = frame::WindowText(frame::G().editWindow);

  KsvKernel kernel(2u * s.maxRuleSetLength, LabelBuffer());
  Win32Files files;
  KsvTracePort trace;
  char work[128], description[100];
  RemoteFileSink remote(remoteTarget, frame::LoadText(IDS_REMOTE_WORK_FILE, work, sizeof work),
                        frame::LoadText(IDS_REMOTE_DESCRIPTION, description, sizeof description));
  EnginePorts ports;
  ports.kernel = &kernel;
  ports.files = &files;
  ports.trace = &trace;
  // The sink is constructed for every command, but the engine sees it for action 9 alone;
  // otherwise its target name is empty.
  ports.remote = run.action == 9 ? &remote : nullptr;
  ports.report = [window](const Report& r) { return ShowReport(window, r); };

  // Holds for the duration of the engine run; it is back at 3 before the response is shown.
  s.reportMode = reportLayout ? 4 : 3;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  EngineResult result;
  RulesEngine(Settings(S().propagate), ports, run, &result);
  SetCursor(old);
  s.reportMode = 3;
  ShowResponse(window, reportLayout, result.responseHasText);
}

// Walks the rule blocks one by one and appends each decoded set to a single text. A bad record
// ends the walk with a message and a false result, but the sets decoded before it are still
// written out and shown.
bool ReadRemoteRules(HWND window, const char* path) {
  State& s = S();
  frame::Globals& g = frame::G();
  // Returns false so that a caller can report and leave in one statement.
  auto complain = [&](UINT id) {
    frame::ReportStatus(g.instance, window, frame::MakeStatus(std::uint16_t(id), frame::kSevError),
                        0, frame::kArgText, MB_OK, path);
    return false;
  };
  PkgWorkArea area;
  if (!PkgOpen(&area, path)) return complain(IDS_REMOTE_NOT_FOUND);
  std::uint8_t blockHeader[PKG_BLOCK_HEADER_MAX];
  if (!PkgFindBlock(&area, PKG_TAG_RULE, blockHeader)) {
    PkgClose(&area);
    return complain(IDS_REMOTE_NO_DATA);
  }
  bool reportLayout = s.reportOption;
  std::string text;
  // Room for twice the rule set limit plus 64 KB: a limit of 1000 gives 67536 bytes.
  std::vector<std::uint8_t> data(std::size_t(2) * s.maxRuleSetLength + 0x10000);
  bool ok = true;
  for (;;) {
    std::uint8_t record[14] = {};
    DWORD length = 0;
    ksvlayout::RuleSet set;
    // The order matters: data and length are decoded after a successful read, since a failed one
    // skips the second test.
    if (!PkgReadNextRecord(&area, record, data.data(), 0xA507, 0, DWORD(data.size()), &length) ||
        ReadRuleSet(data.data(), length, set) != ksvlayout::LayoutResult::kOk) {
      ok = complain(IDS_REMOTE_BAD_DATA);
      break;
    }
    // The owner is stored as two 16-bit halves, low half first: 0x5678 at offset 8 and 0x1234 at
    // offset 10 make 0x12345678.
    std::uint32_t owner =
        ksvlayout::Get16(record + 8) | (std::uint32_t(ksvlayout::Get16(record + 10)) << 16);
    WriteRemoteRuleSetText(text, reportLayout ? TextLayout::kReport : TextLayout::kRuleText, owner,
                           set, ProgramRoster());
    if (!PkgFindNextBlock(&area, PKG_TAG_RULE)) break;
  }
  PkgClose(&area);
  // CREATE_ALWAYS empties a response file left by an earlier run, so old text cannot follow the
  // new.
  HANDLE h = CreateFileA(s.responseFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    frame::ReportStatus(g.instance, window,
                        frame::MakeStatus(kMsgResponseFileError, frame::kSevError), 0,
                        frame::kArgNone, MB_OK, nullptr);
    return false;
  }
  DWORD written = 0;
  WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(h);
  ShowResponse(window, reportLayout, !text.empty());
  return ok;
}

}  // namespace rlm
