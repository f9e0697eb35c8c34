#!/usr/bin/env bash
# Writes the PAD file of a release from data/lanscout-pad.xml.in: its version, the installer's
# exact size and the installer's address under the maker's host.
# Usage: make-pad.sh VERSION INSTALLER MAKER_HOST OUTPUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=$1 installer=$2 host=$3 output=$4
size=$(stat -c %s "$installer")
name=$(basename "$installer")
sed -e "s|@VERSION@|$version|g" -e "s|@SIZE_BYTES@|$size|g" \
  -e "s|@SIZE_K@|$(((size + 1023) / 1024))|g" -e "s|@MAKER_HOST@|$host|g" \
  -e "s|@MAIL_HOST@|${host%%:*}|g" -e "s|@INSTALLER@|$name|g" \
  -e "s|@YEAR@|$(date -u +%Y)|g" -e "s|@MONTH@|$(date -u +%m)|g" -e "s|@DAY@|$(date -u +%d)|g" \
  "$root/data/lanscout-pad.xml.in" >"$output"
