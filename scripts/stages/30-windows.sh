#!/usr/bin/env bash
# Windows: cross-builds the core, vardolin-kit, the process layer and their tests
# with MinGW-w64 and runs the tests under Wine through CTest.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-win
started=$SECONDS

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release \
  -DVARDOLIN_BUILD_GUI=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine --no-warn-unused-cli >/dev/null
cmake --build "$build" -j2 --target vardolin_windows_suite vardolin-kit vardolin_process
built=$SECONDS

# A private prefix keeps the machine's own Wine settings out of the results and
# lets the server below be stopped without touching anybody else's.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
export WINEDEBUG=-all
unset DISPLAY
mkdir -p "$WINEPREFIX"

stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# One persistent server for all tests: without it every test waits seconds for
# Wine's services to shut down. Its output goes nowhere, so that it does not
# keep the CI log open.
wineserver -p </dev/null >/dev/null 2>&1
# The first start creates the prefix (about half a minute); the tests then start quickly.
timeout 600 wine cmd /c exit </dev/null >/dev/null 2>&1
# Wine marks Unix dot files hidden; Windows hides by attribute only, as the tests expect.
timeout 120 wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f </dev/null >/dev/null 2>&1
ready=$SECONDS

results="$build/test-results"
rm -f "$results"/*.xml
status=0
ctest --test-dir "$build" --output-on-failure --timeout 600 || status=$?

# Every test executable wrote a report of its cases; add them up.
count() { { cat "$results"/*.xml 2>/dev/null || true; } | { grep -Eo "<testsuites [^>]*" || true; } |
          { grep -Eo " $1=\"[0-9]+\"" || true; } | tr -dc '0-9\n' | awk '{s += $1} END {print s + 0}'; }
cases=$(count tests)
failed=$(( $(count failures) + $(count errors) ))
echo "Windows under Wine: $cases GoogleTest cases run, $failed failed" \
     "(build $((built - started)) s, Wine start $((ready - built)) s, tests $((SECONDS - ready)) s)"
exit "$status"
