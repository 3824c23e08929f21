#!/usr/bin/env python3
"""tools/train/datagen_run.sh record, remake and verify: a run's few kilobytes of
record, which name no folder of the machine, make its data again byte for
byte in another data folder, and verify tells a folder that matches its
record from one that does not.

  tests/tools/datagen_remake.py --datagen build/datagen"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from uci_checks import FAILURES, fail  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_SCRIPT = os.path.join(ROOT, "tools", "train", "datagen_run.sh")
# A network file of the repository, as a run's NETWORK.
NETWORK = os.path.join("src", "nnue", "network.tsnn")
BOOK = [
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 2",
]
FRC_BOOK = [
    "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
    "bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w KQkq - 0 1",
]
SEEDS = (41, 42)


def check(condition, what):
    if condition:
        print("ok: " + what)
    else:
        fail(what)


def run_script(*args):
    return subprocess.run(["sh", RUN_SCRIPT] + list(args), capture_output=True, text=True, timeout=120)


def wait_for_shards(folder, shards, seconds=240):
    """True once every seed's manifest lists its shards and its process has let go of the lock."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        done = 0
        for seed in SEEDS:
            manifest = os.path.join(folder, f"seed-{seed}", "manifest.txt")
            lock = os.path.join(folder, f"seed-{seed}", "lock")
            if os.path.exists(manifest):
                with open(manifest) as f:
                    complete = f.read().count("\nshard ") == shards
                free = subprocess.run(["flock", "-n", lock, "true"]).returncode == 0
                done += complete and free
        if done == len(SEEDS):
            return True
        time.sleep(0.2)
    return False


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--datagen", required=True)
    o = p.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        def path(name):
            return os.path.join(tmp, name)

        os.mkdir(path("openings"))
        for name, lines in (("noob_3moves.epd", BOOK), ("FRC_openings.epd", FRC_BOOK)):
            with open(path(f"openings/{name}"), "w") as f:
                f.write("\n".join(lines) + "\n")
        binary = path("bin/datagen-test")
        os.mkdir(path("bin"))
        shutil.copy(o.datagen, binary)
        os.mkdir(path("first"))
        with open(path("first/run.env"), "w") as f:
            f.write(f"BIN={binary}\nCOMMIT=test\nFIRST_SEED={SEEDS[0]}\nPROCESSES={len(SEEDS)}\nSHARDS=2\n"
                    f"NODES=300\nGAMES_PER_SHARD=2\nOPENINGS={path('openings')}\nNETWORK={os.path.join(ROOT, NETWORK)}\n"
                    "HASH=2\n")

        started = run_script("resume", path("first"))
        check(started.returncode == 0 and wait_for_shards(path("first"), 2),
              f"a run of two seeds completes its shards ({started.stdout.strip()} {started.stderr.strip()})")
        recorded = run_script("record", path("first"), path("record"))
        with open(path("record.shards")) as f:
            lines = f.read().splitlines()
        check(recorded.returncode == 0 and len(lines) == 4 and all(len(line.split()) == 5 for line in lines),
              f"the record lists every shard with its games, positions and checksum: {lines}")
        with open(path("record.env")) as f:
            settings = f.read()
        check(tmp not in settings and ROOT not in settings and "BIN=$DATA/bin/datagen-test\n" in settings
              and "OPENINGS=$DATA/openings\n" in settings and f"NETWORK={NETWORK}\n" in settings
              and recorded.stderr == "",
              f"the record names the run's files from the data folder, $DATA, and the repository: {settings!r}")

        # Another data folder, with the binary and the books where the record says.
        moved = path("moved")
        shutil.copytree(path("bin"), os.path.join(moved, "bin"))
        shutil.copytree(path("openings"), os.path.join(moved, "openings"))

        def second(name=""):
            return os.path.join(moved, "second", name)

        remade = run_script("remake", path("record"), second())
        check(remade.returncode == 0 and wait_for_shards(second(), 2),
              f"remake starts the recorded run in an empty folder ({remade.stderr.strip()})")
        with open(second("run.env")) as f, open(second("network.tsnn"), "rb") as copy, \
                open(os.path.join(ROOT, NETWORK), "rb") as network:
            check(f"BIN={moved}/bin/datagen-test\n" in f.read() and copy.read() == network.read(),
                  "the remade run takes its files from its own data folder and a copy of the repository's network")
        for seed in SEEDS:
            for shard in ("shard-000000.tstd", "shard-000001.tstd"):
                with open(path(f"first/seed-{seed}/{shard}"), "rb") as a, \
                        open(second(f"seed-{seed}/{shard}"), "rb") as b:
                    check(a.read() == b.read(), f"seed {seed}, {shard}: the remade bytes are the originals")
        verified = run_script("verify", path("record"), second())
        check(verified.returncode == 0 and "4 of 4 recorded shards as recorded" in verified.stdout,
              f"verify accepts the remade folder ({verified.stdout.strip()})")

        again = run_script("remake", path("record"), second())
        check(again.returncode == 0 and wait_for_shards(second(), 2),
              "remake over its own finished run only resumes it")

        os.mkdir(path("other"))
        shutil.copy(path("first/run.env"), path("other/run.env"))
        with open(path("other/run.env"), "a") as f:
            f.write("SHARDS=3\n")
        refused = run_script("remake", path("record"), path("other"))
        check(refused.returncode == 1 and "holds another run" in refused.stderr,
              f"remake refuses a folder that holds another run ({refused.stderr.strip()})")

        os.remove(second("seed-42/shard-000001.tstd"))
        with open(second("seed-42/manifest.txt")) as f:
            manifest = f.read().splitlines()
        with open(second("seed-42/manifest.txt"), "w") as f:
            f.write("\n".join(line for line in manifest if "shard-000001" not in line) + "\n")
        short = run_script("verify", path("record"), second())
        check(short.returncode == 1 and "3 of 4 recorded shards" in short.stdout
              and "seed-42 shard-000001.tstd" in short.stdout,
              f"verify names a recorded shard the folder lacks ({short.stdout.strip()})")
    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
