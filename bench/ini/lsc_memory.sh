#!/bin/sh
# Peak resident memory of `lsc /execute /debug` on a large Lanscout.ini in which one profile is
# launched (so the scan writes the file once), beside the same run on a small file. The other
# profiles have no program, so nothing is probed over the network.
#   bench/ini/lsc_memory.sh <lsc program> [megabytes, 100 by default]
set -eu
lsc=$(realpath "$1")
megabytes=${2:-100}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/small/Lanscout" "$root/large/Lanscout" "$root/cwd"
head="[settings]
HideBatch=1
DefaultExecDir=$root/
[launch]
HostName=$(id -un)
Execute=/bin/true"
printf '%s\n' "$head" > "$root/small/Lanscout/Lanscout.ini"
{
  printf '%s\n' "$head"
  awk -v limit=$((megabytes * 1024 * 1024)) 'BEGIN {
    for (n = 0; size < limit; ++n) {
      block = sprintf("[Profile %d]\nHostName=host-%d.lan\nExecute=\nParameters=--quiet --id %d\nDoIfFound=1\nOnceAday=0\nNumberOfDays=1\nLastRunDate=01/02/24", n, n, n)
      print block
      size += length(block) + 1
    }
  }'
} > "$root/large/Lanscout/Lanscout.ini"
bytes=$(stat -c %s "$root/large/Lanscout/Lanscout.ini")
echo "file: $bytes bytes"
for world in small large; do
  (cd "$root/cwd" && XDG_CONFIG_HOME="$root/$world" /usr/bin/time -f '%M %e' -o "$root/time" \
    "$lsc" /execute /debug)
  grep -q '^LastRunDate=' "$root/$world/Lanscout/Lanscout.ini" || echo "$world: no stamp written"
  read -r kilobytes seconds < "$root/time"
  echo "$world $kilobytes $bytes $seconds" |
    awk '{ printf "%-6s peak %8.1f MB  %.2f x the large file  %s s\n", $1, $2 / 1024, $2 * 1024 / $3, $4 }'
done
