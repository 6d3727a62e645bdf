# The release trees of the benchmarks (source this with root set to the project):
# $bench_host (native, without sanitizers, so that native yardsticks run at full speed) and
# $bench_win (the Windows build), under ${SUITE_BUILD:-$root/build}.
#   bench_build_host TARGET...   bench_build_win TARGET...   configure and build those targets
bench_host=${SUITE_BUILD:-$root/build}/bench-host
bench_win=${SUITE_BUILD:-$root/build}/bench-win

bench_build_host() {
  cmake -S "$root" -B "$bench_host" -DCMAKE_BUILD_TYPE=Release -DSUITE_SANITIZE=OFF >/dev/null
  cmake --build "$bench_host" --target "$@" -j "${SUITE_JOBS:-8}" >/dev/null
}

bench_build_win() {
  cmake -S "$root" -B "$bench_win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$bench_win" --target "$@" -j "${SUITE_JOBS:-8}" >/dev/null
}
