#!/usr/bin/env bash
# Builds the programs (installing what the build needs) and starts lsc with the given arguments.
# Without arguments lsc opens its main window; `scripts/run-lsc.sh /execute /debug` scans once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANSCOUT_BUILD_TESTS=OFF -DLANSCOUT_BUILD_BENCH=OFF >/dev/null
# The whole build, not just the programs: the manual pages, the manual and the menu entry are
# what `cmake --install build/release` then puts in place beside them.
cmake --build "$root/build/release"
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] \
  && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "There is no display here, so the main window cannot open."
  echo "To scan all profiles once without a window, run:"
  echo "    scripts/run-lsc.sh /execute /debug"
  echo "(the profiles are read from ${XDG_CONFIG_HOME:-$HOME/.config}/Lanscout/Lanscout.ini, and the"
  echo "debug log goes to ${XDG_CONFIG_HOME:-$HOME/.config}/Lanscout/Lanscout.log)."
  exit 1
fi
exec "$root/build/release/bin/lsc" "$@"
