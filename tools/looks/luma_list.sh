#!/bin/sh
# Mean luminance (0-255, full range) of every frame of a capture folder, one "time_s luma" line
# per frame, with the frames at or below a blackness limit marked "BLACK".
# usage: tools/looks/luma_list.sh FRAMES_DIR [FPS] [BLACK_LIMIT]
# Make the frames first: cd build/show && ../../scripts/xrun ../brakmoor-capture --fps 10 --out DIR/
set -eu
dir=$1
fps=${2:-10}
limit=${3:-1.0}
# A capture made with --from numbers its frames from their place in the whole show: start at the
# first number there is, and count times from it.
first=$(ls "$dir" | sed -n 's/^frame_\([0-9]\{6\}\)\.png$/\1/p' | sort | head -n 1)
[ -n "$first" ] || { echo "luma_list.sh: no frame_NNNNNN.png in $dir" >&2; exit 1; }
first=$(echo "$first" | sed "s/^0*//")
first=${first:-0}
ffmpeg -v error -framerate "$fps" -start_number "$first" -i "$dir/frame_%06d.png" \
    -vf "scale=in_range=full:out_range=full,format=gray,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" \
    -f null - |
awk -v fps="$fps" -v limit="$limit" -v first="$first" '
    /^frame:/ { split($1, f, ":"); frame = f[2] + first }
    /YAVG=/ { split($0, v, "="); luma = v[2] + 0
              printf "%8.1f %7.2f%s\n", frame / fps, luma, luma <= limit ? "  BLACK" : "" }'
