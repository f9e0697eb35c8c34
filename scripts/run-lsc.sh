#!/usr/bin/env bash
# Builds the programs (installing what the build needs) and starts lsc with the given arguments,
# e.g. `scripts/run-lsc.sh /execute debug`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANSCOUT_BUILD_TESTS=OFF -DLANSCOUT_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target lsc freshen
exec "$root/build/release/lsc/app/lsc" "$@"
