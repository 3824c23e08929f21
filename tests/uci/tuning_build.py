#!/usr/bin/env python3
"""The tuning build offers every search parameter of src/search/params.h as a
spin option with its default and range, and a parameter set there changes
the search (a fixed-depth search visits other nodes; the reduction table
follows the parameters it is made from) until its default is set again; at
the defaults it searches as the normal build, which has none of these
options. (The Makefile also runs the bench signatures on the tuning build.)

  tests/uci/tuning_build.py --tune build-tune/tessaryn-pext --normal build/tessaryn-pext"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "match"))
from spsa import spin_options as parse_spin_options  # noqa: E402
from uci_engine import UciEngine  # noqa: E402

ROOT = os.path.join(HERE, "..", "..")
POSITION = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9"
DEPTH = 9
# A pruning margin and a parameter of the reduction table, each moved well away from its default.
CHANGES = {"ReverseFutilityMargin": 140, "LmrDivisor": 160}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def declared_params():
    """{name: (default, min, max)} as the table in the source declares them."""
    with open(os.path.join(ROOT, "src", "search", "params.h")) as f:
        text = f.read()
    rows = re.findall(r"^\s*X\((\w+), (-?\d+), (-?\d+), (-?\d+), \d+,", text, re.MULTILINE)
    return {name: tuple(map(int, values)) for name, *values in rows}


def spin_options(engine):
    """{name: (default, min, max)} of the engine's spin options, read as the tuner reads them."""
    engine.send("uci")
    _, lines = engine.expect("uciok", 10)
    return {name: (default, low, high) for name, default, low, high in parse_spin_options("\n".join(lines), "")}


def set_option(engine, name, value):
    """Sets the option; returns the echo line, or None when none comes."""
    engine.send(f"setoption name {name} value {value}")
    engine.send("isready")
    _, before = engine.expect("readyok", 10)
    echoes = [line for line in before if line.startswith("info string set ")]
    return echoes[-1] if echoes else None


def nodes_at_depth(engine):
    """Nodes of a fixed-depth search from a fresh game (empty table, fresh histories)."""
    engine.send("ucinewgame")
    engine.send(POSITION)
    engine.send(f"go depth {DEPTH}")
    nodes = None
    while True:
        line = engine.next_line(120)
        if line.startswith("info depth") and " nodes " in line:
            nodes = int(line.split(" nodes ")[1].split()[0])
        if line.startswith("bestmove"):
            return nodes


def test_tuning_build(path, declared):
    engine = UciEngine([path])
    options = spin_options(engine)
    for name, declaration in declared.items():
        check(options.get(name) == declaration, f"{name}: offered as {options.get(name)}, declared {declaration}")
    engine.ready()

    default_nodes = nodes_at_depth(engine)
    check(default_nodes, "no node count at the defaults")
    for name, value in CHANGES.items():
        echo = set_option(engine, name, value)
        check(echo == f"info string set {name} to {value}", f"{name}: echo {echo!r}")
        changed = nodes_at_depth(engine)
        check(changed != default_nodes, f"{name} {value}: the same {changed} nodes as the default")
        set_option(engine, name, declared[name][0])
        restored = nodes_at_depth(engine)
        check(restored == default_nodes, f"{name} restored: {restored} nodes, at first {default_nodes}")

    low, high = declared["ReverseFutilityMargin"][1:]
    echo = set_option(engine, "ReverseFutilityMargin", high + 1000)
    check(echo == f"info string set ReverseFutilityMargin to {high}", f"out of range: echo {echo!r}")
    check(engine.finish(10) == 0, "the tuning build did not quit cleanly")
    return default_nodes


def test_normal_build(path, declared, tuned_nodes):
    engine = UciEngine([path])
    options = spin_options(engine)
    offered = sorted(set(options) & set(declared))
    check(not offered, f"the normal build offers {offered[:5]}")
    engine.ready()
    check(set_option(engine, "ReverseFutilityMargin", 140) is None, "the normal build echoes a parameter")
    nodes = nodes_at_depth(engine)
    check(nodes == tuned_nodes, f"normal build {nodes} nodes, tuning build at its defaults {tuned_nodes}")
    check(engine.finish(10) == 0, "the normal build did not quit cleanly")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tune", required=True)
    parser.add_argument("--normal", required=True)
    args = parser.parse_args()
    declared = declared_params()
    check(len(declared) > 40 and set(CHANGES) <= set(declared), f"read {len(declared)} parameters from params.h")
    tuned_nodes = test_tuning_build(args.tune, declared)
    test_normal_build(args.normal, declared, tuned_nodes)
    for failure in failures:
        print("FAIL:", failure)
    print(f"tuning build: {len(declared)} parameters, {'failed' if failures else 'passed'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
