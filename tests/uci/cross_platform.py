#!/usr/bin/env python3
"""Checks cross-compiled engines under an emulator against the native build:
a capped perft suite, the default bench's node count, searches with a
bucketed network, and a UCI dialogue (tablebase probe, go infinite and stop,
pondering, quit).

  tests/uci/cross_platform.py --native build --runner wine --engine-dir build-windows --suffix .exe
  tests/uci/cross_platform.py --native build --runner "qemu-aarch64 -L /usr/aarch64-linux-gnu" --engine-dir build-arm64

A single-threaded search is deterministic, so every build must report the
same node counts as the native one for the same search."""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import bucketed_network  # noqa: E402
import resources  # noqa: E402
# An engine that does not quit on close() fails this run too.
from uci_checks import FAILURES, close, fail, start_engine  # noqa: E402

TB_FEN = "4k3/8/8/8/3n4/8/4P3/R3K3 w - - 0 1"
VARIANTS = ["tessaryn", "tessaryn-popcnt", "tessaryn-popcnt-avx", "tessaryn-pext", "tessaryn-avx512"]
# The emulators are slow and start slowly: generous bounds, only to catch hangs.
TIMEOUT = 900


def best_native(native_dir):
    name = subprocess.run([os.path.join(ROOT, "tools", "best_engine.sh")], capture_output=True, text=True,
                          check=True).stdout.strip()
    return os.path.join(native_dir, name)


def bench_total(command):
    """The node count of the last line of the default bench ("N nodes M nps")."""
    out = subprocess.run(command + ["bench"], capture_output=True, text=True, timeout=TIMEOUT).stdout
    lines = out.strip().splitlines()
    match = re.fullmatch(r"(\d+) nodes \d+ nps", lines[-1].strip()) if lines else None
    if not match:
        fail(f"{command[-1]}: bench does not end with 'N nodes M nps': {lines[-1:]}")
        return None
    return int(match.group(1))


def tablebase_search(command, path):
    """The last report line and the bestmove of a fixed-depth search that probes the tables."""
    engine = start_engine(command, startup_seconds=60)
    engine.send(f"setoption name SyzygyPath value {path}")
    engine.send("isready")
    _, loading = engine.expect("readyok", 60)
    engine.send(f"position fen {TB_FEN}")
    engine.send("go depth 10")
    line, before = engine.expect("bestmove", 120)
    close(engine)
    print(f"{command[-1]}: {before[-1]} {line}", flush=True)
    found = [l for l in loading if l.startswith("info string Found")]
    report = [l for l in before if l.startswith("info depth 10 ")]
    nodes = re.search(r" nodes (\d+) .*tbhits (\d+)", report[-1]) if report else None
    return found[:1], nodes.groups() if nodes else None, line.split()[:2]


def check_tablebase_dialogue(command, native, windows):
    syzygy, missing = resources.syzygy()
    if not syzygy:
        resources.skip("tablebase search", missing)
        return
    # On Windows only ';' separates directories; a drive letter's ':' does not.
    # Started on drive C:, a path cut at the ':' would miss the tables on Z:.
    if windows:
        os.chdir(os.path.join(os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine")), "drive_c"))
        tb_path = "Z:\\nonexistent;Z:" + syzygy.replace("/", "\\")
    else:
        tb_path = "/nonexistent:" + syzygy
    got = tablebase_search(command, tb_path)
    want = tablebase_search([native], syzygy)
    if not got[0] or got[0] != want[0]:
        fail(f"tablebases not found through {tb_path}: {got[0]} (native {want[0]})")
    if got[1] is None or int(got[1][1]) == 0 or got != want:
        fail(f"tablebase search differs from the native build: {got} against {want}")


def check_dialogue(command, native, windows):
    check_tablebase_dialogue(command, native, windows)

    engine = start_engine(command, startup_seconds=60)
    # A Ctrl-Z byte is no end of input (as it would be in Windows' text mode).
    engine.send("no\x1acommand")
    engine.ready()
    for position, go_line, release in (("startpos", "go infinite", "stop"),
                                       ("startpos moves e2e4", "go ponder wtime 2000 btime 2000", "ponderhit"),
                                       ("startpos moves e2e4 e7e5", "go ponder wtime 2000 btime 2000", "stop")):
        engine.send(f"position {position}")
        engine.send(go_line)
        if not engine.quiet_for("bestmove", 1.0):
            fail(f"{go_line}: bestmove before {release}")
        engine.send(release)
        line, _ = engine.expect("bestmove", 30)
        if not re.fullmatch(r"bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder \S+)?", line.strip()):
            fail(f"{go_line} then {release}: {line}")
    engine.ready()

    engine.send("quit")
    try:
        if engine.proc.wait(timeout=30) != 0:
            fail(f"quit: exit status {engine.proc.returncode}")
    except subprocess.TimeoutExpired:
        engine.proc.kill()
        fail("engine did not quit")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--native", required=True, help="build directory of the native engines")
    parser.add_argument("--runner", required=True, help="emulator command placed before the engine")
    parser.add_argument("--engine-dir", required=True)
    parser.add_argument("--suffix", default="")
    args = parser.parse_args()
    runner = shlex.split(args.runner)
    # Absolute paths: the Windows dialogue runs from another directory.
    engines = [os.path.abspath(os.path.join(args.engine_dir, v + args.suffix)) for v in VARIANTS]
    engines = [e for e in engines if os.path.exists(e)]
    if not engines:
        sys.exit(f"no engines in {args.engine_dir}")

    native = best_native(os.path.abspath(args.native))
    # The first start of an emulator may set itself up; --help must not wait for input.
    usage = subprocess.run(runner + [engines[0], "--help"], capture_output=True, text=True, timeout=TIMEOUT,
                           stdin=subprocess.DEVNULL).stdout
    if "bench" not in usage:
        fail(f"--help printed {usage[:200]!r}")

    want = bench_total([native])
    supported = []
    for engine in engines:
        perft = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "check", "perft_suite.py"), "--engine", engine,
                                "--runner", args.runner, "--max-nodes", "200000", "--skip-unsupported"],
                               capture_output=True, text=True, timeout=TIMEOUT)
        print(f"{os.path.basename(engine)} perft: {perft.stdout.strip()}", flush=True)
        if perft.returncode != 0:
            fail(f"{engine}: perft suite failed")
        if "skipped" in perft.stdout:
            continue
        supported.append(engine)
        got = bench_total(runner + [engine])
        print(f"{os.path.basename(engine)} bench: {got} nodes (native {want})", flush=True)
        if got != want:
            fail(f"{engine}: bench gives {got} nodes, the native build {want}")

    # Searches with a bucketed network (tools/train/random_network.h), made by the native build's tool.
    with tempfile.TemporaryDirectory() as directory:
        network = bucketed_network.write_network(os.path.join(os.path.abspath(args.native), "random-network"),
                                                 directory)
        # Under wine the Linux root is drive Z:.
        path = "Z:" + network.replace("/", "\\") if args.suffix == ".exe" else network
        for engine in supported:
            bucketed_network.check(runner + [engine], [native], path, network)

    # The dialogue with the fastest build the processor runs.
    runnable = [e for e in engines if os.path.basename(e).removesuffix(args.suffix) in
                VARIANTS[:VARIANTS.index(os.path.basename(native)) + 1]]
    check_dialogue(runner + [runnable[-1]], native, args.suffix == ".exe")
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
