#!/bin/sh
# What mipmap levels cost the show's frames: one build's `brakmoor-capture --bench` of each part's
# first run (its range in the script) with "mipmaps = true" and with "mipmaps = false" (a twin of
# its show folder whose orvalis.conf differs only in that key), the two alternating range by range
# so that a busy machine slows both alike, on all cores and on two; each cell is the median over
# the runs of the part's median frame, and "x" is true over false (goal: 1.05 or less).
# Usage: bench/mipmap_cost.sh BUILD [RUNS [FPS]]   (RUNS 3, FPS 10; under scripts/xrun when there
# is no display). ALL_CORES and PAIR_CORES name the cores (taskset -c lists) of the two halves:
# every core and 0,1 unless given.
set -eu
build=$(cd "$1" && pwd)
runs=${2:-3}
fps=${3:-10}
pair=${PAIR_CORES:-0,1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The twins: the show's content linked (not its logs, which the runs write), orvalis.conf written
# with the key set each way.
for key in true false; do
    mkdir -p "$out/$key"
    for f in "$build/show"/*; do
        case $(basename "$f") in orvalis.conf | *.log) ;; *) ln -s "$f" "$out/$key/" ;; esac
    done
    grep -v '^[[:space:]]*mipmaps[[:space:]]*=' "$build/show/orvalis.conf" >"$out/$key/orvalis.conf"
    echo "mipmaps = $key" >>"$out/$key/orvalis.conf"
done

# "name from to" of each part's first run in demo ms, from the script: to its end_part or the
# next part's start, whichever comes first (its own frames, not those it shares), else "end.".
ranges=$(awk '$1 ~ /^[0-9]+$/ {
        if ($2 == "start_part") { starts[++ns] = $1; if (!($3 in from)) { from[$3] = $1; order[++n] = $3 } }
        if ($2 == "end_part" && ($3 in from) && !($3 in to)) to[$3] = $1
        if ($2 == "end.") end = $1
    }
    END {
        for (i = 1; i <= n; ++i) {
            p = order[i]; stop = (p in to) ? to[p] : end
            for (j = 1; j <= ns; ++j) if (starts[j] > from[p] && starts[j] < stop) stop = starts[j]
            print p, from[p], stop
        }
    }' "$build/show/data/demoscript")

run() {  # run KEY PIN I PART FROM TO: that range's --bench --json into $out/KEY.PIN.I.PART.json
    if [ "$2" = pair ]; then cores="taskset -c $pair"
    elif [ -n "${ALL_CORES:-}" ]; then cores="taskset -c $ALL_CORES"
    else cores=""; fi
    (cd "$out/$1" && $cores "$build/brakmoor-capture" --fps "$fps" --from "$5" --to "$6" --bench \
        --json >"$out/$1.$2.$3.$4.json" 2>/dev/null)
}

for pin in all pair; do
    i=1
    while [ "$i" -le "$runs" ]; do
        echo "$ranges" | while read -r part from to; do
            run false "$pin" "$i" "$part" "$from" "$to"
            run true "$pin" "$i" "$part" "$from" "$to"
        done
        i=$((i + 1))
    done
done

python3 - "$out" "$build" "$runs" "$fps" "$pair" "$ranges" <<'EOF'
import json, statistics, sys
out, build, runs, fps, pair = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
parts = [line.split()[0] for line in sys.argv[6].splitlines() if line.strip()]
print(f"{build}: each part's range at {fps} fps, median of {runs} runs per cell")
for pin, title in (("all", "all cores"), ("pair", f"taskset -c {pair}")):
    print(f"\n{title}\n{'part':<14}{'mipmaps = false':>17}{'true':>10}{'x':>8}   median ms")
    for part in parts:
        def cell(key):
            vals = []
            for i in range(1, runs + 1):
                report = json.load(open(f"{out}/{key}.{pin}.{i}.{part}.json"))
                vals += [p["median_ms"] for p in report["parts"] if p["name"] == part]
            return statistics.median(vals) if vals else float("nan")
        off, on = cell("false"), cell("true")
        print(f"{part:<14}{off:>17.2f}{on:>10.2f}{on / off:>8.3f}")
EOF
