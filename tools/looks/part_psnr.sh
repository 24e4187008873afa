#!/usr/bin/env bash
# How far two builds' pictures are apart, part by part: the PSNR (dB, over red, green and blue)
# of every frame of the show, and per part the frames, how many differ, the lowest and the median.
# A frame counts for the part started last among those running then (the finale's picture part
# over the lava ball behind it).
# Usage: tools/looks/part_psnr.sh BUILD_A BUILD_B [FPS] [LIST_FILE]
#   BUILD_x is a build folder (with brakmoor-capture and show/) or a git revision, which is built
#   into a temporary folder first. FPS defaults to 10. LIST_FILE gets one "ms part psnr" line
#   per frame ("inf": identical).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 2 ] || { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
a=$1 b=$2 fps=${3:-10} list=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/partpsnr.XXXXXX")
build_jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
# shellcheck source=tools/buildof.sh
. "$root/tools/buildof.sh"
# shellcheck source=tools/looks/psnr.sh
. "$root/tools/looks/psnr.sh"
trap remove_scratch EXIT

build_a=$(build_of "$a" a)
build_b=$(build_of "$b" b)
psnr_of_builds "$build_a" "$build_b"

python3 - "$work/psnr.txt" "$build_a/show/data/demoscript" "$fps" "$list" <<'EOF'
import statistics, sys
stats, script, fps, listing = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
# (time, command, name) of the script's start_part, end_part and rename_part lines, in order.
commands = []
for line in open(script):
    words = line.split()
    if len(words) >= 3 and words[0].isdigit() and words[1] in ("start_part", "end_part", "rename_part"):
        commands.append((int(words[0]), words[1], words[2:]))
frames = []
for line in open(stats):
    v = dict(kv.split(":", 1) for kv in line.split())
    frames.append((int(v["n"]) - 1, v["psnr_avg"]))
running, at, per_part, out = [], 0, {}, []
for n, psnr in frames:
    ms = n * 1000.0 / fps
    while at < len(commands) and commands[at][0] <= ms:
        _, op, args = commands[at]
        if op == "start_part":
            running = [p for p in running if p != args[0]] + [args[0]]
        elif op == "end_part":
            running = [p for p in running if p != args[0]]
        elif len(args) >= 2:
            running = [args[1] if p == args[0] else p for p in running]
        at += 1
    who = running[-1] if running else "(none)"
    per_part.setdefault(who, []).append(float("inf") if psnr == "inf" else float(psnr))
    out.append(f"{ms:.0f} {who} {psnr}")
if listing:
    open(listing, "w").write("\n".join(out) + "\n")
fmt = lambda x: "inf" if x == float("inf") else f"{x:.2f}"
print(f"{'part':<14}{'frames':>7}{'differing':>10}{'min dB':>9}{'median dB':>11}")
for who, values in per_part.items():
    differing = sum(1 for x in values if x != float("inf"))
    print(f"{who:<14}{len(values):>7}{differing:>10}{fmt(min(values)):>9}{fmt(statistics.median(values)):>11}")
EOF
