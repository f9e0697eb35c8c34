#!/usr/bin/env bash
# Whole-process speed of lsc against references, each pair timed side by side in one run by
# hyperfine (medians), and two in-process ratios from lsc_speed_bench. Run as root it works in
# a private network namespace with loopback only, so lsc's start-up echo sends nothing out.
#   scan_speed.sh <build folder> [runs]
# LSC=<another lsc> times that one against the same references (an older build, say).
set -euo pipefail
build=$(cd "${1:?usage: scan_speed.sh <build folder> [runs]}" && pwd)
runs=${2:-20}
lsc=${LSC:-"$build/bin/lsc"}
bench="$build/bin"

if ! command -v hyperfine >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y hyperfine >/dev/null
  else
    echo "hyperfine is needed: apt-get install hyperfine" >&2
    exit 1
  fi
fi
if [ "$(id -u)" = 0 ] && [ -z "${SCAN_SPEED_IN_NETNS:-}" ]; then
  exec env SCAN_SPEED_IN_NETNS=1 unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

# On the disk, not tmpfs, as a user's configuration folder is.
work=$(mktemp -d /var/tmp/lsc-scan-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/share"

# profiles <file> <count> <launches>: <count> local profiles, each found; the first <launches>
# start /bin/true, the rest run only when not found. The scan lists as many sections as fit
# 16,384 bytes (2,730 of these names), so the launches come first.
profiles() {
  python3 - "$1" "$2" "$3" "$work/share" <<'PY'
import sys
path, count, launches, share = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
lines = ["[settings]", "HideBatch=1", "DefaultExecDir=" + share]
for i in range(count):
    launch = i < launches
    lines += ["[p%d]" % i, "HostName=" + share, "Execute=/bin/true",
              "Parameters=--id %d" % i, "DoIfFound=%d" % (1 if launch else 0), "OnceAday=0",
              "NumberOfDays=1", "LastRunDate="]
open(path, "w").write("\n".join(lines) + "\n")
PY
}

# world <name> <count> <every>: a configuration folder with that file and a pristine copy.
world() {
  mkdir -p "$work/$1/Lanscout"
  profiles "$work/$1/template.ini" "$2" "$3"
  cp "$work/$1/template.ini" "$work/$1/Lanscout/Lanscout.ini"
}
world scan 1000 0
world launch300 300 300
world launch1k 1000 100
world launch10k 10000 1000
# The same 300 launches, each profile stamped today already by one scan, so no stamp changes.
world today300 300 300
XDG_CONFIG_HOME=$work/today300 "$lsc" /execute
cp "$work/today300/Lanscout/Lanscout.ini" "$work/today300/template.ini"
# A file at log-on has long been at rest; the store trusts a settled file by its stamp.
sleep 2.1

# median <json> <index>: the median of one command, in seconds.
median() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"; }

# pair <title> <target> <hyperfine arguments...>: times two commands and prints their ratio.
pair() {
  title=$1 target=$2
  shift 2
  hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$work/pair.json" "$@" >/dev/null 2>&1
  a=$(median "$work/pair.json" 0)
  b=$(median "$work/pair.json" 1)
  python3 -c 'import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print("%-58s %9.2f ms %9.2f ms %6.2fx  (target %s)" % (sys.argv[3], a * 1e3, b * 1e3, a / b, sys.argv[4]))' "$a" "$b" "$title" "$target"
}

# In each world the INI file is put back before every run, so every run stamps every launched
# profile; lsc runs in the world's folder, so nothing lands elsewhere.
in_world() { echo "env XDG_CONFIG_HOME=$work/$1 $lsc $2"; }
reset() { echo "cp $work/$1/template.ini $work/$1/Lanscout/Lanscout.ini"; }

# instructions <command...>: what callgrind counts in one run of the command. Unlike its time,
# the count stays the same however busy the machine is.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}

printf '%-58s %12s %12s %7s\n' "measure" "lsc" "reference" "ratio"
# Both sides are one process: the folder comes from hyperfine's environment rather than from
# an env wrapper, whose own start (and locale set-up) the reference would not pay.
XDG_CONFIG_HOME=$work/scan pair "lsc /execute, 1,000 local profiles vs read-once-and-stat" "<= 1.5x" \
  "$lsc /execute" "$bench/lsc_read_and_stat $work/scan/Lanscout/Lanscout.ini"
if command -v valgrind >/dev/null; then
  a=$(XDG_CONFIG_HOME=$work/scan instructions "$lsc" /execute)
  b=$(instructions "$bench/lsc_read_and_stat" "$work/scan/Lanscout/Lanscout.ini")
  python3 -c 'import sys; a, b = int(sys.argv[1]), int(sys.argv[2]); print("%-58s %9.2f M  %9.2f M  %6.2fx" % ("  the same in instructions (callgrind)", a / 1e6, b / 1e6, a / b))' "$a" "$b"
fi
pair "the same with /debug vs without" "<= 1.3x" \
  "$(in_world scan '/execute /debug')" "$(in_world scan /execute)"
pair "300 launches of /bin/true vs a shell loop" "<= 1.5x" \
  --prepare "$(reset launch300)" "$(in_world launch300 /execute)" \
  --prepare true "sh -c 'i=0; while [ \$i -lt 300 ]; do /bin/true; i=\$((i+1)); done'"
pair "300 launches stamped today already vs with real stamps" "<= 1x" \
  --prepare "$(reset today300)" "$(in_world today300 /execute)" \
  --prepare "$(reset launch300)" "$(in_world launch300 /execute)"
pair "1,000 launches on 10,000 profiles vs 100 on 1,000" "<= 11x" \
  --prepare "$(reset launch10k)" "$(in_world launch10k /execute)" \
  --prepare "$(reset launch1k)" "$(in_world launch1k /execute)"
pair "lsc --version vs a C++ hello" "<= 2x" "$lsc --version" "$bench/lsc_hello"
"$bench/lsc_speed_bench" echo 2000 | sed 's/$/  (target <= 1.5x)/'
"$bench/lsc_speed_bench" stamp "$work" 200 | sed 's/$/  (target <= 1.3x)/'
