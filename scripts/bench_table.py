#!/usr/bin/env python3
"""Turns Google Benchmark JSON results into the ratio table of BENCHMARKS.md.

Each row divides a benchmark's median processor time by its baseline's median
from the same run. The table replaces whatever stands between the markers
<!-- table:begin --> and <!-- table:end -->; the rest of the file is kept.
With --keep-unmeasured (a run of some benchmarks only), rows this run did not
measure keep their line and the table says which rows were measured when.
"""
import argparse
import datetime
import json
import os
import platform
import subprocess
import sys

# (what, benchmark, baseline, target ratio or None[, bounds]). Bounds hold the
# benchmark itself to an absolute limit where a ratio says nothing on its own:
# "ms" for its processor time, any other key for a counter it reports.
PAIRS = [
    ("Per kit: ReadKitText + ApplyKitText", "BM_ReadKitTextApplyKitText", "BM_BareRead", 1.5),
    ("Per kit: FillKitTemplate (in memory)", "BM_FillKitTemplate", "BM_BareRead", 3.0),
    ("Per kit: read the template + FillKitTemplate", "BM_ReadTemplateFillKitTemplate", "BM_BareRead", None),
    ("`vardolin-kit check`, 10,000 kits (warm cache)", "check_10000_kits", "walk_read_10000_kits", 1.5),
    ("`vardolin-kit set --under`, 10,000 kits, every kit saved", "set_under_10000_kits", "check_same_10000_kits", 3.0),
    ("`vardolin-kit set --under --dry-run`, 10,000 kits", "set_under_dry_run_10000_kits", "check_same_10000_kits",
     None),
    ("`vardolin-kit set --under`, 10,000 kits, with the history against `--no-history`",
     "set_under_history_10000_kits", "set_under_no_history_10000_kits", 1.15),
    ("`vardolin-kit fix`, 10,000 kits, each holding a line a save drops", "fix_10000_kits", "check_fix_10000_kits",
     3.0),
    ("Editor start to first shown window", "editor_start_to_shown", "minimal_window_to_shown", 1.3),
    ("Folder tree: open (first screenful)", "BM_TreeOpen20000", "BM_BareReadSort20000", 1.5),
    ("Folder tree: open (first screenful), 20,000 vs 10", "BM_TreeOpen20000", "BM_TreeOpen10", None),
    ("Folder tree: every row listed, 20,000 vs 10", "BM_TreeListAll20000", "BM_TreeListAll10", None),
    ("Select a kit folder to its preview shown", "BM_SelectKitToPreview", "BM_ReadAndPaintPicture", 1.3),
    ("Find a kit, 20,000 folders: first results (112 hits)", "BM_FilterFirstResults20000", "BM_BareWalkMatch20000",
     1.5),
    ("Find a kit, 20,000 folders: a keystroke after the walk (112 hits)", "BM_FilterKeystroke20000",
     "BM_BareScan20000", 2.0),
    ("Editor: a pick and Save, with the history of saves", "BM_SaveKitWithHistory", "BM_SaveKitWithoutHistory", 1.2),
    ("Paste of 50 MB of clipboard text, refused", "BM_PasteHugeClipboard", "BM_PasteKitSettings", None,
     {"ms": 50.0, "peak_growth_mb": 10.0}),
]

BOUND_NAMES = {"ms": "< %g ms", "peak_growth_mb": "memory +%g MB at most"}

BASELINES = {
    "BM_BareRead": "fopen + fread of the same config.txt",
    "walk_read_10000_kits": "the same walk, reading every config.txt (`bench/walk_read.cpp`)",
    "check_same_10000_kits": "`vardolin-kit check` on the same GDB",
    "check_fix_10000_kits": "`vardolin-kit check` on the same GDB",
    "set_under_no_history_10000_kits": "the same `set --under` with `--no-history`",
    "minimal_window_to_shown": "a Qt main window with a menu bar, to its first paint",
    "BM_BareReadSort20000": "`opendir`/`readdir` of the same 20,000 names and a sort of them in natural order",
    "BM_TreeOpen10": "the same tree on a folder of 10 kit folders",
    "BM_TreeListAll10": "the same tree on a folder of 10 kit folders",
    "BM_ReadAndPaintPicture": "read config.txt, load kit.png, paint it in a bare widget",
    "BM_BareWalkMatch20000": "a bare walk of the same folders, matching every word in each path",
    "BM_BareScan20000": "a bare scan of the 20,000 folded paths in memory for the folded words",
    "BM_PasteKitSettings": "a paste of a kit's own settings (Copy Kit Settings, then Paste)",
    "BM_SaveKitWithoutHistory": "the same pick and Save with no history kept",
}

