// The directive dialogs: 1004 (a file, the comment or a machine ID), 1003 "Date & Time" and its
// halves 1005 "Date" and 1006 "Time" (inserted into the editor, or asked at build time), and
// 6200 "Confirm Package".
#include <cstdio>
#include <cstring>

#include "dialog_checks.h"
#include "dialog_items.h"
#include "file_dialog.h"
#include "frame.h"
#include "hub_messages.h"
#include "hub_state.h"
#include "kernel_time.h"
#include "ksv.h"
#include "resource.h"

// Runs the modal dialogs that collect a directive's argument or confirm a package. A caller puts a
// state object on its stack and passes its address to DialogBoxParamA; the dialog procedure keeps
// that address in the window's user data. OK validates the controls and writes the result into the
// state, and the dialog stays open with a warning when a check fails. The caller reads the result
// only after IDOK. The confirmation differs: it reads its view once while filling the controls and
// keeps no state.
FRAME_PROC INT_PTR CALLBACK OBJECTNAMEDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK DATETIMEDLGPROC(HWND, UINT, WPARAM, LPARAM);
FRAME_PROC INT_PTR CALLBACK CONFIRMPACKAGEDLGPROC(HWND, UINT, WPARAM, LPARAM);

namespace hub {

namespace {

// These keywords get the Files button, the file name length limit and the name check on OK; the
// others that use dialog 1004 get none of these.
bool IsFileDirective(UINT keyword) {
  return keyword == kStrConfigfile || keyword == kStrRulefile || keyword == kStrPackagefile;
}

std::string Keyword(UINT keyword) { return MessageText(std::uint16_t(keyword)); }

using frame::Checked;
using frame::FocusItem;
using frame::ItemText;

// Dialog 1004.
struct ObjectNameState {
  UINT keyword = 0;
  bool prompting = false;  // the build-time prompt
  std::string result;
};

// Help context callback for dialog 1004: whatever control is asked about, the topic is that of the
// directive itself.
UINT KeywordContext(int, void* user) { return static_cast<ObjectNameState*>(user)->keyword; }

// Dialogs 1003, 1005, 1006.
struct DateTimeState {
  UINT keyword = 0;
  bool date = true, time = true;  // which halves the dialog has
  std::string result;
};

// Maps a control to its help topic through ranges of control IDs, so the IDs must stay grouped as
// tested here. IDC_DAYS under kStrActivate gives HC_ACTIVATE_DATE, and under another keyword
// HC_EXPIRE_DATE. Controls of neither half, such as OK, give the keyword's own topic.
UINT DateTimeContext(int id, void* user) {
  auto* s = static_cast<DateTimeState*>(user);
  bool activate = s->keyword == kStrActivate;
  if ((id >= IDC_DATE_PROMPT && id <= IDC_DATE) || (id >= IDC_DAYS && id <= IDC_YEAR) ||
      id == IDC_DATE_GROUP)
    return activate ? HC_ACTIVATE_DATE : HC_EXPIRE_DATE;
  if ((id >= IDC_TIME_PROMPT && id <= IDC_TIME) || (id >= IDC_HOURS && id <= IDC_SECOND) ||
      id == IDC_TIME_GROUP)
    return activate ? HC_ACTIVATE_TIME : HC_EXPIRE_TIME;
  return s->keyword;
}

// Today's date: the kernel's, or the local date when the kernel call fails.
CurrentDate Today() {
  CurrentDate d;
  std::uint8_t kt[5] = {};
  std::uint16_t y = 0, m = 0, dd = 0;
  // Both calls have to succeed: the first yields a day number, the second turns it into year,
  // month and day. If the first fails, the second is not made and the local clock is used.
  if (KSV_STATUS(KsvGetTime(kt)) == KSV_OK &&
      KSV_STATUS(KsvDayToDate(ksvlayout::DecodeKernelTime(kt).day, &y, &m, &dd)) == KSV_OK) {
    d.year = y;
    d.month = m;
    d.day = dd;
    return d;
  }
  SYSTEMTIME t;
  GetLocalTime(&t);
  d.year = t.wYear;
  d.month = t.wMonth;
  d.day = t.wDay;
  return d;
}

// Turning edits off also empties them, so a value typed for one choice does not linger under
// another. Choose relies on this when it tests for an empty edit before filling in defaults.
// Controls the dialog does not have are skipped.
void EnableEdits(HWND dialog, const int* ids, int count, bool on) {
  for (int i = 0; i < count; ++i) {
    HWND e = GetDlgItem(dialog, ids[i]);
    if (!e) continue;
    if (!on) SetWindowTextA(e, "");
    EnableWindow(e, on);
  }
}

const int kDaysEdits[] = {IDC_DAYS};
const int kDateEdits[] = {IDC_MONTH, IDC_DAY, IDC_YEAR};
const int kHoursEdits[] = {IDC_HOURS};
const int kTimeEdits[] = {IDC_HOUR, IDC_MINUTE, IDC_SECOND};

// A radio button chosen: only its own edits are enabled; Date and Time fill empty edits with
// the local date or time.
void Choose(HWND dialog, int id) {
  // The date radio buttons need consecutive IDs from IDC_DATE_PROMPT to IDC_DATE, because both
  // this test and CheckRadioButton work on the range. The time buttons below need the same.
  if (id >= IDC_DATE_PROMPT && id <= IDC_DATE) {
    CheckRadioButton(dialog, IDC_DATE_PROMPT, IDC_DATE, id);
    EnableEdits(dialog, kDaysEdits, 1, id == IDC_NOW_DAYS);
    EnableEdits(dialog, kDateEdits, 3, id == IDC_DATE);
    // The month alone decides whether the three edits are filled. Clicking Date again keeps a
    // typed date, while going to another choice and back clears the edits and brings today's date.
    if (id == IDC_DATE && GetWindowTextLengthA(GetDlgItem(dialog, IDC_MONTH)) == 0) {
      SYSTEMTIME t;
      GetLocalTime(&t);
      SetDlgItemTextA(dialog, IDC_MONTH, TwoDigits(t.wMonth).c_str());
      SetDlgItemTextA(dialog, IDC_DAY, TwoDigits(t.wDay).c_str());
      // Only the last two digits are offered, 2031 giving 31, though the edit accepts four.
      SetDlgItemTextA(dialog, IDC_YEAR, TwoDigits(t.wYear % 100).c_str());
    }
  } else if (id >= IDC_TIME_PROMPT && id <= IDC_TIME) {
    CheckRadioButton(dialog, IDC_TIME_PROMPT, IDC_TIME, id);
    EnableEdits(dialog, kHoursEdits, 1, id == IDC_NOW_HOURS);
    EnableEdits(dialog, kTimeEdits, 3, id == IDC_TIME);
    // Here the hour alone decides, and the three time edits are filled together.
    if (id == IDC_TIME && GetWindowTextLengthA(GetDlgItem(dialog, IDC_HOUR)) == 0) {
      SYSTEMTIME t;
      GetLocalTime(&t);
      SetDlgItemTextA(dialog, IDC_HOUR, TwoDigits(t.wHour).c_str());
      SetDlgItemTextA(dialog, IDC_MINUTE, TwoDigits(t.wMinute).c_str());
      SetDlgItemTextA(dialog, IDC_SECOND, TwoDigits(t.wSecond).c_str());
    }
  }
}

int FieldControl(Field f) {
  switch (f) {
    case Field::kDays:
      return IDC_DAYS;
    case Field::kMonth:
      return IDC_MONTH;
    case Field::kDay:
      return IDC_DAY;
    case Field::kYear:
      return IDC_YEAR;
    case Field::kHours:
      return IDC_HOURS;
    case Field::kHour:
      return IDC_HOUR;
    case Field::kMinute:
      return IDC_MINUTE;
    case Field::kSecond:
      return IDC_SECOND;
    default:
      return IDOK;
  }
}

bool DateTimeOk(HWND dialog, DateTimeState& s) {
  std::string date, time;
  if (s.date) {
    DateChoice c = Checked(dialog, IDC_DATE)       ? DateChoice::kDate
                   : Checked(dialog, IDC_NOW_DAYS) ? DateChoice::kNowPlusDays
                                                   : DateChoice::kPrompt;
    PartResult r = ComposeDatePart(c, ItemText(dialog, IDC_DAYS), ItemText(dialog, IDC_MONTH),
                                   ItemText(dialog, IDC_DAY), ItemText(dialog, IDC_YEAR), Today());
    if (r.message) {
      Show(dialog, r.message, frame::kSevWarning);
      FocusItem(dialog, FieldControl(r.field));
      return false;
    }
    date = r.text;
  }
  if (s.time) {
    TimeChoice c = Checked(dialog, IDC_TIME)        ? TimeChoice::kTime
                   : Checked(dialog, IDC_NOW_HOURS) ? TimeChoice::kNowPlusHours
                                                    : TimeChoice::kPrompt;
    PartResult r = ComposeTimePart(c, ItemText(dialog, IDC_HOURS), ItemText(dialog, IDC_HOUR),
                                   ItemText(dialog, IDC_MINUTE), ItemText(dialog, IDC_SECOND));
    if (r.message) {
      Show(dialog, r.message, frame::kSevWarning);
      FocusItem(dialog, FieldControl(r.field));
      return false;
    }
    time = r.text;
  }
  s.result = s.date && s.time ? date + " " + time : s.date ? date : time;
  return true;
}

bool ObjectNameOk(HWND dialog, ObjectNameState& s) {
  std::string text = ItemText(dialog, IDC_NAME);
  if (s.prompting) {
    s.result = text;
    return true;
  }
  bool prompt = Checked(dialog, IDC_PROMPT);
  if (prompt && !text.empty()) {
    Show(dialog, kMsgPromptAndData, frame::kSevWarning);
    return false;
  }
  if (prompt) {
    s.result = MessageText(kStrPrompt);
    return true;
  }
  if (text.empty()) {
    Show(dialog, kMsgParameterMissing, frame::kSevWarning);
    FocusItem(dialog, IDC_NAME);
    return false;
  }
  if (IsFileDirective(s.keyword)) {
    if (std::uint16_t m = CheckDirectiveFileName(text)) {
      Show(dialog, m, frame::kSevWarning);
      FocusItem(dialog, IDC_NAME);
      return false;
    }
  }
  if (s.keyword == kStrMachineId) {
    // Quoted when it holds blanks, so that the checker reads the whole ID back.
    text = MachineIdArgument(text);
    if (text.empty()) {
      Show(dialog, kMsgInvalidCharacters, frame::kSevWarning);
      FocusItem(dialog, IDC_NAME);
      return false;
    }
  }
  s.result = text;
  return true;
}

void ChooseFiles(HWND dialog, const ObjectNameState& s) {
  char path[MAX_PATH] = {};
  frame::ChooseFileOptions o;
  o.filter = s.keyword == kStrConfigfile ? "*.cfg" : s.keyword == kStrRulefile ? "*.rcr" : "*.pkg";
  o.mustExist = s.keyword != kStrPackagefile;
  o.secureStart = true;
  // A configuration or rule file named without an extension is looked for with its own, as
  // the build does.
  if (o.mustExist) o.defaultExtension = s.keyword == kStrConfigfile ? ".cfg" : ".rcr";
  if (frame::ChooseFile(dialog, path, o) > 0) {
    SetDlgItemTextA(dialog, IDC_NAME, path);
    FocusItem(dialog, IDOK);
  } else {
    FocusItem(dialog, IDC_NAME);
    SendDlgItemMessageA(dialog, IDC_NAME, EM_SETSEL, 0, -1);
  }
}

// The Help button (2129) of every dialog: the frame's subclass, and the space bar gives help
// at once for the control that had the focus (its click would come only after the key-up, when
// that control is forgotten). Enter reaches the dialog as the button's command.
LRESULT CALLBACK HelpButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam == VK_SPACE && (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)) {
    // Bit 30 of lParam is set when the key was already down, so holding the space bar asks for
    // help once and auto-repeat is ignored. The request is posted with the control that has the
    // focus recorded at this moment.
    if (message == WM_KEYDOWN && !(lParam & 0x40000000))
      PostMessageA(GetParent(button), frame::kHelpRequest,
                   reinterpret_cast<WPARAM>(frame::G().focusedControl), 0);
    // The key-down, character and key-up are swallowed together, so the button does not also click
    // itself.
    return 0;
  }
  return SUBCLASSHELPBUTTON(button, message, wParam, lParam);
}

