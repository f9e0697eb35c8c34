#!/usr/bin/env bash
# Makes the README's pictures from the real program: builds lsc (as scripts/run-lsc.sh does),
# opens its main window on a virtual X display with data/example/Lanscout.ini, and saves the
# profiles page and the settings page as data/screenshots/*.png. Run it again whenever a window
# changes, so that the pictures stay true. Installs what it needs first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --with-gui-tools
build=$root/build/release
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANSCOUT_BUILD_TESTS=OFF -DLANSCOUT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" >/dev/null

if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

world=$(mktemp -d)
cleanup() {
  for pid in $(jobs -pr); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$world"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$world/config HOME=$world/home TMPDIR=$world/tmp LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM
mkdir -p "$XDG_CONFIG_HOME/Lanscout" "$HOME" "$TMPDIR"
# The example's program folder is the user's own; the pictures show it as the example has it.
cp "$root/data/example/Lanscout.ini" "$XDG_CONFIG_HOME/Lanscout/Lanscout.ini"

printf 'RandomPlacement\nUsePPosition "on"\nNoTitle\n' >"$world/twmrc"
twm -f "$world/twmrc" 2>/dev/null &
"$build/bin/lsc" &
window=""
for _ in $(seq 150); do
  window=$(xdotool search --onlyvisible --name '^LSC$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "The main window of lsc did not appear." >&2; exit 1; }
xdotool windowmove "$window" 0 0
out=$root/data/screenshots
mkdir -p "$out"
# The first profile is selected, so the editor shows what a profile holds.
sleep 1
xdotool key --window "$window" Down
sleep 0.5
import -window "$window" "$out/main-window.png"
# File > Settings, its first item, opens the settings page.
xdotool mousemove --window "$window" 20 8 click 1
sleep 0.5
xdotool mousemove --window "$window" 30 32 click 1
sleep 0.5
import -window "$window" "$out/settings-page.png"
echo "Saved: $out/main-window.png $out/settings-page.png"
