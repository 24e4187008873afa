#!/usr/bin/env bash
# A capture drawn in pieces by GNU parallel, on this machine and on others over ssh, then joined
# here into the outputs one run of brakmoor-capture would write (the tool's own --join).
# Run it from the show folder (build/show), as the capture tool is run:
#   ../../scripts/capture-farm.sh [-S LOGIN]... [--pieces N] [-j J] [--remote-dir DIR] -- OPTIONS...
# OPTIONS are the capture tool's (--fps, --from, --to, --size, --out, --video, --sheet, --bench, ...).
#   -S, --sshlogin LOGIN  a machine to draw on, as GNU parallel takes it ("host", "user@host",
#                         "4/host" for 4 pieces at once there, ":" for this machine); repeatable.
#                         Default ":" alone. Every machine needs the project built at the same
#                         commit, its show folder at --remote-dir, and Xvfb (or a display).
#   --sshloginfile FILE   the machines, one a line, as GNU parallel reads them
#   --pieces N            pieces the range is split into (default 8)
#   -j J                  pieces drawn at once on each machine (default 4)
#   --remote-dir DIR      the show folder on the other machines (default: this one's path)
# BRAKMOOR_CAPTURE and XRUN name the tool and scripts/xrun relative to the show folder on every
# machine (default ../brakmoor-capture and ../../scripts/xrun).
set -u

usage() {
  sed -n 's/^# \{0,1\}//; 2,16p' "$0" >&2
  exit 2
}

logins=()
pieces=8
per_host=4
remote_dir=$PWD
while [ $# -gt 0 ]; do
  case "$1" in
    -S|--sshlogin) [ $# -ge 2 ] || usage; logins+=(--sshlogin "$2"); shift 2 ;;
    --sshloginfile) [ $# -ge 2 ] || usage; logins+=(--sshloginfile "$2"); shift 2 ;;
    --pieces) [ $# -ge 2 ] || usage; pieces=$2; shift 2 ;;
    -j) [ $# -ge 2 ] || usage; per_host=$2; shift 2 ;;
    --remote-dir) [ $# -ge 2 ] || usage; remote_dir=$2; shift 2 ;;
    --) shift; break ;;
    -h|--help) usage ;;
    *) echo "capture-farm: unknown option '$1' (the capture's options go after --)" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || usage
case "$pieces" in ''|*[!0-9]*) echo "capture-farm: bad --pieces '$pieces'" >&2; exit 2 ;; esac
case "$per_host" in ''|*[!0-9]*) echo "capture-farm: bad -j '$per_host'" >&2; exit 2 ;; esac
[ ${#logins[@]} -gt 0 ] || logins=(--sshlogin :)
if ! command -v parallel >/dev/null 2>&1; then
  echo "capture-farm: GNU parallel is not installed (apt-get install parallel)" >&2
  exit 127
fi
# The pieces' command is bash. GNU parallel runs it in $SHELL on every machine, and where that is
# unset (a bare CI runner, cron) its remote jobs run nothing and report success.
export PARALLEL_SHELL=bash
tool=${BRAKMOOR_CAPTURE:-../brakmoor-capture}
xrun=${XRUN:-../../scripts/xrun}

work=$(mktemp -d .farm-pieces-XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each piece runs in the show folder of its machine; its folder comes back here (GNU parallel's
# --return, nothing to move for this machine). A machine at another commit draws other frames:
# it is refused.
commit=$(git -C "$(dirname "$0")" rev-parse HEAD 2>/dev/null || true)
printf -v options ' %q' "$@"
job="n={}; log=$work/piece_\$n.log; "
if [ -n "$commit" ]; then
  job+="c=\$(git rev-parse HEAD 2>/dev/null) && [ \"\$c\" != $commit ] && "
  job+="{ echo \"capture-farm: \$(hostname) has the project at \$c, not $commit\" >&2; exit 3; }; "
fi
job+="mkdir -p $work && $xrun $tool --jobs $pieces --piece \$n --pieces $work$options 2>\$log"
job+=" || { s=\$?; grep -v '^brakmoor-capture: frame ' \$log >&2; exit \$s; }"

numbers=()
for ((i = 1; i <= pieces; i++)); do
  numbers+=("$(printf '%03d' "$i")")
done
back=()
if [ "${logins[*]}" != "--sshlogin :" ]; then
  back=(--return "$work/piece_{}" --return "$work/piece_{}.log")
fi
parallel --halt now,fail=1 -j "$per_host" "${logins[@]}" --workdir "$remote_dir" "${back[@]}" \
  "$job" ::: "${numbers[@]}"
status=$?
if [ $status -ne 0 ]; then
  echo "capture-farm: a piece failed (status $status): nothing is written" >&2
  exit $status
fi

"$tool" --jobs "$pieces" --pieces "$work" --join "$@"
status=$?
# On the other machines the pieces' folders go too (here at the exit).
if [ "${logins[*]}" != "--sshlogin :" ]; then
  parallel --nonall "${logins[@]}" --workdir "$remote_dir" "[ -d $work ] && rm -rf $work" \
    >/dev/null 2>&1
fi
exit $status
