#!/usr/bin/env bash
# Builds the Debian package from a clean Release build of its own and puts it in the top folder
# of the source tree: lanscout_<version>_amd64.deb. Installs what it needs first.
# Install it with: apt-get install ./lanscout_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build=$root/build/package
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANSCOUT_BUILD_TESTS=OFF -DLANSCOUT_BUILD_BENCH=OFF -DLANSCOUT_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)

package=$(find "$build" -maxdepth 1 -name 'lanscout_*.deb' -print -quit)
[ -n "$package" ] || { echo "cpack made no package in $build" >&2; exit 1; }
cp "$package" "$root/"
echo "Package: $root/$(basename "$package")"