// Call this from WM_INITDIALOG, when the controls exist. The button's former procedure is not
// saved, since HelpButtonProc passes on to SUBCLASSHELPBUTTON what it does not handle.
void SubclassHelp(HWND dialog) {
  if (HWND button = GetDlgItem(dialog, IDC_HELP_BUTTON))
    SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpButtonProc));
}

}  // namespace

// Asks for one directive's argument and builds the editor line. On cancel it returns false and
// line keeps its old value.
bool InsertDirective(HWND owner, UINT keyword, std::string& line) {
  std::string argument;
  if (keyword == kStrActivate || keyword == kStrExpire) {
    DateTimeState s;
    s.keyword = keyword;
    // Comparing with IDOK covers both a cancel and a dialog that could not be created, for which
    // DialogBoxParamA returns 0 or -1.
    if (DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_DATE_TIME), owner,
                        DATETIMEDLGPROC, reinterpret_cast<LPARAM>(&s)) != IDOK)
      return false;
    argument = s.result;
  } else {
    ObjectNameState s;
    s.keyword = keyword;
    if (DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_OBJECT_NAME), owner,
                        OBJECTNAMEDLGPROC, reinterpret_cast<LPARAM>(&s)) != IDOK)
      return false;
    argument = s.result;
  }
  // The line ends in CR and LF because a multi-line edit box needs both to start a new line.
  line = Keyword(keyword) + " " + argument + "\r\n";
  return true;
}

