#!/usr/bin/env bash
# The main window and its tray icon on a virtual X display with a real tray (trayer) and a
# window manager (twm), driven by xdotool:
#   1. minimising hides the window into the tray, and a click on the icon brings it back as it
#      was; "Exit" in the icon's menu ends the program with 0;
#   2. an error box shown while the window is hidden leaves the program running, and the
#      window comes back by itself when the tray goes away.
# Usage: tray_xvfb_test.sh LSC_WINDOW_DRIVER. Exits 77 (skipped) when a tool is missing.
# With SHOTS=folder it keeps screenshots there.
set -euo pipefail
driver=$1

if [ -z "${INSIDE_XVFB:-}" ]; then
  for tool in xvfb-run trayer xdotool twm xprop xwininfo import compare; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/install-deps.sh --with-gui-tools)"
      exit 77
    fi
  done
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/xvfb_lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
world=$(mktemp -d)
# Only the jobs still running: a process id that was already reaped may belong to another
# program by now.
cleanup() {
  for pid in $(jobs -pr); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$world"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$world/config HOME=$world/home TMPDIR=$world/tmp LC_ALL=C
unset QT_QPA_PLATFORM
mkdir -p "$XDG_CONFIG_HOME/Lanscout" "$HOME" "$TMPDIR"
# On a display Qt talks to the session bus; libdbus's own thread may still hold a buffer when
# the program ends, which a leak-checking build would report as the program's.
echo "leak:libdbus-1.so" >"$world/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$world/lsan.supp"
ini=$XDG_CONFIG_HOME/Lanscout/Lanscout.ini

fail() { echo "FAIL: $*"; exit 1; }
# Polls `$@` every 0.1 s for up to 15 s.
wait_for() {
  for _ in $(seq 150); do "$@" && return 0; sleep 0.1; done
  return 1
}
shot() { [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/$1.png" || true; }
map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/{print $3}'; }
is_viewable() { [ "$(map_state "$1")" = IsViewable ]; }
# Hidden by the program, not iconified by the window manager: the window is withdrawn.
is_withdrawn() { [ "$(map_state "$1")" = IsUnMapped ] && xprop -id "$1" WM_STATE | grep -q Withdrawn; }
# The program's windows: the main window (600 wide or more) and the tray icon (small).
lsc_window() {
  local want=$1 w width
  for w in $(xdotool search --class lsc 2>/dev/null); do
    width=$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/{print $2}')
    [ -n "$width" ] || continue
    if { [ "$want" = main ] && [ "$width" -ge 600 ]; } || { [ "$want" = icon ] && [ "$width" -le 64 ]; }; then
      echo "$w"; return 0
    fi
  done
  return 1
}
found() { lsc_window "$1" >/dev/null; }
start_desktop() {
  printf 'RandomPlacement\nUsePPosition "on"\nNoTitle\nTitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' >"$world/twmrc"
  twm -f "$world/twmrc" 2>/dev/null & twm_pid=$!
  trayer --edge top --align right --widthtype request --height 24 2>/dev/null & trayer_pid=$!
  wait_for xdotool search --class trayer >/dev/null || fail "trayer did not start"
}

# 1. Hide, restore, exit.
printf '[settings]\nStayInMemory=1\nRepeatMinutes=0\nShowIcon=1\n' >"$ini"
start_desktop
"$driver" 1000 /execute & lsc_pid=$!
wait_for found main || fail "the window did not appear"
wait_for found icon || fail "the tray icon did not appear"
main=$(lsc_window main); icon=$(lsc_window icon)
wait_for is_viewable "$main" || fail "the window is not shown"
xdotool type --window "$main" "kept" || true
sleep 0.5
import -window "$main" "$world/before.png"
shot window

xdotool windowminimize "$main"
wait_for is_withdrawn "$main" || fail "minimising did not hide the window into the tray"
shot hidden
xdotool mousemove --window "$icon" 10 10 click 1
wait_for is_viewable "$main" || fail "a click on the icon did not bring the window back"
sleep 0.5
import -window "$main" "$world/after.png"
# A blinking text cursor may differ; anything more means the window did not come back as it was.
differing=$(compare -metric AE "$world/before.png" "$world/after.png" null: 2>&1 || true)
[ "${differing%%.*}" -lt 100 ] || fail "the window came back changed ($differing pixels differ)"

# twm takes the right button for its own menu; without it the click reaches the icon.
kill "$twm_pid"
sleep 0.5
xdotool mousemove --window "$icon" 10 10 click 3
# The menu is a window of its own, neither the main window nor the icon.
menu_shown() {
  local w width
  for w in $(xdotool search --onlyvisible --class lsc 2>/dev/null); do
    width=$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/{print $2}')
    [ "$w" != "$main" ] && [ "$w" != "$icon" ] && [ -n "$width" ] && [ "$width" -gt 64 ] && return 0
  done
  return 1
}
wait_for menu_shown || fail "the tray menu did not open"
shot tray_menu
xdotool key Down Return
for _ in $(seq 150); do kill -0 "$lsc_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$lsc_pid" 2>/dev/null && fail "Exit in the tray menu did not end the program"
status=0; wait "$lsc_pid" || status=$?
[ "$status" = 0 ] || fail "Exit ended the program with $status"
kill "$trayer_pid" 2>/dev/null || true
echo "ok: minimise hides, a click restores, Exit ends with 0"

# 2. A box while hidden. Every file write of the program fails, as on a full disk, so the
# first scan (which launches nothing) succeeds and the first scan that launches cannot stamp.
cat >"$world/program.sh" <<'SCRIPT'
#!/bin/sh
exit 0
SCRIPT
chmod +x "$world/program.sh"
printf '[settings]\nStayInMemory=1\nRepeatMinutes=1\nShowIcon=1\n[appears]\nHostName=%s\nExecute=%s\n' \
  "$world/flag" "$world/program.sh" >"$ini"
start_desktop
(trap '' XFSZ; ulimit -f 0; exec "$driver" 300 /execute) & lsc_pid=$!
wait_for found main || fail "the window did not appear"
main=$(lsc_window main)
wait_for is_viewable "$main" || fail "the window is not shown"
xdotool windowminimize "$main"
wait_for is_withdrawn "$main" || fail "minimising did not hide the window into the tray"
touch "$world/flag"
box_shown() {
  local w
  for w in $(xdotool search --onlyvisible --name '^LSC$' 2>/dev/null); do
    [ "$w" != "$main" ] && [ "$(xwininfo -id "$w" | awk '/Width:/{print $2}')" -gt 64 ] && echo "$w" && return 0
  done
  return 1
}
wait_for box_shown >/dev/null || fail "no error box came"
rm -f "$world/flag"
box=$(box_shown)
shot error_box
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
sleep 2
kill -0 "$lsc_pid" 2>/dev/null || fail "closing the box ended the program"
is_withdrawn "$main" || fail "the window did not stay in the tray"
kill "$trayer_pid"
wait_for is_viewable "$main" || fail "the window did not come back when the tray went away"
echo "ok: a box while hidden leaves lsc running; the window returns without a tray"
