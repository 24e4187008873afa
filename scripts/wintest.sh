#!/usr/bin/env bash
# The Windows build under Wine, against the Linux build: cross-builds it (scripts/winbuild.sh)
# and runs it on an Xvfb of its own with a Wine prefix of the suite's own (BUILD_WIN/wineprefix).
# Checks: --check prints what the Linux build prints; --from 60000 --to 63000 echoes the same
# script commands and writes orvalis.log, and a second run beside it writes orvalis.PID.log; the
# capture at 10 fps draws the Linux build's frames; a failing encoder's reason is told as on
# Linux; SDL's Windows sound drivers open on an ALSA null sink and dsound is the one taken by
# default; without a sound device the show falls back to the system clock.
# Usage: scripts/wintest.sh [LINUX_BUILD [BUILD_WIN]]   (defaults build, build-win; honours JOBS)
# Skips with one line, status 0, when the cross compilers or Wine cannot be installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "${1:-$root/build}" && pwd)
win=${2:-$root/build-win}

if [ "${WINTEST_INSIDE:-}" != 1 ]; then
    start=$(date +%s)
    if ! "$root/scripts/deps.sh" win >/dev/null 2>&1; then
        echo "wintest.sh: Windows stage skipped: the mingw-w64 compilers and Wine cannot be installed"
        exit 0
    fi
    "$root/scripts/winbuild.sh" "$win"
    mkdir -p "$win/wintest"
    g++ -std=c++17 -O2 -Wall -Wextra "$root/tests/wine/framediff.cpp" -lpng -o "$win/wintest/framediff"
    mkdir -p "$win/wintest/encoder"
    gcc -O2 -Wall -Wextra "$root/tests/wine/fake_ffmpeg.c" -o "$win/wintest/encoder/ffmpeg"
    x86_64-w64-mingw32-gcc -O2 -Wall -Wextra "$root/tests/wine/fake_ffmpeg.c" -o "$win/wintest/encoder/ffmpeg.exe"
    echo "wintest.sh: Windows build ready after $(($(date +%s) - start)) s"
    WINTEST_INSIDE=1 "$root/scripts/xrun" --new "$0" "$linux" "$win"
    status=$?
    echo "wintest.sh: Windows stage took $(($(date +%s) - start)) s"
    exit $status
fi

win=$(cd "$win" && pwd)
export WINEPREFIX=$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d "${TMPDIR:-/tmp}/wintest.XXXXXX")
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    # Without a window manager every closing SDL window would wait 2 s for it.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
fi

failures=0
fail() {
    echo "wintest.sh: FAILED: $*"
    failures=$((failures + 1))
}
pass() { echo "wintest.sh: ok: $*"; }
# A program's text output without Windows' line ends.
unix_text() { tr -d '\r' <"$1"; }
# A fresh copy of the show folder for one run: each run writes its own orvalis.log. The logs of
# other instances that ran beside each other in the Linux folder (the tests', the benchmarks')
# are left behind, so that a run's own logs are the only ones.
show_copy() {
    rm -rf "$work/$1"
    cp -r "$linux/show" "$work/$1"
    rm -f "$work/$1"/orvalis.*.log "$work/$1"/gl_ext.*.log
    echo "$work/$1"
}
runwin() { wine "$win/$1.exe" "${@:2}"; }

# The script check, on the shipped script and on one with problems.
for variant in shipped broken; do
    l=$(show_copy "check-linux") w=$(show_copy "check-win")
    if [ $variant = broken ]; then
        printf '1000 start_part part_nothing\nnot a command\n500 end.\n' | tee -a "$l/data/demoscript" >>"$w/data/demoscript"
    fi
    set +e
    (cd "$l" && "$linux/brakmoor" --check >"$work/check.linux" 2>&1)
    ls=$?
    (cd "$w" && runwin brakmoor --check >"$work/check.win" 2>&1)
    ws=$?
    set -e
    if [ $ls = $ws ] && diff <(unix_text "$work/check.linux") <(unix_text "$work/check.win") >"$work/diff"; then
        pass "--check on the $variant script: status $ws and the Linux build's $(wc -l <"$work/check.linux") lines"
    else
        fail "--check on the $variant script: status $ws (Linux $ls), output differs:"
        head -20 "$work/diff"
    fi
done

