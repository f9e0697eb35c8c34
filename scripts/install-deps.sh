#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, and only those that
# are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  locales iputils-ping util-linux
  python3 groff-base desktop-file-utils appstream libglib2.0-bin
  iproute2 procps dbus-daemon
  dpkg-dev lintian man-db
  libsmbclient-dev
  # sd-bus's headers: the Wi-Fi probe and the wait for the network load libsystemd at run time.
  libsystemd-dev
  # smbd serves the share probe's test; nothing else needs it.
  samba
  # The fuzz step of the test command builds its targets with clang and libFuzzer.
  clang libclang-rt-14-dev
  # The format check of the test command.
  clang-format
  # NetworkManager's interface on a private bus, for the Wi-Fi and network-wait tests.
  python3-dbusmock
)
if [ "${1:-}" = "--with-gui-tools" ]; then
  packages+=(xvfb xauth imagemagick trayer xdotool twm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages: ${missing[*]}; install them as root (no sudo found)." >&2; exit 1; }
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
