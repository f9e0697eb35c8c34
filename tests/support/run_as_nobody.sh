#!/usr/bin/env bash
# Runs a test program again as the user nobody, in a network namespace of its own that holds
# only the loopback interface, where ICMP datagram sockets for users are allowed ("open") or
# not ("closed", the kernel's default). So the ways an ordinary user's probes take are tested
# as well as root's; the program's cases that need root skip there with their reason.
# Exits 77, which ctest counts as a skip, where this cannot be set up.
set -euo pipefail
range=$1
shift
case $range in
open) value="0 2147483647" ;;
closed) value="1 0" ;;
*)
  echo "usage: $0 open|closed program [arguments]" >&2
  exit 2
  ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: only root can make the namespace and become nobody"
  exit 77
fi
for tool in unshare setpriv ip sysctl; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing"
    exit 77
  fi
done
# nobody's own home and temporary folder; the program's files stay readable to all.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown 65534:65534 "$home"
unshare --net -- sh -c '
  value=$1 home=$2
  shift 2
  ip link set lo up && sysctl -qw "net.ipv4.ping_group_range=$value" || exit 77
  cd "$home"
  exec setpriv --reuid=65534 --regid=65534 --clear-groups -- \
    env HOME="$home" TMPDIR="$home" "$@"' sh "$value" "$home" "$@"
