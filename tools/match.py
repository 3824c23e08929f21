#!/usr/bin/env python3
"""Plays two UCI engines against each other and reports the result.

  tools/match.py --a build/tessaryn-pext --b OTHER_ENGINE --games 1000 --tc 5+0.05 \
      --openings ../shared/openings/noob_3moves.epd --concurrency 14

Games are played in pairs from the same opening with colours swapped; the
report gives wins/draws/losses of A, the pentanomial counts of the pairs and
the Elo difference of A over B with its 95 % interval. Legality and game end
are judged by build/referee (the engine's own move generator). Adjudication:
a draw after move 40 when both engines report |score| <= 10 cp for 8 moves
in a row, a win when both report a score of at least 1000 cp for the same
side 5 moves in a row. A time loss is a move that arrives after the clock ran out."""
import argparse
import math
import os
import queue
import random
import subprocess
import sys
import threading
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


class Engine:
    def __init__(self, command, options):
        self.proc = subprocess.Popen(command.split(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, prefix):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("engine exited")
            if line.startswith(prefix):
                return line

    def go(self, position, wtime, btime, winc, binc):
        """Returns (move, score from the mover's view or None, seconds used)."""
        self.send(position)
        start = time.monotonic()
        move, score = self.search(f"go wtime {int(wtime)} btime {int(btime)} winc {int(winc)} binc {int(binc)}")
        return move, score, time.monotonic() - start

    def search(self, go_command, mate_score=100000, exact_only=False):
        """Sends go_command; returns (best move, the last score reported, from the
        mover's view, or None). Mates count as +-mate_score; exact_only skips bounds."""
        self.send(go_command)
        score = None
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("engine exited")
            words = line.split()
            if words[:1] == ["info"] and "score" in words:
                if exact_only and ("upperbound" in words or "lowerbound" in words):
                    continue
                kind, value = words[words.index("score") + 1], int(words[words.index("score") + 2])
                score = value if kind == "cp" else (mate_score if value > 0 else -mate_score)
            elif words[:1] == ["bestmove"]:
                return words[1], score

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


class Referee:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, bufsize=1)

    def judge(self, position, chess960):
        self.proc.stdin.write(("960 " if chess960 else "") + position + "\n")
        self.proc.stdin.flush()
        words = self.proc.stdout.readline().split()
        if words[0] == "error":
            raise RuntimeError(" ".join(words))
        return words[1], words[words.index("legal") + 1:]


def play_game(white, black, fen, chess960, tc, referee):
    """Returns 1, 0.5 or 0 for White, and the reason."""
    base, inc = tc
    clocks = [base * 1000.0, base * 1000.0]
    moves, history = [], []
    engines = [white, black]
    for engine in engines:
        engine.send("ucinewgame")
        engine.send("isready")
        engine.wait_for("readyok")
    turn = 0 if fen.split()[1] == "w" else 1
    while True:
        position = f"position fen {fen}" + (" moves " + " ".join(moves) if moves else "")
        status, legal = referee.judge(position, chess960)
        if status == "checkmate":
            return (0.0 if turn == 0 else 1.0), "mate"
        if status != "ongoing":
            return 0.5, status
        mover = engines[turn]
        move, score, used = mover.go(position, clocks[0], clocks[1], inc * 1000, inc * 1000)
        clocks[turn] -= used * 1000
        if clocks[turn] < 0:
            return (0.0 if turn == 0 else 1.0), "time"
        clocks[turn] += inc * 1000
        if move not in legal:
            return (0.0 if turn == 0 else 1.0), f"illegal move {move}"
        moves.append(move)
        history.append(None if score is None else (score if turn == 0 else -score))
        verdict = adjudicate(history)
        if verdict is not None:
            return verdict, "adjudication"
        turn ^= 1


def adjudicate(history):
    if len(history) >= 80 and all(s is not None and abs(s) <= 10 for s in history[-16:]):
        return 0.5
    recent = history[-10:]
    if len(recent) == 10 and all(s is not None for s in recent):
        if all(s >= 1000 for s in recent):
            return 1.0
        if all(s <= -1000 for s in recent):
            return 0.0
    return None


