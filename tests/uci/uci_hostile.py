#!/usr/bin/env python3
"""Input that once crashed the engine, corrupted its board or left it deaf,
each fed over the UCI pipes: every case must end with the engine answering
isready, exiting cleanly and (in a sanitizer build) reporting nothing.

  tests/uci/uci_hostile.py --engine build/tessaryn-pext [--referee build/referee]"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from uci_engine import UciEngine  # noqa: E402

AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"
HANG_SECONDS = 60  # generous: a sanitizer build searching many threads is slow


def printed_fens(out):
    return re.findall(r"^(\S+/\S+ [wb] \S+ \S+ \d+ \d+)$", out, re.M)


def best_moves(out):
    return re.findall(r"^bestmove (\S+)", out, re.M)


def machine_memory_mb():
    with open("/proc/meminfo") as meminfo:
        return int(meminfo.readline().split()[1]) // 1024


def check_material(out):
    if "info string invalid position: no game reaches this material" not in out:
        yield "the overfull position was not rejected"
    if printed_fens(out) != [AFTER_E4] or len(best_moves(out)) != 1:
        yield "the previous position was not kept, or go gave no bestmove"


def check_enpassant(out):
    if printed_fens(out) != ["4k3/8/8/3P4/8/8/8/4K3 w - - 0 1"]:
        yield f"a square no pawn passed was kept: {printed_fens(out)}"
    if "\n218\n" not in out + "\n":
        yield "perft 3 did not count 218"
    if best_moves(out) == ["d5e6"]:
        yield "an en-passant capture of no pawn was played"


def check_castling(out):
    if printed_fens(out) != ["r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"]:
        yield f"repeated castling letters lost their rights: {printed_fens(out)}"


def check_bare_moves(out):
    if "info string position needs startpos or fen" not in out:
        yield "moves without a position were not reported"
    if printed_fens(out) != [AFTER_E4]:
        yield f"moves without a position changed the board: {printed_fens(out)}"


def check_nul(out):
    if out.count("readyok") != 2:  # the second isready and the closing one
        yield "a NUL byte swallowed the next command"
    if len(best_moves(out)) != 1:
        yield "go after a line holding a NUL gave no bestmove"


def check_carriage_returns(out):
    if out.count("readyok") != 4:
        yield f"bare CR or CR LF did not end lines: {out.count('readyok')} readyok"


def check_hash(out):
    sizes = [int(size) for size in re.findall(r"info string set Hash to (\d+)MB", out)]
    if len(sizes) != 1 or sizes[0] > machine_memory_mb() * 3 // 4:
        yield f"Hash beyond three quarters of the machine's memory: {sizes}"
    if 131072 > machine_memory_mb() * 3 // 4 and "info string Hash limited to" not in out:
        yield "the limited Hash was not reported"


def check_many_threads(out):
    if len(best_moves(out)) != 2:
        yield f"go movetime or stop with many threads gave {len(best_moves(out))} bestmoves"


def check_readyok_lines(out):
    inside = [line for line in out.splitlines() if "readyok" in line and not line.startswith("readyok")]
    if inside:
        yield f"readyok landed inside a search's line: {inside[0][:120]}"


CASES = [
    ("material no game reaches", [b"position startpos moves e2e4",
                                  b"position fen QQQQQQnk/Q4Qpp/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ w - - 0 1",
                                  b"go depth 1", b"print"], check_material),
    ("en-passant square no pawn passed", [b"position fen 4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", b"print",
                                          b"perft 3", b"go depth 1"], check_enpassant),
    ("repeated castling letters", [b"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkqKQkq - 0 1", b"print"],
     check_castling),
    ("moves without startpos or fen", [b"position startpos moves e2e4", b"position moves e7e5", b"print"],
     check_bare_moves),
    ("NUL bytes", [b"isready\0x", b"isready", b"position startpos moves e2e4\0", b"go depth 1"], check_nul),
    ("bare CR and CR LF", [b"isready\risready\r", b"isready\r"], check_carriage_returns),
    # The first depths report fastest: many chances for the two to meet.
    ("isready answered while the search reports", [b"position startpos", b"go infinite"]
     + [b"isready"] * 3000 + [b"stop"], check_readyok_lines),
    # Only the echo: the table is never touched (no ucinewgame, no search).
    ("Hash beyond the machine's memory", [b"setoption name Hash value 131072"], check_hash),
]


def threads_case():
    processors = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    threads = 4 * processors
    return (f"Threads {threads}, four per hardware thread",
            [f"setoption name Threads value {threads}".encode(), b"go movetime 300", b"isready",
             b"WAIT readyok", b"go infinite", b"WAIT info depth", b"stop"], check_many_threads)


def run_case(engine, name, lines, check):
    process = UciEngine([engine])
    failures = []
    for line in lines:
        # "WAIT prefix" reads up to such a line before sending more: a readyok
        # taken here cannot stand in for the closing one.
        if line.startswith(b"WAIT "):
            process.wait_for(line[len(b"WAIT "):], HANG_SECONDS)
            continue
        process.write(line + b"\n")
    process.write(b"isready\n")
    if not process.wait_for(b"readyok", HANG_SECONDS):
        failures.append("no readyok at the end")
    status = process.finish(HANG_SECONDS)
    out = process.text()
    if status != 0:
        failures.append(f"exit status {status}")
    if process.sanitizer_report():
        failures.append("sanitizer report: " + process.errors.decode("latin-1")[-1500:])
    failures += list(check(out))
    for failure in failures:
        print(f"FAIL: {name}: {failure}")
    if failures:
        print(out[-1500:])
    return not failures


def check_referee(referee):
    """A record longer than the board's history of reversible plies."""
    shuffle = ["g1f3", "g8f6", "f3g1", "f6g8"] * 150
    process = UciEngine([referee])
    process.write(("position startpos moves " + " ".join(shuffle) + "\n").encode())
    answered = process.wait_for(b"status", HANG_SECONDS)
    process.proc.stdin.close()
    process.proc.wait(timeout=HANG_SECONDS)
    if not answered or "status fifty" not in process.text() or process.proc.returncode != 0:
        print(f"FAIL: referee after 600 reversible plies: {process.text()[-300:]!r}, exit {process.proc.returncode}")
        return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--referee")
    args = parser.parse_args()
    results = [run_case(args.engine, *case) for case in CASES + [threads_case()]]
    if args.referee:
        results.append(check_referee(args.referee))
    print(f"{results.count(True)} passed, {results.count(False)} failed")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
