#!/usr/bin/env python3
"""Runs the default "bench" (one thread, the default evaluation) or, given a
third argument "classical" or "nnue", "bench 13 1 16" with that evaluation,
and compares its total node count with the signature stored in the given
file. Any change in what the search visits moves the count; a change that
means to do so updates the file and names the new count in a "Bench: N" line
of its commit message. The network's signature also moves with the built-in
network. Its report lines are checked on the way: a selective depth is never
below the depth reached."""
import re
import subprocess
import sys

engine, signature_file = sys.argv[1], sys.argv[2]
evaluation = sys.argv[3] if len(sys.argv) > 3 else None
with open(signature_file) as f:
    expected = int(f.read().split()[0])

command = [engine, "bench"] + (["13", "1", "16", evaluation] if evaluation else [])
out = subprocess.run(command, capture_output=True, text=True, timeout=600).stdout
match = re.search(r"^OVERALL:\s+(\d+) nodes", out, re.MULTILINE)
if not match:
    print("no OVERALL line in the bench output")
    sys.exit(1)
shallow = [l for l in out.splitlines() if (m := re.match(r"info depth (\d+) seldepth (\d+) ", l))
           and int(m.group(2)) < int(m.group(1))]
if shallow or " seldepth " not in out:
    print(f"{len(shallow)} report lines with seldepth below depth, the first: {shallow[:1]}")
    sys.exit(1)
nodes = int(match.group(1))
if nodes != expected:
    print(f"bench signature {nodes} differs from the stored {expected}")
    sys.exit(1)
print(f"Bench: {nodes}")
