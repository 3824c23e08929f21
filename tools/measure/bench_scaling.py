#!/usr/bin/env python3
"""Runs "bench" with 1, 2, 4 and 8 threads (bench's own depth and hash) and
prints the OVERALL speed of each and its ratio to one thread. The target is
at least 6.5 times the one-thread speed with 8 threads.

  tools/measure/bench_scaling.py build/tessaryn-pext [depth] [threads ...]"""
import re
import subprocess
import sys

engine = sys.argv[1]
depth = sys.argv[2] if len(sys.argv) > 2 else "13"
counts = [int(n) for n in sys.argv[3:]] or [1, 2, 4, 8]

base = None
for threads in counts:
    out = subprocess.run([engine, "bench", depth, str(threads), "16"], capture_output=True, text=True).stdout
    match = re.search(r"OVERALL:\s+(\d+) nodes\s+(\d+) nps", out)
    if not match:
        sys.exit(f"no OVERALL line with {threads} threads")
    nodes, nps = int(match.group(1)), int(match.group(2))
    base = base or nps
    print(f"threads {threads:2d}: {nodes:12d} nodes {nps:10d} nps  x{nps / base:.2f}", flush=True)
