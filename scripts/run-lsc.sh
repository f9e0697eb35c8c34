#!/usr/bin/env bash
# Builds the programs (installing what the build needs) and starts lsc with the given arguments.
# Without arguments lsc opens its main window; `scripts/run-lsc.sh /execute /debug` scans once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANSCOUT_BUILD_TESTS=OFF -DLANSCOUT_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target lsc freshen
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] \
  && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "There is no display here, so the main window cannot open."
  echo "To scan all profiles once without a window, run:"
  echo "    scripts/run-lsc.sh /execute /debug"
  echo "(the debug log goes to ~/.config/Lanscout/Lanscout.log)."
  exit 1
fi
exec "$root/build/release/bin/lsc" "$@"