// Asks for a value during a build. An empty string means a cancel or a dialog that failed to open,
// but also an empty text confirmed with OK, so the caller cannot tell these apart.
std::string PromptDirective(HWND owner, PromptKind kind, UINT keyword) {
  if (kind == PromptKind::kText) {
    ObjectNameState s;
    s.keyword = keyword;
    s.prompting = true;
    if (DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_OBJECT_NAME), owner,
                        OBJECTNAMEDLGPROC, reinterpret_cast<LPARAM>(&s)) != IDOK)
      return std::string();
    return s.result;
  }
  DateTimeState s;
  s.keyword = keyword;
  // Both halves are on by default, so each must be set here. They choose the template below and,
  // later, which controls DATETIMEDLGPROC sets up and DateTimeOk reads.
  s.date = kind == PromptKind::kDate;
  s.time = kind == PromptKind::kTime;
  if (DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(s.date ? IDD_DATE : IDD_TIME), owner,
                      DATETIMEDLGPROC, reinterpret_cast<LPARAM>(&s)) != IDOK)
    return std::string();
  return s.result;
}

// The view must live until the dialog ends, which the modal call ensures. A dialog that cannot be
// opened counts as not confirmed.
bool ConfirmPackageDialog(HWND owner, const ConfirmView& view) {
  return DialogBoxParamA(frame::G().instance, MAKEINTRESOURCEA(IDD_CONFIRM), owner,
                         CONFIRMPACKAGEDLGPROC, reinterpret_cast<LPARAM>(&view)) == IDOK;
}

}  // namespace hub

