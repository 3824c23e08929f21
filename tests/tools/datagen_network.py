#!/usr/bin/env python3
"""datagen --network: games played with a network file instead of the
built-in one, the file named in the manifest by its content, so that a
moved copy resumes the run and another network (or the built-in one) is
refused; a file that is not a network stops the run before it writes.
datagen --hash: the table size is one of the run's settings, so a run is
not continued with another.

  tests/tools/datagen_network.py --datagen build/datagen --random-network build/random-network"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from uci_checks import FAILURES, fail  # noqa: E402

# Two book lines, enough openings for a shard of two games.
BOOK = [
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 2",
]


def check(condition, what):
    if condition:
        print("ok: " + what)
    else:
        fail(what)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--datagen", required=True)
    p.add_argument("--random-network", required=True)
    o = p.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        def path(name):
            return os.path.join(tmp, name)

        with open(path("book.epd"), "w") as book:
            book.write("\n".join(BOOK) + "\n")
        for name, seed in (("a.tsnn", "5"), ("b.tsnn", "6")):
            subprocess.run([o.random_network, path(name), "1", "plain", "64", "1", "screlu", seed], check=True)
        shutil.copy(path("a.tsnn"), path("a-moved.tsnn"))
        with open(path("a.tsnn"), "rb") as f, open(path("cut.tsnn"), "wb") as cut:
            cut.write(f.read()[:100])

        def datagen(folder, shards, *extra):
            command = [o.datagen, "--data-dir", path(folder), "--seed", "3", "--shards", str(shards),
                       "--games-per-shard", "2", "--nodes", "300", "--openings", path("book.epd")] + list(extra)
            return subprocess.run(command, capture_output=True, text=True, timeout=300)

        def manifest(folder):
            with open(path(f"{folder}/seed-3/manifest.txt")) as f:
                return f.read()

        def shard(folder):
            with open(path(f"{folder}/seed-3/shard-000000.tstd"), "rb") as f:
                return f.read()

        first = datagen("run", 1, "--network", path("a.tsnn"))
        check(first.returncode == 0, f"a run with a network file succeeds ({first.stderr.strip()})")
        written = manifest("run")
        network_line = [line for line in written.splitlines() if line.startswith("setting network ")]
        check(len(network_line) == 1 and network_line[0].startswith("setting network file fnv1a64:"),
              f"the manifest names the network by its content: {network_line}")

        moved = datagen("run", 2, "--network", path("a-moved.tsnn"))
        check(moved.returncode == 0 and manifest("run").count("\nshard ") == 2,
              "a copy of the same network under another name resumes the run")

        before = manifest("run")
        for label, extra in (("another network", ["--network", path("b.tsnn")]), ("the built-in network", [])):
            refused = datagen("run", 3, *extra)
            check(refused.returncode == 1 and "setting network" in refused.stderr and manifest("run") == before,
                  f"{label} is refused on that run, the manifest unchanged ({refused.stderr.strip()})")

        builtin = datagen("builtin", 1)
        check(builtin.returncode == 0 and shard("builtin") != shard("run"),
              "the file's network plays the games: its shard differs from the built-in network's")

        for label, network in (("a truncated file", "cut.tsnn"), ("a missing file", "none.tsnn")):
            bad = datagen(f"bad-{network}", 1, "--network", path(network))
            check(bad.returncode == 1 and f"network {path(network)} not loaded" in bad.stderr
                  and not os.path.exists(path(f"bad-{network}")),
                  f"{label} stops the run before it writes ({bad.stderr.strip()})")

        text = subprocess.run([o.datagen, "--seed", "3", "--games", "1", "--nodes", "300",
                               "--openings", path("book.epd"), "--out", path("text.txt"),
                               "--network", path("cut.tsnn")], capture_output=True, text=True, timeout=300)
        check(text.returncode == 1 and "not loaded" in text.stderr and not os.path.exists(path("text.txt")),
              "the text mode does not ignore a bad network file")

        sized = datagen("hash", 1, "--hash", "2")
        check(sized.returncode == 0 and "setting hash 2\n" in manifest("hash"),
              f"the table size is recorded in the manifest ({sized.stderr.strip()})")
        before = manifest("hash")
        for label, extra in (("another table size", ["--hash", "4"]), ("the default size", [])):
            refused = datagen("hash", 2, *extra)
            check(refused.returncode == 1 and "setting hash" in refused.stderr and manifest("hash") == before,
                  f"{label} is refused on that run, the manifest unchanged ({refused.stderr.strip()})")
        check(datagen("hash-zero", 1, "--hash", "0").returncode == 2, "a table of 0 MB is a usage error")

        classical = datagen("classical", 1, "--network", path("a.tsnn"), "--eval", "classical")
        check(classical.returncode == 2, "--network with the hand-tuned evaluation is a usage error")
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
