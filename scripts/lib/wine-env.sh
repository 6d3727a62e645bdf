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
# Uses the caller's display when there is one, else starts Xvfb on a free display number.
suite_display() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${SUITE_FORCE_XVFB:-}" ]; then return 0; fi
  local n
  for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      SUITE_XVFB_PID=$!
      export DISPLAY=":$n"
      local i
      for i in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && return 0
        sleep 0.1
      done
      echo "could not start Xvfb on :$n" >&2
      return 1
    fi
  done
  echo "no free display number for Xvfb" >&2
  return 1
}

# Starts a persistent wine server for this prefix (a server that inherits ctest's pipes costs
# seconds per process).
suite_wineserver_start() {
  # A server may already run for this prefix (another run, a leftover): then it is used.
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

suite_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$SUITE_XVFB_PID" ]; then
    kill "$SUITE_XVFB_PID" 2>/dev/null || true
    wait "$SUITE_XVFB_PID" 2>/dev/null || true
  fi
}

# Windows form of a Unix path (the prefix maps / to Z:).
suite_winpath() {
  local p
  p=$(readlink -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}
