#!/usr/bin/env python3
"""Raw-pipe dialogue cases: the engine keeps reading during every search and
perft, go mate, the lines before bestmove, and move lists that break off.

  PYTHONPATH=../shared/python-chess tests/uci/uci_dialogue.py build/tessaryn-pext

python-chess serves only as the judge of legal moves and forced mates.
Timeouts are generous and only detect hangs."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import resources  # noqa: E402

if not resources.import_python_chess("UCI dialogue"):
    sys.exit(0)
import chess  # noqa: E402
from uci_checks import FAILURES, best_move_of, close, fail, start_engine  # noqa: E402

MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"
HANG = 20  # seconds: far beyond any answer these cases wait for


def legal(fen, move):
    return chess.Move.from_uci(move) in chess.Board(fen).legal_moves


def forces_mate(board, move, moves):
    """move mates, or every reply leaves a forced mate in one move fewer."""
    board.push(chess.Move.from_uci(move) if isinstance(move, str) else move)
    try:
        if board.is_checkmate():
            return True
        if moves <= 1 or board.is_game_over():
            return False
        for reply in list(board.legal_moves):
            board.push(reply)
            try:
                if not any(forces_mate(board, m, moves - 1) for m in list(board.legal_moves)):
                    return False
            finally:
                board.pop()
        return True
    finally:
        board.pop()


def info_fields(line):
    words = line.split()
    fields = {}
    for key in ("depth", "nodes", "nps", "time"):
        if key in words:
            fields[key] = int(words[words.index(key) + 1])
    if "score" in words:
        i = words.index("score")
        fields["score"] = (words[i + 1], int(words[i + 2]))
    fields["pv"] = words[words.index("pv") + 1:] if "pv" in words else []
    return fields


def check_last_line(label, before, fen):
    """An interrupted search ends with a full info line: depth, nodes, nps, time and a legal pv."""
    reports = [l for l in before if l.startswith("info depth") and " pv " in l + " "]
    if not before or not before[-1].startswith("info depth") or not reports:
        fail(f"{label}: no info line right before bestmove: {before[-1:]}")
        return
    last = info_fields(before[-1])
    missing = [k for k in ("depth", "nodes", "nps", "time", "score") if k not in last]
    if missing or not last["pv"] or not legal(fen, last["pv"][0]):
        fail(f"{label}: last info line lacks {missing or 'a legal pv'}: {before[-1]}")
    elif len(reports) > 1 and last["nodes"] < info_fields(reports[-2])["nodes"]:
        fail(f"{label}: the last info line counts fewer nodes than the one before")


# Searches that end by themselves, only much later: readyok comes at once, and stop ends them.
LONG_SEARCHES = [
    ("depth", "go depth 60"),
    ("nodes", "go nodes 2000000000"),
    ("movetime", "go movetime 60000"),
    ("clock", "go wtime 3600000 btime 3600000 winc 1000 binc 1000"),
    ("mate without a mate", "go mate 5"),
]


def check_long_searches(engine):
    for label, go in LONG_SEARCHES:
        engine.send(f"position fen {MIDDLEGAME}")
        engine.send(go)
        time.sleep(0.2)
        engine.send("isready")
        _, before = engine.expect("readyok", HANG)
        if any(l.startswith("bestmove") for l in before):
            fail(f"{label}: readyok only after bestmove")
        engine.send("stop")
        line, before = engine.expect("bestmove", HANG)
        if not legal(MIDDLEGAME, best_move_of(line)[0]):
            fail(f"{label}: illegal {line}")
        check_last_line(label, before, MIDDLEGAME)


def check_held_commands(engine):
    """position and go wait for the bestmove, in order; isready behind them waits for them too."""
    engine.send("position startpos")
    engine.send("go depth 60")
    engine.send("position startpos moves e2e4")
    engine.send("isready")
    engine.send("go depth 3")
    if not engine.quiet_for("readyok", 0.5):
        fail("isready behind a held position was answered before the search ended")
    engine.send("stop")
    first, _ = engine.expect("bestmove", HANG)
    engine.expect("readyok", HANG)
    second, before = engine.expect("bestmove", HANG)
    if any(l.startswith("bestmove") for l in before):
        fail("held go gave two bestmoves")
    if not legal(chess.STARTING_FEN, best_move_of(first)[0]):
        fail(f"first search: {first}")
    if not legal("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", best_move_of(second)[0]):
        fail(f"held position and go were not applied in order: {second}")
    engine.ready()


def check_stop_behind_held_go(engine):
    """A stop or ponderhit read while its go still waits behind the previous
    search (a client answering a bestmove at once) ends that go too, also
    when another held command follows the go."""
    cases = (("stop", "go infinite", "stop", ""), ("ponderhit", "go ponder depth 5", "ponderhit", ""),
             ("stop, a position held after the go", "go infinite", "stop", f"position fen {MIDDLEGAME}\n"))
    for label, go, end, between in cases:
        # The first search waits for the end command, so the second go is held when it comes.
        engine.send(f"position fen {MIDDLEGAME}\n{go}\n{go}\n{between}{end}")
        for number in ("first", "second"):
            line, _ = engine.expect("bestmove", HANG)
            if not legal(MIDDLEGAME, best_move_of(line)[0]):
                fail(f"{label} behind a held go, {number} search: {line}")
        engine.ready()


def check_perft_dialogue(engine):
    """isready waits for perft's count; stop ends a perft without one."""
    engine.send("position startpos")
    engine.send("perft 4")
    engine.send("isready")
    _, before = engine.expect("readyok", HANG)
    if before != ["197281"]:
        fail(f"perft 4 then isready: {before}")
    # go perft: the same count split by root move, waited for alike.
    engine.send("go perft 3")
    engine.send("isready")
    _, before = engine.expect("readyok", HANG)
    split = [line.split(": ") for line in before[:-1]]
    if before[-1:] != ["8902"] or len(split) != 20 or sum(int(count) for _, count in split) != 8902 or \
            not all(legal(chess.STARTING_FEN, move) for move, _ in split):
        fail(f"go perft 3 then isready: {before}")
    engine.send("perft 12")
    engine.send("isready")
    if not engine.quiet_for("readyok", 0.5):
        fail("isready during perft 12 was answered before its end")
    engine.send("stop")
    _, before = engine.expect("readyok", HANG)
    if before:
        fail(f"stopped perft printed {before}")


