#!/usr/bin/env bash
# Builds the Windows installer, lanscout-<version>-setup.exe, and its PAD file lanscout.xml in
# the top folder of the source tree: a Release cross-build of both programs of its own in
# build/windows/package against the Qt of scripts/build-qt-windows.sh, the DLLs the programs
# need (found from their imports, stripped), the manual, the README and the licence, packed
# by NSIS. Installs what it needs first.
#
# MAKER_HOST names the host under which the PAD file gives the installer's address
# (default: the build's own, lanscout.example).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=$(nproc)
jobs=${LANSCOUT_JOBS:-$cores}
((jobs >= 1 && jobs <= cores)) || jobs=$cores
maker_host=${MAKER_HOST:-lanscout.example}

missing=()
for package in nsis mingw-w64 python3 cmake ninja-build; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi
qt=$("$root/scripts/build-qt-windows.sh" | tail -n1)

build=$root/build/windows/package
echo "== Release build for Windows in $build =="
# A tree configured against another Qt (another cache folder) cannot switch toolchains.
if ! grep -qsF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt/" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64-shared.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DMAKER_HOST="$maker_host" \
  -DLANSCOUT_BUILD_GUI=ON -DLANSCOUT_BUILD_TESTS=OFF -DLANSCOUT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

stage=$build/stage
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$build/bin/lsc.exe" "$build/bin/freshen.exe" "$build/bin/lsc-window.dll" \
  "$build/bin/freshen-window.dll" "$stage/"
# The plugins that Qt loads by name: the Windows platform and the native look of the widgets.
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# Every DLL that the programs, the module and the plugins import, and that the DLLs import in
# turn, from Qt and from the compiler's run-time; the system's own DLLs are not shipped. The
# posix-thread compiler's run-time, not the win32 one of the same names.
dll_folders=("$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
queue=("$stage"/*.exe "$stage"/*.dll "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    [[ -e $stage/$dll ]] && continue
    for folder in "${dll_folders[@]}"; do
      if [[ -e $folder/$dll ]]; then
        cp "$folder/$dll" "$stage/"
        queue+=("$stage/$dll")
        break
      fi
    done
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# The documents, with Windows line ends for the plain-text ones so Notepad shows them right.
python3 "$root/data/man/mdman.py" html "$version" "$stage/manual.html" \
  "$root/data/man/lsc.1.md" "$root/data/man/freshen.1.md"
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
sed 's/$/\r/' "$root/README.md" >"$stage/README.md"

# The file lists of the installer and the uninstaller, so that the uninstaller removes exactly
# what was installed.
install_list=$build/install_files.nsh
uninstall_list=$build/uninstall_files.nsh
: >"$install_list"
: >"$uninstall_list"
(cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
  folder=$(dirname "$file")
  windows_file=${file//\//\\}
  if [[ $folder == . ]]; then
    echo "SetOutPath \"\$INSTDIR\"" >>"$install_list"
  else
    echo "SetOutPath \"\$INSTDIR\\${folder//\//\\}\"" >>"$install_list"
  fi
  echo "File \"\${STAGE}\\$windows_file\"" >>"$install_list"
  echo "Delete \"\$INSTDIR\\$windows_file\"" >>"$uninstall_list"
done
echo "SetOutPath \"\$INSTDIR\"" >>"$install_list"
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r folder; do
  echo "RMDir \"\$INSTDIR\\${folder//\//\\}\"" >>"$uninstall_list"
done

installer=lanscout-$version-setup.exe
echo "== NSIS: $installer =="
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DLISTS="$build" -DOUTFILE="$root/$installer" \
  -DICON="$root/lsc/app/resources/lanscout.ico" "$root/cmake/windows/lanscout.nsi"

# The PAD file of the release: its version, its exact size and its address under the maker's
# host, from which freshen fetches and checks it.
"$root/scripts/make-pad.sh" "$version" "$root/$installer" "$maker_host" "$root/lanscout.xml"
size=$(stat -c %s "$root/$installer")
echo "Installer: $root/$installer ($size bytes), install folder $(du -sk --apparent-size "$stage" | cut -f1) KiB"
echo "PAD file: $root/lanscout.xml"
