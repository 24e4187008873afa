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
  cat >&2 <<EOT
play.sh: there is no display here: the show plays to its end on a private X server, with nothing
to see or hear (Escape does not reach it; Ctrl+C ends it). To watch it elsewhere, make a video
with its music instead:
  cd $root/build/show && ../../scripts/xrun ../brakmoor-capture --fps 30 --video show.mp4
EOT
fi
"$root/scripts/xrun" "$root/build/brakmoor" "$@" || status=$?
exit $status
