#!/usr/bin/env bash
# Cross-builds the core libraries, their Windows test suites and a headless lsc.exe with
# mingw-w64, and runs them under Wine: the suites, a byte comparison of the INI engine's
# output on both platforms, and one `lsc.exe /execute /debug` scan. Then, against the Qt of
# scripts/build-qt-windows.sh (built once into a cache outside the checkout), both programs
# with their windows and the installer of scripts/package-windows.sh, under Wine on a
# virtual X display: the window tests on the offscreen and on the windows platform, the
# programs themselves with the tray, the installer's round trip and freshen's round trip
# against a loopback server, with screenshots.
# Installs what it needs from Debian first. Wine gets a prefix of its own in a temporary
# folder, removed at the end. LANSCOUT_JOBS limits the compile jobs (default: every core);
# LANSCOUT_SHOTS names the folder for the screenshots (default: build/windows/shots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)
cores=$(nproc)
jobs=${LANSCOUT_JOBS:-$cores}
((jobs >= 1 && jobs <= cores)) || jobs=$cores
export LANSCOUT_JOBS=$jobs
build=$root/build/windows
wine64=/usr/lib/wine/wine64

# The tools: the cross compiler, Wine, and GoogleTest's sources to build with the former.
missing=()
for package in mingw-w64 wine64 wine googletest cmake ninja-build g++ nsis xvfb xauth \
  imagemagick xdotool x11-utils trayer fonts-dejavu-core python3; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/lanscout-wine.XXXXXX")
# No Mono or Gecko: nothing here needs them, and their installers would ask on the display.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# What the run started and made, ended and removed at its end, the processes by their ids.
pids=()
folders=("$WINEPREFIX")
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "${folders[@]}"
}
trap cleanup EXIT
echo "== Wine prefix $WINEPREFIX =="
wineboot -i >/dev/null 2>&1

echo "== GoogleTest for Windows =="
cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$build/googletest/install" >/dev/null
cmake --build "$build/googletest" -j "$jobs" --target install >/dev/null

echo "== Windows build =="
cmake -S "$root" -B "$build/main" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DLANSCOUT_BUILD_GUI=OFF -DLANSCOUT_BUILD_BENCH=OFF -DLANSCOUT_BUILD_TESTS=ON \
  -DLANSCOUT_WERROR=ON -DGTest_DIR="$build/googletest/install/lib/cmake/GTest" >/dev/null
cmake --build "$build/main" -j "$jobs"

echo "== Windows tests under Wine =="
# The web probes and downloads under Wine talk to an HTTP server on the loopback only.
served=$(mktemp -d "${TMPDIR:-/tmp}/lanscout-http.XXXXXX")
printf hello >"$served/small.txt"
head -c $((2 * 1024 * 1024)) /dev/zero >"$served/big.bin"
python3 "$root/tests/windows/loopback_server.py" "$served" "$served/port" &
pids+=($!)
folders+=("$served")
for _ in $(seq 100); do [[ -s $served/port ]] && break; sleep 0.1; done
export LANSCOUT_TEST_HTTP=127.0.0.1:$(cat "$served/port")
ctest --test-dir "$build/main" --output-on-failure -j "$jobs" --timeout 300

echo "== INI bytes, Linux against Windows =="
cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANSCOUT_BUILD_BENCH=OFF -DLANSCOUT_BUILD_TESTS=ON >/dev/null
cmake --build "$build/native" -j "$jobs" --target ini_ops
compare=$(mktemp -d "${TMPDIR:-/tmp}/lanscout-ini.XXXXXX")
folders+=("$compare")
# A hand-written file with both kinds of line end, comments, odd spacing, a duplicate key, a
# section to delete and no line end at the very end.
start=$'; Lanscout profiles\r\n[settings]\r\nRepeatMinutes = 5\r\n\r\n[Old]\nx=1\n; gone too\n'
start+=$'[Office]\r\nIdentifier=old\r\nIdentifier=second\r\n#hash=kept\r\n[Home]\r\nLastRunDate=01/01/24'
for kind in linux windows; do
  printf '%s' "$start" >"$compare/$kind.ini"
done
"$build/native/bin/ini_ops" "$compare/linux.ini"
"$wine64" "$build/main/bin/ini_ops.exe" "$(winepath -w "$compare/windows.ini")"
if ! cmp "$compare/linux.ini" "$compare/windows.ini"; then
  diff <(od -c "$compare/linux.ini") <(od -c "$compare/windows.ini") || true
  echo "The INI engine wrote different bytes on the two platforms." >&2
  exit 1
fi
echo "identical, $(wc -c <"$compare/linux.ini") bytes"

