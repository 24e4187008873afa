# Debian source packages for the scripts that build libraries from them (sourced, not run).
# debsrc_ensure: makes `apt-get source` work, adding a deb-src entry for the suites of every
# active Debian "deb" entry when there is none. debsrc_versions PKG: the versions the index names,
# newest first. debsrc_fetch PKG: unpacks the newest of them the mirror still holds into the
# current folder, with Debian's patches applied.

debsrc_sudo() {
    if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

debsrc_ensure() {
    if ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources &&
        ! grep -qs '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
        local f list
        list=$(mktemp)
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /(^|\n)Types:[^\n]*deb/ && /deb\.debian\.org|security\.debian\.org/ {
                     sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$list"
        done
        [ -s "$list" ] && debsrc_sudo cp "$list" /etc/apt/sources.list.d/brakmoor-src.sources
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb \(.*debian\.org.*\)$/deb-src \1/p' /etc/apt/sources.list >"$list"
            [ -s "$list" ] && debsrc_sudo cp "$list" /etc/apt/sources.list.d/brakmoor-src.list
        fi
        rm -f "$list"
        debsrc_sudo apt-get update -qq
    fi
    if ! command -v dpkg-source >/dev/null; then
        DEBIAN_FRONTEND=noninteractive debsrc_sudo apt-get install -y -qq --no-install-recommends dpkg-dev
    fi
}

debsrc_versions() {
    apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru | tr '\n' ' '
}

debsrc_fetch() {
    local v
    for v in $(debsrc_versions "$1"); do
        if apt-get source -qq "$1=$v" >/dev/null 2>&1; then
            echo "$v"
            return 0
        fi
    done
    echo "no source of $1 can be fetched" >&2
    return 1
}
