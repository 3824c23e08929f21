#!/usr/bin/env python3
"""Runs the engine with its address space limited to 1 GB and asks for more
hash and threads than fit: it must say so, keep a working table and pool,
and go on answering."""
import os
import re
import resource
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from uci_engine import converse  # noqa: E402

LIMIT = 1 << 30


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


engine = sys.argv[1]
commands = [
    "setoption name Hash value 8192",
    "setoption name Threads value 2048",
    "setoption name Threads value 3",
    "ucinewgame",
    "setoption name Hash value 131072",
    "position startpos moves e2e4",
    "perft 2",
]
status, stdout, stderr = converse(engine, [c.encode() for c in commands], preexec_fn=limit_memory)
out = stdout.decode()
failures = []
if status != 0:
    failures.append(f"exit status {status}: {stderr[-500:]!r}")
hash_sizes = [int(size) for size in re.findall(r"info string set Hash to (\d+)MB", out)]
limited = [int(size) for size in re.findall(r"info string Hash limited to (\d+)MB", out)]
if len(limited) != 2 or any(size * 2**20 > LIMIT * 3 // 4 for size in limited):
    failures.append(f"hash sizes beyond the address-space limit were not limited to three quarters of it: {limited}")
if len(hash_sizes) != 2 or any(size < 2 or size & (size - 1) or size * 2**20 >= LIMIT for size in hash_sizes):
    failures.append(f"hash sizes in use are not powers of two that fit: {hash_sizes}")
if "info string not enough memory for 2048 threads\ninfo string set Threads to 1\n" not in out:
    failures.append("the refused thread count was not reported, or the old pool not kept")
if "info string set Threads to 3\n" not in out:
    failures.append("a pool that fits was not created")
if "\n600\n" not in out or not out.rstrip().endswith("readyok"):
    failures.append("the engine stopped answering")
for failure in failures:
    print("FAIL:", failure)
print(out)
print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
