#!/bin/sh
# Peak resident memory of one read, one section list and one write on a large Lanscout.ini,
# as a ratio to the file's size. Targets: a read at most 1.2 times the file, a write at most 2.
#   bench/ini/memory.sh <ini_memory program> [megabytes, 100 by default]
set -eu
program=$1
megabytes=${2:-100}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
file="$folder/Lanscout.ini"
"$program" make "$file" "$megabytes"
bytes=$(stat -c %s "$file")
echo "file: $bytes bytes"
for mode in none read list write; do
  # A write's parse of the file is cached by the process, so every mode runs in a fresh one.
  kilobytes=$("$program" "$mode" "$file" 2>/dev/null)
  echo "$mode $kilobytes $bytes" | awk '{ printf "%-6s peak %8.1f MB  %.2f x file\n", $1, $2 / 1024, $2 * 1024 / $3 }'
done
