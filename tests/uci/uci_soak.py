#!/usr/bin/env python3
"""Repeats the game dialogue many times in several engine processes at once
and fails when any answer is late: position, isready, a go (a clocked one
and a 5 ms one in turn), its bestmove, then isready again; the processes
search with one and two threads in turn. A lost wake-up between the
engine's threads, or a thread lost at its start, shows as a readyok or
bestmove that never comes, mostly on a loaded machine, so the processes run
side by side.

  tests/uci/uci_soak.py --engine build/tessaryn-pext --searches 2000 --processes 8
  WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all tests/uci/uci_soak.py --runner wine \\
      --engine build-windows/tessaryn.exe

A frozen process is killed and replaced, so that one run counts every freeze."""
import argparse
import os
import shlex
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from uci_engine import UciEngine  # noqa: E402

# A game's clocked search, and one so short that the threads start and end
# many times a second.
GO_LINES = ["go wtime 2000 btime 2000 winc 20 binc 20", "go movetime 5"]
MAX_PLIES = 120  # then a new game from the start position


class Freeze(Exception):
    pass


class Process(UciEngine):
    """The shared engine wrapper; whatever keeps an answer from coming is a Freeze."""

    def send(self, line):
        if not super().send(line):
            raise Freeze(f"cannot send {line!r}{self.exit_report()}")
        return True

    def exit_report(self):
        """The exit status and the end of standard error, once the process has ended."""
        try:
            status = self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            return ""
        said = self.errors.decode("latin-1").strip()[-400:]
        return f"; exit status {status}" + (f", standard error: {said!r}" if said else "")

    def ask(self, line, answer, seconds, step="", grace=0):
        """Sends line and returns the first line that starts with answer. A
        late answer fails too; waiting grace seconds more tells it from none."""
        self.send(line)
        start = time.monotonic()
        got = self.expect_by(answer, start + seconds)
        if got is not None:
            return got
        late = self.expect_by(answer, start + seconds + grace) if grace else None
        what = f"came after {time.monotonic() - start:.1f} s" if late else "never came"
        raise Freeze(f"{answer!r} {what}, allowed {seconds:g} s, after {line!r}{step}")

    def expect_by(self, answer, deadline):
        try:
            return self.first_line(answer, max(deadline - time.monotonic(), 0.001))
        except EOFError:
            raise Freeze(f"the engine exited while {answer!r} was awaited{self.exit_report()}") from None

    def end(self):
        try:
            self.finish(10)
        except Freeze:
            self.kill()

    def kill(self):
        self.proc.kill()
        self.proc.wait()


class Tally:
    def __init__(self, searches):
        self.lock = threading.Lock()
        self.left = searches
        self.done = 0
        self.freezes = []

    def take(self):
        with self.lock:
            if self.left == 0:
                return False
            self.left -= 1
            return True

    def record(self, searched, freeze=None):
        with self.lock:
            self.done += searched
            if freeze:
                self.freezes.append(freeze)
                print(f"FREEZE: {freeze}", flush=True)


def soak(command, tally, args, worker):
    """Runs searches until the tally has none left, restarting after a freeze."""
    while tally.take():
        searched, moves, engine = 0, [], None
        try:
            engine = Process(command)
            engine.ask("uci", "uciok", args.startup_timeout)
            threads = args.threads[worker % len(args.threads)]
            engine.send(f"setoption name Threads value {threads}")
            engine.ask("isready", "readyok", args.answer_timeout)
            while True:
                engine.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
                engine.ask("isready", "readyok", args.answer_timeout, " after position", args.grace)
                go_line = args.go[searched % len(args.go)]
                best = engine.ask(go_line, "bestmove", args.answer_timeout, "", args.grace).split()
                engine.ask("isready", "readyok", args.answer_timeout, " after bestmove", args.grace)
                searched += 1
                move = best[1] if len(best) > 1 else "0000"
                moves = [] if move == "0000" or len(moves) >= MAX_PLIES else moves + [move]
                if not moves:
                    engine.send("ucinewgame")
                if not tally.take():
                    break
            tally.record(searched)
            engine.end()
        except Freeze as freeze:
            tally.record(searched, f"process {worker}, search {searched + 1} of this process: {freeze}")
            if engine:
                engine.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--runner", default="", help="emulator command placed before the engine")
    parser.add_argument("--searches", type=int, default=2000, help="searches in all processes together")
    parser.add_argument("--processes", type=int, default=8)
    parser.add_argument("--threads", default="1,2",
                        help="search threads of the processes in turn (the workers park between searches)")
    parser.add_argument("--go", action="append", help=f"go lines taken in turn (default: {GO_LINES})")
    parser.add_argument("--answer-timeout", type=float, default=20, help="seconds allowed for every answer")
    parser.add_argument("--grace", type=float, default=10,
                        help="seconds more to wait for a late answer, to tell it from a freeze")
    parser.add_argument("--startup-timeout", type=float, default=120, help="seconds allowed for the first uciok")
    args = parser.parse_args()
    args.threads = [int(n) for n in args.threads.split(",")]
    args.go = args.go or GO_LINES

    command = shlex.split(args.runner) + [args.engine]
    tally = Tally(args.searches)
    start = time.monotonic()
    workers = [threading.Thread(target=soak, args=(command, tally, args, i + 1)) for i in range(args.processes)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    print(f"{args.engine}: {tally.done} searches in {args.processes} processes, {len(tally.freezes)} freezes, "
          f"{time.monotonic() - start:.0f} s", flush=True)
    return 1 if tally.freezes or tally.done < args.searches - len(tally.freezes) else 0


if __name__ == "__main__":
    sys.exit(main())
