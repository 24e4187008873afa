# Sourced by the tools/looks tools that weigh two builds' pictures by PSNR (bash), after
# tools/buildof.sh. Needs $root, $work and $fps.

# Captures the show with the builds $1 and $2 side by side and writes $work/psnr.txt: ffmpeg's
# PSNR (over red, green and blue) of every frame, one line each, n from 1. Exits when the two
# captures differ in length.
psnr_of_builds() {
    local build_a=$1 build_b=$2 pa na nb
    psnr_capture "$build_a" a &
    pa=$!
    psnr_capture "$build_b" b
    wait $pa
    na=$(ls "$work/a" | wc -l)
    nb=$(ls "$work/b" | wc -l)
    [ "$na" -eq "$nb" ] || { echo "frames: $na and $nb: the captures differ in length" >&2; exit 1; }
    ffmpeg -v error -framerate "$fps" -start_number 0 -i "$work/a/frame_%06d.png" \
        -framerate "$fps" -start_number 0 -i "$work/b/frame_%06d.png" \
        -lavfi "[0]format=rgb24[x];[1]format=rgb24[y];[x][y]psnr=stats_file=$work/psnr.txt" -f null -
}

# The build $1's capture of the show at $fps into $work/$2, its log in $work/$2.log.
psnr_capture() {
    mkdir -p "$work/$2"
    (cd "$1/show" && SDL_AUDIODRIVER=dummy "$root/scripts/xrun" --new \
        "$1/brakmoor-capture" --fps "$fps" --out "$work/$2" >/dev/null 2>"$work/$2.log")
}
