// Start-up of File Rules: the kernel checks that decide whether the program may run, the user
// roster, and the main edit box, menu and title.
#include <cstring>

#include "config_records.h"
#include "frame.h"
#include "ksv.h"
#include "resource.h"
#include "rlm_state.h"

namespace rlm {

using frame::MakeStatus;
using frame::StatusCode;

// The one State of the program, constructed on the first call; every caller gets a reference to
// the same object.
State& S() {
  static State state;
  return state;
}

namespace {

constexpr std::uint8_t kCloseMark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Hands the code back after showing it, so a check can report and return in one expression.
StatusCode Show(StatusCode code) {
  frame::ReportStatus(frame::G().instance, frame::G().mainWindow, code, 0, frame::kArgNone, MB_OK,
                      nullptr);
  return code;
}

StatusCode ShowKernel(KSVRESULT result) {
  return Show(frame::StatusFromKernel(KSV_STATUS(result)));
}

// Posts the close instead of sending it, so that start-up returns its code first and the window
// closes later from the message queue.
StatusCode Fail(HWND window, StatusCode code) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return code;
}

// Reads a fixed-width field that need not end in a zero byte: with max 8, eight filled bytes give
// eight characters, while a zero at index 3 gives three.
std::string Text(const std::uint8_t* p, std::size_t max) {
  std::size_t n = 0;
  while (n < max && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Reads the roster and the current user's record and groups.
StatusCode LoadRoster(State& s) {
  // Needs rosterSize and sessionSlot already set in the State. Byte 10 of the user parameters
  // gives the length of the group list in bytes, not in groups.
  std::uint8_t params[18] = {};
  KSVRESULT r = KsvGetUserParameters(params, sizeof params);
  if (KSV_STATUS(r)) return ShowKernel(r);
  std::size_t groupBytes = params[10];
  std::vector<std::uint8_t> roster;
  std::vector<std::uint8_t> groupList;
  try {
    roster.assign(std::size_t(s.rosterSize) * ksvlayout::kRosterEntrySize, 0);
    // With no groups the buffer still gets 4 bytes, so the kernel call below receives a real
    // address.
    groupList.assign(groupBytes ? groupBytes : 4, 0);
  } catch (const std::bad_alloc&) {
    return Show(MakeStatus(IDS_OUT_OF_MEMORY, frame::kSevError));
  }
  r = KsvReadRoster(std::uint16_t(roster.size()), roster.data());
  // Ends the service before the status is checked, so a failed read ends it too.
  KsvEndService(KSV_END_ROSTER);
  if (KSV_STATUS(r)) return ShowKernel(r);
  std::uint8_t user[36] = {};
  r = KsvGetUser(s.sessionSlot, user);
  if (KSV_STATUS(r)) {
    KsvEndService(KSV_END_SLOTS);
    return ShowKernel(r);
  }
  s.currentPid = Text(user + ksvlayout::kUserPidOffset, ksvlayout::kUserPidSize);
  s.userName = Text(user + ksvlayout::kUserSidOffset, ksvlayout::kUserSidSize);
  r = KsvGetUserGroupRecord(s.sessionSlot, groupList.data());
  KsvEndService(KSV_END_SLOTS);
  if (KSV_STATUS(r)) return ShowKernel(r);
  s.groups.clear();
  // Counts whole 4-byte ids: a length of 10 reads offsets 0 and 4 and ignores the last two bytes.
  // Zero ids are unused places and are skipped.
  for (std::size_t i = 0; i + 4 <= groupBytes; i += 4) {
    std::uint32_t uuid = ksvlayout::Get32(groupList.data() + i);
    if (uuid) s.groups.push_back(uuid);
  }
  // Shrink to the entries the kernel filled in (unused entries are all zero).
  std::size_t used = 0;
  // Moves the used entries to the front in their old order. With the entry at 32 empty, the one at
  // 64 moves to 32 and used ends at 64. Since used never passes off, no unread entry is
  // overwritten; memmove also allows an entry to be copied onto itself.
  for (std::size_t off = 0; off + 32 <= roster.size(); off += 32) {
    bool empty = true;
    for (std::size_t i = 0; i < 32 && empty; ++i) empty = roster[off + i] == 0;
    if (!empty) {
      std::memmove(roster.data() + used, roster.data() + off, 32);
      used += 32;
    }
  }
  roster.resize(used);
  // Stored at the very end, so an earlier failure leaves the previous roster in place.
  s.roster = std::move(roster);
  return frame::kStatusSuccess;
}

// Created with no size; the main window's WM_SIZE handler stretches it over the client area. The
// automatic horizontal scrolling keeps long rule lines from wrapping.
HWND CreateEditBox(HWND window) {
  return CreateWindowExA(0, "edit", nullptr,
                         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                             ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                         0, 0, 0, 0, window, reinterpret_cast<HMENU>(IDC_RULE_EDIT),
                         frame::G().instance, nullptr);
}

}  // namespace

// Runs the checks in order and stops at the first failure, which is shown to the user and closes
// the window. The edit box and menu are made after all checks have passed, so code that can run
// earlier must allow for a null editWindow.
StatusCode InitRulesManager(HWND window) {
  State& s = S();
  frame::Globals& g = frame::G();
  KsvSetMark(kCloseMark);

  std::uint8_t configInfo[18] = {};
  KSVRESULT r = KsvQuery(KSVQ_GET_CONFIG_INFO, 0, configInfo);
  if (KSV_STATUS(r)) {
    StatusCode c = ShowKernel(r);
    KsvEndService(KSV_END_CONFIG);
    return Fail(window, c);
  }
  // A successful query is not enough: a zero in byte 17 means not configured and ends the program
  // with a warning.
  if (configInfo[17] == 0) {
    StatusCode c = Show(MakeStatus(IDS_NOT_CONFIGURED, frame::kSevWarning));
    KsvEndService(KSV_END_CONFIG);
    return Fail(window, c);
  }

  std::uint8_t session[25] = {};
  r = KsvQuery(KSVQ_GET_SESSION, 0, session);
  if (KSV_STATUS(r)) return Fail(window, ShowKernel(r));
  // The privilege class is the high nibble of byte 19; 3 and above is administrator class (a
  // test of bits 0x30 alone would leave the security officer, class 4, out).
  s.administrator = (session[19] >> 4) >= 3;
  s.sessionSlot = session[17];

  std::uint8_t plexa[73] = {};
  r = KsvQuery(KSVQ_GET_PLEXA_INFO, 0, plexa);
  if (KSV_STATUS(r)) return Fail(window, ShowKernel(r));
  if (ksvlayout::Get16(plexa) != 4)
    return Fail(window, Show(MakeStatus(IDS_WRONG_PRODUCT, frame::kSevWarning)));

  std::uint8_t config[28] = {};
  r = KsvQuery(KSVQ_GET_CONFIG, 0, config);
  if (KSV_STATUS(r)) return Fail(window, ShowKernel(r));

  KsvEndService(KSV_END_CONFIG);
  std::uint16_t limits[3] = {};
  r = KsvGetLimits(19, limits);
  KsvEndService(KSV_END_RULES);
  if (KSV_STATUS(r)) return Fail(window, ShowKernel(r));
  // Must come before LoadRoster, which sizes its buffer from rosterSize.
  s.rosterSize = limits[0];
  s.maxRuleSetLength = limits[1];
  s.labelBufferSize = limits[2];

  StatusCode c = LoadRoster(s);
  if (!frame::StatusOk(c)) return Fail(window, c);

  // Can be tested only now, because LoadRoster fills in currentPid.
  if (s.currentPid.empty())
    return Fail(window, Show(MakeStatus(IDS_GUEST_REFUSED, frame::kSevWarning)));

  g.editWindow = CreateEditBox(window);
  if (!g.editWindow) return Fail(window, Show(MakeStatus(IDS_OUT_OF_MEMORY, frame::kSevError)));
  SetFocus(g.editWindow);
  // The second member starts at 0 for administrators and at 1 for others; Open and Save begin with
  // the same choice.
  s.openChoice = SourceChoice{0, s.administrator ? 0 : 1, 0};
  s.saveChoice = s.openChoice;

  HMENU menu = LoadMenuA(g.instance, g.className);
  SetMenu(window, menu);
  if (!s.administrator) EnableMenuItem(menu, IDM_OWNERS_LIST, MF_BYCOMMAND | MF_GRAYED);
  // The trace commands went into the menu bar before it was attached: put them into this one.
  KsvTraceMenu(window, g.traceState, 5);

  frame::SetProgramTitle(IDS_UNTITLED, nullptr);
  frame::LoadText(IDS_HELP_FILE, g.helpFile, sizeof g.helpFile);
  frame::LoadText(IDS_RESPONSE_FILE, s.responseFile, sizeof s.responseFile);
  frame::LoadText(IDS_HOLD_FILE, s.holdFile, sizeof s.holdFile);
  // Removes working files an earlier session may have left behind.
  DeleteFileA(s.responseFile);
  DeleteFileA(s.holdFile);
  s.reportMode = 3;
  return frame::kStatusSuccess;
}

// Called just before the window is destroyed. The file names in the State stay, since WM_DESTROY
// still needs them to delete the files.
void FreeRulesManager() {
  State& s = S();
  s.roster.clear();
  s.roster.shrink_to_fit();
  s.groups.clear();
}

}  // namespace rlm
