// The three listing views: reading the current directory, each file's label and rights from
// the kernel, the lines from the core, the selection, the status lines and the Include dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "listing_view.h"

#include "byte_io.h"
#include "filekit_shell.h"
#include "filekit_texts.h"
#include "ksv.h"
#include "resource.h"
#include "text_tools.h"

namespace filekit {

namespace {

EntryInfo InfoOf(const WIN32_FIND_DATAA& d) {
  EntryInfo e;
  e.name = d.cFileName;
  e.directory = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  e.hidden = (d.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  e.system = (d.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  e.size = (std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  FILETIME local;
  WORD date = 0, time = 0;
  if (FileTimeToLocalFileTime(&d.ftLastWriteTime, &local))
    FileTimeToDosDateTime(&local, &date, &time);
  e.dosDate = date;
  e.dosTime = time;
  return e;
}

// A file of the listing with its label word (kLabelUnreadable when the kernel could not give
// it) and, for a label with rights, the caller's rights (kRightsUnknown when not given).
struct FileEntry {
  EntryInfo info;
  std::uint16_t label = 0;
  std::uint32_t rights = 0;
};

// Every entry matching pattern, read once, each with its label word and rights: through the
// kernel, which answers for all of them at its read of the directory; without labels, from the
// file system alone (label and rights 0).
template <typename F>
void ForEachEntry(const char* pattern, bool labels, F take) {
  if (!labels) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) return;
    do take(d, std::uint16_t(0), std::uint32_t(0));
    while (FindNextFileA(h, &d));
    FindClose(h);
    return;
  }
  KSV_FOUND_FILE f;
  std::uint16_t search = 0;
  if (KSV_STATUS(KsvFindFile(pattern, &f, &search)) != KSV_OK) return;
  do {
    std::uint16_t label = f.labelStatus == KSV_OK ? f.labelWord : kLabelUnreadable;
    std::uint32_t rights = 0;
    if ((label & kLabelRights) && label != kLabelUnreadable)
      rights = f.rightsStatus == KSV_OK ? f.rights : kRightsUnknown;
    take(f.data, label, rights);
  } while (KSV_STATUS(KsvFindNextFile(search, &f)) == KSV_OK);
  KsvFindClose(search);
}

// Directories of "*.*" (hidden and system ones only with the switch), then the files matching
// the pattern, with their labels when asked for; the pattern "*.*" is read once for both.
void ReadDirectory(std::vector<EntryInfo>& directories, std::vector<FileEntry>& files,
                   bool labels) {
  App& a = A();
  bool hidden = a.include.hiddenSystem;
  bool once = std::strcmp(a.include.pattern, "*.*") == 0;
  auto special = [](const WIN32_FIND_DATAA& d) {
    return (d.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  };
  auto takeFile = [&](const WIN32_FIND_DATAA& d, std::uint16_t label, std::uint32_t rights) {
    if (special(d) && !hidden) return;
    files.push_back({InfoOf(d), label, rights});
  };
  ForEachEntry("*.*", labels && once,
               [&](const WIN32_FIND_DATAA& d, std::uint16_t label, std::uint32_t rights) {
                 if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                   if (once) takeFile(d, label, rights);
                   return;
                 }
                 if (std::strcmp(d.cFileName, ".") == 0) return;
                 if (special(d) && !hidden && std::strcmp(d.cFileName, "..") != 0) return;
                 directories.push_back(InfoOf(d));
               });
  if (once) return;
  ForEachEntry(a.include.pattern, labels,
               [&](const WIN32_FIND_DATAA& d, std::uint16_t label, std::uint32_t rights) {
                 if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) takeFile(d, label, rights);
               });
}

bool InRoot() { return std::strlen(A().directory) == 3; }

// The roster as the owner look-up reads it, slot by slot, once per fill.
class RosterCache {
 public:
  std::optional<std::string> NameOf(std::uint32_t id, HWND owner) {
    for (int slot = 0; slot <= 254; ++slot) {
      if (slot >= int(names_.size())) {
        if (ended_) break;
        std::uint8_t record[36] = {};
        if (KSV_STATUS(KsvGetUser(std::uint16_t(slot), record)) != KSV_OK) {
          KernelMessage(owner, MSG_USER_FAILED);
          return std::nullopt;
        }
        std::uint32_t uid = ksvlayout::Get32(record + 32);
        record[31] = 0;
        names_.push_back({reinterpret_cast<char*>(record), uid});
        if (names_.back().first.empty()) ended_ = true;
      }
      const auto& entry = names_[std::size_t(slot)];
      if (entry.first.empty()) return std::nullopt;
      if (entry.second == id) return entry.first;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, std::uint32_t>> names_;
  bool ended_ = false;
};

std::optional<std::string> LookUpOwner(const std::string& name, RosterCache& roster) {
  App& a = A();
  std::vector<std::uint8_t>& b = a.appliedRules;
  if (b.size() < 6) return std::nullopt;
  std::fill(b.begin(), b.end(), 0);
  b[0] = std::uint8_t(b.size() & 0xFF);
  b[1] = std::uint8_t(b.size() >> 8);
  if (KSV_STATUS(KsvGetAppliedRules(b.data(), name.c_str())) != KSV_OK) {
    KernelMessage(a.main, MSG_RULES_FAILED);
    return std::nullopt;
  }
  std::optional<std::uint32_t> id = OwnerEntry(b.data(), b.size());
  if (!id) return std::nullopt;
  return roster.NameOf(*id, a.main);
}

void AddAll(HWND list, const std::vector<std::string>& lines) {
  // Room for all of them at once: a list box grown item by item copies its items again and
  // again, which a directory of many thousand files makes slow.
  std::size_t bytes = 0;
  for (const std::string& l : lines) bytes += l.size() + 1;
  LRESULT have = SendMessageA(list, LB_GETCOUNT, 0, 0);
  SendMessageA(list, LB_INITSTORAGE, WPARAM(lines.size() + std::size_t(have > 0 ? have : 0)),
               LPARAM(bytes));
  for (const std::string& l : lines)
    SendMessageA(list, LB_INSERTSTRING, WPARAM(-1), LPARAM(l.c_str()));
}

void SortOrWarn(std::vector<std::string>& lines) {
  try {
    SortLines(lines);
  } catch (const std::bad_alloc&) {
    KernelMessage(A().main, MSG_SORT_MEMORY);
  }
}

void FillNameView(HWND list) {
  bool protectedOnly = A().include.protectedOnly;
  std::vector<EntryInfo> dirs;
  std::vector<FileEntry> files;
  ReadDirectory(dirs, files, protectedOnly);
  std::vector<std::string> bracketed, names;
  bool parent = false;
  for (const EntryInfo& d : dirs) {
    if (d.name == "..") parent = true;
    bracketed.push_back("[" + Lower(d.name) + "]");
  }
  for (const FileEntry& f : files) {
    // An unreadable label counts as protected.
    if (protectedOnly && f.label != kLabelUnreadable && !(f.label & kLabelRights)) continue;
    names.push_back(Lower(f.info.name));
  }
  if (!parent && !InRoot()) bracketed.push_back("[..]");
  SortOrWarn(bracketed);
  SortOrWarn(names);
  AddAll(list, bracketed);
  AddAll(list, names);
}

void FillTabView(HWND list, bool owner) {
  App& a = A();
  std::vector<EntryInfo> dirs;
  std::vector<FileEntry> files;
  ReadDirectory(dirs, files, true);
  std::vector<std::string> dirLines, fileLines;
  bool parent = false;
  for (EntryInfo& d : dirs) {
    if (d.name == "..") {
      parent = true;
      d.hasTime = false;
    }
    dirLines.push_back(owner ? OwnerDirectoryLine(d) : RightsDirectoryLine(d));
  }
  if (!parent && !InRoot()) {
    EntryInfo p;
    p.name = "..";
    p.directory = true;
    p.hasTime = false;
    dirLines.push_back(owner ? OwnerDirectoryLine(p) : RightsDirectoryLine(p));
  }
  if (owner && a.appliedRulesMissing) {
    // Without the applied-rules buffer the Owner view stays empty.
    KernelMessage(a.main, MSG_NO_MEMORY, nullptr, MB_OK | MB_ICONHAND, FILEKIT_MODULE_MEM);
    return;
  }
  RosterCache roster;
  fileLines.reserve(files.size());
  for (const FileEntry& f : files) {
    std::uint16_t label = f.label;
    if (a.include.protectedOnly && label != kLabelUnreadable && !(label & kLabelRights)) continue;
    if (owner) {
      ProtectionState s =
          FormatProtectionState(label, f.rights, [&] { return LookUpOwner(f.info.name, roster); });
      fileLines.push_back(OwnerFileLine(f.info, s));
    } else {
      fileLines.push_back(RightsFileLine(f.info, label, f.rights));
    }
  }
  SortOrWarn(dirLines);
  SortOrWarn(fileLines);
  AddAll(list, dirLines);
  AddAll(list, fileLines);
}

void Fill(HWND list, View v) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  try {
    if (v == kViewName)
      FillNameView(list);
    else
      FillTabView(list, v == kViewOwner);
  } catch (const std::bad_alloc&) {
    // No memory for the collected lines: the view stays without them.
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

std::vector<int> SelectedIndices(HWND list) {
  int n = int(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
  std::vector<int> out;
  if (n <= 0) return out;
  out.resize(std::size_t(n));
  n = int(SendMessageA(list, LB_GETSELITEMS, WPARAM(n), LPARAM(out.data())));
  out.resize(std::size_t(std::max(n, 0)));
  return out;
}

void SelectIndices(HWND list, const std::vector<int>& indices) {
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  bool first = true;
  for (int i : indices) {
    if (i < 0 || i >= count) continue;
    SendMessageA(list, LB_SETSEL, TRUE, i);
    if (first) {
      SendMessageA(list, LB_SETTOPINDEX, i, 0);
      SendMessageA(list, LB_SETCARETINDEX, i, FALSE);
      first = false;
    }
  }
}

void EndListingServices() {
  KsvEndService(KSV_END_CONFIG);
  KsvEndService(KSV_END_LABELS);
  KsvEndService(KSV_END_FILE_INFO);
  KsvEndService(KSV_END_SLOTS);
}

}  // namespace

void ReadCurrentDirectory() {
  App& a = A();
  char dir[260] = "";
  DWORD n = GetCurrentDirectoryA(259, dir);
  if (n == 0 || n >= 259) return;
  std::snprintf(a.directory, sizeof a.directory, "%s", dir);
}

void ApplyInitialSelection(HWND list) {
  App& a = A();
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  if (count == LB_ERR) {
    KernelMessage(a.main, MSG_COUNT_FAILED);
    return;
  }
  int index = InitialSelection(std::strlen(a.directory), std::size_t(count));
  if (index < 0) return;
  SendMessageA(list, LB_SETSEL, TRUE, index);
  SendMessageA(list, LB_SETCARETINDEX, index, FALSE);
}

void ShowView(UINT command) {
  App& a = A();
  View next = command == IDM_REFRESH ? a.view : View(command);
  HCURSOR old = SetCursor(a.waitCursor ? a.waitCursor : LoadCursor(nullptr, IDC_WAIT));
  HWND current = CurrentView();
  std::vector<int> remembered = SelectedIndices(current);
  HMENU menu = GetMenu(a.main);
  CheckMenuItem(menu, IDM_VIEW_NAME, MF_BYCOMMAND | MF_UNCHECKED);
  CheckMenuItem(menu, IDM_VIEW_RIGHTS, MF_BYCOMMAND | MF_UNCHECKED);
  CheckMenuItem(menu, IDM_VIEW_OWNER, MF_BYCOMMAND | MF_UNCHECKED);
  CheckMenuItem(menu, next, MF_BYCOMMAND | MF_CHECKED);
  ShowWindow(current, SW_HIDE);
  SendMessageA(current, LB_RESETCONTENT, 0, 0);
  a.view = next;
  HWND list = CurrentView();
  Fill(list, next);
  ApplyInitialSelection(list);
  if (!remembered.empty()) SelectIndices(list, remembered);
  ShowWindow(list, SW_SHOW);
  // Before the main window is shown, the focus waits for its activation (WM_SETFOCUS): a
  // hidden window given the focus is activated unseen and its caption stays inactive.
  if (IsWindowVisible(a.main)) SetFocus(list);
  SetCursor(old);
  EndListingServices();
}

void Refresh() {
  ReadCurrentDirectory();
  UpdateStatusLines();
  ShowView(IDM_REFRESH);
  UpdateStatusLines();
}

void RefreshAfterChange() {
  HWND list = CurrentView();
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  Fill(list, A().view);
  ApplyInitialSelection(list);
  UpdateStatusLines();
  EndListingServices();
}

void UpdateStatusLines() {
  App& a = A();
  char drive = ksvlayout::text::UpperChar(a.directory[0] ? a.directory[0] : 'C');
  char root[8];
  std::snprintf(root, sizeof root, "%c:\\", drive);
  char label[64] = "";
  std::optional<std::string> volume;
  if (GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) &&
      label[0])
    volume = std::string(label);
  SetWindowTextA(a.volumeLine, VolumeLine(drive, volume).c_str());
  SetWindowTextA(a.directoryLine, DirectoryLine(a.directory).c_str());
  LRESULT count = SendMessageA(CurrentView(), LB_GETCOUNT, 0, 0);
  if (count == LB_ERR) count = 0;
  DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
  std::uint64_t freeBytes = 0;
  if (GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &total))
    freeBytes = std::uint64_t(freeClusters) * sectors * bytes;
  SetWindowTextA(a.countLine, CountLine(std::uint32_t(count), freeBytes).c_str());
}

void SelectAllEntries(bool select) {
  SendMessageA(CurrentView(), LB_SETSEL, select ? TRUE : FALSE, -1);
}

std::vector<std::string> SelectedEntries() {
  HWND list = CurrentView();
  std::vector<std::string> out;
  for (int i : SelectedIndices(list)) {
    LRESULT n = SendMessageA(list, LB_GETTEXTLEN, i, 0);
    if (n == LB_ERR) continue;
    std::string text(std::size_t(n) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, i, LPARAM(&text[0]));
    text.resize(std::size_t(n));
    out.push_back(text);
  }
  return out;
}

// ---- Include dialog --------------------------------------------------------------------

INT_PTR IncludeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  App& a = A();
  switch (message) {
    case WM_INITDIALOG: {
      SubclassDialogHelp(dialog);
      SendDlgItemMessageA(dialog, IDC_INCLUDE_NAME, EM_LIMITTEXT, 14, 0);
      SetDlgItemTextA(dialog, IDC_INCLUDE_NAME, a.include.pattern);
      CheckDlgButton(dialog, IDC_PROTECTED_ONLY,
                     a.include.protectedOnly ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_HIDDEN_SYSTEM,
                     a.include.hiddenSystem ? BST_CHECKED : BST_UNCHECKED);
      if (!a.administrator) DestroyWindow(GetDlgItem(dialog, IDC_HIDDEN_SYSTEM));
      return TRUE;
    }
    case WM_COMMAND: {
      switch (LOWORD(wParam)) {
        case IDC_INCLUDE_OK: {
          a.include.protectedOnly = IsDlgButtonChecked(dialog, IDC_PROTECTED_ONLY) == BST_CHECKED;
          HWND hidden = GetDlgItem(dialog, IDC_HIDDEN_SYSTEM);
          a.include.hiddenSystem =
              hidden && IsDlgButtonChecked(dialog, IDC_HIDDEN_SYSTEM) == BST_CHECKED;
          char name[32] = "";
          GetDlgItemTextA(dialog, IDC_INCLUDE_NAME, name, sizeof name);
          // Edited by the user: the edit's own flag, which filling the field does not set (its
          // EN_CHANGE does not tell the two apart).
          bool edited = SendDlgItemMessageA(dialog, IDC_INCLUDE_NAME, EM_GETMODIFY, 0, 0) != 0;
          bool refresh = edited && name[0];
          if (refresh) std::snprintf(a.include.pattern, sizeof a.include.pattern, "%.11s", name);
          KsvEndService(KSV_END_CONFIG);
          KsvEndService(KSV_END_FILE_INFO);
          EndDialog(dialog, IDOK);
          if (refresh) {
            ShowView(IDM_REFRESH);
            UpdateStatusLines();
          }
          return TRUE;
        }
        case IDCANCEL:
          KsvEndService(KSV_END_CONFIG);
          KsvEndService(KSV_END_FILE_INFO);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_HELP_BUTTON:
          frame::HelpButtonPressed(dialog);
          return TRUE;
      }
      break;
    }
    case frame::kHelpRequest:
      return DialogHelp(dialog, wParam, lParam, IDM_INCLUDE);
  }
  return FALSE;
}

}  // namespace filekit
