#!/usr/bin/env bash
# Builds the editor and starts it on a writable copy of the sample GDB, so that
# a newcomer can select, edit and save kits at once. The copy lives in try/GDB
# and is made only when missing: edits made there survive the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh

if [ ! -d try/GDB ]; then
  mkdir -p try
  cp -R samples/GDB try/GDB
  chmod -R u+w try/GDB
fi
root="$(pwd)/try/GDB/"
case "$root" in
  *"'"*) echo "run.sh: the project path must not contain a single quote: $root" >&2; exit 1 ;;
esac
# The editor remembers its GDB in Setting.ini beside the program; point it at the copy.
printf "dir.input = '%s'\r\n" "$root" > build/bin/Temp/Setting.ini
exec build/bin/vardolin
