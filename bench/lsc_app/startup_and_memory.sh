#!/usr/bin/env bash
# Start-up of the lsc main window against a bare QMainWindow program, alternating runs in one
# session, and the resident memory over ticks of a shortened minute.
# Usage: startup_and_memory.sh BUILD_DIR [RUNS]. Uses Xvfb when there is no display.
set -euo pipefail
bench=$1/bin/lsc_window_bench
runs=${2:-15}
if [ -z "${DISPLAY:-}" ] && [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
world=$(mktemp -d)
trap 'rm -rf "$world"' EXIT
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
bare=$(median <"$world/bare"); window=$(median <"$world/window")
echo "start-up to a visible window, median of $runs: bare QMainWindow $bare ms, lsc $window ms," \
  "ratio $(awk -v a="$window" -v b="$bare" 'BEGIN {printf "%.2f", a / b}')" \
  "(targets: at most 300 ms and 2x)"
echo "resident memory after each scan (a 50 ms minute, 20 profiles):"
"$bench" resident 10 2>/dev/null
