# Sourced by the tools that compare two builds' captures (bash). Needs $root (the source tree)
# and $work (a scratch folder); $build_jobs caps the build's jobs (default: every core).

# A build folder as given, or a revision built from a worktree of its own under $work.
build_of() {
    local what=$1 tag=$2
    if [ -x "$what/brakmoor-capture" ] && [ -d "$what/show" ]; then
        (cd "$what" && pwd)
        return
    fi
    git -C "$root" worktree add --detach -q "$work/src-$tag" "$what" >&2
    cmake -S "$work/src-$tag" -B "$work/build-$tag" -DORVALIS_TESTS=OFF -DORVALIS_BENCH=OFF >/dev/null
    cmake --build "$work/build-$tag" -j"${build_jobs:-$(nproc)}" >/dev/null
    echo "$work/build-$tag"
}

# For an EXIT trap: the worktrees build_of made, then $work.
remove_scratch() {
    local w
    for w in "$work"/src-*; do
        [ -d "$w" ] && git -C "$root" worktree remove --force "$w" >/dev/null 2>&1
    done
    rm -rf "$work"
}
