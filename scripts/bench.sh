#!/usr/bin/env bash
# Builds Release with the benchmarks, generates the benchmark GDBs, runs every
# benchmark beside its baseline in the same run and writes the ratios into
# BENCHMARKS.md (between its table markers; the notes around it stay).
#
#   ./scripts/bench.sh            about 10 minutes on two cores
#   ./scripts/bench.sh set        only the groups named (kit, commands, set, ui, filter);
#                                 the table keeps the other rows as they were
#
# Settings (environment): VARDOLIN_BENCH_BUILD (default build-bench),
# VARDOLIN_BENCH_DIR (generated GDBs and raw results, default /tmp/vardolin-bench),
# VARDOLIN_BENCH_REPETITIONS (default 10), QT_QPA_PLATFORM (default offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${VARDOLIN_BENCH_BUILD:-$ROOT/build-bench}
WORK=${VARDOLIN_BENCH_DIR:-${TMPDIR:-/tmp}/vardolin-bench}
REPS=${VARDOLIN_BENCH_REPETITIONS:-10}
ALL_GROUPS="kit commands set ui filter"
GROUPS_WANTED=${*:-$ALL_GROUPS}
wanted() { case " $GROUPS_WANTED " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

echo "== building Release with benchmarks in $BUILD"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARDOLIN_BUILD_BENCH=ON -DVARDOLIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2
BIN=$BUILD/bin
mkdir -p "$WORK"

# A GDB is made again only when its arguments or the generator changed.
gen() {
  local name=$1; shift
  local dir=$WORK/$name
  local stamp
  stamp="$* $(sha1sum "$BIN/gen-gdb" | cut -c1-40)"
  if [ ! -f "$dir.stamp" ] || [ "$(cat "$dir.stamp")" != "$stamp" ]; then
    echo "== generating $name ($*)"
    rm -rf "$dir" "$dir.stamp"
    "$BIN/gen-gdb" "$dir" "$@" > "$dir.json"
    echo "$stamp" > "$dir.stamp"
  fi
}
gen gdb10k 10000 --seed 3
gen flat20000 20000 --flat --fault-rate 0 --seed 5
gen flat10 10 --flat --fault-rate 0 --seed 5
gen preview 2 --flat --fault-rate 0 --png 1024x512

# Qt's offscreen platform draws in the process itself, so a program's processor
# time holds all of its drawing, and no display server adds its own noise.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
PLATFORM=$QT_QPA_PLATFORM

COMMON=(--benchmark_repetitions="$REPS" --benchmark_enable_random_interleaving=true
        --benchmark_report_aggregates_only=true --benchmark_out_format=json)
RESULTS=()

if wanted kit; then
  echo "== per kit: reading and filling against reading the bytes"
  "$BIN/kit_bench" "${COMMON[@]}" --benchmark_out="$WORK/kit.json" "$BIN/Temp/config.txt"
  RESULTS+=("$WORK/kit.json")
fi

if wanted commands; then
  echo "== whole programs: check against walk-and-read, editor start-up against a minimal window"
  COMMANDS=$WORK/commands.txt
  {
    printf 'check_10000_kits\t%s\tcheck\t%s\n' "$BIN/vardolin-kit" "$WORK/gdb10k"
    printf 'walk_read_10000_kits\t%s\t%s\n' "$BIN/walk_read" "$WORK/gdb10k"
  } > "$COMMANDS"
  if [ -x "$BUILD/bench-editor/editor_startup" ]; then
    # The editor starts with the 10,000-kit GDB as its root, as a modder's would.
    mkdir -p "$BUILD/bench-editor/Temp"
    cp "$BIN"/Temp/* "$BUILD/bench-editor/Temp/"
    printf "dir.input = '%s/'\r\n" "$WORK/gdb10k" > "$BUILD/bench-editor/Temp/Setting.ini"
    rm -f "$BUILD/bench-editor/Temp/Recent.ini"  # nothing remembered: no kit is loaded at start
    printf 'editor_start_to_shown\t%s\n' "$BUILD/bench-editor/editor_startup" >> "$COMMANDS"
    printf 'minimal_window_to_shown\t%s\n' "$BIN/minimal_window" >> "$COMMANDS"
  fi
  "$BIN/command_bench" "${COMMON[@]}" --benchmark_out="$WORK/commands.json" "$COMMANDS"
  RESULTS+=("$WORK/commands.json")
fi

if wanted set; then
  echo "== set --under and fix against check, on copies of the 10,000-kit GDB"
  # set --under rewrites the kits it runs on: it gets a fresh copy of its own,
  # and check is timed on that same copy, interleaved with it.
  SETGDB=$WORK/gdb10k-set
  rm -rf "$SETGDB" "$WORK/set_under.state"
  cp -a "$WORK/gdb10k" "$SETGDB"
  # Every save keeps the bytes it replaces in the history; here, not in the build folder.
  export VARDOLIN_HISTORY_DIR=$WORK/history
  rm -rf "$VARDOLIN_HISTORY_DIR"
  # Every run sets another collar than the run before, so every kit is really saved;
  # --as-shown saves the kits with planted faults too, which set otherwise lists
  # and leaves for the user to decide.
  {
    echo '#!/bin/sh'
    echo "if [ -e '$WORK/set_under.state' ]; then rm '$WORK/set_under.state'; value=3;" \
         "else : > '$WORK/set_under.state'; value=4; fi"
    echo "exec '$BIN/vardolin-kit' set --under '$SETGDB' --any-root --as-shown collar=\$value"
  } > "$WORK/set_under.sh"
  # The history's cost: set --under with it against the same with --no-history, on a
  # copy of their own; the two share one toggle, so every run of either saves every kit.
  # Named as a GDB is, so that its kits are keyed below their GDB as a modder's are.
  HISTGDB=$WORK/gdb10k-history-GDB
  rm -rf "$HISTGDB" "$WORK/set_history.state"
  cp -a "$WORK/gdb10k" "$HISTGDB"
  {
    echo '#!/bin/sh'
    echo "if [ -e '$WORK/set_history.state' ]; then rm '$WORK/set_history.state'; value=5; else : > '$WORK/set_history.state'; value=6; fi"
    echo "exec '$BIN/vardolin-kit' set --under '$HISTGDB' --any-root --as-shown \"\$@\" collar=\$value"
  } > "$WORK/set_history.sh"
  SETCOMMANDS=$WORK/set-commands.txt
  {
    printf 'set_under_10000_kits\t/bin/sh\t%s\n' "$WORK/set_under.sh"
    printf 'set_under_dry_run_10000_kits\t%s\tset\t--under\t%s\t--any-root\t--as-shown\t--dry-run\tcollar=5\n' "$BIN/vardolin-kit" "$SETGDB"
    printf 'check_same_10000_kits\t%s\tcheck\t%s\n' "$BIN/vardolin-kit" "$SETGDB"
    printf 'set_under_history_10000_kits\t/bin/sh\t%s\n' "$WORK/set_history.sh"
    printf 'set_under_no_history_10000_kits\t/bin/sh\t%s\t--no-history\n' "$WORK/set_history.sh"
  } > "$SETCOMMANDS"
  # fix gets a copy in which every kit holds a line a save drops, put back
  # (untimed) before each run. check runs on that copy too, put back the same
  # way: the original is read whole by every restore, so a check of it would
  # always find it in the file cache and be the faster baseline.
  FIXORIG=$WORK/gdb10k-fix-orig
  FIXGDB=$WORK/gdb10k-fix
  if [ ! -f "$FIXORIG.stamp" ] || [ "$(cat "$FIXORIG.stamp")" != "$(cat "$WORK/gdb10k.stamp")" ]; then
    rm -rf "$FIXORIG"
    cp -a "$WORK/gdb10k" "$FIXORIG"
    find "$FIXORIG" -name config.txt -type f -exec sh -c \
      'for f do printf "; kept by hand\r\n" >> "$f"; done' sh {} +
    cp "$WORK/gdb10k.stamp" "$FIXORIG.stamp"
  fi
  printf 'rm -rf "%s" && cp -a "%s" "%s"\n' "$FIXGDB" "$FIXORIG" "$FIXGDB" > "$WORK/fix_restore.sh"
  {
    printf 'fix_10000_kits\tbefore:%s\t%s\tfix\t%s\t--any-root\n' "$WORK/fix_restore.sh" "$BIN/vardolin-kit" "$FIXGDB"
    printf 'check_fix_10000_kits\tbefore:%s\t%s\tcheck\t%s\n' "$WORK/fix_restore.sh" "$BIN/vardolin-kit" "$FIXGDB"
  } >> "$SETCOMMANDS"
  "$BIN/command_bench" "${COMMON[@]}" --benchmark_out="$WORK/set.json" "$SETCOMMANDS"
  RESULTS+=("$WORK/set.json")
fi

if wanted ui && [ -x "$BIN/ui_bench" ]; then
  echo "== editor window: folder tree and kit selection"
  UITEMP=$WORK/ui-temp
  mkdir -p "$UITEMP"
  cp "$BIN"/Temp/* "$UITEMP/"
  printf "dir.input = '%s/'\r\n" "$WORK/preview" > "$UITEMP/Setting.ini"
  rm -f "$UITEMP/Recent.ini"
  "$BIN/ui_bench" "${COMMON[@]}" --benchmark_out="$WORK/ui.json" \
    "$WORK/flat20000" "$WORK/flat10" "$WORK/preview/Kit 000001" "$WORK/preview/Kit 000002" "$UITEMP"
  RESULTS+=("$WORK/ui.json")
fi

if wanted filter && [ -x "$BIN/filter_bench" ]; then
  echo "== find a kit: the find field on 20,000 kit folders"
  "$BIN/filter_bench" "${COMMON[@]}" --benchmark_out="$WORK/filter.json" "$WORK/flat20000"
  RESULTS+=("$WORK/filter.json")
fi

echo "== writing BENCHMARKS.md"
KEEP=()
if [ "$GROUPS_WANTED" != "$ALL_GROUPS" ]; then KEEP=(--keep-unmeasured); fi
python3 scripts/bench_table.py --platform "$PLATFORM" --repetitions "$REPS" "${KEEP[@]}" BENCHMARKS.md "${RESULTS[@]}"
sed -n '/<!-- table:begin -->/,/<!-- table:end -->/p' BENCHMARKS.md
