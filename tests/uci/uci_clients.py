#!/usr/bin/env python3
"""The engine as python-chess drives it: play with and without pondering,
analysis with several lines, node and mate limits, a Chess960 game, every
option a client may configure, a tablebase root in play, the wdl field, and
no complaint from python-chess about anything the engine printed.

    tests/uci/uci_clients.py --engine build/tessaryn-pext --syzygy DIR
"""
import argparse
import logging
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import resources  # noqa: E402

if not resources.import_python_chess("python-chess clients"):
    sys.exit(0)
import chess  # noqa: E402
import chess.engine  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}", flush=True)


class Complaints(logging.Handler):
    """Collects what python-chess logs at warning level or above."""

    def __init__(self):
        super().__init__(logging.WARNING)
        self.records = []

    def emit(self, record):
        self.records.append(self.format(record))


def play_game(engine, board, limit, plies, ponder=False):
    """Lets the engine play both sides; returns the moves it played."""
    played = []
    for _ in range(plies):
        if board.is_game_over():
            break
        result = engine.play(board, limit, ponder=ponder, game="same")
        check(result.move in board.legal_moves, f"legal move {result.move} in {board.fen()}")
        if result.move not in board.legal_moves:
            break
        if result.ponder is not None:
            after = board.copy()
            after.push(result.move)
            check(result.ponder in after.legal_moves, f"legal ponder move {result.ponder} in {after.fen()}")
        board.push(result.move)
        played.append(result.move)
    return played


def test_play(engine):
    board = chess.Board()
    check(len(play_game(engine, board, chess.engine.Limit(time=0.05), 12)) == 12, "twelve plies without pondering")
    board = chess.Board()
    clock = chess.engine.Limit(white_clock=3, black_clock=3, white_inc=0.05, black_inc=0.05)
    check(len(play_game(engine, board, clock, 12, ponder=True)) == 12, "twelve plies with pondering")


def test_analyse(engine):
    board = chess.Board("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3")
    infos = engine.analyse(board, chess.engine.Limit(depth=8), multipv=3)
    check(len(infos) == 3, f"three lines from multipv=3, got {len(infos)}")
    firsts = [info["pv"][0] for info in infos if info.get("pv")]
    check(len(firsts) == 3 and len(set(firsts)) == 3, f"three different first moves: {firsts}")
    check(all("score" in info for info in infos), "every line has a score")
    check([info.get("multipv") for info in infos] == [1, 2, 3], "lines numbered 1 to 3")

    info = engine.analyse(board, chess.engine.Limit(nodes=20000))
    check("score" in info and info.get("pv"), "a node-limited analysis has a score and a pv")
    check(info.get("nodes", 0) > 0, "a node-limited analysis reports its nodes")


def test_mate(engine):
    # Mate in two: 1. Kf7 Kh7 2. Rh1#.
    board = chess.Board("7k/8/5K2/8/8/8/8/6R1 w - - 0 1")
    info = engine.analyse(board, chess.engine.Limit(mate=2))
    score = info.get("score")
    check(score is not None and score.relative.mate() is not None and 0 < score.relative.mate() <= 2,
          f"Limit(mate=2) finds the mate, got {score}")
    check(info.get("pv", [None])[0] == chess.Move.from_uci("f6f7"), f"Limit(mate=2) plays Kf7, got {info.get('pv')}")


def test_chess960(engine):
    board = chess.Board.from_chess960_pos(518 - 407)  # a start with the king between the rooks
    check(board.chess960, "a Chess960 board")
    played = play_game(engine, board, chess.engine.Limit(nodes=5000), 40)
    check(len(played) >= 20 or board.is_game_over(), "a Chess960 game of forty plies or to its end")


