#!/usr/bin/env bash
# The start-up echo's cost at the end of a scan: `lsc /execute` (a build whose maker host looks
# like a real site) on 100 local profiles, timed by hyperfine (medians) in two network
# namespaces of their own. In one the name server on 127.0.0.1 takes every query and never
# answers (30 seconds a try, five tries); in the other nothing listens there, so the look-up
# fails at once. Nothing leaves either namespace. Root only.
#   startup_echo.sh <build folder> [runs]
# LSC=<another lsc> times that one instead (an older build, say).
set -euo pipefail
build=$(cd "${1:?usage: startup_echo.sh <build folder> [runs]}" && pwd)
runs=${2:-20}
lsc=${LSC:-"$build/bin/lsc_real_maker"}
if [ "$(id -u)" != 0 ]; then
  echo "startup_echo.sh makes network namespaces: run it as root" >&2
  exit 1
fi
command -v hyperfine >/dev/null || apt-get install -y hyperfine >/dev/null

work=$(mktemp -d /var/tmp/lsc-startup-echo.XXXXXX)
silent=lsc-echo-silent$$
refused=lsc-echo-refused$$
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  for ns in "$silent" "$refused"; do
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "/etc/netns/$ns"
  done
  rm -rf "$work"
}
trap cleanup EXIT

for ns in "$silent" "$refused"; do
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  mkdir -p "/etc/netns/$ns"
  printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:5\n' >"/etc/netns/$ns/resolv.conf"
  printf 'hosts: files dns\n' >"/etc/netns/$ns/nsswitch.conf"
done
# The silent name server: its sockets take queries over UDP and TCP and never read them.
ip netns exec "$silent" python3 -c '
import signal, socket
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); udp.bind(("127.0.0.1", 53))
tcp = socket.socket(); tcp.bind(("127.0.0.1", 53)); tcp.listen(64)
signal.pause()' &
server=$!
sleep 0.5

mkdir -p "$work/Lanscout"
python3 - "$work/Lanscout/Lanscout.ini" "$work" <<'PY'
import sys
path, folder = sys.argv[1], sys.argv[2]
lines = ["[settings]", "StayInMemory=0"]
for i in range(100):
    lines += ["[p%d]" % i, "HostName=" + folder, "Execute=/bin/true", "DoIfFound=0"]
open(path, "w").write("\n".join(lines) + "\n")
PY
sleep 2.1

export XDG_CONFIG_HOME=$work
hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$work/pair.json" \
  "ip netns exec $silent $lsc /execute" "ip netns exec $refused $lsc /execute" >/dev/null 2>&1
python3 - "$work/pair.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
silent, refused = (r["median"] * 1e3 for r in results)
print("%-62s %9.2f ms %9.2f ms %+7.2f ms  (target <= +10 ms)" % (
    "lsc /execute, silent name server vs one that refuses at once", silent, refused,
    silent - refused))
PY
