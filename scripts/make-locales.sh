#!/usr/bin/env bash
# Generates the locales that the date tests use when they are missing: en_US and de_DE, and
# nb_NO, whose short dates carry a month name.
# A locale that cannot be generated only makes its tests skip.
set -uo pipefail
wanted=(en_US.UTF-8 de_DE.UTF-8 nb_NO.UTF-8)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-')
missing=()
for l in "${wanted[@]}"; do
  key=$(echo "$l" | tr 'A-Z' 'a-z' | tr -d '-')
  grep -qx "$key" <<<"$have" || missing+=("$l")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
for l in "${missing[@]}"; do
  grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null \
    || echo "$l UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
done
"${as_root[@]}" locale-gen >/dev/null || echo "locale-gen failed; the tests of ${missing[*]} will be skipped" >&2
exit 0