def run_to_end(command, text):
    """Sends text and closes the input at once; returns (status, output words), None on a hang."""
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        out, _ = proc.communicate(text, timeout=HANG)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return None
    return proc.returncode, out.split()


# (input, what the output must be): quit ends a perft at once without a
# count; at the end of input a perft runs to its count, the commands held
# behind it run too, and a search stops and still prints its bestmove.
END_CASES = [
    ("perft 12\nquit\n", lambda out: out == []),
    ("perft 5\n", lambda out: out == ["4865609"]),
    ("go perft 12\nquit\n", lambda out: out == []),
    ("perft 5\nposition fen 8/8/8/8/8/8/8/K6k w - - 0 1\nperft 3\n", lambda out: out == ["4865609", "54"]),
    ("go infinite\n", lambda out: "bestmove" in out[:-1] and legal(chess.STARTING_FEN, out[out.index("bestmove") + 1])),
    ("go depth 40\ngo depth 40\n", lambda out: out.count("bestmove") == 2),
]


def check_end_of_input(command):
    for text, expected in END_CASES:
        ended = run_to_end(command, text)
        if ended is None:
            fail(f"{text!r}: the engine did not end")
        elif ended[0] != 0 or not expected(ended[1]):
            fail(f"{text!r}: status {ended[0]}, output {' '.join(ended[1])[-200:]!r}")


MATES = [
    ("r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 0", 2),
    ("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 0", 2),
    ("6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2),
    ("6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 3),
    ("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3),
    ("2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3),
]


def check_go_mate(engine):
    for fen, moves in MATES:
        engine.send(f"position fen {fen}")
        engine.send(f"go mate {moves}")
        line, before = engine.expect("bestmove", 120)
        scores = [info_fields(l).get("score") for l in before if " score " in l]
        move = best_move_of(line)[0]
        if not scores or scores[-1][0] != "mate" or not 1 <= scores[-1][1] <= moves:
            fail(f"go mate {moves} on {fen}: last score {scores[-1:]}")
        if not forces_mate(chess.Board(fen), move, moves):
            fail(f"go mate {moves} on {fen}: {move} does not force mate")

    # Without a mate, another limit still ends the search.
    engine.send("position startpos")
    engine.send("go mate 3 depth 8")
    line, before = engine.expect("bestmove", HANG)
    depths = [info_fields(l).get("depth") for l in before if l.startswith("info depth") and " score " in l]
    if not depths or depths[-1] != 8 or not legal(chess.STARTING_FEN, best_move_of(line)[0]):
        fail(f"go mate 3 depth 8 from the start: depths {depths[-2:]}, {line}")


def check_bound_lines(engine):
    """Fail-high and fail-low lines appear after 2.5 s; each must carry a pv."""
    engine.send(f"position fen {MIDDLEGAME}")
    engine.send("go movetime 6000")
    _, before = engine.expect("bestmove", 60)
    bounds = [l for l in before if "lowerbound" in l or "upperbound" in l]
    for l in bounds:
        pv = info_fields(l)["pv"]
        if not pv or not legal(MIDDLEGAME, pv[0]):
            fail(f"bound line without a legal pv: {l}")
    print(f"{len(bounds)} bound lines seen, each with a pv checked")


def check_broken_move_list(engine):
    engine.send("position startpos moves e2e4 e7e5 e9e9 g1f3")
    engine.send("go depth 1")
    line, before = engine.expect("bestmove", HANG)
    notes = [l for l in before if l.startswith("info string")]
    after = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"
    if len(notes) != 1 or "e9e9" not in notes[0] or not legal(after, best_move_of(line)[0]):
        fail(f"move list broken at e9e9: {notes}, {line}")


def check_quit_during_search(command):
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc.stdin.write("go infinite\n")
    proc.stdin.flush()
    time.sleep(0.3)
    proc.stdin.write("quit\n")
    proc.stdin.flush()
    try:
        proc.wait(timeout=HANG)
    except subprocess.TimeoutExpired:
        proc.kill()
        fail("quit during go infinite: the engine did not end")
        return
    if proc.returncode != 0:
        fail(f"quit during go infinite: status {proc.returncode}")


def with_engine(command, options, checks):
    """Runs the checks on one engine; a hang or an early exit fails them and ends the engine."""
    engine = start_engine(command, options)
    try:
        for check in checks:
            check(engine)
    except RuntimeError as error:
        fail(f"{check.__name__}: {error}")
        engine.proc.kill()
        return
    close(engine)


def main():
    command = [sys.argv[1]]
    with_engine(command, [], [check_long_searches, check_held_commands, check_stop_behind_held_go, check_go_mate, check_broken_move_list,
                              check_bound_lines])
    with_engine(command, [("Threads", 2)], [check_long_searches])
    with_engine(command, [], [check_perft_dialogue])
    check_end_of_input(command)
    check_quit_during_search(command)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