SCALE = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def medians(paths, counters):
    """name -> (wall ms, processor ms), medians over the repetitions; COUNTERS
    receives name -> {counter: median}."""
    found = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("aggregate_name") != "median" or b.get("error_occurred"):
                continue
            name = b["run_name"].split("/")[0]
            scale = SCALE[b.get("time_unit", "ns")]
            cpu = b["cpu_ms"] if "cpu_ms" in b else b["cpu_time"] * scale
            found[name] = (b["real_time"] * scale, cpu)
            known = ("name", "run_name", "run_type", "aggregate_name", "aggregate_unit", "family_index",
                     "per_family_instance_index", "repetitions", "threads", "iterations", "real_time", "cpu_time",
                     "time_unit", "cpu_ms", "repetition_index")
            counters[name] = {k: v for k, v in b.items() if k not in known and isinstance(v, (int, float))}
    return found


def fmt_ms(value):
    if value >= 100:
        return "%.0f ms" % value
    if value >= 1:
        return "%.1f ms" % value
    return "%.1f µs" % (value * 1000)


def commit():
    try:
        return subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--platform", default="")
    parser.add_argument("--repetitions", default="")
    parser.add_argument("--keep-unmeasured", action="store_true")
    parser.add_argument("markdown")
    parser.add_argument("results", nargs="+")
    args = parser.parse_args()

    counters = {}
    times = medians(args.results, counters)
    begin, end = "<!-- table:begin -->", "<!-- table:end -->"
    text = open(args.markdown).read() if os.path.exists(args.markdown) else "# Benchmarks\n\n%s\n%s\n" % (begin, end)
    if begin not in text or end not in text:
        text += "\n%s\n%s\n" % (begin, end)
    head, rest = text.split(begin, 1)
    old_table, tail = rest.split(end, 1)
    old_rows = {}
    old_notes = []
    for line in old_table.strip().splitlines():
        if line.startswith("| ") and not line.startswith("| What "):
            old_rows[line.split(" | ")[0][2:]] = line
        elif line.startswith("Measured ") or line.startswith("Rows "):
            old_notes.append(line)

    measured = []
    lines = [
        "| What | Processor time | Baseline | Baseline processor time | Ratio | Target | | Wall ratio |",
        "|---|---:|---|---:|---:|---:|---|---:|",
    ]
    for what, name, base, target, *rest in PAIRS:
        bounds = rest[0] if rest else {}
        # One decimal as the targets are written, two where a target has them (1.15).
        goal = ("≤ %.1f×" if round(target, 1) == target else "≤ %.2f×") % target if target else "—"
        if bounds:
            goal = ", ".join(BOUND_NAMES[key] % limit for key, limit in bounds.items())
        if (name not in times or base not in times) and args.keep_unmeasured and what in old_rows:
            lines.append(old_rows[what])
            continue
        if name not in times or base not in times:
            lines.append("| %s | not run | %s | | | %s | | |" % (what, BASELINES.get(base, base), goal))
            continue
        (wall, cpu), (base_wall, base_cpu) = times[name], times[base]
        ratio = cpu / base_cpu
        measured.append(what)
        verdict = "" if target is None else ("met" if ratio <= target else "**missed**")
        if bounds:
            seen = dict(counters.get(name, {}), ms=cpu)
            held = all(key in seen and seen[key] <= limit for key, limit in bounds.items())
            verdict = "met" if held else "**missed**"
            if "peak_growth_mb" in seen:
                goal += " (seen: +%.1f MB)" % seen["peak_growth_mb"]
        lines.append("| %s | %s | %s | %s | %.2f× | %s | %s | %.2f× |" % (
            what, fmt_ms(cpu), BASELINES.get(base, base), fmt_ms(base_cpu), ratio, goal, verdict,
            wall / base_wall))
    try:
        load = "%.2f" % os.getloadavg()[0]
    except OSError:
        load = "?"
    conditions = ("%d CPUs, load %s at the end, Linux %s, Qt platform: %s, %s repetitions interleaved at random; "
                  "medians. Ratio: processor time (user + system, of the whole process); wall ratio: elapsed time, "
                  "for reference." % (os.cpu_count() or 0, load, platform.release(), args.platform or "?",
                                      args.repetitions or "?"))
    when = "%s at commit %s" % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"), commit())
    lines.append("")
    if args.keep_unmeasured and old_notes:
        kept = [note for note in old_notes if not any(what in note for what in measured)]
        for note in kept:
            lines.append(note)
            lines.append("")
        lines.append("Rows %s measured %s: %s" % (", ".join("\"%s\"" % what for what in measured), when, conditions))
    else:
        lines.append("Measured %s: %s" % (when, conditions))
    table = "\n".join(lines)

    with open(args.markdown, "w") as f:
        f.write(head + begin + "\n" + table + "\n" + end + tail)
    return 0


if __name__ == "__main__":
    sys.exit(main())
