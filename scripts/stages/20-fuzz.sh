#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one for
# a bounded time from the seeds in fuzz/corpus/<target>/. A crash, a sanitizer
# report, a leak or an input that hangs fails the stage; the input that did it
# is kept in build-fuzz/artifacts/ and printed as hex for a regression case.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

# Half a minute per target keeps CI inside its budget now that the Windows stage
# builds Qt for Windows on a fresh machine; VARDOLIN_FUZZ_SECONDS gives longer runs.
seconds=${VARDOLIN_FUZZ_SECONDS:-30}
# A fixed seed keeps CI runs comparable; VARDOLIN_FUZZ_SEED=0 lets libFuzzer pick one.
seed=${VARDOLIN_FUZZ_SEED:-20261212}
targets=(fuzz_kit_text fuzz_fill_template fuzz_settings fuzz_check_config)

cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DVARDOLIN_FUZZ=ON \
  -DVARDOLIN_BUILD_GUI=OFF \
  -DVARDOLIN_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]}"
built=$SECONDS

# A small quarantine keeps memory flat and doubles the executions per second.
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=32:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
failed=()
summary=()
# Each fuzzer is one process on one core: two run side by side, so that the
# stage takes half the time on a two-core machine with the same time per target.
parallel=${VARDOLIN_FUZZ_JOBS:-2}
run_target() {
  local target=$1
  local work=build-fuzz/work/$target artifacts=build-fuzz/artifacts/$target
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  rc=0
  "build-fuzz/fuzz/$target" "$work" "fuzz/corpus/$target" \
    -seed="$seed" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    >"build-fuzz/$target.log" 2>&1 || rc=$?
  echo "$rc" > "build-fuzz/$target.rc"
}
for ((i = 0; i < ${#targets[@]}; i += parallel)); do
  batch=("${targets[@]:i:parallel}")
  echo "=== fuzz: ${batch[*]} for ${seconds} s each, side by side"
  for target in "${batch[@]}"; do run_target "$target" & done
  wait
done

for target in "${targets[@]}"; do
  artifacts=build-fuzz/artifacts/$target
  log=build-fuzz/$target.log
  rc=$(cat "build-fuzz/$target.rc" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  done_line=$(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1 || true)
  if [ "$rc" -ne 0 ]; then
    failed+=("$target")
    tail -n 60 "$log"
    for found in "$artifacts"/*; do
      [ -f "$found" ] || continue
      echo "--- input that failed $target: $found ($(stat -c %s "$found") bytes)"
      od -An -tx1 -v "$found" | head -n 40
    done
    summary+=("$target: FAILED (exit $rc) after ${runs:-?} executions")
  else
    echo "$target: $done_line"
    summary+=("$target: ${runs:-?} executions in ${seconds} s, no failure")
  fi
done

echo "fuzz stage summary (seed $seed):"
printf '  %s\n' "${summary[@]}"
echo "fuzz stage: build $((built - started)) s, fuzzing $((SECONDS - built)) s, total $((SECONDS - started)) s"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz stage failed: ${failed[*]}"
  exit 1
fi