echo "== lsc.exe /execute /debug under Wine =="
appdata=$(winepath -u "$("$wine64" cmd /c echo %APPDATA% | tr -d '\r')")
work=$WINEPREFIX/drive_c/lanscout-e2e
mkdir -p "$appdata/Lanscout" "$work"
printf '@echo off\r\necho %%1> "%%~dp0marker.txt"\r\n' >"$work/found.bat"
printf '@echo off\r\necho wrong> "%%~dp0wrong.txt"\r\n' >"$work/notfound.bat"
# The first profile's file exists, so its batch file runs; the second asks for a file that
# does not exist to be found, so its batch file must not run.
printf '%s\r\n' "[settings]" "StayInMemory=0" "HideBatch=1" \
  "[Found]" 'HostName=C:\windows\win.ini' 'Execute=C:\lanscout-e2e\found.bat' \
  "Parameters=launched" "DoIfFound=1" "OnceAday=0" \
  "[Missing]" 'HostName=C:\no\such\file.txt' 'Execute=C:\lanscout-e2e\notfound.bat' \
  "DoIfFound=1" "OnceAday=0" >"$appdata/Lanscout/Lanscout.ini"
"$wine64" "$build/main/bin/lsc.exe" /execute /debug
for _ in $(seq 300); do
  [[ -s $work/marker.txt ]] && break
  sleep 0.1
done
grep -q launched "$work/marker.txt" || { echo "found.bat did not run" >&2; exit 1; }
[[ ! -e $work/wrong.txt ]] || { echo "notfound.bat ran" >&2; exit 1; }
log=$appdata/Lanscout/Lanscout.log
[[ -s $log ]] || { echo "no debug log at $log" >&2; exit 1; }
# Every line of the log ends in CR LF.
if [[ $(grep -c $'\r$' "$log") -ne $(wc -l <"$log") ]] || [[ $(tail -c 2 "$log" | od -An -c | tr -d ' ') != '\r\n' ]]; then
  echo "the debug log has lines without CR LF" >&2
  exit 1
fi
grep -q "LastRunDate" "$appdata/Lanscout/Lanscout.ini" || { echo "no LastRunDate stamped" >&2; exit 1; }
echo "scan ran: marker written, log of $(wc -l <"$log") CR LF lines:"
sed 's/\r$//' "$log"
rm -rf "$appdata/Lanscout" "$work"

echo "== Qt for Windows =="
qt=$("$root/scripts/build-qt-windows.sh" | tail -n1)
# Qt's DLLs and the compiler's run-time DLLs are found where they are, so nothing is copied
# into the build tree; the posix-thread run-time, not the win32 one of the same names.
runtime_path="$(winepath -w "$qt/bin");$(winepath -w /usr/lib/gcc/x86_64-w64-mingw32/12-posix)"
runtime_path+=";$(winepath -w /usr/x86_64-w64-mingw32/lib)"
export WINEPATH=$runtime_path

echo "== Windows build with the windows =="
# A tree configured against another Qt (another cache folder) cannot switch toolchains.
if ! grep -qsF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt/" "$build/gui/CMakeCache.txt"; then
  rm -rf "$build/gui"
fi
cmake -S "$root" -B "$build/gui" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64-shared.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLANSCOUT_BUILD_GUI=ON -DLANSCOUT_BUILD_BENCH=OFF \
  -DLANSCOUT_BUILD_TESTS=ON -DLANSCOUT_WERROR=ON \
  -DGTest_DIR="$build/googletest/install/lib/cmake/GTest" >/dev/null
cmake --build "$build/gui" -j "$jobs"
bin=$build/gui/bin

echo "== lsc.exe and freshen.exe without Qt =="
# The scan at log-on, the version and a silent check need no window, so the programs import
# none of Qt: only their window modules do.
for program in lsc.exe freshen.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$bin/$program" | sed -n 's/^\s*DLL Name: //p'); do
    [[ $dll != Qt6* ]] || { echo "$program imports $dll" >&2; exit 1; }
  done
done
WINEPATH="$(winepath -w /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winepath -w /usr/x86_64-w64-mingw32/lib)" \
  "$wine64" "$bin/lsc.exe" /execute
echo "lsc.exe /execute ran without Qt's DLLs on its path"

echo "== The installer =="
"$root/scripts/package-windows.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/package/CMakeCache.txt")
installer=$root/lanscout-$version-setup.exe

echo "== A virtual display with a tray =="
shots=${LANSCOUT_SHOTS:-$build/shots}
mkdir -p "$shots"
rm -f "$shots"/windows-*.png
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$served/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $served/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$served/display")
trayer --edge top --align right --widthtype request --height 32 --transparent false 2>/dev/null &
pids+=($!)
wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
wait_for 100 xdotool search --class trayer >/dev/null || { echo "trayer did not start" >&2; exit 1; }
shot() { import -window root "$shots/windows-$1.png"; }

