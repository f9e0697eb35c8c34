#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: in a normal build and in an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Installs what it needs first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/make-locales.sh"

echo "== format =="
"$root/scripts/format.sh" --check

jobs=$(nproc)
run_suite() {
  local name=$1; shift
  echo "== $name build =="
  cmake -S "$root" -B "$root/build/$name" -G Ninja "$@" >/dev/null
  cmake --build "$root/build/$name" -j "$jobs"
  echo "== $name tests =="
  ctest --test-dir "$root/build/$name" --output-on-failure -j "$jobs" --timeout 300
}

# The normal build turns every warning into an error, so the tree stays free of them.
run_suite default -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANSCOUT_WERROR=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite asan -DCMAKE_BUILD_TYPE=Debug -DLANSCOUT_SANITIZE=ON -DLANSCOUT_BUILD_BENCH=OFF
# The core libraries once more without Qt Widgets, so an include of a window header in a lower
# layer fails here instead of creeping in.
echo "== core build without the GUI =="
cmake -S "$root" -B "$root/build/core" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLANSCOUT_BUILD_GUI=OFF \
  -DLANSCOUT_BUILD_TESTS=OFF -DLANSCOUT_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/core" -j "$jobs"
# Every fuzz target for 30 seconds, built with clang.
echo "== fuzz targets =="
"$root/fuzz/run" 30
echo "All tests passed in both builds, and the fuzz targets found nothing."
