// ksv.dll: the trace channel of each program (trace file, level mask, menu and dialog).
//
// Settings of a trace name live in WIN.INI, section "KSV Trace", key = the trace name, value =
// "<level mask in hex> <file path>". Default: level FFFF, file C:\<name>.txt. A line is written
// when its level has a bit in common with the mask (level 0 is always written).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ksv.h"
#include "ksv_res.h"

// Keeps up to eight named trace files open and appends text or hex dumps to the selected one. A
// program gets a handle from KsvTraceOpen, selects it with KsvTraceUse and then writes through
// KsvTrace and KsvTraceHex, which filter by level. A handle is the table index plus one, so 0 can
// mean no trace. The table and the selection are shared by the whole process. KsvTraceDialog
// changes path and level, saves them and reopens the file. This instance handle lets it load the
// dialog from the DLL and not from the calling program.
HINSTANCE g_ksvInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_ksvInstance = inst;
  return TRUE;
}

namespace {

struct Trace {
  std::string name;
  std::string path;
  uint16_t level = 0xFFFF;
  HANDLE file = INVALID_HANDLE_VALUE;
};

constexpr int kMaxTraces = 8;
Trace g_traces[kMaxTraces];
uint16_t g_current = 0;

const char kSection[] = "KSV Trace";

Trace* Get(uint16_t h) {
  return h >= 1 && h <= kMaxTraces && g_traces[h - 1].file != INVALID_HANDLE_VALUE
             ? &g_traces[h - 1]
             : nullptr;
}

void LoadSettings(Trace& t) {
  char buf[512];
  GetProfileStringA(kSection, t.name.c_str(), "", buf, sizeof buf);
  unsigned level = 0xFFFF;
  int used = 0;
  if (buf[0] && std::sscanf(buf, "%x %n", &level, &used) >= 1 && buf[used]) {
    t.level = static_cast<uint16_t>(level);
    t.path = buf + used;
  } else {
    t.level = 0xFFFF;
    t.path = "C:\\" + t.name + ".txt";
  }
}

void SaveSettings(const Trace& t) {
  char buf[600];
  std::snprintf(buf, sizeof buf, "%04X %s", t.level, t.path.c_str());
  WriteProfileStringA(kSection, t.name.c_str(), buf);
}

bool OpenFile(Trace& t) {
  t.file = CreateFileA(t.path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return t.file != INVALID_HANDLE_VALUE;
}

void CopyPath(char* out, const std::string& path) {
  if (out) lstrcpynA(out, path.c_str(), 128);
}

void WriteLine(Trace& t, const char* text, size_t n) {
  DWORD put;
  WriteFile(t.file, text, static_cast<DWORD>(n), &put, nullptr);
  WriteFile(t.file, "\r\n", 2, &put, nullptr);
}

struct DialogState {
  Trace* trace;
  std::string path;
  uint16_t level;
  HWND owner;
};

INT_PTR CALLBACK TraceDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<DialogState*>(lp);
      SetWindowLongPtrA(dlg, GWLP_USERDATA, lp);
      SetDlgItemTextA(dlg, IDC_KSV_TRACE_PATH, st->path.c_str());
      char buf[8];
      std::snprintf(buf, sizeof buf, "%04X", st->level);
      SetDlgItemTextA(dlg, IDC_KSV_TRACE_LEVEL, buf);
      SendDlgItemMessageA(dlg, IDC_KSV_TRACE_PATH, EM_LIMITTEXT, 127, 0);
      SendDlgItemMessageA(dlg, IDC_KSV_TRACE_LEVEL, EM_LIMITTEXT, 4, 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          char path[128], level[8];
          GetDlgItemTextA(dlg, IDC_KSV_TRACE_PATH, path, sizeof path);
          GetDlgItemTextA(dlg, IDC_KSV_TRACE_LEVEL, level, sizeof level);
          unsigned lv = 0;
          if (!path[0] || std::sscanf(level, "%x", &lv) != 1 || lv > 0xFFFF) {
            MessageBoxA(dlg, "Give a trace file and a level of 0 to FFFF (hexadecimal).",
                        "Trace Settings", MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
          }
          st->path = path;
          st->level = static_cast<uint16_t>(lv);
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        case IDC_KSV_TRACE_REMOVE: {
          // Takes the trace commands out of the owner's menu bar (KsvTraceMenu brings them back).
          HMENU bar = st->owner ? GetMenu(st->owner) : nullptr;
          if (bar) {
            for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i) {
              HMENU sub = GetSubMenu(bar, i);
              if (sub && GetMenuState(sub, KSV_IDM_TRACE_SETTINGS, MF_BYCOMMAND) != (UINT)-1)
                DeleteMenu(bar, i, MF_BYPOSITION);
            }
            DrawMenuBar(st->owner);
          }
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        }
      }
      break;
  }
  return FALSE;
}

}  // namespace

