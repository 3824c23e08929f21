#!/usr/bin/env python3
"""Resident memory of the engine for a number of search threads.

For each count the engine is started afresh, told "setoption name Threads
value N" and "ucinewgame" (which clears every thread's caches and histories
and the whole hash table, so all of that memory is touched as a search would
touch it), then "isready"; VmRSS is read from /proc after "readyok".

Usage: tools/measure/measure_rss.py [--engine build/tessaryn] [--hash 16] [1 2 4 8 ...]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from uci_engine import UciEngine  # noqa: E402


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS line")


def measure(engine, threads, hash_mb, touch):
    uci = UciEngine([engine])
    # The start-up table is 16 MB; resizing to the same size would clear (touch) it.
    if hash_mb != 16:
        uci.send(f"setoption name Hash value {hash_mb}")
    uci.send(f"setoption name Threads value {threads}")
    if touch:
        uci.send("ucinewgame")
    # Clearing a table of many gigabytes takes a while.
    uci.ready(timeout=300)
    rss = resident_kb(uci.proc.pid)
    uci.finish(30)
    return rss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="build/tessaryn")
    parser.add_argument("--hash", type=int, default=16)
    parser.add_argument("threads", nargs="*", type=int, default=[1, 2, 4, 8, 16])
    args = parser.parse_args()

    print(f"{'threads':>7} {'idle MB':>8} {'touched MB':>10} {'per extra thread MB':>20}")
    base = None
    for n in args.threads:
        idle = measure(args.engine, n, args.hash, False) / 1024
        touched = measure(args.engine, n, args.hash, True) / 1024
        if base is None:
            base = (n, touched)
        per_thread = (touched - base[1]) / (n - base[0]) if n != base[0] else float("nan")
        print(f"{n:>7} {idle:>8.1f} {touched:>10.1f} {per_thread:>20.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
