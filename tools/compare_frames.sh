#!/usr/bin/env bash
# Compares the whole show's pictures drawn by two builds, frame by frame, on decoded pixels: the
# check that a change which should not alter the look really does not.
# Usage: tools/compare_frames.sh BUILD_A BUILD_B [FPS] [capture options...]
#   BUILD_x is a build folder (with brakmoor-capture and show/) or a git revision, which is built
#   into a temporary folder first. FPS defaults to 10. Exit 0 when every frame is identical.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
a=$1 b=$2 fps=${3:-10}
shift $(( $# >= 3 ? 3 : 2 ))
extra=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/frames.XXXXXX")
# shellcheck source=tools/buildof.sh
. "$root/tools/buildof.sh"
trap remove_scratch EXIT

capture() {
    local build=$1 tag=$2
    mkdir -p "$work/$tag"
    (cd "$build/show" && SDL_AUDIODRIVER=dummy "$root/scripts/xrun" --new \
        "$build/brakmoor-capture" --fps "$fps" --out "$work/$tag" ${extra[@]+"${extra[@]}"} >/dev/null 2>"$work/$tag.log")
    # One line per frame: the frame's number and the hash of its decoded pixels.
    # Frames of a --from range are numbered from their place in the whole show.
    local frames=("$work/$tag"/frame_*.png)
    local first=${frames[0]##*frame_}
    first=${first%.png}
    ffmpeg -v error -start_number "$((10#$first))" -i "$work/$tag/frame_%06d.png" -f framemd5 - |
        grep -v '^#' | awk -F, -v first="$((10#$first))" '{ gsub(/ /, ""); print $2 + first, $6 }' > "$work/$tag.md5"
}

build_a=$(build_of "$a" a)
build_b=$(build_of "$b" b)
capture "$build_a" a "$@" &
pa=$!
capture "$build_b" b "$@"
wait $pa

na=$(wc -l < "$work/a.md5")
nb=$(wc -l < "$work/b.md5")
diffs=$(join "$work/a.md5" "$work/b.md5" | awk '$2 != $3 { print $1 }')
ndiff=$(printf '%s' "$diffs" | grep -c . || true)
echo "frames: $na and $nb at $fps fps; differing: $ndiff"
if [ -n "$diffs" ]; then
    echo "first differing frames (demo time in ms):"
    printf '%s\n' $diffs | awk -v fps="$fps" 'NR <= 20 { printf "  frame %d at %.0f ms\n", $1, $1 * 1000 / fps }'
fi
[ "$na" -eq "$nb" ] && [ "$ndiff" -eq 0 ]
