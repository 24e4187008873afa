#!/bin/sh
# The whole show's `brakmoor-capture --bench` table for two builds side by side: runs alternate
# between the builds, on all cores and pinned to two (taskset -c 0,1); each cell is the median
# over the runs of that run's figure. A "before / after" table for a change that should make
# frames cheaper.
# Usage: bench/show_table.sh BUILD_A BUILD_B [RUNS [FPS]]   (RUNS 3, FPS 10; under scripts/xrun
# when there is no display). BUILD_x is a build folder with brakmoor-capture and show/.
set -eu
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
runs=${3:-3}
fps=${4:-10}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {  # run BUILD TAG PIN I: one whole-show --bench --json report into $out/TAG.PIN.I.json
    if [ "$3" = pinned ]; then cores="taskset -c 0,1"; else cores=""; fi
    (cd "$1/show" && $cores "$1/brakmoor-capture" --fps "$fps" --bench --json \
        >"$out/$2.$3.$4.json" 2>/dev/null)
}

for pin in all pinned; do
    i=1
    while [ "$i" -le "$runs" ]; do
        run "$a" A "$pin" "$i"
        run "$b" B "$pin" "$i"
        i=$((i + 1))
    done
done

python3 - "$out" "$a" "$b" "$runs" "$fps" <<'EOF'
import json, statistics, sys
out, a, b, runs, fps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
print(f"A = {a}\nB = {b}\nwhole show at {fps} fps, median of {runs} runs per cell")
for pin, title in (("all", "all cores"), ("pinned", "taskset -c 0,1")):
    reports = {t: [json.load(open(f"{out}/{t}.{pin}.{i}.json")) for i in range(1, runs + 1)]
               for t in "AB"}
    print(f"\n{title}")
    load = {t: statistics.median(r["load_ms"] for r in reports[t]) for t in "AB"}
    print(f"{'load ms':<14}{load['A']:>9.1f} -> {load['B']:<9.1f}  x{load['B'] / load['A']:.2f}")
    names = [p["name"] for p in reports["B"][0]["parts"]] + ["all frames"]
    print(f"{'part':<14}{'median ms':>21}{'p95 ms':>21}{'first ms':>21}{'GL calls':>17}")
    for name in names:
        def cell(t, key):
            vals = []
            for r in reports[t]:
                rows = r["parts"] + [r["all"]]
                vals += [p[key] for p in rows if p["name"] == name and p.get(key) is not None]
            return statistics.median(vals) if vals else float("nan")
        line = f"{name:<14}"
        for key, width in (("median_ms", 21), ("p95_ms", 21), ("first_ms", 21)):
            line += f"{cell('A', key):>9.2f} -> {cell('B', key):<8.2f}".rjust(width)
        line += f"{cell('A', 'gl_calls'):>7.0f} -> {cell('B', 'gl_calls'):<6.0f}".rjust(17)
        print(line)
EOF
