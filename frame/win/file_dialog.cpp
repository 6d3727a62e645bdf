// FILEOPENDLGPROC: choosing one file, one directory, or a list of files with their owners.
#include "file_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "dialog_items.h"
#include "file_dialog_ids.h"
#include "frame.h"
#include "path_utils.h"
#include "text_tools.h"

namespace frame {
namespace {

// File type flags for DlgDirList. The three values below include 0x8000 (DDL_EXCLUSIVE), which
// keeps ordinary files out of the list; without it they would appear among the directories and
// drives.
constexpr UINT kFilesAttr = 0;  // files
constexpr UINT kDirsAndDrivesAttr = 0xC010;
constexpr UINT kDirsAttr = 0x8010;
constexpr UINT kDrivesAttr = 0xC000;

// Lives on ChooseFile's stack while the modal dialog runs, and the dialog holds just a pointer to
// it. The options and the path buffer belong to the caller; Accept may write up to 260 bytes to
// path, the terminator included.
struct ChooserState {
  const ChooseFileOptions* options;
  char* path;
  std::string pattern;  // the pattern listed last
};

ChooserState* StateOf(HWND dialog) { return frame::DialogState<ChooserState>(dialog); }

void Complain(HWND dialog, UINT id, const std::string& argument) {
  ReportStatus(G().instance, dialog, frame::MakeStatus(std::uint16_t(id), frame::kSevWarning), 0,
               kArgText, MB_OK, argument.c_str());
}

// An index of -1, as from a list without a selection, gives an empty string.
std::string ItemText(HWND dialog, int list, int index) {
  return ListBoxLine(GetDlgItem(dialog, list), index);
}

// The text of an item up to its owner column.
std::string ItemName(const std::string& text) { return text.substr(0, text.find('\t')); }

std::string DlgText(HWND dialog, int id) {
  // Text beyond 299 characters is cut off here; blanks around the rest are trimmed.
  char buffer[300] = "";
  GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  return ksvlayout::text::Trim(buffer);
}

// The directory shown in the dialog, ready for a name to be appended. "C:\RULES" gets a backslash,
// while a root such as "C:\" has three characters and already ends in one.
std::string PathText(HWND dialog) {
  std::string dir = DlgText(dialog, IDC_FD_PATH);
  if (dir.size() > 3) dir += '\\';
  return dir;
}

// A colon counts as well: a name with a drive, such as "A:X", must not get the listed directory in
// front of it.
bool HasDirectoryPart(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos;
}

// Asks ownerOf for one item's owner and rewrites the item as name, tab, owner. The callback is
// used without a check, so callers must first make sure that it is set.
void FillOwnerColumn(HWND dialog, int list, int index) {
  ChooserState* s = StateOf(dialog);
  std::string text = ItemText(dialog, list, index);
  // Drives ("[-c-]") and the parent directory ("[..]") have no owner column and stay as they are.
  if (text.size() >= 2 && text[0] == '[' && (text[1] == '-' || text[1] == '.')) return;
  std::string name = ItemName(text);
  std::string full = name;
  if (!name.empty() && name[0] == '[') {
    // "[SUB]" becomes "SUB\*.*". The backslash makes that count as having a directory part, so it
    // goes to the callback relative to the current directory, whereas a plain "A.RUL" gets the
    // listed path in front.
    full = name.substr(1, name.size() >= 2 ? name.size() - 2 : 0) + "\\*.*";
  }
  if (!HasDirectoryPart(full)) full = PathText(dialog) + full;
  char owner[64] = "";
  s->options->ownerOf(full.c_str(), owner, sizeof owner, s->options->user);
  std::string item = name + "\t" + owner;
  // A list box cannot change an item's text, so the item is deleted and inserted again.
  // LB_INSERTSTRING does not sort, so it keeps its index and the loop in FillOwnerColumns visits
  // each item once.
  SendDlgItemMessageA(dialog, list, LB_DELETESTRING, WPARAM(index), 0);
  SendDlgItemMessageA(dialog, list, LB_INSERTSTRING, WPARAM(index),
                      reinterpret_cast<LPARAM>(item.c_str()));
}

void FillOwnerColumns(HWND dialog, int list) {
  ChooserState* s = StateOf(dialog);
  if (!s->options->multiple || !s->options->ownerOf) return;
  HWND box = GetDlgItem(dialog, list);
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Drawing is off during the loop, since each item is deleted and inserted again and the list
  // would flicker. It must be turned on again before the repaint below.
  SendMessageA(box, WM_SETREDRAW, FALSE, 0);
  int count = int(SendMessageA(box, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) FillOwnerColumn(dialog, list, i);
  SendMessageA(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
  SetCursor(old);
  if (s->options->ownerColumnDone) s->options->ownerColumnDone(s->options->user);
}

// Lists the pattern (which may carry a directory: DlgDirList changes to it) and the
// directories and drives.
void List(HWND dialog, const std::string& specifier) {
  ChooserState* s = StateOf(dialog);
  char buffer[300];
  // DlgDirList writes to the string it is given, so it works on a copy. An empty specifier lists
  // everything.
  lstrcpynA(buffer, specifier.empty() ? "*.*" : specifier.c_str(), sizeof buffer);
  if (s->options->fileMode) {
    if (!DlgDirListA(dialog, buffer, IDC_FD_FIRST_LIST, IDC_FD_PATH, kFilesAttr)) {
      // The directory could not be listed, so the same name or pattern is tried in the root of
      // drive C.
      std::string name = frame::NameOfPath(specifier);
      std::string retry = "C:\\" + (name.empty() ? std::string("*.*") : name);
      lstrcpynA(buffer, retry.c_str(), sizeof buffer);
      DlgDirListA(dialog, buffer, IDC_FD_FIRST_LIST, IDC_FD_PATH, kFilesAttr);
    }
    // A successful DlgDirList strips the drive and directory from its buffer, so what is kept is
    // the bare pattern: "*.RUL" from "C:\RULES\*.RUL".
    s->pattern = buffer;
    FillOwnerColumns(dialog, IDC_FD_FIRST_LIST);
    // This has to follow the file listing, which changed the current directory: "*.*" now refers
    // to the new one. The path text is already up to date, hence the 0.
    char all[] = "*.*";
    DlgDirListA(dialog, all, IDC_FD_SECOND_LIST, 0, kDirsAndDrivesAttr);
  } else {
    if (!DlgDirListA(dialog, buffer, IDC_FD_FIRST_LIST, IDC_FD_PATH, kDirsAttr)) {
      char root[] = "C:\\*.*";
      DlgDirListA(dialog, root, IDC_FD_FIRST_LIST, IDC_FD_PATH, kDirsAttr);
    }
    s->pattern = "*.*";
    char all[] = "*.*";
    DlgDirListA(dialog, all, IDC_FD_SECOND_LIST, 0, kDrivesAttr);
  }
}

// In file mode the lists hold files and then directories; in directory mode directories move to
// the first list and drives fill the second. One buffer serves all three labels because each text
// is set before the next is loaded.
void SetLabels(HWND dialog, bool fileMode) {
  char text[64];
  SetDlgItemTextA(dialog, IDC_FD_LIST_LABEL,
                  LoadText(fileMode ? IDS_FD_FILES_LABEL : IDS_FD_DIRS_LABEL, text, sizeof text));
  SetDlgItemTextA(dialog, IDC_FD_SECOND_LABEL,
                  LoadText(fileMode ? IDS_FD_DIRS_LABEL : IDS_FD_DRIVES_LABEL, text, sizeof text));
  SetDlgItemTextA(dialog, IDC_FD_NAME_LABEL,
                  LoadText(fileMode ? IDS_FD_FILE_NAME : IDS_FD_DIRECTORY, text, sizeof text));
}

// Prepares the dialog before it is shown. The state must be kept first, because List and the owner
// column functions called from here read it back from the dialog.
void Init(HWND dialog, ChooserState* s) {
  const ChooseFileOptions& o = *s->options;
  KeepDialogState(dialog, s);
  if (o.multiple) {
    // Nothing is selected yet; AddSelected enables the button, and RemoveSelected disables it
    // again when the list runs empty.
    EnableWindow(GetDlgItem(dialog, IDC_FD_SET_RULES), FALSE);
    int stops[2] = {98, 135};
    SendDlgItemMessageA(dialog, IDC_FD_FIRST_LIST, LB_SETTABSTOPS, 2,
                        reinterpret_cast<LPARAM>(stops));
    SendDlgItemMessageA(dialog, IDC_FD_SECOND_LIST, LB_SETTABSTOPS, 2,
                        reinterpret_cast<LPARAM>(stops));
    int selectedStops[2] = {182, 155};
    SendDlgItemMessageA(dialog, IDC_FD_SELECTED, LB_SETTABSTOPS, 2,
                        reinterpret_cast<LPARAM>(selectedStops));
  }
  if (o.title) SetWindowTextA(dialog, o.title);
  const char* filter = o.filter && *o.filter ? o.filter : "*.*";
  SendDlgItemMessageA(dialog, IDC_FD_NAME, EM_LIMITTEXT, 260, 0);
  SetDlgItemTextA(dialog, IDC_FD_NAME, filter);
  SetLabels(dialog, o.fileMode);
  if (!o.fileMode) {
    // The lists start in the parent, so that the current directory is one of the choices.
    char cwd[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    // Zero means failure, and a value not below the buffer size means the path did not fit; either
    // way the start directory is left alone.
    if (n > 0 && n < sizeof cwd) {
      char* cut = std::strrchr(cwd, '\\');
      if (cut) {
        // "C:\RULES\DEPT" is cut to "C:\RULES". In "C:\RULES" the last backslash is at offset 2
        // and must stay, because "C:" alone would mean the drive's current directory.
        if (cut - cwd <= 2)
          cut[1] = '\0';  // a bare drive keeps its "\"
        else
          *cut = '\0';
        SetCurrentDirectoryA(cwd);
      }
    }
  }
  List(dialog, filter);
  if (o.secureStart && SendDlgItemMessageA(dialog, IDC_FD_FIRST_LIST, LB_GETCOUNT, 0, 0) > 0) {
    char secure[MAX_PATH];
    SecureDirectory(secure, sizeof secure);
    if (*secure) {
      // The SECURE directory is probed before List is called, because List changes the current
      // directory even when nothing there matches.
      std::string probe = std::string(secure) + filter;
      WIN32_FIND_DATAA found;
      HANDLE h = FindFirstFileA(probe.c_str(), &found);
      if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        List(dialog, probe);
      }
    }
  }
  // When the list is still empty, the directory named by an environment variable is tried, again
  // only if it has a match for the filter.
  if (o.fallbackVariable &&
      SendDlgItemMessageA(dialog, IDC_FD_FIRST_LIST, LB_GETCOUNT, 0, 0) == 0) {
    char dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(o.fallbackVariable, dir, sizeof dir);
    // A variable that is unset, empty or too long for the buffer is passed over. A non-empty value
    // also makes the back() below valid.
    if (n > 0 && n < sizeof dir - 1) {
      std::string probe = dir;
      if (probe.back() != '\\') probe += '\\';
      probe += filter;
      WIN32_FIND_DATAA found;
      HANDLE h = FindFirstFileA(probe.c_str(), &found);
      if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        List(dialog, probe);
      }
    }
  }
  if (o.extraCheck && !o.multiple) {
    // One row more at the bottom for the check box.
    RECT row = {6, 0, 244, 12};
    // The row is given in dialog units, and its size in pixels depends on the dialog's font. Its
    // top is 0, so the mapped bottom is the row's height.
    MapDialogRect(dialog, &row);
    RECT box;
    GetWindowRect(dialog, &box);
    RECT client;
    GetClientRect(dialog, &client);
    int extra = row.bottom + 4;
    SetWindowPos(dialog, nullptr, 0, 0, box.right - box.left, box.bottom - box.top + extra,
                 SWP_NOMOVE | SWP_NOZORDER);
    // The client height was measured before the dialog grew, so client.bottom is where the added
    // strip begins.
    HWND check = CreateWindowExA(
        0, "button", o.extraCheck, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, row.left,
        client.bottom, row.right - row.left, row.bottom, dialog,
        reinterpret_cast<HMENU>(IDC_FD_EXTRA_CHECK), G().instance, nullptr);
    // A window made by hand starts with the system font; it is given the dialog's own to match the
    // other controls.
    SendMessageA(check, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), TRUE);
  }
  SubclassHelpButton(dialog);
  // The program's hook runs last, when the lists, labels and check box are in place for it to
  // adjust.
  if (o.initExtra) o.initExtra(dialog, o.user);
}

// Names are compared without their owner column, so an entry whose owner is already filled in
// still counts as present. The comparison is case-sensitive.
bool InSelectedList(HWND dialog, const std::string& name) {
  int count = int(SendDlgItemMessageA(dialog, IDC_FD_SELECTED, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (ItemName(ItemText(dialog, IDC_FD_SELECTED, i)) == name) return true;
  return false;
}

// Moves the name in the entry field to the selected list. It may be a file, a directory or a
// pattern; the checks run before the list is touched, so a refused name leaves it unchanged.
void AddSelected(HWND dialog) {
  ChooserState* s = StateOf(dialog);
  std::string name = DlgText(dialog, IDC_FD_NAME);
  std::string full = HasDirectoryPart(name) ? name : PathText(dialog) + name;
  // A path that climbs through "..\" is dropped without a message.
  if (full.find("..\\") != std::string::npos) return;
  if (s->options->checkName && !s->options->checkName(full.c_str())) {
    Complain(dialog, IDS_FD_INVALID, full);
    return;
  }
  bool pattern = frame::HasWildcard(full);
  // A directory stands for its files; only a plain file gets the owner column.
  bool directory = !pattern && PathExists(full.c_str(), 1);
  // A pattern is accepted without looking for matches; any other name must exist as a file or
  // directory.
  if (!pattern && !directory && !PathExists(full.c_str(), 0)) {
    Complain(dialog, IDS_FD_NO_SUCH_FILE, full);
    return;
  }
  if (!InSelectedList(dialog, full)) {
    // The index returned is where the item landed, which in a sorted list need not be the end. It
    // is negative when the item could not be added, and then there is no owner column to fill.
    LRESULT at = SendDlgItemMessageA(dialog, IDC_FD_SELECTED, LB_ADDSTRING, 0,
                                     reinterpret_cast<LPARAM>(full.c_str()));
    if (!pattern && !directory && s->options->ownerOf && at >= 0) {
      FillOwnerColumn(dialog, IDC_FD_SELECTED, int(at));
      if (s->options->ownerColumnDone) s->options->ownerColumnDone(s->options->user);
    }
  }
  // Reached for a duplicate too: the name is in the list either way, so there is something to set
  // rules for.
  EnableWindow(GetDlgItem(dialog, IDC_FD_SET_RULES), TRUE);
}

void RemoveSelected(HWND dialog) {
  int sel = int(SendDlgItemMessageA(dialog, IDC_FD_SELECTED, LB_GETCURSEL, 0, 0));
  if (sel < 0) return;
  SendDlgItemMessageA(dialog, IDC_FD_SELECTED, LB_DELETESTRING, WPARAM(sel), 0);
  int count = int(SendDlgItemMessageA(dialog, IDC_FD_SELECTED, LB_GETCOUNT, 0, 0));
  if (count == 0) {
    EnableWindow(GetDlgItem(dialog, IDC_FD_SET_RULES), FALSE);
    return;
  }
  // The selection moves to the item above, so Remove can be pressed repeatedly: after removing
  // index 2 it is 1, after removing index 0 it stays 0.
  SendDlgItemMessageA(dialog, IDC_FD_SELECTED, LB_SETCURSEL, WPARAM(sel > 0 ? sel - 1 : 0), 0);
}

// Hands the selected names to the program's setRules callback. The dialog stays open and the list
// keeps its entries, so more can be chosen afterwards.
void SetRules(HWND dialog) {
  ChooserState* s = StateOf(dialog);
  int count = int(SendDlgItemMessageA(dialog, IDC_FD_SELECTED, LB_GETCOUNT, 0, 0));
  if (count == 0) {
    ReportStatus(G().instance, dialog, frame::MakeStatus(IDS_FD_SELECT_FILES, frame::kSevWarning),
                 0, kArgNone, MB_OK, nullptr);
    return;
  }
  std::string paths;
  for (int i = 0; i < count; ++i) {
    paths += ItemName(ItemText(dialog, IDC_FD_SELECTED, i));
    // Each name ends in its own NUL, and c_str adds one more, so two entries give "C:\A", NUL,
    // "C:\B", NUL, NUL. The callback also gets the count; the buffer lasts only for the call.
    paths += '\0';
  }
  if (s->options->setRules) s->options->setRules(dialog, paths.c_str(), count, s->options->user);
  SetFocus(GetDlgItem(dialog, IDC_FD_FIRST_LIST));
}

// OK, or a double click that chose a name. Returns true when the dialog ended.
bool Accept(HWND dialog, bool fromOk) {
  // The name passes through checkName, the pattern test, the default extension and the existence
  // test in that order. A refusal at any step leaves the dialog open and the caller's path
  // untouched.
  ChooserState* s = StateOf(dialog);
  const ChooseFileOptions& o = *s->options;
  std::string name = DlgText(dialog, IDC_FD_NAME);
  if (name.empty()) return false;
  if (o.checkName && !o.checkName(name.c_str())) {
    Complain(dialog, IDS_FD_INVALID, name);
    return false;
  }
  // Such a name leads to a new listing instead of a result. Only the OK button with acceptPatterns
  // set lets it through as the answer; a double click does not.
  bool listOnly =
      frame::HasWildcard(name) || (!o.fileMode && name.find("..\\") != std::string::npos);
  if (listOnly && !(fromOk && o.acceptPatterns)) {
    List(dialog, name);
    SetDlgItemTextA(dialog, IDC_FD_NAME, o.fileMode ? s->pattern.c_str() : "*.*");
    return false;
  }
  // The extension is appended as given, so it must bring its own dot: "SITE" with ".RUL" becomes
  // "SITE.RUL", while "SITE.OLD" stays. It comes before the existence test, which must look for
  // the final name.
  if (o.fileMode && o.defaultExtension && !listOnly &&
      frame::NameOfPath(name).find('.') == std::string::npos)
    name += o.defaultExtension;
  if (o.mustExist && !listOnly && !PathExists(name.c_str(), o.fileMode ? 0 : 1)) {
    Complain(dialog, IDS_FD_NOT_FOUND, name);
    return false;
  }
  std::string full = HasDirectoryPart(name) ? name : PathText(dialog) + name;
  char result[MAX_PATH];
  if (!o.fileMode) {
    // Entering the directory proves that it exists and can be used, and reading it back gives its
    // full path even for a relative entry.
    if (!SetCurrentDirectoryA(full.c_str())) {
      Complain(dialog, IDS_FD_NOT_FOUND, name);
      return false;
    }
    GetCurrentDirectoryA(sizeof result, result);
    std::size_t n = std::strlen(result);
    // The trailing backslash is dropped except for a root: "C:\" has three characters and needs
    // it.
    if (n > 3 && result[n - 1] == '\\') result[n - 1] = '\0';
  } else {
    // A relative result would change meaning once the directory is restored.
    if (!GetFullPathNameA(full.c_str(), sizeof result, result, nullptr))
      lstrcpynA(result, full.c_str(), sizeof result);
  }
  // At most 259 characters and the terminator are written, so the caller's buffer must hold 260
  // bytes.
  lstrcpynA(s->path, result, 260);
  if (s->options->extraChecked)
    *s->options->extraChecked = IsDlgButtonChecked(dialog, IDC_FD_EXTRA_CHECK) == BST_CHECKED;
  EndDialog(dialog, 1);
  return true;
}

// The item of a list chosen as a directory or drive, or as a file name.
std::string ListSelection(HWND dialog, int list) {
  char buffer[300] = "";
  // DlgDirSelectEx removes the brackets, so "[SUB]" comes back as "SUB\" and "[-c-]" as "c:",
  // ready for a name or pattern to be appended.
  DlgDirSelectExA(dialog, buffer, sizeof buffer, list);
  return ItemName(buffer);
}

UINT GeneralContext(const ChooseFileOptions& o) {
  if (o.helpContext) return o.helpContext;
  return o.multiple ? HC_FD_MULTIPLE : (o.fileMode ? HC_FD_FILE : HC_FD_DIRECTORY);
}

// A single click only fills in the name field. A double click opens a directory or drive, or takes
// a file: into the selected list when several may be chosen, otherwise as the dialog's answer.
void OnListNotify(HWND dialog, int list, int code) {
  ChooserState* s = StateOf(dialog);
  const ChooseFileOptions& o = *s->options;
  std::string typed = DlgText(dialog, IDC_FD_NAME);
  std::string typedName = frame::NameOfPath(typed);
  // In directory mode the first list holds directories as well, so both lists are handled alike.
  bool directoryList = list == IDC_FD_SECOND_LIST || !o.fileMode;
  if (directoryList) {
    std::string dir = ListSelection(dialog, list);
    // With several files to choose, the listed pattern follows the directory, giving "SUB\*.RUL"
    // for "*.RUL". Otherwise the typed name is kept, and directory mode shows the directory alone.
    std::string tail = o.multiple ? s->pattern : typedName;
    if (!o.fileMode) tail.clear();
    if (code == LBN_SELCHANGE) {
      SetDlgItemTextA(dialog, IDC_FD_NAME, (dir + tail).c_str());
    } else if (code == LBN_DBLCLK) {
      // A typed wildcard carries over to the new directory. A plain file name does not, as it
      // would narrow the list to that one file; the last pattern is used instead.
      List(dialog,
           dir + (o.fileMode ? (frame::HasWildcard(typedName) ? typedName : s->pattern) : "*.*"));
      SetDlgItemTextA(dialog, IDC_FD_NAME,
                      o.fileMode ? (tail.empty() ? s->pattern : tail).c_str() : "");
    }
    return;
  }
  // The file list of file mode.
  std::string file =
      ItemName(ItemText(dialog, list, int(SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0))));
  // Without a selection the index is -1 and the text is empty, so the name field keeps what was
  // typed.
  if (file.empty()) return;
  SetDlgItemTextA(dialog, IDC_FD_NAME, file.c_str());
  if (code == LBN_DBLCLK) {
    if (o.multiple)
      AddSelected(dialog);
    else
      Accept(dialog, false);
  }
}

}  // namespace

// Runs the dialog and returns the length of the chosen path. The result is 0 after Cancel, when
// the dialog could not be shown, and also when beforeOk ended it, since the path is emptied then.
int ChooseFile(HWND owner, char* path, const ChooseFileOptions& options) {
  char saved[MAX_PATH] = "";
  if (options.keepDirectory) GetCurrentDirectoryA(sizeof saved, saved);
  // The dialog keeps a pointer to this local, which stays valid because DialogBoxParam returns
  // only after the dialog has ended.
  ChooserState state{&options, path, {}};
  const char* name = options.templateName ? options.templateName
                                          : (options.multiple ? "MultiFileSelect" : "GetFileName");
  INT_PTR r =
      DialogBoxParamA(G().instance, name, owner, FILEOPENDLGPROC, reinterpret_cast<LPARAM>(&state));
  // Browsing moves the whole process to another current directory, so a caller that uses relative
  // names can ask to have its own put back, after Cancel as well.
  if (options.keepDirectory && *saved) SetCurrentDirectoryA(saved);
  if (r != 1) {
    if (path) path[0] = '\0';
    return 0;
  }
  return int(std::strlen(path));
}

// Joins name to the directory of path, or to the current directory when path is null or has none:
// in "C:\RULES", "A.RUL" becomes "C:\RULES\A.RUL". A result too long for out is cut to fit.
void QualifyPath(const char* path, const char* name, char* out, int outSize) {
  std::string dir = frame::DirectoryOfPath(path ? path : "");
  if (dir.empty()) {
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof cwd, cwd);
    dir = cwd;
    if (dir.size() > 3) dir += '\\';
  }
  lstrcpynA(out, (dir + (name ? name : "")).c_str(), outSize);
}

// Kind 0 asks for a file, 1 for a directory, and any other value accepts both. A null or empty
// path, or one whose attributes cannot be read, counts as absent.
int PathExists(const char* path, int kind) {
  if (!path || !*path) return 0;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (kind == 0) return directory ? 0 : 1;
  if (kind == 1) return directory ? 1 : 0;
  return 1;
}

// Gives the directory named by the SECURE variable with a closing backslash, so callers can append
// a name directly. Out becomes empty when the variable is unset, empty or too long.
void SecureDirectory(char* out, int outSize) {
  if (outSize <= 0) return;
  out[0] = '\0';
  char value[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("SECURE", value, sizeof value);
  // One byte less than the buffer is allowed, which leaves room for the backslash within MAX_PATH.
  if (n == 0 || n >= sizeof value - 1) return;
  std::string dir = value;
  if (dir.back() != '\\') dir += '\\';
  lstrcpynA(out, dir.c_str(), outSize);
}

// Looks in the current directory first and then in the SECURE one, so a local file hides one of
// the same name there. Directories do not count, and out is emptied when nothing is found.
bool FindFile(const char* name, char* out, int outSize) {
  char candidate[MAX_PATH];
  QualifyPath("", name, candidate, sizeof candidate);
  if (PathExists(candidate, 0)) {
    lstrcpynA(out, candidate, outSize);
    return true;
  }
  char secure[MAX_PATH];
  SecureDirectory(secure, sizeof secure);
  if (*secure) {
    std::string path = std::string(secure) + name;
    if (PathExists(path.c_str(), 0)) {
      lstrcpynA(out, path.c_str(), outSize);
      return true;
    }
  }
  if (outSize > 0) out[0] = '\0';
  return false;
}

}  // namespace frame

using namespace frame;

// Passes each message to the functions above, which find their ChooserState through the dialog.
// Init has to run first, because the help and command branches use that state without testing it.
// Messages not handled here return FALSE and are left to the dialog manager.
extern "C" __declspec(dllexport) INT_PTR CALLBACK
    FILEOPENDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog, reinterpret_cast<ChooserState*>(lParam));
      return TRUE;
    case kHelpRequest: {
      ChooserState* s = StateOf(dialog);
      if (s->options->helpContext) {
        // A program that names the dialog's context uses it for every control.
        DialogHelpRequest(
            dialog, wParam, lParam, s->options->helpContext,
            [](int, void* ctx) { return *static_cast<UINT*>(ctx); },
            const_cast<UINT*>(&s->options->helpContext));
      } else {
        DialogHelpRequest(dialog, wParam, lParam, GeneralContext(*s->options));
      }
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      ChooserState* s = StateOf(dialog);
      switch (id) {
        case IDOK:
          // The program may take over OK: if its hook returns true, the dialog ends with an empty
          // path and Accept is not run.
          if (s->options->beforeOk && s->options->beforeOk(dialog, s->options->user)) {
            if (s->path) s->path[0] = '\0';
            EndDialog(dialog, 1);
            return TRUE;
          }
          Accept(dialog, true);
          return TRUE;
        case IDCANCEL:
          // The path is emptied here and again in ChooseFile, so a cancelled choice does not leave
          // an old name behind.
          if (s->path) s->path[0] = '\0';
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_FD_HELP:
          HelpButtonPressed(dialog);
          return TRUE;
        case IDC_FD_ADD:
          AddSelected(dialog);
          return TRUE;
        case IDC_FD_REMOVE:
          RemoveSelected(dialog);
          return TRUE;
        case IDC_FD_SET_RULES:
          SetRules(dialog);
          return TRUE;
        case IDC_FD_FIRST_LIST:
        case IDC_FD_SECOND_LIST:
          // Other notifications from the lists, such as a change of focus, are swallowed without
          // effect.
          if (code == LBN_SELCHANGE || code == LBN_DBLCLK) OnListNotify(dialog, id, code);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}
