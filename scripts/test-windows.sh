#!/usr/bin/env bash
# Cross-builds the core libraries, their Windows test suites and a headless lsc.exe with
# mingw-w64, and runs them under Wine: the suites, a byte comparison of the INI engine's
# output on both platforms, and one `lsc.exe /execute /debug` scan. Installs what it needs
# from Debian first. Wine gets a prefix of its own in a temporary folder, removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
build=$root/build/windows
wine64=/usr/lib/wine/wine64

# The tools: the cross compiler, Wine, and GoogleTest's sources to build with the former.
missing=()
for package in mingw-w64 wine64 wine googletest cmake ninja-build g++; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/lanscout-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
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
  -DGTest_DIR="$build/googletest/install/lib/cmake/GTest" >/dev/null
cmake --build "$build/main" -j "$jobs"

echo "== Windows tests under Wine =="
# The web probes and downloads under Wine talk to an HTTP server on the loopback only.
served=$(mktemp -d "${TMPDIR:-/tmp}/lanscout-http.XXXXXX")
printf hello >"$served/small.txt"
head -c $((2 * 1024 * 1024)) /dev/zero >"$served/big.bin"
python3 "$root/tests/windows/loopback_server.py" "$served" "$served/port" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; rm -rf "$served"; cleanup' EXIT
for _ in $(seq 100); do [[ -s $served/port ]] && break; sleep 0.1; done
export LANSCOUT_TEST_HTTP=127.0.0.1:$(cat "$served/port")
ctest --test-dir "$build/main" --output-on-failure -j "$jobs" --timeout 300

echo "== INI bytes, Linux against Windows =="
cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANSCOUT_BUILD_BENCH=OFF -DLANSCOUT_BUILD_TESTS=ON >/dev/null
cmake --build "$build/native" -j "$jobs" --target ini_ops
compare=$(mktemp -d "${TMPDIR:-/tmp}/lanscout-ini.XXXXXX")
trap 'kill $server_pid 2>/dev/null || true; rm -rf "$served" "$compare"; cleanup' EXIT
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
echo "All Windows tests passed under Wine."
