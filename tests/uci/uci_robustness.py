#!/usr/bin/env python3
"""Feeds an engine process input no front end should send and checks that it
keeps answering: overlong lines, binary garbage, bad FENs, odd option values."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from uci_engine import converse  # noqa: E402

engine = sys.argv[1]
lines = [
    b"",
    b"   ",
    b"x" * 20000,
    b"position startpos moves " + b"e2e4 " * 3000,
    bytes(range(1, 256)).replace(b"\n", b""),
    b"\xc3\xa9\xff\xfe go",
    b"uci ",
    b"Uci",
    b"position fen",
    b"position fen \xff\xff\xff",
    b"position fen 8/8/8/8/8/8/8/8 w - - 0 1",
    b"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
    b"setoption name Hash value 999999999999999999999999",
    b"setoption name Threads value -3",
    b"setoption name MultiPV value",
    b"perft -1",
    b"position startpos moves e2e4",
    b"print",
    b"eval",
    b"eval ",
    b"perft 2",
]
status, stdout, stderr = converse(engine, lines)
out = stdout.decode("latin-1")
failures = []
if status != 0:
    failures.append(f"exit status {status}: {stderr[-500:]!r}")
if not out.rstrip().endswith("readyok"):
    failures.append("no readyok at the end")
if "info string ignoring a line longer" not in out:
    failures.append("overlong line not reported")
if out.count("info string invalid position") != 4:
    failures.append(f"expected 4 rejected positions, saw {out.count('info string invalid position')}")
if "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1" not in out:
    failures.append("position after the bad input is wrong")
if out.count("Evaluation: ") != 1 or "Phase 0/24, scale 128/128" not in out:
    failures.append("eval after 1. e4 missing, or answered with a trailing space")
if "\n600\n" not in out:
    failures.append("perft 2 after 1. e4 did not print 600")
if "id name" in out:
    failures.append("'uci ' or 'Uci' was answered")
for failure in failures:
    print("FAIL:", failure)
print(out[-2000:])
print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