echo "== Window tests, offscreen and on the windows platform =="
# The loopback server also serves the release: its PAD file, the installer under the address
# the PAD file gives, and the connection probe's file.
mkdir -p "$served/download"
cp "$installer" "$served/download/"
printf 'User-agent: *\n' >"$served/robots.txt"
port=$(cat "$served/port")
"$root/scripts/make-pad.sh" "$version" "$installer" "127.0.0.1:$port" "$served/lanscout.xml"
export LANSCOUT_TEST_INSTALLER=$(winepath -w "$served/download/$(basename "$installer")")
export LANSCOUT_SHOTS=$(winepath -w "$shots")
# Wine hands no QT_* variable to a Windows program; WINE-prefixed ones arrive without the
# prefix. The offscreen platform finds its fonts only where it is told.
export WINEQT_QPA_FONTDIR=$(winepath -w /usr/share/fonts/truetype/dejavu)
ctest --test-dir "$build/gui" --output-on-failure -j 1 --timeout 300 -L window
# On the windows platform, with the window tests that do not assume an offscreen desktop.
# Wine's GDI drops the text of line edits that Qt draws with its GDI font engine, so Qt draws
# its glyphs itself (FreeType) here and for the programs below.
export WINEQT_QPA_PLATFORM=windows:fontengine=freetype
WINEQT_FORCE_STDERR_LOGGING=1 "$wine64" "$bin/windows_window_tests.exe" \
  --gtest_filter='Windows*:ErrorBox*:LinkLabel*:MinuteTimer*:TrayState*' --gtest_brief=1

echo "== The installer under Wine, silent =="
unset WINEPATH
localappdata=$(winepath -u "$("$wine64" cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
installed=$localappdata/Programs/Lanscout
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lanscout'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
start_menu=$appdata/Microsoft/Windows/Start\ Menu/Programs/Lanscout.lnk
"$wine64" "$installer" /S
[[ -x $installed/lsc.exe && -e $installed/freshen.exe && -e $installed/uninstall.exe ]] ||
  { echo "nothing installed in $installed" >&2; exit 1; }
[[ -e $start_menu ]] || { echo "no Start menu entry" >&2; exit 1; }
"$wine64" reg query "$uninstall_key" /v DisplayVersion | grep -q "$version" ||
  { echo "no entry under installed programs" >&2; exit 1; }
"$wine64" "$installed/lsc.exe" --version | tee "$served/version"
grep -q "lsc $version" "$served/version" || { echo "lsc.exe --version from the install folder" >&2; exit 1; }
installed_kib=$(du -sk --apparent-size "$installed" | cut -f1)

echo "== The installed programs on the display =="
mkdir -p "$appdata/Lanscout"
settings=$'[settings]\r\nStayInMemory=1\r\nRepeatMinutes=0\r\nShowIcon=1\r\nLoadWithWindows=0\r\n'
settings+=$'[Office]\r\nHostName=office-host\r\nExecute=C:\\tools\\office.bat\r\n'
printf '%s' "$settings" >"$appdata/Lanscout/Lanscout.ini"
# Resident mode: one scan, then the window and the tray icon; "Exit" in the icon's menu ends it.
"$wine64" "$installed/lsc.exe" /execute &
lsc_pid=$!
pids+=($lsc_pid)
# The first window of that title, false when there is none.
window_named() {
  local found
  found=$(xdotool search --name "$1" 2>/dev/null | head -n1)
  [[ -n $found ]] && echo "$found"
}
main_window() { window_named '^LSC$'; }
wait_for 300 main_window >/dev/null || { echo "the main window LSC did not appear" >&2; exit 1; }
# Wine's notification area (explorer.exe) docks the icon into the X tray as a small window of
# its own; the centre of that window on the screen, false while there is none.
tray_icon() {
  xwininfo -root -tree 2>/dev/null |
    awk '/"explorer.exe"/ && match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+/) {
      split(substr($0, RSTART, RLENGTH), part, /[x+ ]+/)
      if (part[1] >= 16 && part[1] <= 64 && part[2] >= 16 && part[2] <= 64) {
        print part[5] + int(part[1] / 2), part[6] + int(part[2] / 2); found = 1; exit
      }
    } END { exit !found }'
}
wait_for 150 tray_icon >/dev/null || true
sleep 1
shot lsc-main-and-tray
icon=$(tray_icon) || icon=""
if [[ -n $icon ]]; then
  xdotool mousemove $icon click 3
  sleep 1
  shot lsc-tray-menu
  # The menu's one item is "Exit".
  xdotool key Down Return
