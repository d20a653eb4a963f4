#!/usr/bin/env python3
"""Prints one table of every ratio that the benchmark results in a folder report.

Each <suite>.json is Google Benchmark's JSON output (or the same shape written by a script under
bench/). A row is every benchmark that reports the counter "ratio"; beside it stand its range
("ratio_min", "ratio_max"), its goal ("goal": the ratio that must not be exceeded) and what it is
measured against, from its label: "peer: ..." (the same work written by hand or by another
library) or "floor: ..." (less work than the real job).

    bench_table.py <results folder>

Exits 1 when the folder holds no result file or a file that cannot be read.
"""
import json
import pathlib
import sys


def rows_of(suite, data):
    benchmarks = data.get("benchmarks", [])
    # With repetitions, the median aggregate stands for its runs.
    medians = {b.get("run_name") for b in benchmarks
               if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"}
    for b in benchmarks:
        if "ratio" not in b:
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") != "median":
                continue
        elif b.get("run_name") in medians:
            continue
        label = b.get("label", "") or ""
        if label.startswith("peer: "):
            kind, against = "peer", label[len("peer: "):]
        elif label.startswith("floor: "):
            kind, against = "floor", label[len("floor: "):]
        else:
            kind, against = "unnamed", label or "(no baseline named)"
        name = b.get("run_name") or b.get("name", "?")
        yield suite, name, b, kind, against


def fmt(value):
    return "-" if value is None else f"{float(value):.2f}"


def main(argv):
    if len(argv) != 2:
        print("usage: bench_table.py <results folder>", file=sys.stderr)
        return 2
    folder = pathlib.Path(argv[1])
    files = sorted(folder.glob("*.json")) if folder.is_dir() else []
    if not files:
        print(f"bench_table: no benchmark results in {folder}", file=sys.stderr)
        return 1
    table = []
    bad = []
    for f in files:
        try:
            data = json.loads(f.read_text())
        except (OSError, ValueError) as e:
            bad.append(f"{f.name}: {e}")
            continue
        for suite, name, b, kind, against in rows_of(f.stem, data):
            ratio, goal = b.get("ratio"), b.get("goal")
            lo, hi = b.get("ratio_min"), b.get("ratio_max")
            if goal is None:
                verdict = "no goal"
            elif float(ratio) <= float(goal):
                verdict = "met"
            else:
                verdict = "MISSED"
            span = f"{fmt(lo)}-{fmt(hi)}" if lo is not None or hi is not None else "-"
            table.append((f"{suite}/{name}", fmt(ratio), span, fmt(goal), verdict, kind, against))
    head = ("benchmark", "ratio", "range", "goal", "", "baseline", "against")
    widths = [max(len(r[i]) for r in table + [head]) for i in range(6)]
    line = lambda r: "  ".join(r[i].ljust(widths[i]) for i in range(6)) + "  " + r[6]
    print(line(head))
    for r in table:
        print(line(r))
    met = sum(1 for r in table if r[4] == "met")
    missed = sum(1 for r in table if r[4] == "MISSED")
    print(f"{len(table)} ratios: {met} within their goal, {missed} missed, "
          f"{len(table) - met - missed} without a goal")
    print("peer: the same work written by hand or by another library; "
          "floor: less work than the real job")
    for b in bad:
        print(f"bench_table: cannot read {b}", file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
