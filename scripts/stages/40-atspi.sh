#!/usr/bin/env bash
# Reads the running editor through AT-SPI, as Orca and the other Linux screen
# readers do: under Xvfb on the xcb platform, inside its own D-Bus session with
# the accessibility bus started, a pyatspi client checks the names, roles and
# relations of the window's fields (tests/atspi/atspi-check.py). About half a
# minute; the timeout keeps a hung bus from holding the test command.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

[ -x build/bin/vardolin ] || cmake --build build -j2 --target vardolin

status=0
timeout 150 dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" \
  /usr/bin/python3 tests/atspi/atspi-check.py build/bin || status=$?
echo "atspi stage: $((SECONDS - started)) s"
exit "$status"
