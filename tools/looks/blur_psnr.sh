#!/usr/bin/env bash
# How far two builds' radial blurs are apart: the PSNR (dB, over red, green and blue) of every
# frame of the show in which a part draws a blur, and per part the lowest and the median.
# Usage: tools/looks/blur_psnr.sh BUILD_A BUILD_B [FPS] [LIST_FILE]
#   BUILD_x is a build folder (with brakmoor-capture and show/) or a git revision, which is built
#   into a temporary folder first. FPS defaults to 10. LIST_FILE gets one "ms part psnr" line
#   per blurred frame ("inf": identical). Exit 0 when every frame outside the blurs is identical.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 2 ] || { sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
a=$1 b=$2 fps=${3:-10} list=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/blurpsnr.XXXXXX")
build_jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
# shellcheck source=tools/buildof.sh
. "$root/tools/buildof.sh"
# shellcheck source=tools/looks/psnr.sh
. "$root/tools/looks/psnr.sh"
trap remove_scratch EXIT

# The show's blurred stretches in part time (ms since the part started): [from, to) for
# Window::contains, (from, to) for Window::inside, "end" for to the end of the part's run; the
# two that always blur blur the whole part. The picture part's sweep is drawn over the lava
# ball's blur. blur_windows turns them into demo ms for every run of the part in the demo script
# (from a start_part to its end_part; a part never ended runs on to the end of the capture).
BLURS='
part_start   [ 7000  11000
part_start   [ 18000 21000
part_statues ( 7000  11000
part_statues ( 22500 28000
part_hairy   [ 0     end
part_pic     [ 7000  11000
bg_volsph    [ 0     end
'

# One "part open from to" line per blurred stretch, in demo ms, from the script $1.
blur_windows() {
    awk -v blurs="$BLURS" '
        # A start of a running part restarts it: its run so far ends there.
        $1 ~ /^[0-9]+$/ && ($2 == "start_part" || $2 == "end_part") {
            for (i = n; i >= 1; --i) if (who[i] == $3) { if (to[i] == 999999999) to[i] = $1; break }
        }
        $1 ~ /^[0-9]+$/ && $2 == "start_part" { ++n; who[n] = $3; from[n] = $1; to[n] = 999999999 }
        END {
            nb = split(blurs, lines, "\n")
            for (b = 1; b <= nb; ++b) {
                if (split(lines[b], f, " ") != 4) continue
                for (i = 1; i <= n; ++i) {
                    if (who[i] != f[1]) continue
                    stop = (f[4] == "end" || from[i] + f[4] > to[i]) ? to[i] : from[i] + f[4]
                    if (from[i] + f[3] < stop)
                        print f[1], f[2], from[i] + f[3], stop
                }
            }
        }' "$1"
}

build_a=$(build_of "$a" a)
build_b=$(build_of "$b" b)
psnr_of_builds "$build_a" "$build_b"

# One "n psnr" line per frame (n from 0, as the capture numbers them from the show's start).
awk '{ for (i = 1; i <= NF; ++i) { split($i, kv, ":"); v[kv[1]] = kv[2] }
       print v["n"] - 1, v["psnr_avg"] }' "$work/psnr.txt" > "$work/frames.txt"

windows=$(blur_windows "$build_a/show/data/demoscript")
[ -n "$windows" ] || { echo "no blurred stretch found in $build_a/show/data/demoscript" >&2; exit 1; }
awk -v fps="$fps" -v blurs="$windows" -v list="$list" '
    BEGIN {
        nb = split(blurs, lines, "\n")
        for (i = 1; i <= nb; ++i)
            if (split(lines[i], f, " ") == 4) { ++nw; part[nw] = f[1]; open[nw] = f[2]; from[nw] = f[3]; to[nw] = f[4] }
    }
    {
        ms = $1 * 1000 / fps
        who = ""
        for (w = 1; w <= nw && who == ""; ++w)
            if ((open[w] == "[" ? ms >= from[w] : ms > from[w]) && ms < to[w])
                who = part[w]
        if (who == "") {
            if ($2 != "inf") { ++outside; printf "differs outside the blurs: %d ms, %s dB\n", ms, $2 }
            next
        }
        if (list != "")
            printf "%d %s %s\n", ms, who, $2 > list
        k = ++count[who]
        value[who, k] = ($2 == "inf") ? 1e9 : $2 + 0
    }
    END {
        printf "%-13s %7s %9s %9s %9s\n", "part", "frames", "differing", "min dB", "median dB"
        for (p in count) {
            n = count[p]
            for (i = 1; i <= n; ++i) s[i] = value[p, i]
            for (i = 2; i <= n; ++i) { x = s[i]; for (j = i - 1; j >= 1 && s[j] > x; --j) s[j + 1] = s[j]; s[j + 1] = x }
            d = 0
            for (i = 1; i <= n; ++i) if (s[i] < 1e9) ++d
            med = (n % 2) ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
            printf "%-13s %7d %9d %9s %9s\n", p, n, d, (s[1] >= 1e9 ? "inf" : sprintf("%.2f", s[1])),
                   (med >= 1e9 ? "inf" : sprintf("%.2f", med))
        }
        exit (outside > 0)
    }' "$work/frames.txt"
