#!/usr/bin/env bash
# Takes docs/screenshot.png: the editor under Xvfb with a sample kit selected.
# Works on throw-away copies of the program folder and the sample GDB, so
# neither the build's settings nor the samples change.
#   KIT  kit folder below samples/GDB to select (default: "Northbridge FC/Home")
#   OUT  picture to write (default: docs/screenshot.png)
#   SCREEN  the screen's size in pixels (default: 1024x768); with QT_SCALE_FACTOR
#        set too (1.25, 1.5), it shows the window as a scaled desktop has it:
#        SCREEN=1366x768 QT_SCALE_FACTOR=1.25 OUT=/tmp/small.png scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
kit="${KIT:-Northbridge FC/Home}"
out="${OUT:-docs/screenshot.png}"
screen="${SCREEN:-1024x768}"
[ -x build/bin/vardolin ] || ./scripts/build.sh

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp build/bin/vardolin "$work/bin/"
cp -R build/bin/Temp "$work/bin/Temp"
cp -R samples/GDB "$work/GDB"
chmod -R u+w "$work"
# Nothing remembered: the kit given on the command line is the one shown.
printf "dir.input = '  '\r\n" > "$work/bin/Temp/Setting.ini"
rm -f "$work/bin/Temp/Recent.ini"
mkdir -p "$(dirname "$out")"

# The window has no frame without a window manager; the picture is cropped to it.
xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
  set -euo pipefail
  "$1/bin/vardolin" "$1/GDB/$2" &
  editor=$!
  sleep 4
  geometry=$(xwininfo -name "Vardolin by Ostrevik" | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} /Absolute upper-left X:/ {x=\$4} /Absolute upper-left Y:/ {y=\$4} END {print w \"x\" h \"+\" x \"+\" y}")
  import -window root -crop "$geometry" +repage "$3"
  kill "$editor"
  wait "$editor" 2>/dev/null || true
' screenshot "$work" "$kit" "$(realpath -m "$out")"
echo "wrote $out"
