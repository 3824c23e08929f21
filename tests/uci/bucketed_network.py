#!/usr/bin/env python3
"""Every build searches alike with a network of king buckets, mirroring and
output buckets: a deterministic random network (tools/train/random_network.h) is
loaded through EvalFile and a few fixed-depth searches must report the same
scores, node counts and moves as the reference build's.

  tests/uci/bucketed_network.py --random-network build/random-network --reference build/tessaryn build/tessaryn-pext ...

cross_platform.py runs the same check for the emulated builds."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from uci_checks import FAILURES, close, fail, start_engine  # noqa: E402

# Castling both ways, an en-passant capture, promotions, a bare endgame: king
# moves across the buckets and the centre files, every output bucket.
FENS = [
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
]
DEPTH = 10
# 16 king buckets, mirrored, 64 hidden, 8 output buckets: small enough for the emulators.
LAYOUT = ["16", "mirrored", "64", "8", "screlu", "20261225"]


def write_network(random_network, directory):
    path = os.path.join(directory, "bucketed.tsnn")
    subprocess.run([random_network, path] + LAYOUT, check=True)
    return path


def searches(command, network_path, timeout=600):
    """For each position the final report's score and nodes, and the bestmove line."""
    engine = start_engine(command, startup_seconds=60)
    engine.send(f"setoption name EvalFile value {network_path}")
    engine.send("isready")
    _, loading = engine.expect("readyok", 60)
    results = [[l for l in loading if l.startswith("info string")]]
    for fen in FENS:
        engine.send("ucinewgame")
        engine.send(f"position fen {fen}")
        engine.send(f"go depth {DEPTH}")
        line, before = engine.expect("bestmove", timeout)
        report = [l for l in before if l.startswith(f"info depth {DEPTH} ")]
        found = re.search(r" score (\S+ -?\d+).* nodes (\d+)", report[-1]) if report else None
        results.append([found.groups() if found else None, line.split()[:2]])
    close(engine)
    return results


def check(command, reference, network_path, reference_path=None):
    """Fails unless command searches as the reference does; reference_path is
    the network's path for the reference when it differs (another file system)."""
    got = searches(command, network_path)
    want = searches(reference, reference_path or network_path)
    print(f"{command[-1]}: {got[1:]}", flush=True)
    if not any("loaded network" in l for l in got[0]):
        fail(f"{command[-1]}: the bucketed network was not loaded: {got[0]}")
    if got[1:] != want[1:] or any(result[0] is None for result in want[1:]):
        fail(f"{command[-1]}: searches with the bucketed network differ: {got[1:]} against {want[1:]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--random-network", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("engines", nargs="+")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory:
        path = write_network(args.random_network, directory)
        for engine in args.engines:
            check([engine], [args.reference], path)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
