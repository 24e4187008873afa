#!/bin/sh
# Cost of a frame late in the show against one early on: brakmoor-capture --from T --to T run
# whole (start-up, loading, the seek, one frame), median wall time of five runs each, and
# their ratio. With the seek the ratio is near 1; a replay of every earlier frame made it ~100.
# Usage: bench/seek_cost.sh [BUILD_DIR]   (under xvfb-run when there is no display)
set -eu
build=$(cd "${1:-build}" && pwd)
cd "$build/show"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

median_ms() {  # median_ms FROM: wall ms of one frame at FROM, median of five runs
    for i in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$build/brakmoor-capture" --fps 60 --from "$1" --to "$1" --out "$out" >/dev/null 2>&1
        end=$(date +%s%N)
        echo $(( (end - start) / 1000000 ))
    done | sort -n | sed -n 3p
}

early=$(median_ms 1000)
late=$(median_ms 140000)
awk -v e="$early" -v l="$late" 'BEGIN {
    printf "frame at 0:01: %d ms\nframe at 2:20: %d ms\nratio 2:20 / 0:01: %.2f\n", e, l, l / e }'