extern "C" {

uint16_t KSVAPI KsvTraceOpen(uint16_t /*flags*/, const char* name, char* path128) {
  if (!name || !*name) return 0;
  int freeSlot = -1;
  for (int i = 0; i < kMaxTraces; ++i) {
    if (g_traces[i].file != INVALID_HANDLE_VALUE &&
        lstrcmpiA(g_traces[i].name.c_str(), name) == 0) {
      CopyPath(path128, g_traces[i].path);
      return static_cast<uint16_t>(i + 1);
    }
    if (freeSlot < 0 && g_traces[i].file == INVALID_HANDLE_VALUE) freeSlot = i;
  }
  if (freeSlot < 0) return 0;
  Trace& t = g_traces[freeSlot];
  t.name = name;
  LoadSettings(t);
  CopyPath(path128, t.path);
  if (!OpenFile(t)) return 0;
  return static_cast<uint16_t>(freeSlot + 1);
}

KSVRESULT KSVAPI KsvTraceUse(uint16_t handle) {
  if (handle != 0 && !Get(handle)) return KSV_E_PARAM;
  g_current = handle;
  return 0;
}

KSVRESULT KSVAPI KsvTraceMenu(HWND window, uint16_t* /*traceState*/, uint16_t position) {
  if (!window || !IsWindow(window)) return KSV_E_PARAM;
  HMENU bar = GetMenu(window);
  if (!bar) {
    bar = CreateMenu();
    if (!bar) return KSV_E_MEMORY;
    SetMenu(window, bar);
  }
  // Present already (directly or in a popup): nothing to add.
  if (GetMenuState(bar, KSV_IDM_TRACE_SETTINGS, MF_BYCOMMAND) != (UINT)-1) return 0;
  HMENU popup = CreatePopupMenu();
  if (!popup) return KSV_E_MEMORY;
  AppendMenuA(popup, MF_STRING, KSV_IDM_TRACE_SETTINGS, "Trace &Settings...");
  AppendMenuA(popup, MF_STRING, KSV_IDM_TRACE_VIEW, "&View Trace");
  if (!InsertMenuA(bar, position, MF_BYPOSITION | MF_POPUP | MF_STRING,
                   reinterpret_cast<UINT_PTR>(popup), "&Trace")) {
    DestroyMenu(popup);
    return KSV_E_FAILED;
  }
  DrawMenuBar(window);
  return 0;
}

uint16_t KSVAPI KsvTraceDialog(HWND owner, uint16_t handle, char* path128) {
  Trace* t = Get(handle);
  DialogState st;
  st.trace = t;
  st.path =
      t ? t->path : (path128 && *path128 ? std::string(path128) : std::string("C:\\KsvTrace.txt"));
  st.level = t ? t->level : 0xFFFF;
  st.owner = owner;
  INT_PTR r = DialogBoxParamA(g_ksvInstance, MAKEINTRESOURCEA(IDD_KSV_TRACE), owner,
                              TraceDialogProc, reinterpret_cast<LPARAM>(&st));
  if (r != IDOK) return handle;
  if (!t) {
    // No trace was open: open one named after the file.
    std::string name = st.path.substr(st.path.find_last_of("\\/:") + 1);
    name = name.substr(0, name.find('.'));
    if (name.empty()) name = "KsvTrace";
    for (int i = 0; i < kMaxTraces; ++i) {
      if (g_traces[i].file == INVALID_HANDLE_VALUE) {
        t = &g_traces[i];
        t->name = name;
        handle = static_cast<uint16_t>(i + 1);
        break;
      }
    }
    if (!t) return 0;
  } else {
    CloseHandle(t->file);
    t->file = INVALID_HANDLE_VALUE;
  }
  t->path = st.path;
  t->level = st.level;
  SaveSettings(*t);
  CopyPath(path128, t->path);
  if (!OpenFile(*t)) {
    if (g_current == handle) g_current = 0;
    return 0;
  }
  return handle;
}

KSVRESULT KSVAPI KsvTrace(const char* text, uint16_t level) {
  if (!text) return KSV_E_PARAM;
  Trace* t = Get(g_current);
  if (!t || (level != 0 && !(level & t->level))) return 0;
  WriteLine(*t, text, std::strlen(text));
  return 0;
}

KSVRESULT KSVAPI KsvTraceHex(const void* data, uint16_t length, uint16_t level) {
  if (!data && length) return KSV_E_PARAM;
  Trace* t = Get(g_current);
  if (!t || (level != 0 && !(level & t->level))) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  for (unsigned off = 0; off < length; off += 16) {
    char line[96];
    int n = std::snprintf(line, sizeof line, "  %04X:", off);
    for (unsigned i = 0; i < 16; ++i) {
      if (off + i < length)
        n += std::snprintf(line + n, sizeof line - n, " %02X", p[off + i]);
      else
        n += std::snprintf(line + n, sizeof line - n, "   ");
    }
    n += std::snprintf(line + n, sizeof line - n, "  ");
    for (unsigned i = 0; i < 16 && off + i < length; ++i) {
      unsigned char c = p[off + i];
      line[n++] = c >= 32 && c < 127 ? static_cast<char>(c) : '.';
    }
    WriteLine(*t, line, static_cast<size_t>(n));
  }
  return 0;
}

}  // extern "C"
