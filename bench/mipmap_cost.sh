#!/bin/sh
# What mipmap levels cost the show's frames: one build's whole-show `brakmoor-capture --bench`
# with "mipmaps = true" and with "mipmaps = false" (a twin of its show folder whose orvalis.conf
# differs only in that key), runs alternating, on all cores and on two; each cell is the median
# over the runs, and "x" is true over false per part (goal: 1.05 or less).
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

run() {  # run KEY PIN I: one whole-show --bench --json report into $out/KEY.PIN.I.json
    if [ "$2" = pair ]; then cores="taskset -c $pair"
    elif [ -n "${ALL_CORES:-}" ]; then cores="taskset -c $ALL_CORES"
    else cores=""; fi
    (cd "$out/$1" && $cores "$build/brakmoor-capture" --fps "$fps" --bench --json \
        >"$out/$1.$2.$3.json" 2>/dev/null)
}

for pin in all pair; do
    i=1
    while [ "$i" -le "$runs" ]; do
        run false "$pin" "$i"
        run true "$pin" "$i"
        i=$((i + 1))
    done
done

python3 - "$out" "$build" "$runs" "$fps" "$pair" <<'EOF'
import json, statistics, sys
out, build, runs, fps, pair = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
print(f"{build}: whole show at {fps} fps, median of {runs} runs per cell")
for pin, title in (("all", "all cores"), ("pair", f"taskset -c {pair}")):
    reports = {k: [json.load(open(f"{out}/{k}.{pin}.{i}.json")) for i in range(1, runs + 1)]
               for k in ("false", "true")}
    print(f"\n{title}\n{'part':<14}{'mipmaps = false':>17}{'true':>10}{'x':>8}   median ms")
    names = [p["name"] for p in reports["true"][0]["parts"]] + ["all frames"]
    for name in names:
        def cell(k):
            vals = [p["median_ms"] for r in reports[k] for p in r["parts"] + [r["all"]]
                    if p["name"] == name]
            return statistics.median(vals) if vals else float("nan")
        off, on = cell("false"), cell("true")
        print(f"{name:<14}{off:>17.2f}{on:>10.2f}{on / off:>8.3f}")
EOF
