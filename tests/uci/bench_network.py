#!/usr/bin/env python3
"""bench with a network file: the built-in network padded with zero units,
or spread over king and output buckets, evaluates every position alike and
so searches the same tree (the same node count) as the built-in one, which
the speed measurements of larger layouts rely on; a network of zeros
searches another tree, so the file is what is used; a file that is no
network ends bench with an info string and a failure status.

  tests/uci/bench_network.py ENGINE"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "train"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import layer_cost  # noqa: E402
import network_file  # noqa: E402
from uci_checks import FAILURES, fail  # noqa: E402

BUILT_IN = os.path.join(ROOT, "src", "nnue", "network.tsnn")
DEPTH = "7"


def bench(engine, *network):
    """(status, total nodes or None, output)."""
    run = subprocess.run([engine, "bench", DEPTH, "1", "16", "nnue", *network], capture_output=True, text=True,
                         timeout=300)
    found = re.search(r"^(\d+) nodes \d+ nps$", run.stdout, re.MULTILINE)
    return run.returncode, int(found.group(1)) if found else None, run.stdout


def zero_network(path, king_buckets, output_buckets):
    """A network of zeros in a mirrored layout whose map gives each pair of ranks its bucket."""
    header = dict(version=network_file.VERSION, bucket_inputs=network_file.INPUTS_PER_BUCKET,
                  king_buckets=king_buckets, mirrored=1, hidden=16, output_buckets=output_buckets, activation=1,
                  scale=400, qa=255, qb=64, king_bucket=bytes(sq // 16 % king_buckets for sq in range(64)))
    network_file.write(path, header, bytes(network_file.parameter_bytes(header)))


def main():
    engine = sys.argv[1]
    status, want, _ = bench(engine)
    if status != 0 or want is None:
        sys.exit(f"FAIL: bench with the built-in network: status {status}")
    with tempfile.TemporaryDirectory() as directory:
        def path(name):
            return os.path.join(directory, name)
        zero_network(path("zeros.tsnn"), 4, 8)
        layer_cost.pad(BUILT_IN, path("padded.tsnn"), 528)
        layer_cost.spread(BUILT_IN, path("zeros.tsnn"), path("spread.tsnn"))
        layer_cost.pad(path("spread.tsnn"), path("spread-padded.tsnn"), 768)
        for name in ("padded.tsnn", "spread.tsnn", "spread-padded.tsnn"):
            status, nodes, _ = bench(engine, path(name))
            if status != 0 or nodes != want:
                fail(f"{name}: status {status}, {nodes} nodes where the built-in network searched {want}")
        status, nodes, _ = bench(engine, path("zeros.tsnn"))
        if status != 0 or nodes is None or nodes == want:
            fail(f"zeros.tsnn: status {status}, {nodes} nodes, as many as the built-in network's")
        status, nodes, out = bench(engine, os.path.abspath(__file__))
        if status != 1 or nodes is not None or "info string network" not in out or "not loaded" not in out:
            fail(f"a file that is no network: status {status}, printed {out[:200]!r}")
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
