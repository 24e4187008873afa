#!/usr/bin/env bash
# Wall-clock time of a whole-show video capture with `brakmoor-capture --jobs N` against one
# process (N = 1), for each N given: how a capture in pieces scales on this machine. Without a
# display every piece has an X server of its own; the one-process run gets one through
# scripts/xrun, so that each run pays for its servers alike. Beside the wall clock: the CPU time
# of the run and its processes (drawing, encoding, servers) and the cores that kept busy on
# average (CPU / wall), and the machine's load before and after, since on a busy machine the
# ratios are those of the cores left over. "others" is how many of the run's cores other
# programs kept busy on average meanwhile (the cores' busy time from /proc/stat less the run's),
# "load" the load average at the run's end.
# Usage: bench/capture_jobs.sh BUILD [SIZE [FPS [JOBS...]]]   (SIZE 1280x720, FPS 30, JOBS 1 2 4 8)
# Run it pinned where cores are kept for others: taskset -c 2-14 bench/capture_jobs.sh build
set -eu
build=$(cd "$1" && pwd)
size=${2:-1280x720}
fps=${3:-30}
shift $(($# < 3 ? $# : 3))
jobs=${*:-1 2 4 8}
here=$(cd "$(dirname "$0")/.." && pwd)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Busy seconds of the cores this script may run on, all programs together.
cpus=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
tick=$(getconf CLK_TCK)
busy() {
    awk -v list="$cpus" -v tick="$tick" '
        BEGIN {
            n = split(list, parts, ",")
            for (i = 1; i <= n; i++) {
                m = split(parts[i], r, "-")
                for (c = r[1]; c <= (m > 1 ? r[2] : r[1]); c++) mine["cpu" c] = 1
            }
        }
        $1 in mine { s += $2 + $3 + $4 + $7 + $8 + $9 }
        END { printf "%.2f", s / tick }' /proc/stat
}

echo "whole show, --size $size --fps $fps --video (H.264 with its sound), $(nproc) cores usable"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%6s %10s %8s %10s %8s %8s %6s\n' jobs "wall s" ratio "cpu s" cores others load
base=
TIMEFORMAT='%R %U %S'
for n in $jobs; do
    xrun=
    [ "$n" -gt 1 ] || xrun="$here/scripts/xrun"
    before=$(busy)
    if ! { time (cd "$build/show" && env -u DISPLAY $xrun "$build/brakmoor-capture" \
        --jobs "$n" --size "$size" --fps "$fps" --video "$out/show.mp4" >/dev/null 2>"$out/err"); } \
        2>"$out/time"; then
        echo "--jobs $n failed:" >&2
        tail -5 "$out/err" >&2
        exit 1
    fi
    after=$(busy)
    read -r wall user sys <"$out/time"
    [ -n "$base" ] || base=$wall
    awk -v n="$n" -v w="$wall" -v b="$base" -v c="$(awk "BEGIN { print $user + $sys }")" \
        -v all="$(awk "BEGIN { print $after - $before }")" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
        'BEGIN {
            o = (all - c) / w
            printf "%6s %10.1f %8.3f %10.1f %8.1f %8.1f %6s\n", n, w, w / b, c, c / w, (o > 0 ? o : 0), load
        }'
    rm -f "$out/show.mp4"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
