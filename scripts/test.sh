#!/usr/bin/env bash
# Installs what is needed, builds, runs every test suite, then the extra stages
# (scripts/stages/*.sh: sanitizers, fuzzing, Windows, ...). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-format.sh
./scripts/build.sh

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Two at a time: most cases wait on timers and files as much as they compute, and
# every case has folders of its own.
QT_QPA_PLATFORM=offscreen ctest --test-dir build -j2 --output-on-failure 2>&1 | tee "$log"
for stage in scripts/stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "=== stage: $stage"
  bash "$stage" 2>&1 | tee -a "$log"
done

# One closing line over every CTest run above (main suites and stages).
awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ {
       total += $NF; failed += $(NF-5)
     }
     END { printf "all suites: %d passed, %d failed\n", total - failed, failed }' "$log"
