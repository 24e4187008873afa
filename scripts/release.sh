#!/usr/bin/env bash
# Makes the release: dist/brakmoor-win64.zip (the static brakmoor.exe, data/, an orvalis.conf for
# the compo machine, readme.txt) and dist/brakmoor-linux-x86_64.tar.gz (the Linux build with its
# show folder). Builds what is missing: the Linux build in build/, the Windows one in build-win/
# (scripts/winbuild.sh, which needs `scripts/deps.sh win`).
# Usage: scripts/release.sh   (honours JOBS)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
dist=$root/dist
linux=$root/build
win=$root/build-win

cmake -S "$root" -B "$linux" >/dev/null
cmake --build "$linux" -j"$jobs" --target brakmoor show -- -s >/dev/null
JOBS=$jobs "$root/scripts/winbuild.sh" "$win"

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    commit="$commit (with changes)"
fi
date=$(date -u +%Y-%m-%d)

# readme.txt: the template with the program's own --help, so that it says what the program does.
readme() {  # how to start it, the orvalis.conf shipped, line end (lf or crlf)
    local help
    help=$("$linux/brakmoor" --help)
    RUN="$1" CONF=$(sed 's/^/    /' "$2") HELP="$help" DATE="$date" COMMIT="$commit" python3 -c '
import os, sys
text = open(sys.argv[1]).read()
for key in ("RUN", "CONF", "HELP", "DATE", "COMMIT"):
    text = text.replace("@" + key + "@", os.environ[key])
sys.stdout.write(text.replace("\n", "\r\n") if sys.argv[2] == "crlf" else text)
' "$root/scripts/release/readme.txt" "$3"
}

rm -rf "$dist/brakmoor-win64" "$dist/brakmoor-linux-x86_64"
mkdir -p "$dist/brakmoor-win64" "$dist/brakmoor-linux-x86_64"

w=$dist/brakmoor-win64
x86_64-w64-mingw32-strip -o "$w/brakmoor.exe" "$win/brakmoor.exe"
"$root/scripts/winbuild.sh" --imports "$w/brakmoor.exe"
cp -r "$linux/show/data" "$w/data"
cp "$root/scripts/release/orvalis-compo.conf" "$w/orvalis.conf"
readme "Double-click brakmoor.exe, or start it from a command prompt in its folder (the script
echo and any message then appear there). It needs OpenGL and a sound card; without one it
plays on the system clock." "$w/orvalis.conf" crlf >"$w/readme.txt"

l=$dist/brakmoor-linux-x86_64
strip -o "$l/brakmoor" "$linux/brakmoor"
cp -r "$linux/show/data" "$l/data"
cp "$linux/show/orvalis.conf" "$l/orvalis.conf"
readme "cd into this folder and run ./brakmoor (Debian 12 and alike: it uses the system's SDL 1.2,
libpng, libopenmpt and libvorbisfile: apt-get install libsdl1.2debian libpng16-16
libopenmpt0 libvorbisfile3)." "$l/orvalis.conf" lf >"$l/readme.txt"

rm -f "$dist/brakmoor-win64.zip" "$dist/brakmoor-linux-x86_64.tar.gz"
(cd "$dist" && python3 -m zipfile -c brakmoor-win64.zip brakmoor-win64/)
tar -C "$dist" --sort=name --owner=0 --group=0 --numeric-owner -czf \
    "$dist/brakmoor-linux-x86_64.tar.gz" brakmoor-linux-x86_64
for f in "$dist/brakmoor-win64.zip" "$dist/brakmoor-linux-x86_64.tar.gz"; do
    echo "release.sh: $f ($(du -h "$f" | cut -f1))"
done
