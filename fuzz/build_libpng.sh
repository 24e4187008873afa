#!/usr/bin/env bash
# Builds zlib and libpng from Debian's source packages with the fuzzer's coverage and sanitizer
# flags, as static libraries for the PNG fuzz target only (the show keeps Debian's shared libpng).
# Usage: fuzz/build_libpng.sh OUT   (installs into OUT/lib and OUT/include; a second run with the
# same sources and flags does nothing). Exits non-zero when the sources cannot be had or built;
# the caller then falls back to Debian's libpng.
set -euo pipefail
out=${1:?usage: build_libpng.sh OUT}
mkdir -p "$out"
out=$(cd "$out" && pwd)
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
# zlib's comparisons are of decoded data, not of anything the fuzzer could aim at, and tracing
# them took most of the time of every run: edge counters only there.
zflags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fsanitize-coverage=inline-8bit-counters,pc-table"
zflags=$(echo $zflags)
stamp="$out/stamp"
want="clang-14 $flags / $zflags"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -f "$out/lib/libpng16.a" ] && [ -f "$out/lib/libz.a" ]; then
    exit 0
fi

# apt-get source needs a deb-src entry: the same set-up as the Windows build's libraries.
# shellcheck source=scripts/debsrc.sh
. "$(dirname "$0")/../scripts/debsrc.sh"
debsrc_ensure

work="$out/src"
mkdir -p "$work"
cd "$work"
# Debian's source, with Debian's patches applied by dpkg-source: the version of the installed
# library when the archive still has it, else the newest one it serves (a suite's index can name
# a version whose files the mirror no longer holds, so each is tried in turn).
fetch() {  # source package, binary package
    local v versions
    versions=$( (dpkg-query -W -f='${source:Version}\n' "$2" 2>/dev/null || true
                 apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -Vr) | awk 'NF && !seen[$0]++')
    for v in $versions; do
        if apt-get source -qq "$1=$v" >/dev/null 2>&1; then
            echo "build_libpng.sh: $1 $v" >&2
            return 0
        fi
    done
    echo "build_libpng.sh: no source of $1 can be fetched" >&2
    return 1
}
ls -d "$work"/zlib-*/ >/dev/null 2>&1 || fetch zlib zlib1g
ls -d "$work"/libpng1.6-*/ >/dev/null 2>&1 || fetch libpng1.6 libpng16-16
zdir=$(ls -d "$work"/zlib-*/ | head -n1)
pdir=$(ls -d "$work"/libpng1.6-*/ | head -n1)
export CC=clang-14

(cd "$zdir" && CFLAGS="$zflags" ./configure --static --prefix="$out" >/dev/null &&
    make -s clean >/dev/null && make -s -j8 libz.a >/dev/null && make -s install >/dev/null)
(cd "$pdir" && CFLAGS="$flags" CPPFLAGS="-I$out/include" LDFLAGS="-L$out/lib -fsanitize=address,undefined" \
    ./configure -q --prefix="$out" --disable-shared --enable-static --disable-tools >/dev/null 2>&1 &&
    make -s clean >/dev/null && make -s -j8 libpng16.la >/dev/null &&
    make -s install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS >/dev/null)
[ -f "$out/lib/libpng16.a" ] && [ -f "$out/lib/libz.a" ]
echo "$want" > "$stamp"
echo "build_libpng.sh: instrumented $(basename "$zdir") and $(basename "$pdir") in $out" >&2
