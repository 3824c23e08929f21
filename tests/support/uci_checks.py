"""What the scripts that check a program share: the list of failed checks,
and an engine started and closed over its UCI pipes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from uci_engine import UciEngine  # noqa: E402

FAILURES = []


def fail(message):
    FAILURES.append(message)
    print("FAIL: " + message, flush=True)


def start_engine(command, options=(), startup_seconds=5):
    """The engine after uci, the options as (name, value) pairs and isready."""
    return UciEngine(command).handshake(options, startup_seconds)


def close(engine):
    if engine.finish(5) is None:
        fail("engine did not quit")


def best_move_of(line):
    words = line.split()
    return words[1], (words[3] if len(words) > 3 and words[2] == "ponder" else None)
