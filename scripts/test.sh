#!/usr/bin/env bash
# Installs what is needed, builds, runs every test suite, then the extra stages
# (scripts/stages/*.sh: sanitizers, fuzzing, Windows, ...). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure
for stage in scripts/stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "=== stage: $stage"
  bash "$stage"
done
