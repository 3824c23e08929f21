#!/usr/bin/env python3
"""The WebAssembly engine under node, driven through its UCI pipes beside the
native engine: the same fixed-depth searches and answers to bad input, the
dialogue during a search, two threads, a Hash beyond what the wasm heap can
hold, and the largest Threads with the largest Hash.

  tests/uci/wasm_uci.py --engine build-wasm/tessaryn-node --native build/tessaryn

Timeouts are generous and only detect hangs."""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from uci_checks import FAILURES, best_move_of, close, fail, start_engine  # noqa: E402

HANG = 60  # seconds
MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"
# Positions that must be refused, each leaving the previous one in place.
BAD_FENS = [
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "xyz",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1",
]


def answers(engine, lines):
    """The lines the engine prints for the given commands, up to readyok."""
    for line in lines:
        engine.send(line)
    engine.send("isready")
    return engine.expect("readyok", HANG)[1]


def without_clock(line):
    """An info line without the fields that depend on the speed of the machine."""
    return re.sub(r" (time|nps|hashfull) \d+", "", line)


def check_same_searches(wasm, native):
    """A one-thread search of fixed depth visits the same tree everywhere."""
    for position in ("position startpos", f"position fen {MIDDLEGAME}", "position startpos moves e2e4 c7c5 g1f3"):
        results = []
        for engine in (wasm, native):
            engine.send("ucinewgame")
            engine.send(position)
            engine.send("go depth 10")
            line, before = engine.expect("bestmove", HANG)
            results.append([without_clock(info) for info in before] + [line])
        if results[0] != results[1]:
            fail(f"{position}, go depth 10: wasm {results[0][-2:]} native {results[1][-2:]}")


def check_bad_input(wasm, native):
    """Malformed positions are refused with the native engine's words, the board kept."""
    lines = ["position startpos moves e2e4"] + [f"position fen {fen}" for fen in BAD_FENS] + ["print"]
    lines += ["position startpos moves e2e4 e7e5 e1e3", "print", "setoption name Hash value abc", "perft 2"]
    got, expected = answers(wasm, lines), answers(native, lines)
    if got != expected:
        fail(f"bad input: wasm {got[:4]} native {expected[:4]}")


def check_dialogue_during_search(wasm):
    """isready is answered during a search, stop ends it with a legal bestmove."""
    wasm.send(f"position fen {MIDDLEGAME}")
    wasm.send("go depth 60")
    wasm.send("isready")
    _, before = wasm.expect("readyok", HANG)
    if any(line.startswith("bestmove") for line in before):
        fail("go depth 60: bestmove before the readyok of an isready sent during the search")
    wasm.send("stop")
    line, _ = wasm.expect("bestmove", HANG)
    if best_move_of(line)[0] in (None, "0000", "(none)"):
        fail(f"stopped go depth 60: {line}")


def check_two_threads(wasm):
    answers(wasm, ["setoption name Threads value 2"])
    for go in ("go depth 12", "go movetime 1000"):
        wasm.send(f"position fen {MIDDLEGAME}")
        wasm.send(go)
        line, before = wasm.expect("bestmove", HANG)
        if not re.match(r"bestmove [a-h][1-8][a-h][1-8]", line) or not before:
            fail(f"Threads 2, {go}: {line}")
    answers(wasm, ["setoption name Threads value 1"])


def spin_maximum(engine, name):
    engine.send("uci")
    line, _ = engine.expect(f"option name {name} type spin", HANG)
    engine.expect("uciok", HANG)
    return int(line.split(" max ")[1])


def check_largest_settings(wasm):
    """The largest Threads with the largest Hash still fit the heap and search."""
    threads, megabytes = spin_maximum(wasm, "Threads"), spin_maximum(wasm, "Hash")
    said = answers(wasm, [f"setoption name Hash value {megabytes}", f"setoption name Threads value {threads + 1000}"])
    if f"info string set Threads to {threads}" not in said:
        fail(f"Threads {threads + 1000} with Hash {megabytes}: {said}")
    wasm.send(f"position fen {MIDDLEGAME}")
    wasm.send("go depth 10")
    line, _ = wasm.expect("bestmove", HANG)
    if not re.match(r"bestmove [a-h][1-8][a-h][1-8]", line):
        fail(f"Threads {threads}, Hash {megabytes}: {line}")
    answers(wasm, ["setoption name Threads value 1", "setoption name Hash value 16"])


def check_oversized_hash(wasm):
    """The advertised maximum fits the 2 GB heap; more is clamped, not wrapped."""
    maximum = spin_maximum(wasm, "Hash")
    if not 1024 <= maximum < 2048:
        fail(f"Hash advertised up to {maximum} MB in a heap of 2 GB")
    for request in (maximum, 4096, 2**31 - 1, 2**40):
        said = answers(wasm, [f"setoption name Hash value {request}"])
        sizes = [int(m.group(1)) for line in said for m in [re.search(r"set Hash to (\d+)MB", line)] if m]
        if len(sizes) != 1 or not 2 <= sizes[0] <= maximum or sizes[0] & (sizes[0] - 1):
            fail(f"Hash {request}: {said}")
        wasm.send("position startpos")
        wasm.send("go depth 8")
        line, _ = wasm.expect("bestmove", HANG)
        if not re.match(r"bestmove [a-h][1-8][a-h][1-8]", line):
            fail(f"search after Hash {request}: {line}")
    answers(wasm, ["setoption name Hash value 16"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--native", required=True)
    args = parser.parse_args()
    wasm, native = start_engine([args.engine], startup_seconds=HANG), start_engine([args.native])
    try:
        for check in (lambda: check_same_searches(wasm, native), lambda: check_bad_input(wasm, native),
                      lambda: check_dialogue_during_search(wasm), lambda: check_two_threads(wasm),
                      lambda: check_oversized_hash(wasm), lambda: check_largest_settings(wasm)):
            check()
    except RuntimeError as error:
        fail(str(error))
        wasm.proc.kill()
        native.proc.kill()
    else:
        close(wasm)
        close(native)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
