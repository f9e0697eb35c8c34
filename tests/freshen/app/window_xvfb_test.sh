#!/usr/bin/env bash
# The installed shape of freshen on a virtual X display, driven by xdotool: a visible run shows
# the welcome page, "Next >" fetches the PAD file once and shows the comparison, Escape closes
# the wizard with exit code 0, and the run leaves nothing in $TMPDIR, also with
# XDG_RUNTIME_DIR unset as under cron or ssh.
# Usage: window_xvfb_test.sh FRESHEN. Exits 77 (skipped) when a tool is missing.
# With SHOTS=folder it keeps a screenshot of each page there.
set -euo pipefail
freshen=$1

if [ -z "${INSIDE_XVFB:-}" ]; then
  for tool in xvfb-run xdotool xwininfo import python3; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/install-deps.sh --with-gui-tools)"
      exit 77
    fi
  done
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

world=$(mktemp -d)
cleanup() {
  for pid in $(jobs -pr); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$world"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$world/config HOME=$world/home TMPDIR=$world/tmp LC_ALL=C
unset QT_QPA_PLATFORM XDG_RUNTIME_DIR
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$TMPDIR" "$world/site"
# On a display Qt talks to the session bus; libdbus's own thread may still hold a buffer when
# the program ends, which a leak-checking build would report as the program's.
echo "leak:libdbus-1.so" >"$world/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$world/lsan.supp"

fail() { echo "FAIL: $*"; exit 1; }
wait_for() {
  for _ in $(seq 150); do "$@" && return 0; sleep 0.1; done
  return 1
}
shot() { [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/$1.png" || true; }

# A PAD server on 127.0.0.1 that logs each path it is asked for.
cat >"$world/site/pad.xml" <<PAD
<?xml version="1.0" encoding="UTF-8"?>
<XML_DIZ_INFO><Program_Info><Program_Version>2.0</Program_Version>
<Program_Release_Year>2024</Program_Release_Year><Program_Release_Month>05</Program_Release_Month>
<Program_Release_Day>17</Program_Release_Day><File_Size_K>2048</File_Size_K>
<Program_Change_Info>Faster start.</Program_Change_Info></Program_Info>
<Web_Info><Application_URLs><Application_Info_URL>https://tool.example/</Application_Info_URL>
</Application_URLs><Download_URLs><Primary_Download_URL>https://tool.example/tool-2.0.tar.gz
</Primary_Download_URL></Download_URLs></Web_Info></XML_DIZ_INFO>
PAD
python3 - "$world/site" "$world/port" "$world/requests" <<'PY' &
import http.server, sys, functools
site, port_file, log = sys.argv[1:4]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        with open(log, "a") as out:
            out.write(self.path + "\n")
server = http.server.HTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=site))
open(port_file, "w").write(str(server.server_address[1]))
server.serve_forever()
PY
wait_for test -s "$world/port" || fail "the PAD server did not start"
pad="http://127.0.0.1:$(cat "$world/port")/pad.xml"
: >"$world/requests"

"$freshen" "-a=${NAME:-Tool}" -v=1.0 "-p=$pad" &
program=$!
find_window() { xdotool search --name '^Freshen Update Wizard$' 2>/dev/null | head -1; }
wait_for find_window >/dev/null || fail "the wizard's window did not appear"
window=$(find_window)
sleep 0.5
shot welcome
[ ! -s "$world/requests" ] || fail "the welcome page fetched: $(cat "$world/requests")"

# "Next >" is the left one of the two buttons at the window's bottom right.
width=$(xwininfo -id "$window" | awk '/Width:/{print $2}')
height=$(xwininfo -id "$window" | awk '/Height:/{print $2}')
xdotool mousemove --window "$window" $((width - 9 - 75 - 9 - 37)) $((height - 8 - 11)) click 1
wait_for grep -q pad.xml "$world/requests" || fail "Next did not fetch the PAD file"
sleep 1
shot comparison
[ "$(grep -c . "$world/requests")" = 1 ] || fail "the PAD file was not fetched once: $(cat "$world/requests")"
[ "$(xwininfo -id "$window" | awk '/Height:/{print $2}')" = "$height" ] || fail "the window changed its size"

xdotool key Escape
status=0
wait "$program" || status=$?
[ "$status" = 0 ] || fail "freshen ended with $status after Escape"
left=$(ls -A "$TMPDIR")
[ -z "$left" ] || fail "left in \$TMPDIR: $left"
echo "PASS: one PAD request, one size, nothing left in \$TMPDIR"
