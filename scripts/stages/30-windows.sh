#!/usr/bin/env bash
# Windows: builds Qt for Windows once (cached outside the checkout), cross-builds
# the editor, vardolin-kit, the process layer and every portable test suite with
# MinGW-w64, and runs the suites under Wine through CTest (offscreen platform).
# One of the CTest tests, windows_release_zip, packs the release zip, unpacks it
# into a fresh Wine prefix and starts vardolin.exe from it under Xvfb: window
# shown, a kit loaded by a click, saved, closed with exit code 0.
#
# VARDOLIN_WINDOWS_GUI=0 leaves the editor's part out (no Qt for Windows): the
# stage then builds and tests the core, vardolin-kit and the process layer only.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-win
started=$SECONDS
gui=${VARDOLIN_WINDOWS_GUI:-1}

qt_args=()
if [ "$gui" != 0 ]; then
  qt_prefix=$(scripts/build-qt-windows.sh)
  qt_args=(-DVARDOLIN_QT_WINDOWS="$qt_prefix")
else
  qt_args=(-DVARDOLIN_BUILD_GUI=OFF -UVARDOLIN_QT_WINDOWS)
fi
qt_ready=$SECONDS

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release \
  "${qt_args[@]}" --no-warn-unused-cli >/dev/null
targets=(vardolin_windows_suite vardolin-kit vardolin_process)
if [ "$gui" != 0 ]; then targets+=(vardolin); fi
cmake --build "$build" -j2 --target "${targets[@]}"
built=$SECONDS

# The build's private prefix (the test wrapper's default) keeps the machine's own
# Wine settings out of the results and lets the server below be stopped without
# touching anybody else's.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
export WINEDEBUG=-all
unset DISPLAY
mkdir -p "$WINEPREFIX"

stop_wine() { WINEPREFIX="$PWD/$build/wineprefix" wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# One persistent server for all tests: without it every test waits seconds for
# Wine's services to shut down. Its output goes nowhere, so that it does not
# keep the CI log open.
# A server left by an earlier run of the build's tests would refuse to start.
stop_wine
wineserver -p </dev/null >/dev/null 2>&1
LC_ALL=C.UTF-8 bash tests/windows/wine-prefix.sh "$WINEPREFIX"
# Wine's services start with the first program and outlive it: started here,
# writing nowhere, they never hold a test's output open.
timeout 600 wine cmd /c exit </dev/null >/dev/null 2>&1
ready=$SECONDS

skips=$(grep -Ev '^[[:space:]]*(#|$)' tests/windows/wine-skips.txt || true)
if [ -n "$skips" ]; then
  echo "Left out under Wine (tests/windows/wine-skips.txt):"
  printf '%s\n' "$skips" | sed 's/^/  /'
fi

results="$build/test-results"
rm -f "$results"/*.xml
status=0
# Two at a time, as the Linux suites: the programs under Wine wait on its server
# much of the time, and the suites with a screen have their own Xvfb and prefix.
ctest --test-dir "$build" -j2 --output-on-failure --timeout 600 || status=$?
tested=$SECONDS

# Every test executable wrote a report of its cases; add them up.
count() { { cat "$results"/*.xml 2>/dev/null || true; } | { grep -Eo "<testsuites [^>]*" || true; } |
          { grep -Eo " $1=\"[0-9]+\"" || true; } | tr -dc '0-9\n' | awk '{s += $1} END {print s + 0}'; }
cases=$(count tests)
failed=$(( $(count failures) + $(count errors) ))
echo "Windows under Wine: $cases GoogleTest cases run, $failed failed" \
     "(Qt $((qt_ready - started)) s, build $((built - qt_ready)) s, Wine start $((ready - built)) s, tests $((tested - ready)) s)"

echo "windows stage: total $((SECONDS - started)) s"
exit "$status"
