# A Wine session of its own for a benchmark that shows windows (source it after
# scripts/lib/wine-env.sh, with WINEPREFIX set): an Xvfb, the prefix, a started server and a
# scratch directory $tmp, all ended when the script exits.
#   bench_wine_session NAME     NAME names the scratch directory
bench_wine_session() {
  SUITE_FORCE_XVFB=1 suite_display
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'wineserver -k 2>/dev/null || true; suite_display_end; rm -rf "$tmp"' EXIT
  suite_wine_prefix
  suite_wineserver_start
}
