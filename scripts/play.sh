#!/usr/bin/env bash
# Installs what is missing, builds, makes the content and plays the show from build/show/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" play
cmake -S "$root" -B "$root/build" -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)"
cd "$root/build/show"
status=0
if [ -z "${DISPLAY:-}" ]; then
  # A machine without a display has no sound card either: SDL's dummy audio keeps ALSA quiet.
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
fi
"$root/scripts/xrun" "$root/build/brakmoor" "$@" || status=$?
exit $status
