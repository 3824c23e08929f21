#!/usr/bin/env python3
"""Drives the engine through the real UCI protocol: complete engine-against-
engine games on fast clocks, and the stop, ponder and isready dialogues.

  tests/uci/uci_harness.py --engine build/tessaryn-pext --referee build/referee

Every move is checked against the legal moves of the referee (the engine's
own move generator in a separate program) and every move must arrive before
the mover's clock has run out by more than the move overhead."""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from uci_checks import FAILURES, best_move_of, close, fail, start_engine  # noqa: E402

MOVE_OVERHEAD_MS = 100
class Referee:
    def __init__(self, command):
        self.proc = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def judge(self, position):
        self.proc.stdin.write(position + "\n")
        self.proc.stdin.flush()
        words = self.proc.stdout.readline().split()
        if not words or words[0] == "error":
            raise RuntimeError(f"referee: {' '.join(words)} for {position}")
        return words[1], words[words.index("legal") + 1:]


def position_of(moves):
    return "position startpos" + (" moves " + " ".join(moves) if moves else "")


def play_game(engines, referee, base_ms, inc_ms, max_plies, label):
    clocks = [float(base_ms), float(base_ms)]
    moves = []
    for engine in engines:
        engine.send("ucinewgame")
        engine.ready()
    while len(moves) < max_plies:
        position = position_of(moves)
        status, legal = referee.judge(position)
        if status != "ongoing":
            return status, len(moves)
        turn = len(moves) % 2
        mover = engines[turn]
        mover.send(position)
        start = time.monotonic()
        mover.send(f"go wtime {int(clocks[0])} btime {int(clocks[1])} winc {inc_ms} binc {inc_ms}")
        line, _ = mover.expect("bestmove", clocks[turn] / 1000 + 5)
        used = (time.monotonic() - start) * 1000
        move, _ = best_move_of(line)
        if move not in legal:
            fail(f"{label}: illegal move {move} after {position}")
            return "illegal", len(moves)
        if used > clocks[turn] + MOVE_OVERHEAD_MS:
            fail(f"{label}: {'white' if turn == 0 else 'black'} used {used:.0f} ms with {clocks[turn]:.0f} left")
            return "time", len(moves)
        clocks[turn] += inc_ms - used
        moves.append(move)
    return "unfinished", len(moves)


def check_stop_ends(engine, referee, go_line, label):
    """go_line may only end with stop; bestmove follows the stop at once."""
    moves = ["e2e4", "c7c5", "g1f3"]
    engine.send(position_of(moves))
    engine.send(go_line)
    if not engine.quiet_for("bestmove", 0.7):
        fail(f"{label}: bestmove before stop")
        return
    engine.send("stop")
    line, _ = engine.expect("bestmove", 2)
    move, ponder = best_move_of(line)
    if move not in referee.judge(position_of(moves))[1]:
        fail(f"{label}: illegal bestmove {move}")
    if ponder and ponder not in referee.judge(position_of(moves + [move]))[1]:
        fail(f"{label}: illegal ponder move {ponder}")


def multipv_lines(lines):
    """(depth, multipv, score, first move) of each MultiPV report; a mate
    lies beyond every centipawn score, a sooner one further out."""
    reports = []
    for line in lines:
        words = line.split()
        if "multipv" not in words or "pv" not in words:
            continue
        kind, value = words[words.index("score") + 1], int(words[words.index("score") + 2])
        score = value if kind == "cp" else (100000 - value if value > 0 else -100000 - value)
        reports.append((int(words[words.index("depth") + 1]), int(words[words.index("multipv") + 1]), score,
                        words[words.index("pv") + 1]))
    return reports


def check_multipv_stop(command, line_count=3):
    """A stopped MultiPV search closes with its deepest depth's lines, best
    first, and plays the first of them."""
    engine = start_engine(command, [("Threads", 2), ("MultiPV", line_count)])
    for moves in (["e2e4", "e7e5"], ["d2d4", "g8f6", "c2c4"]):
        engine.send(position_of(moves))
        engine.send("go infinite")
        time.sleep(1.5)
        engine.send("stop")
        line, before = engine.expect("bestmove", 3)
        reports = multipv_lines(before)
        closing = reports[-line_count:]
        deepest = max(depth for depth, _, _, _ in reports)
        if [(depth, number) for depth, number, _, _ in closing] != [(deepest, k + 1) for k in range(line_count)]:
            fail(f"MultiPV stop after {moves}: closing lines {closing}, deepest depth {deepest}")
        if any(closing[k][2] > closing[k - 1][2] for k in range(1, len(closing))):
            fail(f"MultiPV stop after {moves}: closing lines out of score order {closing}")
        if best_move_of(line)[0] != closing[0][3]:
            fail(f"MultiPV stop after {moves}: {line} is not line 1's move {closing[0][3]}")
    close(engine)


