#!/usr/bin/env python3
"""Plays short standard and Chess960 matches of the engine against itself
(or another build) under the fastchess match manager and fails on any
illegal move, time loss, disconnect or stall that fastchess reports.

  tests/uci/fastchess_games.py --engine build/tessaryn-pext --fastchess ../shared/fastchess/fastchess \\
                           --openings ../shared/openings [--games 20]
  tests/uci/fastchess_games.py --engine build-windows/tessaryn.exe --runner wine --opponent build/tessaryn ...

fastchess writes config.json where it runs, so it runs in a temporary folder."""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import resources  # noqa: E402

# Every way fastchess ends a game other than by the rules of chess.
FAULTS = re.compile(r"illegal|time|disconnect|stall|crash|abandon|timeout|not respond", re.IGNORECASE)


def play(args, folder, variant, book, games):
    pgn, log = os.path.join(folder, f"{variant}.pgn"), os.path.join(folder, f"{variant}.log")
    runner = shlex.split(args.runner)
    first = [f"cmd={args.engine}"]
    if runner:
        # The emulator delays every answer, by more than the default overhead on a busy machine.
        first = [f"cmd={runner[0]}", "args=" + " ".join(runner[1:] + [args.engine]), "option.MoveOverhead=300"]
    command = [args.fastchess,
               "-engine", *first, "name=first",
               "-engine", f"cmd={args.opponent or args.engine}", "name=second", "option.Threads=2",
               "-each", "tc=2+0.02", "option.Hash=16",
               "-openings", f"file={book}", "format=epd", "order=random",
               "-variant", variant, "-rounds", str(games // 2), "-games", "2", "-concurrency", "1", "-recover",
               "-pgnout", f"file={pgn}", "-log", f"file={log}", "level=warn", "engine=false"]
    result = subprocess.run(command, cwd=folder, capture_output=True, text=True, timeout=1800)
    output = result.stdout + result.stderr
    finished = [l for l in output.splitlines() if l.startswith("Finished game")]
    faults = [l for l in finished if FAULTS.search(l.split("{", 1)[-1])]
    terminations = re.findall(r'\[Termination "([^"]*)"\]', open(pgn).read()) if os.path.exists(pgn) else []
    faults += [f"Termination {t}" for t in terminations if t not in ("normal", "adjudication")]
    warnings = open(log).read().splitlines() if os.path.exists(log) else []
    faults += [w for w in warnings if FAULTS.search(w)]
    if result.returncode != 0:
        faults.append(f"fastchess exit status {result.returncode}")
    if len(finished) != games or len(terminations) != games:
        faults.append(f"{len(finished)} finished games and {len(terminations)} in the PGN, expected {games}")
    print(f"{variant}: {len(finished)} games")
    for line in finished:
        print("  " + line)
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--fastchess", help="default: looked up as tests/support/resources.py says")
    parser.add_argument("--openings", help="the folder of the opening books; default: looked up likewise")
    parser.add_argument("--games", type=int, default=20, help="games in all, half of them Chess960")
    parser.add_argument("--runner", default="", help="emulator command placed before the engine")
    parser.add_argument("--opponent", help="the second engine (default: the engine itself)")
    args = parser.parse_args()
    args.engine = os.path.abspath(args.engine)
    args.opponent = args.opponent and os.path.abspath(args.opponent)
    for name, finder in (("fastchess", resources.fastchess), ("openings", resources.openings)):
        if not getattr(args, name):
            found, missing = finder()
            if not found:
                resources.skip("fastchess games", missing)
                return 0
            setattr(args, name, found)

    faults = []
    with tempfile.TemporaryDirectory() as folder:
        half = max(2, args.games // 4 * 2)
        faults += play(args, folder, "standard", os.path.join(args.openings, "noob_3moves.epd"), half)
        faults += play(args, folder, "fischerandom", os.path.join(args.openings, "FRC_openings.epd"), half)
    for fault in faults:
        print("FAIL: " + fault)
    print(f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
