#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under one Xvfb server, in
# stages, each with a heading and the time it took. JOBS=N (default: every core) sets the jobs of
# the builds and of ctest; FUZZ_SECONDS the time of each fuzz run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export JOBS=${JOBS:-$(nproc)}
jobs=$JOBS
export SDL_AUDIODRIVER=dummy
fuzz_targets=$(ls "$root"/fuzz/fuzz_*.cpp | wc -l)
stages=8
started=$SECONDS
n=0
stage() {
    n=$((n + 1))
    echo "==== stage $n/$stages: $1" >&2
    local t0=$SECONDS
    shift
    "$@"
    echo "==== stage $n/$stages done in $((SECONDS - t0)) s" >&2
}

stage "packages" "$root/scripts/deps.sh" test
stage "formatting of the changed C++ files" "$root/scripts/format_check.sh"
# Loaders and parsers under the sanitizers, and a short run of every fuzz target.
stage "loaders and parsers under the sanitizers" "$root/scripts/sanitize.sh" units
stage "fuzz, $fuzz_targets targets x ${FUZZ_SECONDS:-20} s, ${FUZZ_PARALLEL:-4} at once" \
    "$root/scripts/sanitize.sh" fuzz
# The whole show, fixed-step, under the same sanitizers: no error and no leak of our own.
stage "the whole show under the sanitizers" "$root/tests/asan/show_asan.sh" "$root/build-asan"

build() {
    cmake -S "$root" -B "$root/build" -DORVALIS_TESTS=ON -DORVALIS_BENCH=ON >/dev/null
    cmake --build "$root/build" -j"$jobs"
}
stage "build, $jobs jobs" build
# A server of the suite's own, whatever display there is: the tests expect its 24-bit screen.
stage "every test, $jobs at once" \
    bash -c 'cd "$1" && "$2/scripts/xrun" --new ctest --output-on-failure -j"$3"' _ \
    "$root/build" "$root" "$jobs"
# The Windows build, cross-compiled and run under Wine against this build (one line and no
# failure where the cross compilers and Wine cannot be installed).
stage "the Windows build under Wine" "$root/scripts/wintest.sh" "$root/build"
echo "==== all $stages stages passed in $((SECONDS - started)) s" >&2
