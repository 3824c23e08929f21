#!/usr/bin/env python3
"""Runs "bench" at a small depth twice with one thread: both runs must print
50 result lines with the same moves, scores and node counts."""
import re
import subprocess
import sys

engine, depth = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "6"


def results():
    out = subprocess.run([engine, "bench", depth], capture_output=True, text=True, timeout=120).stdout
    lines = [re.sub(r"\s+\d+ nps$", "", l) for l in out.splitlines() if l.startswith(("Bench [#", "OVERALL:"))]
    return lines


first, second = results(), results()
failures = []
if len(first) != 51 or not first[-1].startswith("OVERALL:"):
    failures.append(f"expected 50 results and the total, got {len(first)} lines")
for a, b in zip(first, second):
    if a != b:
        failures.append(f"runs differ:\n  {a}\n  {b}")
print("\n".join(failures) or first[-1])
sys.exit(1 if failures else 0)
