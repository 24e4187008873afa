#!/usr/bin/env bash
# Source-based coverage of the loaders and readers reached by the kept fuzz corpora: every fuzz
# target is built with clang's coverage mapping in build-cov/, run once over fuzz/corpus/ and
# fuzz/seeds/ (no fuzzing), and llvm-cov reports lines and branches per file. Writes
# build-cov/coverage.txt (the table) and build-cov/unreached.txt (per file, the line ranges no
# input ran). Usage: fuzz/coverage.sh [CORPUS_ROOT]   (default fuzz/corpus; one folder per target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cov="$root/build-cov"
corpora=${1:-$root/fuzz/corpus}
flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$cov" -DORVALIS_FUZZ=ON -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF \
      -DORVALIS_CONTENT=OFF -DORVALIS_FUZZ_LIBPNG= -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
targets=()
for f in "$root"/fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp)
    targets+=("${t#fuzz_}")
done
cmake --build "$cov" -j8 --target "${targets[@]/#/fuzz_}"

# The files whose coverage is the point: what reads bytes from outside.
sources=("$root"/src/orvalis/sceneloader.cpp "$root"/src/orvalis/*3ds.cpp "$root"/src/orvalis/normalscache.cpp
         "$root"/src/orvalis/aseimport.cpp "$root"/src/orvalis/ase/*.cpp
         "$root"/src/orvalis/image.cpp "$root"/src/orvalis/textures.cpp "$root"/src/orvalis/config.cpp
         "$root"/src/dsys/script.cpp)
for f in music musicdecoder; do
    [ -f "$root/src/dsys/$f.cpp" ] && sources+=("$root/src/dsys/$f.cpp")
done

rm -rf "$cov/profiles" && mkdir -p "$cov/profiles"
supp="$cov/lsan.supp"
printf 'leak:libX11.so\nleak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libLLVM\n' > "$supp"
export LSAN_OPTIONS=suppressions=$supp SDL_AUDIODRIVER=dummy
objects=()
for t in "${targets[@]}"; do
    inputs=()
    for d in "$corpora/$t" "$root/fuzz/seeds/$t" "$root/fuzz/regressions/$t"; do
        [ -d "$d" ] && inputs+=("$d")
    done
    case "$t" in
        ase_file) [ -d "$root/fuzz/seeds/ase" ] && inputs+=("$root/fuzz/seeds/ase") ;;
        texture) [ -d "$root/fuzz/seeds/png" ] && inputs+=("$root/fuzz/seeds/png") ;;
    esac
    [ ${#inputs[@]} -gt 0 ] || continue
    run=()
    [ "$t" = texture ] && run=("$root/scripts/xrun")
    # -runs=0: every input of the folders once, nothing more.
    LLVM_PROFILE_FILE="$cov/profiles/$t-%p.profraw" "${run[@]}" "$cov/fuzz_$t" -runs=0 -max_len=65536 \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -close_fd_mask=3 "${inputs[@]}" > "$cov/run-$t.log" 2>&1 ||
        echo "coverage.sh: fuzz_$t failed on its corpus; see $cov/run-$t.log" >&2
    objects+=(-object "$cov/fuzz_$t")
done
llvm-profdata-14 merge -sparse "$cov"/profiles/*.profraw -o "$cov/fuzz.profdata"
llvm-cov-14 report -instr-profile="$cov/fuzz.profdata" "${objects[@]:1}" -show-region-summary=false \
    -show-instantiation-summary=false "${sources[@]}" | sed "s|$root/||" > "$cov/coverage.txt"

# Unreached lines, as ranges: a line whose count is 0 in llvm-cov's listing.
: > "$cov/unreached.txt"
for s in "${sources[@]}"; do
    llvm-cov-14 show -instr-profile="$cov/fuzz.profdata" "${objects[@]:1}" "$s" 2>/dev/null |
        awk -v file="${s#"$root"/}" -F'|' '
            NF >= 3 && $2 ~ /^ *0 *$/ { n = $1 + 0; if (n == last + 1) { last = n } else { flush(); first = last = n } next }
            function flush() { if (first) out = out (out ? ", " : "") (first == last ? first : first "-" last); first = 0 }
            END { flush(); if (out) print file ": " out }' >> "$cov/unreached.txt"
done
cat "$cov/coverage.txt"
echo "coverage.sh: unreached lines per file in $cov/unreached.txt" >&2
