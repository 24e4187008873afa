#!/usr/bin/env bash
# The whole show, fixed-step, in a build with AddressSanitizer and UndefinedBehaviorSanitizer:
# any memory error, undefined behaviour or leak of the program's own fails the run; a short show
# with music; then the sanitized capture tool run directly, without this script's suppressions.
# Usage: tests/asan/show_asan.sh [BUILD_DIR]   (default: build-asan at the top of the tree)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-asan}
jobs=${JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -DORVALIS_SANITIZE=ON -DORVALIS_TESTS=ON -DORVALIS_BENCH=OFF -DORVALIS_CONTENT=ON >/dev/null
cmake --build "$build" -j"$jobs" --target show show_run_test show_music_test brakmoor-capture capture_sanitized_test

work="$build/testwork/show_run_test"
mkdir -p "$work"
cd "$work"

export SDL_AUDIODRIVER=dummy
export ORVALIS_SHOW_DIR="$build/show"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

"$root/scripts/xrun" "$build/show_run_test"
# A short show with music, on its own clock: the player, its device and its decoders.
mkdir -p "$build/testwork/show_music_test"
(cd "$build/testwork/show_music_test" && "$root/scripts/xrun" "$build/show_music_test")
# The capture tool run directly, as a user would, with the suppressions it carries itself.
mkdir -p "$build/testwork/capture_sanitized_test"
(cd "$build/testwork/capture_sanitized_test" && "$root/scripts/xrun" "$build/capture_sanitized_test")
