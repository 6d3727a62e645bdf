# Shared by scripts/run and scripts/test: the project's Wine prefix, a display, the wine server.
# Source it; it defines functions and sets SUITE_ROOT.

SUITE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export WINEPREFIX=${WINEPREFIX:-${SUITE_BUILD:-$SUITE_ROOT/build}/wineprefix}

# Creates the prefix once: wineboot, the fonts Wine does not find by itself, and a virtual
# desktop shared by every process of the prefix (so a driver and its program see each other).
suite_wine_prefix() {
  if [ -f "$WINEPREFIX/.suite-ready" ]; then return 0; fi
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.suite-ready"
}

SUITE_XVFB_PID=
# Uses the caller's display when there is one, else starts an Xvfb of its own. Xvfb picks a
# free display number itself (-displayfd) and takes it atomically, so two runs at once never
# share or steal a display. suite_display_end ends it.
suite_display() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${SUITE_FORCE_XVFB:-}" ]; then return 0; fi
  local numfile n i
  numfile=$(mktemp "${TMPDIR:-/tmp}/suite-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 </dev/null &
  SUITE_XVFB_PID=$!
  for i in $(seq 1 200); do
    n=$(head -n 1 "$numfile" 2>/dev/null)
    if [ -n "$n" ] && [ "$(wc -l <"$numfile")" -ge 1 ]; then
      rm -f "$numfile"
      export DISPLAY=":$n"
      return 0
    fi
    if ! kill -0 "$SUITE_XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  rm -f "$numfile"
  echo "could not start Xvfb" >&2
  suite_display_end
  return 1
}

# Ends the Xvfb that suite_display started (if it started one), after the prefix's Wine
# processes (its desktop among them) have left it; a persistent wine server is not waited for.
suite_display_end() {
  if [ -n "$SUITE_XVFB_PID" ]; then
    if [ -n "${SUITE_WAIT_WINE:-}" ]; then timeout 20 wineserver -w 2>/dev/null || true; fi
    kill "$SUITE_XVFB_PID" 2>/dev/null || true
    wait "$SUITE_XVFB_PID" 2>/dev/null || true
    SUITE_XVFB_PID=
  fi
}

# Is a Windows executable a console program (PE subsystem 3)? Console programs need no display.
suite_is_console_exe() {
  local pe sub
  pe=$(od -An -tu4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] || return 1
  sub=$(od -An -tu2 -j $((pe + 92)) -N 2 "$1" 2>/dev/null | tr -d ' ')
  [ "$sub" = 3 ]
}

# Starts a persistent wine server for this prefix (a server that inherits ctest's pipes costs
# seconds per process).
suite_wineserver_start() {
  # A server may already run for this prefix (another run, a leftover): then it is used.
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

SUITE_DESKTOP_PID=
# Brings up the prefix's desktop before any test and keeps it up until suite_cleanup, through a
# holder without a window (HOLDER: desktop_hold.exe). The desktop inherits the standard handles
# of the process that starts it: started by a test, it holds the test's output pipes, and ctest
# waits for the test until the desktop goes idle. Here they are /dev/null. Returns once the
# desktop window exists (or the holder ended: then the first test starts the desktop, as before).
suite_desktop_start() {
  local ready i
  ready=$(mktemp -u "${TMPDIR:-/tmp}/suite-desktop.XXXXXX")
  wine "$1" "$(suite_winpath "$ready")" </dev/null >/dev/null 2>&1 &
  SUITE_DESKTOP_PID=$!
  for i in $(seq 1 1200); do
    if [ -e "$ready" ] || ! kill -0 "$SUITE_DESKTOP_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ ! -e "$ready" ]; then echo "suite_desktop_start: the desktop holder is not ready" >&2; fi
  rm -f "$ready"
}

suite_cleanup() {
  if [ -n "$SUITE_DESKTOP_PID" ]; then
    kill "$SUITE_DESKTOP_PID" 2>/dev/null || true
    wait "$SUITE_DESKTOP_PID" 2>/dev/null || true
    SUITE_DESKTOP_PID=
  fi
  wineserver -k >/dev/null 2>&1 || true
  suite_display_end
}

# Windows form of a Unix path (the prefix maps / to Z:).
suite_winpath() {
  local p
  p=$(readlink -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}
