#!/usr/bin/env bash
# Start-up of the lsc main window against a bare QMainWindow program, alternating runs in one
# session: in one process to the first expose, and as whole programs to the first mapped
# window with their peak resident memory and their CPU time (perf stat's task-clock, which
# the machine's load moves less than the wall clock). Then the resident memory over ticks of
# a shortened minute.
# Usage: startup_and_memory.sh BUILD_DIR [RUNS]. Uses Xvfb when there is no display, and a
# session bus of its own, as a desktop has one.
set -euo pipefail
bench=$1/bin/lsc_window_bench
watch=$1/bin/lsc_map_watch
runs=${2:-15}
if [ -z "${DISPLAY:-}" ] && [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
world=$(mktemp -d)
bus=
trap '[ -z "$bus" ] || kill "$bus"; rm -rf "$world"' EXIT
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
export XDG_CONFIG_HOME=$world/config HOME=$world/home TMPDIR=$world/tmp
mkdir -p "$XDG_CONFIG_HOME/Lanscout" "$HOME" "$TMPDIR"
ini=$XDG_CONFIG_HOME/Lanscout/Lanscout.ini
# Twenty profiles whose identifiers are missing files: every scan probes them all, none runs.
{
  printf '[settings]\nStayInMemory=1\nRepeatMinutes=1\nShowIcon=1\n'
  for i in $(seq 20); do printf '[p%s]\nHostName=%s/missing%s\nExecute=/bin/true\n' "$i" "$world" "$i"; done
} >"$ini"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
: >"$world/bare"; : >"$world/window"
for _ in $(seq "$runs"); do
  for mode in bare window; do
    LAUNCH_NS=$(date +%s%N) "$bench" "$mode" 2>/dev/null >>"$world/$mode"
  done
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
bare=$(median <"$world/bare"); window=$(median <"$world/window")
echo "in one process, start-up to a visible window, median of $runs: bare QMainWindow $bare ms," \
  "lsc's window $window ms, ratio $(ratio "$window" "$bare") (targets: at most 300 ms and 2x)"

# Whole programs: lsc itself, which loads its window module, against a program that links
# nothing but Qt Widgets and shows a bare QMainWindow.
: >"$world/bare"; : >"$world/lsc"; : >"$world/bare-cpu"; : >"$world/lsc-cpu"
for _ in $(seq "$runs"); do
  "$watch" "$1/bin/lsc_bare_window" >>"$world/bare" 2>/dev/null
  "$watch" "$1/bin/lsc" >>"$world/lsc" 2>/dev/null
  if command -v perf >/dev/null; then
    for side in bare lsc; do
      program=$1/bin/lsc; [ "$side" = lsc ] || program=$1/bin/lsc_bare_window
      "$watch" perf stat -x, -e task-clock -o "$world/stat" -- "$program" >/dev/null 2>&1
      grep task-clock "$world/stat" | cut -d, -f1 >>"$world/$side-cpu"
    done
  fi
done
field() { awk -v f="$1" '{print $f}'; }
bare=$(field 1 <"$world/bare" | median); lsc=$(field 1 <"$world/lsc" | median)
bareKb=$(field 2 <"$world/bare" | median); lscKb=$(field 2 <"$world/lsc" | median)
echo "whole programs to the first mapped window, median of $runs: bare QMainWindow $bare ms," \
  "lsc $lsc ms, ratio $(ratio "$lsc" "$bare"); peak resident memory $bareKb KB and $lscKb KB," \
  "ratio $(ratio "$lscKb" "$bareKb") (targets: 1.2x and 1.1x)"
if [ -s "$world/lsc-cpu" ]; then
  bareCpu=$(median <"$world/bare-cpu"); lscCpu=$(median <"$world/lsc-cpu")
  echo "their CPU time to the map (task-clock, all threads): bare $bareCpu ms, lsc $lscCpu ms," \
    "ratio $(ratio "$lscCpu" "$bareCpu")"
fi
echo "resident memory after each scan (a 50 ms minute, 20 profiles):"
"$bench" resident 10 2>/dev/null
