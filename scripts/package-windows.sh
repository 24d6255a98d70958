#!/usr/bin/env bash
# Writes dist/vardolin-windows-x64.zip: the editor and vardolin-kit for 64-bit
# Windows, ready to unpack and run.
#
#   ./scripts/package-windows.sh
#   VARDOLIN_RELEASE=1 ./scripts/package-windows.sh   # for a release: stop unless the
#                                                     notices name the versions shipped
#
# Builds what is missing first: Qt for Windows (scripts/build-qt-windows.sh,
# cached), then vardolin.exe and vardolin-kit.exe in build-win/ (or
# $VARDOLIN_BUILD_DIR). The zip holds one folder, Vardolin\, with:
# - vardolin.exe and vardolin-kit.exe;
# - the DLLs they load (Qt and the MinGW C++ runtime), found by following the
#   programs' imports, so nothing is listed by hand and nothing is missing;
# - the Qt plug-ins: platforms\qwindows.dll and styles\qwindowsvistastyle.dll
#   (PNG, the only picture format used, is built into Qt Gui);
# - Temp\ with the shipped files (Setting.ini with no GDB chosen yet);
# - README.txt;
# - the licences: LICENSE.txt (Vardolin's, MIT), THIRD-PARTY-NOTICES.txt (Qt,
#   the MinGW runtime and what Qt carries), and the LGPL-3.0.txt and
#   GPL-3.0.txt that those notices refer to.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

build=${VARDOLIN_BUILD_DIR:-build-win}
triple=x86_64-w64-mingw32
qt_prefix=$(scripts/build-qt-windows.sh)

if ! grep -q "^VARDOLIN_QT_WINDOWS:.*=$qt_prefix\$" "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE=Release \
    -DVARDOLIN_QT_WINDOWS="$qt_prefix" --no-warn-unused-cli >/dev/null
fi
cmake --build "$build" -j2 --target vardolin vardolin-kit
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# The notices name the exact Debian versions of Qt and the MinGW runtime whose
# source answers for the DLLs shipped: a newer one needs the notices updated first.
# A release (VARDOLIN_RELEASE=1) stops on a mismatch; the test builds only warn, so
# that a Debian point release does not stop every CI run until the notices follow.
notices_name() {  # package, dpkg-query format of its version
  local shipped
  shipped=$(dpkg-query -W -f="$2" "$1")
  grep -qF "$shipped" THIRD-PARTY-NOTICES.txt || {
    echo "package-windows: THIRD-PARTY-NOTICES.txt does not name $1 $shipped, which the zip would ship" >&2
    [ "${VARDOLIN_RELEASE:-0}" = 1 ] && exit 1
    echo "package-windows: update the notices before releasing this zip" >&2
  }
}
notices_name qt6-base-dev '${source:Version}'
notices_name gcc-mingw-w64-x86-64-posix-runtime '${Version}'
notices_name mingw-w64-common '${Version}'

stage="$build/package/Vardolin"
rm -rf "$build/package"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$build/bin/vardolin.exe" "$build/bin/vardolin-kit.exe" "$stage/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# Only the shipped files: what runs from the build folder (the tests, a try of the
# editor) leaves its Recent.ini and its history of saves there, which are nobody
# else's.
mkdir -p "$stage/Temp"
find "$build/bin/Temp" -maxdepth 1 -type f ! -name Recent.ini -exec cp {} "$stage/Temp/" \;
cp Temp/Setting.ini "$stage/Temp/Setting.ini"  # never a root chosen on the build machine

# Follows the imports of every program and plug-in; a DLL found in Qt's or
# MinGW's folders is shipped, any other (kernel32.dll, ...) belongs to Windows.
dll_dirs=("$qt_prefix/bin")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  dll_dirs+=("$(dirname "$("$triple-g++-posix" -print-file-name="$dll")")")
done
pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r name; do
    [ -e "$stage/$name" ] && continue
    for dir in "${dll_dirs[@]}"; do
      if [ -f "$dir/$name" ]; then
        cp "$dir/$name" "$stage/$name"
        pending+=("$stage/$name")
        break
      fi
    done
  done < <("$triple-objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
"$triple-strip" --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll

sed 's/$/\r/' > "$stage/README.txt" <<README
Vardolin $version for Windows (64-bit)

Vardolin edits the kit folders below a GDB folder: each kit folder's config.txt
(shirt and short model, collar, numbers, back name, kit colours) beside its pictures.

Starting
  Keep this folder together, for example as C:\Games\Vardolin. Double-click
  vardolin.exe. Choose your GDB folder with File > Open GDB (Ctrl+O); the choice
  is remembered in Temp\Setting.ini, or, where you may not write (C:\Program Files),
  in %LOCALAPPDATA%\vardolin\Setting.ini. Select a kit folder in the tree, edit,
  and save with File > Save Changed (Ctrl+S).

Command line
  vardolin-kit.exe show "C:\Games\GDB\My Team\Home"
  vardolin-kit.exe set  "C:\Games\GDB\My Team\Home" collar=12 shirt.color1=C8102E
  vardolin-kit.exe check "C:\Games\GDB"
  vardolin-kit.exe --help

What is in this folder
  vardolin.exe, vardolin-kit.exe   the editor and its command-line companion
  *.dll, platforms\, styles\       Qt 6 and the C++ runtime the programs need
  Temp\                            Setting.ini, the template config.txt, two pictures
  LICENSE.txt                      Vardolin's licence (MIT)
  THIRD-PARTY-NOTICES.txt          the licences of Qt and the C++ runtime, and where
  LGPL-3.0.txt, GPL-3.0.txt        to get their source
README

# The licences, with Windows line ends like README.txt.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf LICENSE "$stage/LICENSE.txt"
crlf THIRD-PARTY-NOTICES.txt "$stage/THIRD-PARTY-NOTICES.txt"
crlf /usr/share/common-licenses/LGPL-3 "$stage/LGPL-3.0.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/GPL-3.0.txt"

mkdir -p dist
rm -f dist/vardolin-windows-x64.zip
(cd "$build/package" && zip -qr -X "$OLDPWD/dist/vardolin-windows-x64.zip" Vardolin)
echo "wrote dist/vardolin-windows-x64.zip ($(du -k dist/vardolin-windows-x64.zip | cut -f1) KB, version $version)"
