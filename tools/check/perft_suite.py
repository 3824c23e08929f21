#!/usr/bin/env python3
"""Runs perft lines of an EPD file ("FEN ;D1 n ;D2 n ...") through an engine's
UCI "perft" command and compares every count.

  tools/check/perft_suite.py --engine build/tessaryn-pext [--max-nodes N] [--runner CMD] [FILE]

Without --max-nodes every depth of every line is run (the whole file takes
minutes). --runner names an emulator to start the engine with ("wine",
"qemu-aarch64 -L /usr/aarch64-linux-gnu"). UCI_Chess960 is switched on for lines whose castling field uses
file letters. Exits non-zero on any mismatch."""
import argparse
import os
import shlex
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from uci_engine import UciEngine  # noqa: E402

# A whole line of the file at full depth takes minutes on an emulator.
LINE_TIMEOUT = 3600
DEFAULT_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "perft.epd")


def read_lines(path):
    for text in open(path):
        parts = [p.strip() for p in text.split(";")]
        if len(parts) < 2:
            continue
        counts = [int(p.split()[1]) for p in parts[1:] if p]
        yield parts[0], counts


def is_chess960(fen):
    castling = fen.split()[2]
    return any(c not in "KQkq-" for c in castling)


def cpu_supports(engine):
    flags = open("/proc/cpuinfo").read()
    needs = {"tessaryn-avx512": ["avx512f", "avx512bw", "avx512vl", "avx512dq", "bmi2", "avx2", "popcnt"],
             "tessaryn-pext": ["bmi2", "avx2", "popcnt"], "tessaryn-popcnt-avx": ["avx2", "popcnt"],
             "tessaryn-popcnt": ["popcnt"]}.get(os.path.basename(engine).removesuffix(".exe"), [])
    return all(f" {flag}" in flags for flag in needs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--max-nodes", type=int, default=0, help="skip depths with more leaves than this")
    parser.add_argument("--skip-unsupported", action="store_true", help="pass when the processor lacks the build's instructions")
    parser.add_argument("--runner", default="", help="emulator command placed before the engine")
    parser.add_argument("file", nargs="?", default=DEFAULT_FILE)
    args = parser.parse_args()

    if args.skip_unsupported and not cpu_supports(args.engine):
        print(f"{args.engine}: processor lacks its instructions, skipped")
        return 0

    start = time.time()
    engine = UciEngine(shlex.split(args.runner) + [args.engine])
    expected, counts = [], []
    for fen, depths in read_lines(args.file):
        # Each line ends with isready, answered once its perfts have printed their counts.
        commands = [f"setoption name UCI_Chess960 value {'true' if is_chess960(fen) else 'false'}",
                    f"position fen {fen}"]
        for depth, count in enumerate(depths, 1):
            if args.max_nodes and count > args.max_nodes:
                break
            commands.append(f"perft {depth}")
            expected.append((fen, depth, count))
        engine.send("\n".join(commands + ["isready"]))
        _, before = engine.expect("readyok", LINE_TIMEOUT)
        counts += [int(line) for line in before if line.strip().isdigit()]
    engine.finish(60)
    failures = 0
    if len(counts) != len(expected):
        print(f"expected {len(expected)} perft answers, got {len(counts)}")
        failures += 1
    for (fen, depth, want), got in zip(expected, counts):
        if want != got:
            print(f"MISMATCH {fen} depth {depth}: expected {want}, got {got}")
            failures += 1
    print(f"{len(expected)} passed, {failures} failed ({time.time() - start:.1f}s)" if not failures
          else f"{len(expected) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