# A stretch of the show: status 0, the same echo, a log.
l=$(show_copy "run-linux") w=$(show_copy "run-win")
set +e
(cd "$l" && SDL_AUDIODRIVER=dummy "$linux/brakmoor" --from 60000 --to 63000 >/dev/null 2>"$work/run.linux")
ls=$?
(cd "$w" && SDL_AUDIODRIVER=dummy runwin brakmoor --from 60000 --to 63000 >/dev/null 2>"$work/run.win")
ws=$?
set -e
if [ $ls = 0 ] && [ $ws = 0 ] && diff <(unix_text "$work/run.linux") <(unix_text "$work/run.win") >"$work/diff" &&
    grep -q '^\[ORVALIS\] Clock: ' "$w/orvalis.log"; then
    pass "--from 60000 --to 63000: status 0, the Linux build's $(wc -l <"$work/run.linux") echo lines, orvalis.log written"
else
    fail "--from 60000 --to 63000: status $ws (Linux $ls), or the echo differs, or no orvalis.log:"
    head -20 "$work/diff"
fi

# Two runs in one folder: the first holds its lock on orvalis.log (Windows' locks are mandatory,
# so it must still write the file it locked), the second writes orvalis.PID.log beside it.
w=$(show_copy "lock")
printf 'an older run\n' >"$w/orvalis.log"
(cd "$w" && SDL_AUDIODRIVER=dummy runwin brakmoor --from 60000 --to 68000 >/dev/null 2>&1) &
first=$!
for _ in $(seq 100); do
    grep -q '^\[ORVALIS\] Initializing SDL' "$w/orvalis.log" && break
    sleep 0.1
done
set +e
(cd "$w" && SDL_AUDIODRIVER=dummy runwin brakmoor --from 60000 --to 60500 >/dev/null 2>&1)
ws=$?
kill -0 $first 2>/dev/null
overlapped=$?
wait $first
fs=$?
set -e
second_log=$(cd "$w" && ls orvalis.[0-9]*.log 2>/dev/null || true)
if [ $overlapped = 0 ] && [ $fs = 0 ] && [ $ws = 0 ] && ! grep -q 'an older run' "$w/orvalis.log" &&
    grep -q '^\[ORVALIS\] Clock: ' "$w/orvalis.log" && [ -n "$second_log" ] &&
    grep -q '^\[ORVALIS\] Clock: ' "$w/$second_log"; then
    pass "a second run in the folder: orvalis.log stays the first's, the second writes $second_log"
else
    fail "a second run in the folder: status $ws (the first $fs, still running: $([ $overlapped = 0 ] && echo yes || echo no)), its log '${second_log}'"
fi

# A picture that does not load is reported as on Linux (on the console, not in a file).
l=$(show_copy "png-linux") w=$(show_copy "png-win")
head -c 100 "$linux/show/data/apocalypse.png" | tee "$l/data/apocalypse.png" >"$w/data/apocalypse.png"
set +e
(cd "$l" && SDL_AUDIODRIVER=dummy "$linux/brakmoor" --from 0 --to 100 >/dev/null 2>"$work/png.linux")
ls=$?
(cd "$w" && SDL_AUDIODRIVER=dummy runwin brakmoor --from 0 --to 100 >/dev/null 2>"$work/png.win")
ws=$?
set -e
if [ $ls = $ws ] && grep -q 'data/apocalypse.png' "$work/png.linux" &&
    diff <(unix_text "$work/png.linux") <(unix_text "$work/png.win") >"$work/diff"; then
    pass "a cut-short picture: status $ws and the Linux build's report: $(grep -m1 apocalypse "$work/png.linux")"
else
    fail "a cut-short picture: status $ws (Linux $ls), the messages differ:"
    head -20 "$work/diff"
fi

# Paths with backslashes: orvalis-info finds the textures beside the file it was given, and
# reports what the Linux build reports.
i=$(show_copy "info")
set +e
(cd "$i" && "$linux/orvalis-info" data/statues.3ds data/spheres.ase >"$work/info.linux" 2>&1)
ls=$?
(cd "$i" && runwin orvalis-info 'data\statues.3ds' 'data\spheres.ase' >"$work/info.win" 2>&1)
ws=$?
set -e
if [ $ls = $ws ] && diff "$work/info.linux" <(unix_text "$work/info.win" | tr '\\' /) >"$work/diff"; then
    pass "orvalis-info on backslash paths: status $ws and the Linux build's report"
else
    fail "orvalis-info on backslash paths: status $ws (Linux $ls), the report differs:"
    head -20 "$work/diff"
fi

