#!/usr/bin/env bash
# Cross-builds the show's libraries (zlib, libpng, libogg, libvorbis, SDL 1.2, libopenmpt) for
# 64-bit Windows from Debian's source packages, static, with the posix-threads mingw-w64 compilers.
# Usage: scripts/winlibs.sh [PREFIX]   (default ~/.cache/brakmoor/mingw64; honours JOBS).
# A second run with the same source versions, compilers and flags does nothing. Exits non-zero
# when the sources cannot be had or a library does not build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-${BRAKMOOR_WIN_PREFIX:-$HOME/.cache/brakmoor/mingw64}}
jobs=${JOBS:-$(nproc)}
host=x86_64-w64-mingw32
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

# No -g: libopenmpt's static library is 130 MB with it and 7 MB without.
cflags="-O2"
# SDL without its stdio redirect: the show's messages stay on the console instead of going to
# stdout.txt/stderr.txt beside the program.
sdl_flags="--disable-stdio-redirect"
packages="zlib libpng1.6 libogg libvorbis libsdl1.2 libopenmpt"

. "$root/scripts/debsrc.sh"
debsrc_ensure

# The index's versions of each source, so that a new version in the archive builds anew.
known=""
for p in $packages; do
    v=$(debsrc_versions "$p")
    [ -n "$v" ] || { echo "winlibs.sh: the package index names no source of $p" >&2; exit 1; }
    known="$known $p=${v// /,}"
done
want="$($host-gcc-posix -dumpversion) $($host-g++-posix -dumpversion) $cflags $sdl_flags$known"
stamp="$prefix/stamp"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    exit 0
fi

rm -rf "$prefix/src" "$prefix/lib" "$prefix/include" "$prefix/bin" "$prefix/share" "$stamp"
mkdir -p "$prefix/src"
cd "$prefix/src"
versions=""
for p in $packages; do
    v=$(debsrc_fetch "$p") || { echo "winlibs.sh: cannot fetch the source of $p" >&2; exit 1; }
    versions="$versions $p=$v"
done
dir_of() { ls -d "$prefix/src/$1"-*/ | head -n1; }

export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export CFLAGS="$cflags" CXXFLAGS="$cflags" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
auto() {  # folder, extra configure options...
    local d=$1
    shift
    (cd "$d" && ./configure -q --host=$host --prefix="$prefix" --disable-shared --enable-static "$@" \
        >configure.out 2>&1 && make -s -j"$jobs" >make.out 2>&1 && make -s install >install.out 2>&1) ||
        { echo "winlibs.sh: $(basename "$d") failed to build (logs in $d)" >&2; return 1; }
}
build_zlib() {
    local d
    d=$(dir_of zlib)
    (cd "$d" && CHOST=$host ./configure --static --prefix="$prefix" >configure.out 2>&1 &&
        make -s -j"$jobs" libz.a >make.out 2>&1 && make -s install >install.out 2>&1) ||
        { echo "winlibs.sh: zlib failed to build (logs in $d)" >&2; return 1; }
}
build_png() { auto "$(dir_of libpng1.6)" --disable-tools; }
build_vorbis() {
    auto "$(dir_of libogg)" && auto "$(dir_of libvorbis)" --disable-docs --disable-examples --disable-oggtest
}
build_sdl() { auto "$(dir_of libsdl1.2)" $sdl_flags; }
build_openmpt() {
    auto "$(dir_of libopenmpt)" --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
        --without-mpg123 --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile \
        --without-flac --with-zlib --with-ogg --with-vorbis --with-vorbisfile
}

# zlib first (libpng and libopenmpt need it); SDL and the Ogg chain beside it; libopenmpt, the
# long one, as soon as zlib and libvorbis are in.
build_sdl &
sdl=$!
build_vorbis &
vorbis=$!
build_zlib
build_png &
png=$!
wait $vorbis
build_openmpt
wait $png
wait $sdl
for lib in libz libpng16 libogg libvorbis libvorbisfile libSDL libSDLmain libopenmpt; do
    [ -f "$prefix/lib/$lib.a" ] || { echo "winlibs.sh: $prefix/lib/$lib.a is missing" >&2; exit 1; }
done
rm -rf "$prefix/src"
echo "$want" >"$stamp"
echo "winlibs.sh: built$versions in $prefix" >&2
