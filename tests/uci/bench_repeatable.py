#!/usr/bin/env python3
"""Runs "bench" at a small depth twice with one thread: both runs must print
50 result lines with the same moves, scores and node counts, and end with the
total as "N nodes M nps", the line testing frameworks read."""
import re
import subprocess
import sys

engine, depth = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "6"


def results():
    out = subprocess.run([engine, "bench", depth], capture_output=True, text=True, timeout=120).stdout
    lines = [re.sub(r"\s+\d+ nps$", "", l) for l in out.splitlines() if l.startswith(("Bench [#", "OVERALL:"))]
    return lines, out.splitlines()[-1:]


(first, last), (second, _) = results(), results()
failures = []
total = re.fullmatch(r"(\d+) nodes \d+ nps", last[0]) if last else None
if not total or not first or first[-1].split()[1] != total.group(1):
    failures.append(f"the last line {last} is not the OVERALL node count as 'N nodes M nps'")
if len(first) != 51 or not first[-1].startswith("OVERALL:"):
    failures.append(f"expected 50 results and the total, got {len(first)} lines")
for a, b in zip(first, second):
    if a != b:
        failures.append(f"runs differ:\n  {a}\n  {b}")
print("\n".join(failures) or first[-1])
sys.exit(1 if failures else 0)