else
  echo "no tray icon window found on the display; ending through the window instead" >&2
  xdotool key --window "$(main_window)" alt+F4
fi
for _ in $(seq 200); do kill -0 "$lsc_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$lsc_pid" 2>/dev/null; then echo "lsc.exe did not end after Exit" >&2; exit 1; fi
wait "$lsc_pid" || { echo "lsc.exe ended with $?" >&2; exit 1; }
[[ -n $icon ]] || { echo "resident mode showed no tray icon" >&2; exit 1; }
echo "resident lsc.exe showed its window and tray icon and ended with Exit"

echo "== freshen's round trip, installed =="
# The installed freshen reads lsc.exe's version resource and the release's PAD file: up to
# date, so it ends silently with 0. A version it failed to read would be older and open the
# wizard, which the time limit turns into a failure.
timeout 60 "$wine64" "$installed/freshen.exe" -s -a=Lanscout -v="$(winepath -w "$installed/lsc.exe")" \
  -p="http://127.0.0.1:$port/lanscout.xml" || { echo "freshen -s ended with $?" >&2; exit 1; }
# Against a release that is newer, the wizard shows the comparison page.
"$wine64" "$installed/freshen.exe" -a=Lanscout -v=1.0.0.0 -p="http://127.0.0.1:$port/lanscout.xml" &
freshen_pid=$!
pids+=($freshen_pid)
wizard() { window_named '^Freshen Update Wizard$'; }
wait_for 300 wizard >/dev/null || { echo "the wizard did not appear" >&2; exit 1; }
sleep 1
shot freshen-welcome-installed
# "Next >" sits 130 pixels from the window's right edge and 20 from its bottom; the display has
# no window manager to give the window the keyboard.
click_next() {
  eval "$(xdotool getwindowgeometry --shell "$(wizard)")"
  xdotool mousemove $((X + WIDTH - 130)) $((Y + HEIGHT - 20)) click 1
}
click_next
sleep 3
shot freshen-compare-installed
xdotool key --window "$(wizard)" Escape 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$freshen_pid" 2>/dev/null || break; sleep 0.1; done
kill "$freshen_pid" 2>/dev/null || true

echo "== Installed over itself, then uninstalled =="
before=$(od -c "$appdata/Lanscout/Lanscout.ini")
"$wine64" "$installer" /S
[[ $(od -c "$appdata/Lanscout/Lanscout.ini") == "$before" ]] ||
  { echo "installing over the installation changed Lanscout.ini" >&2; exit 1; }
"$wine64" reg add "$run_key" /v Lanscout /d "\"$(winepath -w "$installed/lsc.exe")\" /execute" /f >/dev/null
uninstall() {
  # The uninstaller runs a copy of itself from the temporary folder and returns at once.
  "$wine64" "$installed/uninstall.exe" /S "$@"
  wait_for 300 test ! -e "$installed" || { echo "files left in $installed:" >&2; find "$installed" >&2; exit 1; }
  ! "$wine64" reg query "$uninstall_key" >/dev/null 2>&1 || { echo "the uninstall entry stayed" >&2; exit 1; }
  [[ ! -e $start_menu ]] || { echo "the Start menu entry stayed" >&2; exit 1; }
}
has_run_value() { "$wine64" reg query "$run_key" /v Lanscout >/dev/null 2>&1; }
uninstall
[[ -e $appdata/Lanscout/Lanscout.ini ]] || { echo "the uninstaller removed Lanscout.ini" >&2; exit 1; }
! has_run_value || { echo "the uninstaller kept the Run value" >&2; exit 1; }
echo "uninstalled: no file left, Lanscout.ini kept, the Run value removed"
"$wine64" "$installer" /S
"$wine64" reg add "$run_key" /v Lanscout /d "\"$(winepath -w "$installed/lsc.exe")\" /execute" /f >/dev/null
uninstall /REMOVESETTINGS /KEEPRUNVALUE
[[ ! -e $appdata/Lanscout ]] || { echo "/REMOVESETTINGS kept:" >&2; ls -A "$appdata/Lanscout" >&2; exit 1; }
has_run_value || { echo "/KEEPRUNVALUE removed the Run value" >&2; exit 1; }
"$wine64" reg delete "$run_key" /v Lanscout /f >/dev/null
echo "uninstalled with /REMOVESETTINGS /KEEPRUNVALUE: settings gone, the Run value kept"

echo "== Sizes =="
echo "installer $(stat -c %s "$installer") bytes, install folder $installed_kib KiB"
echo "screenshots in $shots:"
ls "$shots"
echo "All Windows tests passed under Wine in $(($(date +%s) - started)) s."
