#!/usr/bin/env python3
"""Runs the default "bench" with one thread and compares its total node count
with the signature stored in tests/data/bench_signature. Any change in what the
search visits moves the count; a change that means to do so updates the file
and names the new count in a "Bench: N" line of its commit message."""
import re
import subprocess
import sys

engine, signature_file = sys.argv[1], sys.argv[2]
with open(signature_file) as f:
    expected = int(f.read().split()[0])

out = subprocess.run([engine, "bench"], capture_output=True, text=True, timeout=600).stdout
match = re.search(r"^OVERALL:\s+(\d+) nodes", out, re.MULTILINE)
if not match:
    print("no OVERALL line in the bench output")
    sys.exit(1)
nodes = int(match.group(1))
if nodes != expected:
    print(f"bench signature {nodes} differs from the stored {expected}")
    sys.exit(1)
print(f"Bench: {nodes}")
