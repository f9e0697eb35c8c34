#!/usr/bin/env bash
# lsc resident with a shortened minute for TICKS timer ticks (1,000 by default) over 50
# profiles: 25 that are found and launch a script, 25 that are probed and not found. Flat
# means: under 1 MB of resident memory growth and the same number of open file descriptors
# from tick 100 to the last tick, and no zombie child at the end.
# Usage: resident_soak_test.sh LSC_WINDOW_DRIVER [TICKS]. It is long, so it runs only with
# LANSCOUT_SOAK=1 (exit 77, skipped, otherwise).
set -euo pipefail
driver=$1
ticks=${2:-1000}
if [ "${LANSCOUT_SOAK:-}" != 1 ]; then
  echo "SKIP: the soak runs only with LANSCOUT_SOAK=1"
  exit 77
fi

world=$(mktemp -d)
lsc_pid=
cleanup() {
  [ -n "$lsc_pid" ] && kill "$lsc_pid" 2>/dev/null || true
  rm -rf "$world"
}
trap cleanup EXIT
[ -n "${KEEP_LOG:-}" ] && trap 'cp "$log" "$KEEP_LOG"; cleanup' EXIT
export XDG_CONFIG_HOME=$world/config HOME=$world/home TMPDIR=$world/tmp LC_ALL=C
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME/Lanscout" "$HOME" "$TMPDIR"
ini=$XDG_CONFIG_HOME/Lanscout/Lanscout.ini
log=$XDG_CONFIG_HOME/Lanscout/Lanscout.log
fail() { echo "FAIL: $*"; exit 1; }

printf '#!/bin/sh\nexit 0\n' >"$world/program.sh"
chmod +x "$world/program.sh"
user=$(id -un)
{
  printf '[settings]\nStayInMemory=1\nRepeatMinutes=1\nShowIcon=0\nHideBatch=1\n'
  for i in $(seq 25); do
    printf '[found %s]\nHostName=%s\nExecute=%s\nOnceAday=0\n' "$i" "$user" "$world/program.sh"
    printf '[probed %s]\nHostName=%s/missing%s\nExecute=%s\n' "$i" "$world" "$i" "$world/program.sh"
  done
} >"$ini"

# A minute of 5 ms: the timer's period is shorter than a scan, so a tick follows each scan.
"$driver" 5 /execute /debug >"$world/out" 2>&1 &
lsc_pid=$!

scans() { grep -c $'Load : found 1\r$' "$log" 2>/dev/null || echo 0; }
rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$lsc_pid/status"; }
# A scan always has a launch or a file open for a moment: the descriptors that stay are those
# open with the same target in each of twenty looks spread over a second. A slow launch on a
# busy machine can hold one for a second too, so the fewest of five such counts is taken.
stable_fds() {
  local look
  for look in $(seq 20); do
    for fd in /proc/"$lsc_pid"/fd/*; do echo "${fd##*/} $(readlink "$fd" 2>/dev/null)"; done \
      | sort -u
    sleep 0.05
  done | sort | uniq -c | awk '$1 == 20' | wc -l
}
fds() {
  local least=100000 n
  for _ in 1 2 3 4 5; do
    n=$(stable_fds)
    [ "$n" -lt "$least" ] && least=$n
  done
  echo "$least"
}
# Waits for scan number $1 (the first is the start-up scan, then one per tick).
wait_for_scan() {
  local deadline=$((SECONDS + 1200))
  while [ "$(scans)" -lt "$1" ]; do
    kill -0 "$lsc_pid" 2>/dev/null || { cat "$world/out"; fail "lsc ended before scan $1"; }
    [ "$SECONDS" -lt "$deadline" ] || fail "scan $1 did not come within 20 minutes"
    sleep 0.2
  done
}

start=$SECONDS
wait_for_scan 101
rss_start=$(rss_kb); fds_start=$(fds)
wait_for_scan $((ticks + 1))
rss_end=$(rss_kb); fds_end=$(fds)
zombies=$(ps --ppid "$lsc_pid" -o stat= | grep -c '^Z' || true)
elapsed=$((SECONDS - start))
echo "ticks: $ticks in ${elapsed} s; RSS at tick 100: $rss_start kB, at tick $ticks: $rss_end kB" \
  "(growth $((rss_end - rss_start)) kB); open fds: $fds_start and $fds_end; zombies: $zombies"
[ $((rss_end - rss_start)) -lt 1024 ] || fail "resident memory grew by $((rss_end - rss_start)) kB"
[ "$fds_end" = "$fds_start" ] || fail "open file descriptors went from $fds_start to $fds_end"
[ "$zombies" = 0 ] || fail "$zombies zombie children"
grep -q 'Exec : ' "$log" || fail "no profile launched"
echo "ok: flat over $ticks ticks"