using namespace hub;

FRAME_PROC INT_PTR CALLBACK OBJECTNAMEDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  auto* s = frame::DialogState<ObjectNameState>(dialog, message, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      std::string keyword = Keyword(s->keyword);
      SetWindowTextA(dialog, keyword.c_str());
      SetDlgItemTextA(dialog, IDC_NAME_LABEL, (keyword + ":").c_str());
      int limit = IsFileDirective(s->keyword) ? int(kFileNameMax)
                  : s->keyword == kStrComment ? int(kCommentMax)
                                              : int(kMachineIdMax);
      SendDlgItemMessageA(dialog, IDC_NAME, EM_LIMITTEXT, WPARAM(limit), 0);
      if (!IsFileDirective(s->keyword)) ShowWindow(GetDlgItem(dialog, IDC_FILES), SW_HIDE);
      if (s->prompting) {
        ShowWindow(GetDlgItem(dialog, IDC_PROMPT), SW_HIDE);
        EnableWindow(GetDlgItem(dialog, IDC_PROMPT), FALSE);
      }
      SubclassHelp(dialog);
      FocusItem(dialog, IDC_NAME);
      return FALSE;
    }
    case frame::kHelpRequest:
      return frame::DialogHelpRequest(dialog, wParam, lParam, s->keyword, KeywordContext, s);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (ObjectNameOk(dialog, *s)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          s->result.clear();
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_FILES:
          ChooseFiles(dialog, *s);
          return TRUE;
        case IDC_HELP_BUTTON:
        case frame::kHelpButton:  // F1 held while the dialog is idle
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK DATETIMEDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* s = frame::DialogState<DateTimeState>(dialog, message, lParam);
  switch (message) {
    case WM_INITDIALOG: {
      if (!(s->date && s->time)) SetWindowTextA(dialog, Keyword(s->keyword).c_str());
      for (int id : {IDC_DAYS, IDC_HOURS}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 5, 0);
      for (int id : {IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE, IDC_SECOND})
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 2, 0);
      SendDlgItemMessageA(dialog, IDC_YEAR, EM_LIMITTEXT, 4, 0);
      if (s->date) Choose(dialog, IDC_NOW_DAYS);
      if (s->time) Choose(dialog, IDC_NOW_HOURS);
      SubclassHelp(dialog);
      FocusItem(dialog, s->date ? IDC_NOW_DAYS : IDC_NOW_HOURS);
      return FALSE;
    }
    case frame::kHelpRequest:
      return frame::DialogHelpRequest(dialog, wParam, lParam, s->keyword, DateTimeContext, s);
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if ((id >= IDC_DATE_PROMPT && id <= IDC_TIME) && HIWORD(wParam) == BN_CLICKED) {
        Choose(dialog, id);
        return TRUE;
      }
      switch (id) {
        case IDOK:
          if (DateTimeOk(dialog, *s)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          s->result.clear();
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_HELP_BUTTON:
        case frame::kHelpButton:  // F1 held while the dialog is idle
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

FRAME_PROC INT_PTR CALLBACK CONFIRMPACKAGEDLGPROC(HWND dialog, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* v = reinterpret_cast<const ConfirmView*>(lParam);
      SetDlgItemTextA(dialog, IDC_C_PACKAGE, v->package.c_str());
      char text[100];
      frame::LoadText(IDS_NONE, text, sizeof text);
      SetDlgItemTextA(dialog, IDC_C_CONFIG, v->config.empty() ? text : v->config.c_str());
      SetDlgItemTextA(dialog, IDC_C_RULE, v->rule.empty() ? text : v->rule.c_str());
      SetDlgItemTextA(dialog, IDC_C_COMMENT, v->comment.c_str());
      SetDlgItemTextA(dialog, IDC_C_ACTIVATION,
                      v->activation.empty() ? frame::LoadText(IDS_IMMEDIATE, text, sizeof text)
                                            : v->activation.c_str());
      SetDlgItemTextA(dialog, IDC_C_EXPIRATION,
                      v->expiration.empty() ? frame::LoadText(IDS_NEVER_EXPIRES, text, sizeof text)
                                            : v->expiration.c_str());
      if (v->machines.empty()) {
        DestroyWindow(GetDlgItem(dialog, IDC_MACHINES_LABEL));
        DestroyWindow(GetDlgItem(dialog, IDC_MACHINES));
      } else {
        DestroyWindow(GetDlgItem(dialog, IDC_ANY_MACHINE));
        for (const std::string& m : v->machines)
          SendDlgItemMessageA(dialog, IDC_MACHINES, LB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(m.c_str()));
      }
      SubclassHelp(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case frame::kHelpRequest:
      return frame::DialogHelpRequest(
          dialog, wParam, lParam, HC_CONFIRM, [](int, void*) -> UINT { return HC_CONFIRM; },
          nullptr);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_HELP_BUTTON:
        case frame::kHelpButton:
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
