#!/usr/bin/env bash
# A long fuzzing run of one target, then its kept corpus remade from what it found.
# Usage: fuzz/campaign.sh TARGET WORKERS SECONDS [SHOW_FOLDER]   (SECONDS 0: only the merge)
# Runs build-fuzz/fuzz_TARGET in fork mode (WORKERS processes, going on past findings) from the
# kept corpus, the seeds and the show's files, into build-fuzz/campaign/TARGET/; findings land
# in build-fuzz/campaign/TARGET/artifacts/. Then merges (-merge=1) the kept corpus and the new
# units into fuzz/corpus/TARGET/, smallest set first. Each run's log is fuzz-HHMMSS.log; the
# coverage of the kept corpus before and after goes to coverage.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
t=${1:?target}
workers=${2:?workers}
seconds=${3:?seconds}
show=${4:-$root/build/show}
fz="$root/build-fuzz"
out="$fz/campaign/$t"
bin="$out/fuzz_$t"  # a copy, so that rebuilding build-fuzz/ during the run does not change it
mkdir -p "$out/corpus" "$out/artifacts"
cp "$fz/fuzz_$t" "$bin"

case "$t" in
    ase_file) kind=ase ;;
    texture) kind=png ;;
    *) kind=$t ;;
esac
# Readers of numbers and chunk identifiers: comparisons guide the search too.
value_profile=1
[ "$t" = texture ] && value_profile=0
# The texture manager keeps a record of every path it is asked for, and each input has a path of
# its own, so every input ends with more allocations than frees. libFuzzer takes that as a
# possible leak and runs the input again with a whole-heap leak scan (some 30 ms with Mesa
# mapped), for the first 1000 inputs of every fork job: 25 runs/s instead of 10 000. Leaks are
# still looked for when each job ends.
leak_checks=1
[ "$t" = texture ] && leak_checks=0
run=()
[ "$t" = texture ] && run=("$root/scripts/xrun")
supp="$out/lsan.supp"
printf 'leak:libX11.so\nleak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libLLVM\n' > "$supp"
export LSAN_OPTIONS=suppressions=$supp SDL_AUDIODRIVER=dummy

cp -n "$root"/fuzz/corpus/"$t"/* "$root"/fuzz/seeds/"$t"/* "$root"/fuzz/seeds/"$kind"/* "$out/corpus/" 2>/dev/null || true
# The show's files of its kind, those of at most 32 KB: bigger ones are cut at the input cap anyway
# and then spend most of every run on the bulk of one picture or mesh.
pattern=""
case "$kind" in
    3ds) pattern='*.3ds' ;;
    ase) pattern='*.ase' ;;
    png) pattern='*.png' ;;
    config) pattern=orvalis.conf ;;
    script) pattern=demoscript ;;
esac
[ -n "$pattern" ] && { find "$show" -name "$pattern" -size -32k -exec cp -n {} "$out/corpus/" \; 2>/dev/null || true; }

limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -max_len=65536)
# Edges and features of what a run starts from and of what it keeps: every input run once.
measure() {
    echo "$1: $("${run[@]}" "$bin" -runs=0 "${limits[@]}" -use_value_profile=$value_profile -close_fd_mask=3 \
        "${@:2}" 2>&1 | grep -o 'INITED cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9]*[bKM]*')" >> "$out/coverage.log"
}
[ "$seconds" -gt 0 ] && measure "$(date -u +%H:%M:%S) start" "$out/corpus"
[ "$seconds" -gt 0 ] && "${run[@]}" "$bin" -fork="$workers" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" "${limits[@]}" -use_value_profile=$value_profile -detect_leaks=$leak_checks \
    -dict="$root/fuzz/dict/$kind.dict" -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/" "$out/corpus" > "$out/fuzz-$(date -u +%H%M%S).log" 2>&1 || true

# The kept corpus: the smallest set of inputs that keeps every edge and counter feature found.
# Value-profile features are left out here: keeping them too doubled the kept inputs, and the
# kept corpora are to stay a few MB in all.
kept="$root/fuzz/corpus/$t"
mkdir -p "$kept"
merged="$out/merged"
rm -rf "$merged" && mkdir -p "$merged"
"${run[@]}" "$bin" -merge=1 "${limits[@]}" -close_fd_mask=3 "$merged" "$kept" "$out/corpus" > "$out/merge.log" 2>&1
rm -f "$kept"/*
cp "$merged"/* "$kept"/
measure "$(date -u +%H:%M:%S) kept" "$kept"
echo "campaign.sh: fuzz_$t: $(grep -c . <(ls "$kept")) inputs kept, $(du -sh "$kept" | cut -f1)" >&2
