#!/usr/bin/env bash
# Builds the layers below the window (core, vardolin-kit, the process layer) and
# their suites with AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
# and runs them there: the file handling, where a memory fault would damage a
# kit, and the bad-input matrix. Any sanitizer report fails the test that raised
# it, and so this stage.
#
# VARDOLIN_SANITIZE_GUI=1 builds and runs the editor's suites under the
# sanitizers too (about eight more minutes on two cores): CI leaves them out to
# stay in its budget now that the Windows stage builds Qt for Windows, and runs
# them natively and under Wine instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

gui=OFF
if [ "${VARDOLIN_SANITIZE_GUI:-0}" = "1" ]; then gui=ON; fi

cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARDOLIN_SANITIZE=ON \
  -DVARDOLIN_BUILD_GUI="$gui" \
  -DVARDOLIN_BUILD_TESTS=ON >/dev/null
cmake --build build-asan -j2
built=$SECONDS

# Qt keeps some allocations for the life of the process (plugin and font
# caches); those are suppressed by name, everything of ours is still checked.
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/reliability/sanitizer/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
export VARDOLIN_RELIABILITY_REPORT=$PWD/build-asan/reliability-figures.txt
rm -f "$VARDOLIN_RELIABILITY_REPORT"
status=0
ctest --test-dir build-asan -j2 --output-on-failure --timeout 900 || status=$?

if [ -x build-asan/bin/vardolin_reliability_tests ]; then
  cases=$(build-asan/bin/vardolin_reliability_tests --gtest_list_tests --gtest_filter='-SaveCrashSafety.*' \
          | grep -c '^  ' || true)
  echo "bad-input matrix: $cases cases"
fi
if [ -f "$VARDOLIN_RELIABILITY_REPORT" ]; then
  cat "$VARDOLIN_RELIABILITY_REPORT"
fi

echo "sanitize stage: build $((built - started)) s, tests $((SECONDS - built)) s, total $((SECONDS - started)) s (GUI $gui)"
exit "$status"
