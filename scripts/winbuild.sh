#!/usr/bin/env bash
# Cross-builds the Windows programs (brakmoor.exe, brakmoor-capture.exe, orvalis-info.exe,
# clockjitter.exe) into BUILD (default build-win) against the static libraries of
# scripts/winlibs.sh, and checks that every program imports only Windows' own DLLs. Honours JOBS and ORVALIS_WIN_PREFIX.
# Usage: scripts/winbuild.sh [BUILD]
#        scripts/winbuild.sh --imports FILE.exe...   (only the import check)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-win}
jobs=${JOBS:-$(nproc)}
export ORVALIS_WIN_PREFIX=${ORVALIS_WIN_PREFIX:-$HOME/.cache/brakmoor/mingw64}
programs="brakmoor brakmoor-capture orvalis-info clockjitter"
# What a static build may import: Windows' own libraries (dsound.dll SDL loads itself).
allowed="advapi32 gdi32 kernel32 msvcrt ole32 opengl32 rpcrt4 user32 winmm dsound ws2_32"

# Status 1 when one of the programs imports a DLL that is not Windows' own.
check_imports() {
    local exe dll name status=0
    for exe in "$@"; do
        for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
            name=$(echo "${dll%.*}" | tr 'A-Z' 'a-z')
            case " $allowed " in
            *" $name "*) ;;
            *)
                echo "winbuild.sh: $(basename "$exe") imports $dll, which is not one of Windows' own DLLs" >&2
                status=1
                ;;
            esac
        done
    done
    return $status
}
if [ "${1:-}" = "--imports" ]; then
    shift
    check_imports "$@"
    exit
fi

JOBS=$jobs "$root/scripts/winlibs.sh" "$ORVALIS_WIN_PREFIX"
cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" \
    -DORVALIS_WIN_PREFIX="$ORVALIS_WIN_PREFIX" -DCMAKE_BUILD_TYPE=Release \
    -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF -DORVALIS_CONTENT=OFF >/dev/null
cmake --build "$out" -j"$jobs" --target $programs -- -s >/dev/null

exes=()
for p in $programs; do exes+=("$out/$p.exe"); done
check_imports "${exes[@]}"