def check_dialogues(command, referee):
    engine = start_engine(command, [("Threads", 2)])

    check_stop_ends(engine, referee, "go infinite", "go infinite")
    engine.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1")
    engine.send("go infinite")
    if not engine.quiet_for("bestmove", 0.5):
        fail("go infinite ended by itself on a mate in one")
    engine.send("stop")
    engine.expect("bestmove", 2)
    check_stop_ends(engine, referee, "go ponder wtime 1000 btime 1000", "go ponder then stop")

    # ponderhit turns pondering into a timed search that ends by itself.
    engine.send(position_of(["d2d4"]))
    engine.send("go ponder wtime 2000 btime 2000 winc 10 binc 10")
    if not engine.quiet_for("bestmove", 0.5):
        fail("ponder: bestmove before ponderhit")
    engine.send("ponderhit")
    line, _ = engine.expect("bestmove", 3)
    if best_move_of(line)[0] not in referee.judge(position_of(["d2d4"]))[1]:
        fail(f"ponderhit: illegal {line}")

    # isready in infinite analysis is answered at once; position and go wait for the stop.
    # (An isready behind held commands waits for them: uci_dialogue.py.)
    engine.send("position startpos")
    engine.send("go infinite")
    engine.send("isready")
    _, before = engine.expect("readyok", 1)
    if any(l.startswith("bestmove") for l in before):
        fail("isready during go infinite waited for the search")
    engine.send("position startpos moves e2e4")
    engine.send("go depth 1")
    if not engine.quiet_for("bestmove", 0.3):
        fail("held commands ran before stop")
    engine.send("stop")
    first, _ = engine.expect("bestmove", 2)
    second, _ = engine.expect("bestmove", 5)
    if best_move_of(first)[0] not in referee.judge("position startpos")[1]:
        fail(f"infinite analysis gave {first}")
    if best_move_of(second)[0] not in referee.judge("position startpos moves e2e4")[1]:
        fail(f"held position and go were not applied in order: {second}")

    # isready during searches that end by themselves: uci_dialogue.py.

    # No legal move: the null move, after a score line.
    for fen, score in (("7k/5QQ1/8/8/8/8/8/K7 b - - 0 1", "mate 0"), ("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "cp 0")):
        engine.send(f"position fen {fen}")
        engine.send("go depth 5")
        line, before = engine.expect("bestmove", 5)
        if line.split()[1] != "0000" or not any(f"score {score}" in l for l in before):
            fail(f"no legal move in {fen}: {before[-1:]} {line}")

    # go nodes stops by itself and plays a legal move.
    engine.send("position startpos")
    engine.send("go nodes 20000")
    line, _ = engine.expect("bestmove", 10)
    if best_move_of(line)[0] not in referee.judge("position startpos")[1]:
        fail(f"go nodes: {line}")

    # stop right after go still gives a legal move of a completed depth.
    for _ in range(5):
        engine.send("go infinite")
        engine.send("stop")
        line, _ = engine.expect("bestmove", 3)
        if best_move_of(line)[0] not in referee.judge("position startpos")[1]:
            fail(f"stop at once: {line}")
    engine.ready()
    close(engine)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--referee", required=True)
    parser.add_argument("--long", action="store_true", help="also a game at 10 s + 0.1 s")
    args = parser.parse_args()

    referee = Referee(args.referee)
    check_dialogues([args.engine], referee)
    check_multipv_stop([args.engine])

    games = [(1000, 10, 2), (2000, 20, 1)] + ([(10000, 100, 1)] if args.long else [])
    for base, inc, count in games:
        for game in range(count):
            engines = [start_engine([args.engine]), start_engine([args.engine], [("Threads", 2), ("Hash", 8)])]
            if game % 2:
                engines.reverse()
            label = f"game {base}+{inc} #{game + 1}"
            result, plies = play_game(engines, referee, base, inc, 400, label)
            print(f"{label}: {result} after {plies} plies", flush=True)
            for engine in engines:
                close(engine)
    referee.proc.kill()

    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