def elo_from_pentanomial(counts):
    pairs = sum(counts)
    if pairs == 0:
        return 0.0, 0.0
    scores = [0, 0.25, 0.5, 0.75, 1.0]
    mean = sum(c * s for c, s in zip(counts, scores)) / pairs
    variance = sum(c * (s - mean) ** 2 for c, s in zip(counts, scores)) / pairs
    def elo(p):
        p = min(max(p, 1e-6), 1 - 1e-6)
        return -400 * math.log10(1 / p - 1)
    margin = 1.96 * math.sqrt(variance / pairs)
    return elo(mean), (elo(mean + margin) - elo(mean - margin)) / 2


def parse_options(text):
    return [tuple(item.split("=", 1)) for item in text.split(",") if item] if text else []


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--a", required=True, help="command of engine A")
    parser.add_argument("--b", required=True, help="command of engine B")
    parser.add_argument("--options-a", default="", help="Name=value,... for A")
    parser.add_argument("--options-b", default="", help="Name=value,... for B")
    parser.add_argument("--openings", default=os.path.join(ROOT, "..", "shared", "openings", "noob_3moves.epd"))
    parser.add_argument("--chess960", action="store_true", help="openings are Chess960 starts")
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--tc", default="5+0.05", help="seconds+increment")
    parser.add_argument("--concurrency", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--referee", default=os.path.join(ROOT, "build", "referee"), help="referee program")
    parser.add_argument("--minutes", type=float, default=0,
                        help="start no new pair after this many minutes (0: play all games)")
    args = parser.parse_args()

    base, inc = (float(x) for x in args.tc.split("+"))
    openings = [line.strip() for line in open(args.openings) if line.strip()]
    random.Random(args.seed).shuffle(openings)
    jobs = queue.Queue()
    for pair in range(args.games // 2):
        jobs.put((pair, openings[pair % len(openings)]))

    lock = threading.Lock()
    results = {"w": 0, "d": 0, "l": 0, "pent": [0] * 5, "reasons": {}, "errors": 0}

    started = time.monotonic()

    def worker():
        a = Engine(args.a, parse_options(args.options_a))
        b = Engine(args.b, parse_options(args.options_b))
        referee = Referee(args.referee)
        try:
            while True:
                if args.minutes and time.monotonic() - started > args.minutes * 60:
                    return
                try:
                    pair, fen = jobs.get_nowait()
                except queue.Empty:
                    return
                fen = fen if len(fen.split()) >= 6 else fen + " 0 1"
                try:
                    first, reason1 = play_game(a, b, fen, args.chess960, (base, inc), referee)
                    second, reason2 = play_game(b, a, fen, args.chess960, (base, inc), referee)
                except RuntimeError as error:
                    # An engine died or the referee refused a position: the pair is
                    # not scored, it is counted, and the worker goes on with fresh engines.
                    with lock:
                        results["errors"] += 1
                    print(f"pair {pair} ({fen}): {error}", file=sys.stderr, flush=True)
                    for proc in (a, b):
                        proc.close()
                    a = Engine(args.a, parse_options(args.options_a))
                    b = Engine(args.b, parse_options(args.options_b))
                    continue
                score_a = [first, 1 - second]
                with lock:
                    for s in score_a:
                        results["w" if s == 1 else "d" if s == 0.5 else "l"] += 1
                    results["pent"][int(sum(score_a) * 2)] += 1
                    for r in (reason1, reason2):
                        results["reasons"][r] = results["reasons"].get(r, 0) + 1
                    done = results["w"] + results["d"] + results["l"]
                    if done % 50 == 0:
                        print(f"{done} games: +{results['w']} ={results['d']} -{results['l']}", flush=True)
        finally:
            a.close()
            b.close()
            referee.proc.kill()

    threads = [threading.Thread(target=worker) for _ in range(args.concurrency)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    elo, margin = elo_from_pentanomial(results["pent"])
    print(f"Games {results['w'] + results['d'] + results['l']}: A +{results['w']} ={results['d']} -{results['l']}")
    print(f"Pentanomial [0, 0.5, 1, 1.5, 2]: {results['pent']}")
    print(f"Elo A - B: {elo:+.1f} +/- {margin:.1f} (95 %)")
    print(f"Endings: {results['reasons']}")
    if results["errors"]:
        print(f"Pairs not scored after an engine or referee error: {results['errors']}")


if __name__ == "__main__":
    sys.exit(main())
