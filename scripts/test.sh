#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under one Xvfb server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh" test
export SDL_AUDIODRIVER=dummy

# Loaders and parsers under the sanitizers, and a short run of every fuzz target.
if [ -x "$root/scripts/sanitize.sh" ]; then
  "$root/scripts/sanitize.sh"
fi
# The whole show, fixed-step, under the same sanitizers: no error and no leak of our own.
"$root/tests/asan/show_asan.sh" "$root/build-asan"

cmake -S "$root" -B "$root/build" -DORVALIS_TESTS=ON -DORVALIS_BENCH=ON
cmake --build "$root/build" -j"$jobs"
cd "$root/build"
# A server of the suite's own, whatever display there is: the tests expect its 24-bit screen.
"$root/scripts/xrun" --new ctest --output-on-failure -j"$jobs"
# The Windows build, cross-compiled and run under Wine against this build (one line and no
# failure where the cross compilers and Wine cannot be installed).
"$root/scripts/wintest.sh" "$root/build"
