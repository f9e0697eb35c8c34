#!/usr/bin/env bash
# Cross-builds Qt's base module (Core, Gui, Widgets, Test and the windows platform plugin) for
# 64-bit Windows from Debian's own qt6-base source package, with the host tools (moc, rcc, uic)
# of qt6-base-dev-tools, and installs it into a cache folder outside the checkout:
#
#   ${LANSCOUT_CACHE:-$HOME/.cache/lanscout}/qt-windows-<source version>-<switch hash>
#
# The folder's name changes with the source version and with the configure switches and the
# toolchain below, so a changed switch builds afresh and a second run with the same ones only
# finds the folder. Prints the folder on standard output, and its progress on standard error.
#
# LANSCOUT_JOBS limits the compile jobs (the default is every core of the machine, never more).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)
# Everything but the folder's name goes to standard error, so a caller can take the name.
exec 3>&1 1>&2
cache_root=${LANSCOUT_CACHE:-$HOME/.cache/lanscout}
cores=$(nproc)
jobs=${LANSCOUT_JOBS:-$cores}
((jobs >= 1 && jobs <= cores)) || jobs=$cores

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Not root and no sudo: cannot install packages or add a source." >&2; exit 1; }
  as_root=(sudo)
fi
apt_wait=(-o DPkg::Lock::Timeout=600)

# The tools: the cross compilers, Debian's Qt host tools of the same version as the source, and
# what fetching and unpacking a source package takes.
packages=(dpkg-dev mingw-w64 g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools
  cmake ninja-build perl)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "== Installing ${missing[*]} =="
  "${as_root[@]}" apt-get "${apt_wait[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${apt_wait[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

# The source must be the host tools' own version: moc's output is only read by the same Qt.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)

switches=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  # FEATURE_opengl=OFF leaves dynamicgl on, and the windows plugin then fails to compile.
  -DINPUT_opengl=no
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_androiddeployqt=OFF
  # Debian's source has no wintab headers (their licence), so no tablet events.
  -DFEATURE_tabletevent=OFF
)
toolchain_text=$(cat "$root/cmake/toolchain-mingw64.cmake" "$root/cmake/toolchain-mingw64-shared.cmake")
hash=$(printf '%s\n' "${switches[@]}" "$toolchain_text" | sha256sum | cut -c1-12)
prefix=$cache_root/qt-windows-${version//[^A-Za-z0-9.+-]/_}-$hash

mkdir -p "$cache_root"
# Two builds at once of the same folder would fight over it; the second waits for the first.
exec 9>"$cache_root/.qt-windows.lock"
flock 9

if [[ -f $prefix/.complete ]]; then
  echo "== Qt for Windows found in $prefix ($(($(date +%s) - started)) s) =="
  echo "$prefix" >&3
  exit 0
fi

work=$cache_root/qt-windows-work-$hash
rm -rf "$work" "$prefix"
mkdir -p "$work"
stanza=/etc/apt/sources.list.d/lanscout-qt-source.sources
cleanup() {
  if [[ -e $stanza ]]; then
    "${as_root[@]}" rm -f "$stanza"
    "${as_root[@]}" apt-get "${apt_wait[@]}" update -qq || true
  fi
}
trap cleanup EXIT

echo "== Fetching qt6-base $version from Debian's source archive =="
# A deb-src stanza with the same addresses, suites and key as the machine's deb stanza; the
# source archive is not enabled on a default installation.
debian_sources=/etc/apt/sources.list.d/debian.sources
[[ -r $debian_sources ]] || { echo "No $debian_sources to copy the deb-src stanza from." >&2; exit 1; }
sed 's/^Types:.*/Types: deb-src/' "$debian_sources" | "${as_root[@]}" tee "$stanza" >/dev/null
"${as_root[@]}" apt-get "${apt_wait[@]}" update -qq
(cd "$work" && apt-get source -qq "qt6-base=$version") ||
  { echo "Debian's source archive did not give qt6-base $version." >&2; exit 1; }
cleanup
trap - EXIT
source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
[[ -d $source ]] || { echo "No unpacked source in $work." >&2; exit 1; }

# Qt's installed toolchain file names the toolchain it was built with, so that one lives in the
# cache too and the cache does not depend on this checkout.
# The folder only counts as a cache once .complete is written, so an interrupted run builds again.
mkdir -p "$prefix"
cp "$root/cmake/toolchain-mingw64.cmake" "$root/cmake/toolchain-mingw64-shared.cmake" "$prefix/"

echo "== Configuring (${#switches[@]} switches) =="
cmake -S "$source" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-mingw64-shared.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${switches[@]}" >"$work/configure.log" 2>&1 ||
  { tail -n 40 "$work/configure.log" >&2; exit 1; }
echo "== Building with $jobs jobs =="
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
  { grep -B5 -A20 -m3 'error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
printf '%s\n' "qt6-base $version" "${switches[@]}" >"$prefix/.complete"
rm -rf "$work"
echo "== Qt for Windows built into $prefix in $(($(date +%s) - started)) s =="
echo "$prefix" >&3
