#!/usr/bin/env bash
# Packs the build as the Debian package, checks it with lintian, installs it into the real /usr
# with apt as a user would, uses what it installed (the programs from PATH, the menu entry, the
# manual pages), then removes and purges it and checks that no file of it is left behind.
# The machine ends as it began, on failure too: the package is purged on every way out, and the
# test refuses to run where it would replace anything that is already there.
# Usage: package_test.sh BUILD_DIR VERSION CPACK. Exit code 77 means skipped.
set -euo pipefail
build=$1
version=$2
cpack=$3
skip() { echo "SKIP: $*"; exit 77; }
die() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-query dpkg-deb apt-get flock; do
  command -v "$tool" >/dev/null || skip "no $tool here: dpkg and apt are not usable"
done
[ -w /var/lib/dpkg ] || skip "the dpkg database is not writable"
if grep -qs '^path-exclude' /etc/dpkg/dpkg.cfg.d/*; then
  skip "dpkg is set to leave parts of packages out (path-exclude in /etc/dpkg/dpkg.cfg.d)"
fi
for tool in "$cpack" lintian desktop-file-validate man appstreamcli; do
  command -v "$tool" >/dev/null || die "no $tool; scripts/install-deps.sh installs it"
done

# One run at a time on this machine, whichever build tree it comes from, since all of them
# install into the same /usr. The lock file lives in /run/lock, which is cleared at boot.
exec 9>/run/lock/lanscout-package-test.lock
flock -w 150 9 || die "another package test held /run/lock/lanscout-package-test.lock too long"

status=$(dpkg-query -W -f='${db:Status-Abbrev}' lanscout 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "un " ] || skip "a lanscout package is on this machine already (dpkg status '$status')"

work=$(mktemp -d "${TMPDIR:-/tmp}/lanscout-package-XXXXXX")
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg --purge lanscout >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# apt reads a local package as its unprivileged download user.
chmod 755 "$work"

echo "== pack =="
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; die "cpack failed"; }
package=$work/lanscout_${version}_amd64.deb
[ -f "$package" ] || die "cpack made no $(basename "$package"): $(ls "$work")"

echo "== lintian =="
# lintian fails on errors and warnings, and on its own failure; notes are shown.
lintian --fail-on error,warning "$package" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; die "lintian reports errors or warnings, or could not check the package"; }
grep -v 'running with root privileges' "$work/lintian.log" || true
echo "lintian: no errors, no warnings"

# Nothing of the package may be on the machine already: dpkg would overwrite it quietly and the
# removal would then take it away. Directories that exist already must stay after the removal.
mapfile -t contents < <(dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$')
existing_dirs=()
for path in "${contents[@]}"; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    existing_dirs+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    skip "$path is on this machine already; installing the package would replace it"
  fi
done
packages_before=$(dpkg-query -W -f='${Package} ${Version} ${db:Status-Abbrev}\n')

echo "== install =="
# Every dependency must be here already, so that the install needs no network and adds nothing
# that the removal would leave behind.
plan=$(apt-get install -s --no-install-recommends "$package" 2>&1) || { echo "$plan" >&2; die "apt-get cannot install the package"; }
others=$(echo "$plan" | sed -n 's/^Inst \([^ ]*\).*/\1/p' | grep -vx lanscout || true)
[ -z "$others" ] || die "dependencies missing, apt would install: $others"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=60 "$package" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; die "apt-get install failed"; }
[ "$(dpkg-query -W -f='${db:Status-Abbrev}' lanscout)" = "ii " ] || die "lanscout is not installed after apt-get install"

echo "== use =="
for program in lsc freshen; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || die "$program from PATH is '$(command -v "$program")'"
  answer=$(timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>&1) || die "$program --version failed: $answer"
  [ "$answer" = "$program $version" ] || die "$program --version says '$answer'"
  echo "$answer"
done

# lsc opens its window from /usr/lib/lanscout; a module it cannot load ends it at once with 1,
# while a window runs until the time-out ends it.
mkdir "$work/config"
status=0
XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen timeout -s TERM 5 lsc 2>"$work/lsc.err" || status=$?
[ "$status" -eq 124 ] || die "the installed lsc opens no window (exit $status): $(cat "$work/lsc.err")"
echo "lsc opens its window"

entry=/usr/share/applications/lanscout.desktop
[ -f "$entry" ] || die "no menu entry $entry"
desktop-file-validate "$entry" || die "desktop-file-validate refuses $entry"
grep -qx 'Exec="/usr/bin/lsc"' "$entry" || die "the menu entry does not start /usr/bin/lsc: $(grep '^Exec' "$entry")"
[ -f /usr/share/icons/hicolor/scalable/apps/lanscout.svg ] || die "no icon for the menu entry"

for page in lsc freshen; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || die "man finds '$(man -w "$page" 2>&1)' for $page"
  text=$(MANPAGER=cat MANWIDTH=80 man --warnings "$page" 2>"$work/man.err") || die "man $page failed: $(cat "$work/man.err")"
  [ ! -s "$work/man.err" ] || die "man $page warns: $(cat "$work/man.err")"
  grep -q '^NAME' <<<"$text" || die "man $page renders no NAME section"
  grep -q "^ *$page " <<<"$text" || die "man $page does not name $page"
done
echo "man lsc and man freshen render"

appstreamcli validate --no-net --pedantic /usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log" >&2; die "appstreamcli refuses the installed metadata"; }
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  /usr/share/doc/lanscout/copyright || die "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' /usr/share/doc/lanscout/copyright || die "the copyright file names no license"

echo "== remove =="
mapfile -t listed < <(dpkg -L lanscout | grep -vx '/\.')
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=60 lanscout >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; die "apt-get remove failed"; }
# A package without configuration files is forgotten by the removal already; a purge is only
# left to do when dpkg still keeps something of it.
if [ "$(dpkg-query -W -f='${db:Status-Abbrev}' lanscout 2>/dev/null || true)" = "rc " ]; then
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=60 lanscout >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; die "apt-get purge failed"; }
fi
installed=no
status=$(dpkg-query -W -f='${db:Status-Abbrev}' lanscout 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "un " ] || die "dpkg still knows lanscout after the purge: '$status'"

left=()
for path in "${listed[@]}"; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  was_there=no
  for dir in "${existing_dirs[@]}"; do
    [ "$dir" != "$path" ] || { was_there=yes; break; }
  done
  [ "$was_there" = yes ] || left+=("$path")
done
for dir in "${existing_dirs[@]}"; do
  [ -d "$dir" ] || die "the removal took away $dir, which was there before"
done
[ ${#left[@]} -eq 0 ] || die "the removal left behind: ${left[*]}"
[ "$(dpkg-query -W -f='${Package} ${Version} ${db:Status-Abbrev}\n')" = "$packages_before" ] \
  || die "the set of installed packages changed"
echo "Removed: none of the ${#listed[@]} paths of the package is left."