def test_configure(engine, syzygy):
    values = {}
    for name, option in engine.options.items():
        if option.is_managed():
            continue
        if option.type == "spin":
            values[name] = option.max if option.max - option.min < 10 else option.min + 1
        elif option.type == "check":
            values[name] = not option.default
        elif option.type == "string":
            values[name] = syzygy
        elif option.type == "button":
            values[name] = None
    expected = {"Hash", "Clear Hash", "Threads", "ContemptDrawPenalty", "ContemptComplexity", "MoveOverhead",
                "Move Overhead", "SyzygyPath", "SyzygyProbeDepth", "SyzygyProbeLimit", "Syzygy50MoveRule",
                "AnalysisMode", "UCI_AnalyseMode", "UCI_ShowWDL", "UCI_LimitStrength", "UCI_Elo", "Skill Level"}
    check(expected <= set(values), f"configurable options include {sorted(expected - set(values))}")
    for name, value in values.items():
        try:
            engine.configure({name: value})
        except chess.engine.EngineError as error:
            check(False, f"configure {name}={value}: {error}")
    # The engine still plays with every option changed, then back to the defaults.
    board = chess.Board()
    check(engine.play(board, chess.engine.Limit(nodes=5000)).move in board.legal_moves, "plays after configure")
    engine.configure({name: option.default for name, option in engine.options.items()
                      if not option.is_managed() and option.type != "button"})


def test_tablebase_root(engine, syzygy):
    engine.configure({"SyzygyPath": syzygy, "UCI_ShowWDL": True})
    for fen, sign in (("8/8/8/8/3R4/2k5/8/7K w - - 0 1", 1), ("8/8/8/8/8/2k5/8/R3K3 b - - 0 1", -1)):
        board = chess.Board(fen)
        result = engine.play(board, chess.engine.Limit(time=1), info=chess.engine.INFO_ALL)
        score = result.info.get("score")
        check(score is not None and score.relative.score() is not None and sign * score.relative.score() > 30000,
              f"tablebase root {fen} scores as a tablebase result, got {score}")
        check(result.info.get("pv", [None])[0] == result.move, f"tablebase root {fen} has its move as pv")
        check(result.ponder is not None, f"tablebase root {fen} has a ponder move")
        wdl = result.info.get("wdl")
        check(wdl is not None and wdl.relative.expectation() == (1 if sign > 0 else 0),
              f"tablebase root {fen} gives the tables' wdl, got {wdl}")
    engine.configure({"SyzygyPath": "<empty>", "UCI_ShowWDL": False})


def test_wdl(engine):
    board = chess.Board("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3")
    engine.configure({"UCI_ShowWDL": True})
    info = engine.analyse(board, chess.engine.Limit(depth=8))
    wdl = info.get("wdl")
    check(wdl is not None, "UCI_ShowWDL gives a parsed wdl")
    if wdl is not None:
        check(wdl.relative.total() == 1000, f"wdl sums to 1000: {wdl}")
    info = engine.analyse(chess.Board("4k3/8/8/8/8/8/8/QQQQK3 w - - 0 1"), chess.engine.Limit(depth=6))
    check(info.get("wdl") is not None and info["wdl"].relative.wins == 1000, f"a won position is a sure win: {info.get('wdl')}")
    engine.configure({"UCI_ShowWDL": False})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--syzygy", required=True)
    args = parser.parse_args()

    complaints = Complaints()
    logging.getLogger("chess.engine").addHandler(complaints)
    tests = [test_play, test_analyse, test_mate, test_chess960, lambda e: test_configure(e, args.syzygy),
             lambda e: test_tablebase_root(e, args.syzygy), test_wdl]
    names = ["play", "analyse", "mate", "chess960", "configure", "tablebase root", "wdl"]
    with chess.engine.SimpleEngine.popen_uci(args.engine, timeout=30) as engine:
        run_cases(zip(names, tests), engine)
    for record in complaints.records:
        check(False, f"python-chess complained: {record}")
    return summary("client")


def run_cases(cases, argument):
    """Runs each (name, test) on argument; an exception fails its case only."""
    for name, test in cases:
        before = len(failures)
        try:
            test(argument)
        except Exception as error:  # a client error is a failure of this case, not of the run
            check(False, f"{name}: {type(error).__name__}: {error}")
        print(f"{name}: {'ok' if len(failures) == before else 'FAILED'}", flush=True)


def summary(kind):
    """Prints the outcome; the exit status."""
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print(f"all {kind} cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
