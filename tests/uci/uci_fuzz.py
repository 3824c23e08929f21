#!/usr/bin/env python3
"""Seeded random UCI dialogues mixing valid and broken commands: FENs that
break each placement rule, odd option values, raw bytes. A dialogue fails on
a crash, a sanitizer report, or an isready left unanswered for 20 s (with a
stop sent every 2 s meanwhile, since held commands may start searches that
only stop ends).

  tests/uci/uci_fuzz.py --engine build-sanitize/tessaryn-sanitized --dialogues 300 --seed 1 --jobs 2

A failing dialogue is printed with its seed, so that it can be rerun alone
with --dialogues 1 --seed N."""
import argparse
import os
import random
import time
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from uci_engine import UciEngine  # noqa: E402

READY_SECONDS = 20
STOP_INTERVAL = 2

FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1",
    "7k/5QQ1/8/8/8/8/8/K7 b - - 0 1",
    "8/8/8/8/8/8/6k1/4K2R w K - 0 1",
    "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1",
]

# One broken placement per rule the reader checks.
BROKEN_FENS = [
    "QQQQQQnk/Q4Qpp/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ w - - 0 1",  # more men than a game can have
    "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",                 # nine pawns
    "4k3/8/8/8/8/8/PPPPPPPP/QQ3K2 w - - 0 1",                # a promoted queen beside eight pawns
    "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",                        # two kings
    "8/8/8/8/8/8/8/4K3 w - - 0 1",                           # no king
    "3pk3/8/8/8/8/8/8/4K3 w - - 0 1",                        # a pawn on the last rank
    "4k3/8/8/8/8/8/8/4K2r b - - 0 1",                        # the side not to move in check
    "4k3/9/8/8/8/8/8/4K3 w - - 0 1",                         # a rank too long
    "4k3/7/8/8/8/8/8/4K3 w - - 0 1",                         # a rank too short
    "4k3/8/8/8/8/8/8 w - - 0 1",                             # seven ranks
    "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",                       # nine ranks
    "4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1",                      # en passant past no pawn
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkqKQkqABCabc - 0 1",        # repeated and rookless castling letters
    "4k3/8/8/8/8/8/8/4K3 w - z9 0 1",                        # no square
    "4k3/8/8/8/8/8/8/4K3 x - - -5 99999999999",              # odd turn and counters
    "4k3/8/8/8/8/8/8/4K3",                                   # missing fields
    "",
]

OPTIONS = ["Hash", "Threads", "MultiPV", "ContemptDrawPenalty", "ContemptComplexity", "MoveOverhead",
           "SyzygyProbeDepth", "Ponder", "AnalysisMode", "UCI_Chess960", "SyzygyPath", "NoSuchOption"]
# Hash stays small: a huge table, once cleared, would need the machine's memory.
OPTION_VALUES = {"Hash": ["1", "2", "8", "abc", "-5", "", "3.5", "0x10"],
                 "Threads": ["1", "2", "3", "0", "-1", "abc", "", "2.9"]}
ODD_VALUES = ["", "abc", "-1", "0", "1", "99999999999999999999", "-99999999999", "true", "false", "TRUE", "\xff",
              "1e9", " 5", "4294967297", "/nonexistent/path"]


def random_moves(rng):
    squares = [f + r for f in "abcdefgh" for r in "12345678"]
    common = ["e2e4", "e7e5", "g1f3", "b8c6", "d2d4", "d7d5", "e1g1", "e7e8q", "a7a8n", "0000", "e2e4e2"]
    return " ".join(rng.choice(common) if rng.random() < 0.6 else rng.choice(squares) + rng.choice(squares)
                    for _ in range(rng.randint(0, 12)))


def random_bytes(rng):
    return bytes(rng.choice([0, 13, 255, 127, 9, 27] + list(range(32, 127))) for _ in range(rng.randint(1, 60)))


def random_command(rng):
    kind = rng.random()
    if kind < 0.25:
        fen = rng.choice(BROKEN_FENS if rng.random() < 0.5 else FENS)
        tail = f" moves {random_moves(rng)}" if rng.random() < 0.5 else ""
        return f"position fen {fen}{tail}".encode()
    if kind < 0.35:
        return f"position {rng.choice(['startpos', 'startpos moves', 'moves', 'fen', ''])} {random_moves(rng)}".encode()
    if kind < 0.5:
        name = rng.choice(OPTIONS)
        value = rng.choice(OPTION_VALUES.get(name, ODD_VALUES))
        return f"setoption name {name} value {value}".encode()
    if kind < 0.7:
        return rng.choice([b"go depth 3", b"go depth 1", b"go nodes 5000", b"go movetime 30", b"go infinite",
                           b"go wtime 200 btime 200 winc 10 binc 10", b"go ponder wtime 500 btime 500", b"go mate 2",
                           b"go searchmoves e2e4 zz99 depth 2", b"go depth -3", b"go depth abc", b"go movetime 0",
                           b"go wtime -100 btime 0", b"go nodes 99999999999999999999999 movetime 20"])
    if kind < 0.85:
        return rng.choice([b"stop", b"ponderhit", b"isready", b"ucinewgame", b"uci", b"print", b"eval",
                           b"perft 1", b"perft 2", b"perft -4", b"perft abc", b""])
    return random_bytes(rng)


def ready(process):
    """Whether readyok arrives. An isready behind held commands waits for the
    search that holds them, and held go commands may start further searches
    that only stop ends: so, failing a prompt answer, each interval sends a
    stop. A deaf engine answers neither."""
    deadline = time.monotonic() + READY_SECONDS
    while time.monotonic() < deadline:
        if process.wait_for(b"readyok", min(STOP_INTERVAL, deadline - time.monotonic())):
            return True
        if not process.write(b"stop\n"):
            return False
    return False


def run_dialogue(engine, seed):
    """Returns a failure message, or None."""
    rng = random.Random(seed)
    commands = [random_command(rng) for _ in range(rng.randint(3, 25))]
    process = UciEngine([engine])
    failure = None
    for command in commands:
        if not process.write(command + rng.choice([b"\n", b"\r\n", b"\r"])):
            break
        if command.startswith(b"isready") and not ready(process):
            failure = f"isready unanswered for {READY_SECONDS} s"
            break
    if not failure:
        process.write(b"stop\nisready\n")
        if not ready(process):
            failure = f"the closing isready unanswered for {READY_SECONDS} s"
    crashed = process.proc.poll()
    status = process.finish(READY_SECONDS)
    if crashed is not None or (not failure and status != 0):
        failure = f"exit status {status}"
    if process.sanitizer_report():
        failure = "sanitizer report: " + process.errors.decode("latin-1")[-2000:]
    if failure:
        shown = "\n".join(repr(command) for command in commands)
        return f"seed {seed}: {failure}\ninput:\n{shown}\noutput tail:\n{process.text()[-800:]}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--dialogues", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1, help="the first dialogue's seed; the next ones follow")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    seeds = range(args.seed, args.seed + args.dialogues)
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        failures = [f for f in pool.map(lambda seed: run_dialogue(args.engine, seed), seeds) if f]
    for failure in failures:
        print("FAIL:", failure)
    print(f"{args.dialogues - len(failures)} dialogues passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
