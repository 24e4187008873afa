#!/usr/bin/env bash
# Loaders and parsers under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then
# every fuzz target on its regression cases and for a short time from its kept corpus (build-fuzz/).
# Exits non-zero on any failure. FUZZ_SECONDS (default 20) sets the time of each fuzz run,
# FUZZ_PARALLEL (default 4) how many run at once, JOBS (default: every core) the builds' jobs.
# Usage: scripts/sanitize.sh [units|fuzz]   (default both)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
what=${1:-both}
fuzz_seconds=${FUZZ_SECONDS:-20}
export SDL_AUDIODRIVER=dummy
status=0

# ---- unit tests of the loaders and parsers, sanitized ----
asan="$root/build-asan"
if [ "$what" != fuzz ]; then
cmake -S "$root" -B "$asan" -DORVALIS_SANITIZE=ON -DORVALIS_TESTS=ON -DORVALIS_BENCH=OFF \
      -DORVALIS_CONTENT=OFF >/dev/null
tests=()
for f in "$root"/tests/loaders_*_test.cpp "$root"/tests/ase_*_test.cpp "$root"/tests/pictures_image_test.cpp \
         "$root"/tests/config_test.cpp "$root"/tests/dsys_script_test.cpp "$root"/tests/music_*_test.cpp \
         "$root"/tests/sync_track_test.cpp "$root"/tests/sync_link_test.cpp; do
    [ -f "$f" ] && tests+=("$(basename "$f" .cpp)")
done
cmake --build "$asan" -j"$jobs" --target "${tests[@]}"
# Leaks inside the X and Mesa libraries are theirs, not the program's.
supp="$asan/lsan.supp"
printf 'leak:libX11.so\nleak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libLLVM\n' > "$supp"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$supp
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
if ! (cd "$asan" && xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --output-on-failure -j"$jobs" -R "$pattern"); then
    echo "sanitize.sh: sanitized unit tests failed" >&2
    status=1
fi
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
fi
[ "$what" = units ] && exit $status

# ---- fuzz targets ----
fz="$root/build-fuzz"
# libpng and zlib instrumented for fuzz_png (built once, kept in build-fuzz/libpng); without
# them fuzz_png still runs, on Debian's libpng, blind inside it.
libpng=""
if "$root/fuzz/build_libpng.sh" "$fz/libpng"; then
    libpng="$fz/libpng"
else
    echo "sanitize.sh: no instrumented libpng; fuzz_png runs on Debian's libpng" >&2
fi
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$fz" -DORVALIS_FUZZ=ON -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF \
      -DORVALIS_CONTENT=OFF -DORVALIS_FUZZ_LIBPNG="$libpng" >/dev/null
targets=()
for f in "$root"/fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp)
    targets+=("${t#fuzz_}")
done
cmake --build "$fz" -j"$jobs" --target "${targets[@]/#/fuzz_}"

# The dictionary of each target: the file formats some targets share.
dict_of() {
    case "$1" in
        ase_file) echo ase ;;
        texture) echo png ;;
        *) echo "$1" ;;
    esac
}
# Targets that need a display get one X server of their own.
runner() {
    case "$1" in
        texture) echo "$root/scripts/xrun" ;;
    esac
}
assimp=/usr/share/assimp/models
shows=("$root"/build*/show)
extras() {
    case "$(dict_of "$1")" in
        3ds) ls "$assimp"/3DS/*.3ds "$assimp"/3DS/*.3DS "$assimp"/3DS/testFormatDetection \
                /usr/share/glmark2/models/*.3ds "${shows[@]/%//data}"/*.3ds ;;
        ase) ls "$assimp"/ASE/*.ase "$assimp"/ASE/*.ASE "$assimp"/ASE/TestFormatDetection \
                "$assimp"/ASE/TestUVTransform/* "${shows[@]/%//data}"/*.ase ;;
        png) ls "$assimp"/3DS/test.png "${shows[@]/%//data}"/*.png ;;
        config) ls "${shows[@]/%//orvalis.conf}" ;;
        script) ls "${shows[@]/%//data/demoscript}" ;;
    esac 2>/dev/null || true
}

# No input of these sizes needs a single allocation of half a gigabyte: one that asks for it is a
# finding even when the memory happens to be there.
limits=(-rss_limit_mb=2048 -malloc_limit_mb=512)
supp="$fz/lsan.supp"
printf 'leak:libX11.so\nleak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libLLVM\n' > "$supp"
export LSAN_OPTIONS=suppressions=$supp

# Every kept finding must stay fixed.
for t in "${targets[@]}"; do
    cases=("$root"/fuzz/regressions/"$t"/*)
    [ -e "${cases[0]}" ] || continue
    # A slow case is a finding too: the same time limit as the fuzz runs below.
    if ! $(runner "$t") "$fz/fuzz_$t" "${limits[@]}" -timeout=10 -close_fd_mask=2 "${cases[@]}" > "$fz/regressions-$t.log" 2>&1; then
        echo "sanitize.sh: fuzz_$t fails on a regression case; see $fz/regressions-$t.log" >&2
        status=1
    fi
done

# Each run starts from the kept corpus (fuzz/corpus/, what earlier campaigns learnt), the
# hand-made seeds and the show's own files; what it adds stays in build-fuzz/corpus/.
# At most FUZZ_PARALLEL targets (default 4) run at once, each one process.
parallel=${FUZZ_PARALLEL:-4}
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    corpus="$fz/corpus/$t"
    mkdir -p "$corpus" "$fz/artifacts/$t"
    cp -n "$root"/fuzz/corpus/"$t"/* "$root"/fuzz/seeds/"$t"/* "$corpus"/ 2>/dev/null || true
    for f in $(extras "$t"); do cp -n "$f" "$corpus/" 2>/dev/null || true; done
    rm -f "$fz/fuzz-$t.rc"
    ( rc=0
      $(runner "$t") "$fz/fuzz_$t" -max_total_time="$fuzz_seconds" -max_len=65536 -timeout=10 "${limits[@]}" \
          -dict="$root/fuzz/dict/$(dict_of "$t").dict" -close_fd_mask=2 -print_final_stats=1 \
          -artifact_prefix="$fz/artifacts/$t/" "$corpus" > "$fz/fuzz-$t.log" 2>&1 || rc=$?
      echo $rc > "$fz/fuzz-$t.rc" ) &
done
wait
for t in "${targets[@]}"; do
    if [ "$(cat "$fz/fuzz-$t.rc" 2>/dev/null)" = 0 ]; then
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fz/fuzz-$t.log")
        cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$fz/fuzz-$t.log" | tail -n1)
        echo "sanitize.sh: fuzz_$t: ${execs:-?} runs in ${fuzz_seconds} s, ${cov:-no coverage line}, no findings"
    else
        echo "sanitize.sh: fuzz_$t found a failure; see $fz/fuzz-$t.log and $fz/artifacts/$t/" >&2
        status=1
    fi
done
exit $status
