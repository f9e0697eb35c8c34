#!/bin/sh
# Installs the build into a temporary prefix, as a user would, lists what went where, and checks
# that the desktop finds everything there: the menu entry with a program and an icon inside the
# prefix, the icon for every size, the manual pages, the HTML manual and the metadata.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/lanscout-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null
echo "Installed into $prefix:"
(cd "$prefix" && find . -type f | sort)

for program in lsc freshen; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
done
"$prefix/bin/lsc" --version | grep -q '^lsc ' || fail "the installed lsc does not run"
# The window is a module that lsc finds from its own folder, so the installation may be moved
# as a whole. A module that cannot be loaded ends lsc at once with 1; a window runs until the
# time-out ends it.
[ -f "$prefix/lib/lanscout/lsc-window.so" ] || fail "lib/lanscout/lsc-window.so is missing"
[ -f "$prefix/lib/lanscout/freshen-window.so" ] || fail "lib/lanscout/freshen-window.so is missing"
moved=$prefix/moved
mkdir "$moved"
(cd "$prefix" && cp -a bin lib "$moved/")
mkdir "$moved/config"
status=0
XDG_CONFIG_HOME=$moved/config QT_QPA_PLATFORM=offscreen timeout -s TERM 5 "$moved/bin/lsc" \
  2>"$moved/lsc.err" || status=$?
[ "$status" -eq 124 ] || fail "the moved lsc opens no window (exit $status): $(cat "$moved/lsc.err")"
rm -rf "$moved"

entry=$prefix/share/applications/lanscout.desktop
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  # The program path is the first argument, in double quotes as the entry's rules want it.
  program=$(printf '%s\n' "$exec_line" | sed -n 's/^"\([^"]*\)".*/\1/p')
  [ "$program" = "$prefix/bin/lsc" ] || fail "Exec names '$exec_line', not $prefix/bin/lsc"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] \
    || fail "no scalable icon '$icon' in the prefix"
  grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" \
    || fail "the scalable icon is not an SVG drawing"
  for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || { fail "no ${size}x${size} icon"; continue; }
    actual=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "none")' "$png")
    [ "$actual" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $actual"
  done
else
  fail "no menu entry $entry"
fi

for page in lsc freshen; do
  man=$prefix/share/man/man1/$page.1
  [ -f "$man" ] || { fail "no manual page $page.1"; continue; }
  warnings=$(groff -man -ww -z "$man" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page.1: $warnings"
done
grep -q -- '252' "$prefix/share/man/man1/freshen.1" || fail "freshen.1 lacks the exit codes"

manual=$prefix/share/doc/lanscout/manual.html
[ -f "$manual" ] || fail "no HTML manual"
for section in 'id="lsc"' 'id="freshen"'; do
  grep -q "$section" "$manual" || fail "the HTML manual lacks $section"
done
[ -f "$prefix/share/doc/lanscout/README.md" ] || fail "no README beside the manual"

metainfo=$(find "$prefix/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
[ -n "$metainfo" ] || fail "no AppStream metadata"
# --no-net: the check never reaches out to the addresses that the metadata names.
appstreamcli validate-tree --no-net "$prefix" >/dev/null || {
  appstreamcli validate-tree --no-net "$prefix" >&2
  fail "appstreamcli refuses the installed metadata"
}

[ "$failures" -eq 0 ] || exit 1
echo "All installed files are in place."
