#!/usr/bin/env python3
"""A limited engine through its UCI pipes: whole legal games at the lowest,
a middle and the top UCI_Elo and at a low Skill Level, with and without
pondering, against the full-strength engine; a game that ends on the reply
the engine ponders on, then a new game; isready answered during a
limited go infinite, which still waits for stop and then plays a legal move;
ponderhit on a limited search.

    PYTHONPATH=../shared/python-chess tests/uci/uci_strength.py --engine build/tessaryn-pext
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import resources  # noqa: E402

if not resources.import_python_chess("limited strength"):
    sys.exit(0)
import chess  # noqa: E402
import chess.engine  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from uci_engine import UciEngine  # noqa: E402
from uci_clients import check, run_cases, summary  # noqa: E402

HANG = 30  # seconds: only a hung engine takes this long
MAX_PLIES = 240


def uci_options(engine):
    return {name.lower(): option for name, option in engine.options.items()}


def play(engine, board, limit, **options):
    """python-chess keeps the board given to a pondering play and, when any
    later command ends the pondering, promises a ponderhit if that board then
    equals the pondered position; the next play sends only "ponderhit" and
    returns the old search's move. The game's own board would match as soon
    as the expected reply is pushed, so a game ending on it would hand its
    last search to the next game; a copy stays the position that was asked."""
    return engine.play(board.copy(), limit, **options)


def play_game(limited, full, limited_is_white, ponder):
    """One game to its end (or MAX_PLIES); returns the number of plies played."""
    board = chess.Board()
    clock = chess.engine.Limit(white_clock=2, black_clock=2, white_inc=0.02, black_inc=0.02)
    while not board.is_game_over(claim_draw=True) and board.ply() < MAX_PLIES:
        limited_to_move = (board.turn == chess.WHITE) == limited_is_white
        if limited_to_move:
            result = play(limited, board, clock, ponder=ponder, game="limited")
        else:
            result = play(full, board, chess.engine.Limit(nodes=3000), game="full")
        if result.move not in board.legal_moves:
            check(False, f"legal move {result.move} in {board.fen()}")
            break
        if limited_to_move and result.ponder is not None:
            after = board.copy()
            after.push(result.move)
            check(result.ponder in after.legal_moves, f"legal ponder move {result.ponder} in {after.fen()}")
        board.push(result.move)
    return board.ply()


def test_games(args):
    with chess.engine.SimpleEngine.popen_uci(args.engine, timeout=HANG) as limited, \
            chess.engine.SimpleEngine.popen_uci(args.engine, timeout=HANG) as full:
        options = uci_options(limited)
        check({"uci_limitstrength", "uci_elo", "skill level"} <= set(options), "the three strength options")
        elo = options["uci_elo"]
        settings = [{"UCI_LimitStrength": True, "UCI_Elo": elo.min},
                    {"UCI_LimitStrength": True, "UCI_Elo": (elo.min + elo.max) // 2},
                    {"UCI_LimitStrength": True, "UCI_Elo": elo.max},
                    {"UCI_LimitStrength": False, "Skill Level": 3}]
        for number, setting in enumerate(settings):
            limited.configure({"UCI_LimitStrength": False, "UCI_Elo": elo.default, "Skill Level": 20})
            limited.configure(setting)
            for ponder in (False, True):
                plies = play_game(limited, full, limited_is_white=(number + ponder) % 2 == 0, ponder=ponder)
                print(f"{setting} ponder={ponder}: {plies} plies", flush=True)
                check(plies > 10, f"{setting} ponder={ponder}: a game of {plies} plies")


def test_game_ending_on_pondered_reply(args):
    """The reply the engine ponders on mates; the next game still gets its own move."""
    with chess.engine.SimpleEngine.popen_uci(args.engine, timeout=HANG) as engine:
        board = chess.Board("k7/8/1K6/8/8/8/8/7R b - - 0 1")
        nodes = chess.engine.Limit(nodes=3000)
        play(engine, board, nodes, game="one")  # a ponderhit needs a game under way
        result = play(engine, board, nodes, ponder=True, game="one")
        board.push(result.move)
        if result.ponder in board.legal_moves:
            board.push(result.ponder)
        check(board.is_checkmate(), f"the engine ponders on the mate: {board.fen()}")
        engine.configure({"Skill Level": 20})
        start = chess.Board()
        result = play(engine, start, nodes, game="one")
        check(result.move in start.legal_moves, f"legal move {result.move} in the next game")


def legal_bestmove(line, board):
    words = line.decode().split()
    try:
        return len(words) >= 2 and chess.Move.from_uci(words[1]) in board.legal_moves
    except ValueError:
        return False


def test_infinite_and_ponderhit(args):
    engine = UciEngine([args.engine])
    engine.write(b"uci\nsetoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1\nisready\n")
    check(engine.wait_for(b"readyok", HANG), "readyok after the options")
    check(b"info string set UCI_Elo to 1350" in engine.output, "UCI_Elo below the range is clamped to its minimum")

    # The limited search ends long before stop; bestmove still waits for it.
    board = chess.Board()
    engine.write(b"ucinewgame\nposition startpos\ngo infinite\n")
    check(engine.wait_for(b"info depth", HANG), "a limited go infinite reports")
    engine.write(b"isready\n")
    check(engine.wait_for(b"readyok", HANG), "readyok during a limited go infinite")
    check(not any(line.startswith(b"bestmove") for line in engine.output), "no bestmove before stop")
    engine.write(b"stop\n")
    check(engine.wait_for(b"bestmove", HANG), "stop ends a limited go infinite")
    check(legal_bestmove(engine.output[-1], board), f"legal bestmove after stop: {engine.output[-1]}")

    # Pondering on the expected reply, then the reply is played.
    board.push_uci("e2e4")
    board.push_uci("e7e5")
    engine.write(b"position startpos moves e2e4 e7e5\ngo ponder wtime 5000 btime 5000 winc 50 binc 50\nisready\n")
    check(engine.wait_for(b"readyok", HANG), "readyok while pondering")
    engine.write(b"ponderhit\n")
    check(engine.wait_for(b"bestmove", HANG), "bestmove after ponderhit")
    words = engine.output[-1].decode().split()
    check(legal_bestmove(engine.output[-1], board), f"legal bestmove after ponderhit: {engine.output[-1]}")
    if len(words) == 4 and legal_bestmove(engine.output[-1], board):
        board.push_uci(words[1])
        check(chess.Move.from_uci(words[3]) in board.legal_moves, f"legal ponder move: {engine.output[-1]}")
    check(engine.finish(HANG) == 0, "quits cleanly")
    check(not engine.sanitizer_report(), "no sanitizer report")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    args = parser.parse_args()
    run_cases((("games", test_games), ("game ending on the pondered reply", test_game_ending_on_pondered_reply),
               ("infinite and ponderhit", test_infinite_and_ponderhit)), args)
    return summary("strength")


if __name__ == "__main__":
    sys.exit(main())