# The whole show captured by both builds (the Linux one alongside): the same frames, every
# channel within 2 levels but for the few pixels of an edge that a last-bit difference between
# the C libraries' sin, cos and pow moves.
l=$(show_copy "cap-linux") w=$(show_copy "cap-win")
(cd "$l" && SDL_AUDIODRIVER=dummy "$linux/brakmoor-capture" --fps 10 --out "$work/frames-linux" >/dev/null 2>&1) &
linux_capture=$!
set +e
(cd "$w" && SDL_AUDIODRIVER=dummy runwin brakmoor-capture --fps 10 --out "$work/frames-win" >/dev/null 2>&1)
ws=$?
wait $linux_capture
ls=$?
set -e
if [ $ls = 0 ] && [ $ws = 0 ] && "$win/wintest/framediff" "$work/frames-linux" "$work/frames-win" 2 64 >"$work/frames"; then
    pass "capture at 10 fps: $(head -1 "$work/frames" | sed 's/^framediff: //')"
else
    fail "capture at 10 fps: status $ws (Linux $ls):"
    cat "$work/frames" 2>/dev/null
fi
sed -n 's/^framediff: over/wintest.sh:   over/p' "$work/frames"

# The encoder's standard error: kept while it runs, its failure said with the system's reason and
# the unfinished video removed, its lines handed on when it succeeds; as on Linux.
encoder=$win/wintest/encoder
for encoder_case in "full:fails for a full disk:no" "ok:succeeds:yes"; do
    IFS=: read -r mode what want <<<"$encoder_case"
    l=$(show_copy "video-linux") w=$(show_copy "video-win")
    set +e
    (cd "$l" && FAKE_FFMPEG=$mode PATH="$encoder:$PATH" SDL_AUDIODRIVER=dummy \
        "$linux/brakmoor-capture" --from 0 --to 300 --video out.mp4 >/dev/null 2>"$work/video.linux")
    ls=$?
    (cd "$w" && FAKE_FFMPEG=$mode WINEPATH="$(winepath -w "$encoder")" SDL_AUDIODRIVER=dummy \
        runwin brakmoor-capture --from 0 --to 300 --video out.mp4 >/dev/null 2>"$work/video.win")
    ws=$?
    set -e
    kept_linux=no kept=no
    [ -f "$l/out.mp4" ] && kept_linux=yes
    [ -f "$w/out.mp4" ] && kept=yes
    if [ $ls = $ws ] && [ $kept_linux = $want ] && [ $kept = $want ] &&
        diff "$work/video.linux" <(unix_text "$work/video.win") >"$work/diff"; then
        pass "an encoder that $what: status $ws, the video kept: $kept, the Linux build's messages"
    else
        fail "an encoder that $what: status $ws (Linux $ls), the video kept: $kept (Linux $kept_linux), the messages:"
        head -20 "$work/diff"
    fi
done

# Sound through SDL's Windows drivers: Wine's drivers play into ALSA, here a null sink.
printf 'pcm.!default { type null }\n' >"$work/alsa-null.conf"
: >"$work/alsa-none.conf"
clock_of() {  # SDL_AUDIODRIVER (or ""), ALSA configuration; prints the log's clock line
    local w
    w=$(show_copy "sound")
    (cd "$w" && env -u SDL_AUDIODRIVER ${1:+SDL_AUDIODRIVER=$1} ALSA_CONFIG_PATH="$2" WINEDEBUG=-all,trace+dsound \
        wine "$win/brakmoor.exe" --from 60000 --to 60500 >/dev/null 2>"$work/sound.err" || true)
    sed -n 's/^\[ORVALIS\] Clock: //p' "$w/orvalis.log"
}
for driver in dsound waveout; do
    clock=$(clock_of $driver "$work/alsa-null.conf")
    case $clock in
    "music ("*) pass "SDL_AUDIODRIVER=$driver on a null sink: the clock runs on the music" ;;
    *) fail "SDL_AUDIODRIVER=$driver on a null sink: clock '$clock'" ;;
    esac
done
clock=$(clock_of "" "$work/alsa-null.conf")
if [[ $clock == "music ("* ]] && grep -q 'trace:dsound:DirectSoundCreate' "$work/sound.err"; then
    pass "no SDL_AUDIODRIVER: dsound plays the music"
else
    fail "no SDL_AUDIODRIVER: clock '$clock', dsound $(grep -c 'trace:dsound:DirectSoundCreate' "$work/sound.err") times"
fi
clock=$(clock_of "" "$work/alsa-none.conf")
case $clock in
"system clock (music not played: the audio device could not be opened ("*)
    pass "no sound device: the system clock, as on Linux" ;;
*) fail "no sound device: clock '$clock'" ;;
esac

[ $failures = 0 ]
